// Damaging ground areas left by actors: "SpawnDamagerThings" drops damager things behind its
// actor (by distance walked, on a period and on "force_damager_thing_spawn"), and
// "DamagerThingArea" makes its actor a permanent damager thing that moves with it and is switched
// on and off by remote commands. Each actor owns its copy of either.
#pragma once

#include <cstdint>

#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/damager_thing.h"

class ActorAnimation;

class AIBehaviorSpawnDamagerThings : public AIBehaviorBase {
public:
    AIBehaviorSpawnDamagerThings();

    AIBehavior* Clone() const override { return new AIBehaviorSpawnDamagerThings(*this); }
    // Reads the settings of the type's keys. A type name that names no damager-thing type is
    // logged once; such an actor gets no capability and spawns nothing.
    void OnGameStart(SOActor* actor) override;
    // The distance trigger, then the period trigger; either plays the spawn animation when the
    // type has one (its command spawns), else spawns.
    void Think(SOActor* actor, float frame_time) override;
    // "force_damager_thing_spawn" spawns while the actor is alive.
    void OnCommand(SOActor* actor, Command* command) override;
    // A damager thing at the actor's x, y, unless there is no type or the ground there lies
    // deeper than 5 (a pit, or no ground cell).
    void Spawn(SOActor* actor);

    float damager_thing_damage = 0.0f;
    float damager_thing_size = 0.0f;
    float damager_thing_age = 0.0f;
    const DamagerThingType* damager_thing_type = nullptr;
    const ActorAnimation* spawn_animation = nullptr;
    float damager_thing_spawn_interval = 0.0f;  // seconds; 0: off
    float spawn_distance_sq = 0.0f;             // 0: off
    float last_spawn_position[2] = {-100.0f, -100.0f};

private:
    void Trigger(SOActor* actor);
};

class AIBehaviorDamagerThingArea : public AIBehaviorBase {
public:
    AIBehaviorDamagerThingArea();

    AIBehavior* Clone() const override { return new AIBehaviorDamagerThingArea(*this); }
    // The area of the type's "damager_thing_type" around the actor, and the actor's key value
    // "area_shape". A type name that names no damager-thing type leaves the area idle (logged once).
    void OnGameStart(SOActor* actor) override;
    // While active: the area follows the actor and ticks.
    void Think(SOActor* actor, float frame_time) override;
    // "remote_activate" and "remote_deactivate".
    void OnCommand(SOActor* actor, Command* command) override;

    bool active = true;
    bool has_area = false;  // false until a known type made the area
    DamagerThing area;
};
