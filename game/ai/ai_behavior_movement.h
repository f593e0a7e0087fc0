// Small movement behaviours of enemy units: a quick dash on command, turning towards the attack
// target, fleeing from the nearest player, and steering away from traps and from players.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "framework/ai/ai_behavior_base.h"

class AIBehaviorDash : public AIBehaviorBase {
public:
    AIBehaviorDash();
    AIBehavior* Clone() const override { return new AIBehaviorDash(*this); }
    // Gives the unit the DASH capability.
    void OnAllocateActor(SOActor* actor) override;
    // Moves the actor from the start to the end while the dash runs.
    void Think(SOActor* actor, float frame_time) override;
    // "behavior_dash" starts a dash when none runs and a dash target exists.
    void OnCommand(SOActor* actor, Command* command) override;
    void OnDisabled(SOActor* actor) override;

    float dash_timer = 0.0f;  // 1 at the start of a dash, down to 0
    vec3_t dash_start = {0, 0, 0};
    vec3_t dash_end = {0, 0, 0};
};

class AIBehaviorTurnTowardsAttackTarget : public AIBehaviorBase {
public:
    AIBehaviorTurnTowardsAttackTarget();
    AIBehavior* Clone() const override { return new AIBehaviorTurnTowardsAttackTarget(*this); }
    // The base's state overrides, then the squared velocity limit from the type key
    // "turn_behavior_velocity_limit" (default 32).
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;

    float velocity_limit_squared = 32.0f * 32.0f;
};

class AIBehaviorFlee : public AIBehaviorBase {
public:
    AIBehaviorFlee();
    AIBehavior* Clone() const override { return new AIBehaviorFlee(*this); }
    // Away from the nearest living player; zero without one.
    vec3_t GetSteering(SOActor* actor) override;
};

class AIBehaviorAvoidTraps : public AIBehaviorBase {
public:
    AIBehaviorAvoidTraps();
    AIBehavior* Clone() const override { return new AIBehaviorAvoidTraps(*this); }
    void Think(SOActor* actor, float frame_time) override;
    vec3_t GetSteering(SOActor*) override { return steering; }

    vec3_t steering = {0, 0, 0};
};

class AIBehaviorAvoidPlayer : public AIBehaviorBase {
public:
    AIBehaviorAvoidPlayer();
    AIBehavior* Clone() const override { return new AIBehaviorAvoidPlayer(*this); }
    // Away from the nearest living player within 100; keeps the last steering without one.
    void Think(SOActor* actor, float frame_time) override;
    vec3_t GetSteering(SOActor*) override { return steering; }

    vec3_t steering = {0, 0, 0};
};
