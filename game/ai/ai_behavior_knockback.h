// The knockback wave ("KnockbackWave"): on a fixed period the actor checks for a player close by
// and plays "attack_knockback_wave"; the animation's "trigger_knockback_wave" pushes every
// player within the wave's radius away from the actor. Each actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/ai/ai_behavior_base.h"

class AIBehaviorKnockbackWave : public AIBehaviorBase {
public:
    AIBehaviorKnockbackWave();

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorKnockbackWave(*this); }
    // The force, radius and interval from the type; PLAYER joins the pushed kinds.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "trigger_knockback_wave" pushes.
    void OnCommand(SOActor* actor, Command* command) override;

    float knockback_force = 0.0f;
    float knockback_radius = 0.0f;
    float knockback_interval = 0.0f;  // seconds
    Array<int32_t> damage_kinds;
};
