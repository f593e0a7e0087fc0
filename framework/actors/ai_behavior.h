// The behaviour classes that behavioural AIs run in slots: the root class with its hooks and
// the global registry of named prototypes that actor types copy by name.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class ActorType;
class DMArray;
class SOActor;
struct Command;
struct DamageInfo;
struct PhysicsContact;

// Behaviour flag bits.
enum AIBehaviorFlag : int32_t {
    AI_BEHAVIOR_STEERING = 1,          // its steering vector is added to the intent
    AI_BEHAVIOR_RECEIVES_COMMANDS = 2,
};

class AIBehavior {
public:
    explicit AIBehavior(const char* behavior_name);
    AIBehavior(const AIBehavior& other);
    AIBehavior& operator=(const AIBehavior&) = delete;

    // ---- Registry. ----
    // The first prototype of that name; the popup and null otherwise, a null name included.
    static AIBehavior* GetAIBehavior(const char* behavior_name);
    static void RegisterAIBehavior(AIBehavior* prototype);
    static void ClearAIBehaviors();
    static int GetAIBehaviorCount();
    static AIBehavior* GetAIBehaviorAt(int index);

    const char* GetName() const { return name.c_str(); }

    // ---- Virtual operations, in slot order. ----
    virtual ~AIBehavior();
    // Stateless behaviours are shared by every actor of a type; the others are cloned.
    virtual bool IsStateless() const;
    virtual void OnCloned();
    virtual void OnTypeLoaded(ActorType* type, const DMArray* node);
    virtual AIBehavior* Clone() const = 0;
    virtual void OnAllocateActor(SOActor* actor);
    virtual void OnGameStart(SOActor* actor);
    virtual void OnStageStartGame(SOActor* actor);
    virtual vec3_t GetSteering(SOActor* actor);
    virtual void Think(SOActor* actor, float frame_time);
    virtual void OnCollision(SOActor* actor, PhysicsContact* contact);
    virtual void OnCommand(SOActor* actor, Command* command);
    virtual void OnTakeDamage(DamageInfo* damage);
    virtual void OnDeathStart(SOActor* actor);

    String name;
    int32_t flags = 0;
    float think_interval = 0.0f;  // seconds; 0 thinks on every think of the actor
    KeyValueStore parameters;
};
