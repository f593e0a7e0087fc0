// Trigger areas watch a box or circle around themselves for players and units: something that
// stays inside arms the area, which then triggers (plays "triggered" and runs its trigger
// script) and later reloads (plays "reload" and runs its reload script). A trap is a trigger
// area that also damages every solid player and unit in its box when it triggers. Every actor
// owns its copy of the AI.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ai/actor_ai_base.h"

class ActorAITriggerArea : public ActorAIBase {
public:
    ActorAITriggerArea() : ActorAITriggerArea("TriggerArea") {}
    bool IsShared() const override { return false; }
    ActorAI* Clone() const override { return new ActorAITriggerArea(*this); }
    // The game state with kind TRIGGER_AREA.
    void OnAllocateActor(SOActor* actor) override;
    // Reads the shape, size, scripts and switches from the type (the actor's own scripts first).
    void OnGameStart(SOActor* actor) override;
    // Arming, triggering and reloading while active.
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    // remote_activate toggles the area, remote_deactivate switches it off; nothing else is heard.
    void OnCommand(SOActor* actor, Command* command) override;

    virtual void Trigger(SOActor* actor);
    virtual void Reload(SOActor* actor);
    // Whether a counting actor stands in the area; stores the answer in occupied.
    bool TestOccupancy(SOActor* actor);

    bool active = true;
    float size = 0.0f;  // half extent of the box, or radius of the circle
    float timer = -1.0f;
    bool triggered = false;
    Array<int32_t> watched_kinds;
    bool ignore_non_solid = false;
    bool dead_mans_switch = false;
    bool occupied = false;
    String trigger_script;
    String reload_script;
    bool is_circle = false;

protected:
    explicit ActorAITriggerArea(const char* ai_name) : ActorAIBase(ai_name) {}
    // Queues a run_script command with the script for the actor itself.
    static void RunScript(SOActor* actor, const String& script);
};

class ActorAITriggerAreaTrap : public ActorAITriggerArea {
public:
    ActorAITriggerAreaTrap() : ActorAITriggerArea("TriggerAreaTrap") {}
    ActorAI* Clone() const override { return new ActorAITriggerAreaTrap(*this); }
    // The game state with kind TRAP.
    void OnAllocateActor(SOActor* actor) override;
    // The area's configuration, then "damage" and "damage_type".
    void OnGameStart(SOActor* actor) override;
    // The area's trigger, then every solid player and unit in the box takes the damage.
    void Trigger(SOActor* actor) override;

    float damage = 0.0f;
    Array<int32_t> damaged_kinds;
    int32_t damage_type = 0;
};
