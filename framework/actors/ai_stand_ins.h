// What actor types need of the AI classes and behaviours before those exist.
#pragma once

#include "engine/core/string.h"

// stand-in(ai): the AI classes and behaviours do not exist yet. The behaviour base class has
// only what the attribute record needs (a copy and deletion through the class); a type's AI
// is a named copy of the AI registry's record ("Null" for the fallback type).
class AIBehavior {
public:
    virtual ~AIBehavior() = default;
    virtual AIBehavior* Clone() const = 0;
};

// An actor type's own copy of a registered AI, made by name from the AI registry.
class ActorAI {
public:
    explicit ActorAI(const char* ai_name) : name(ai_name) {}
    virtual ~ActorAI() = default;
    virtual ActorAI* Clone() const { return new ActorAI(name.c_str()); }
    // Frees what the AI loaded for its type; nothing here.
    virtual void ReleaseResources() {}
    const char* GetName() const { return name.c_str(); }

    String name;
};
