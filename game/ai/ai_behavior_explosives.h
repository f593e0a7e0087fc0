// The fuse and blast of explosive actors ("Explode"): once armed (by the "explode" command, the
// first hit, or a player coming near) the fuse burns the actor's hit points down over its fuse
// length; when the actor dies it damages everything around it. Each actor owns its copy.
#pragma once

#include <cstdint>

#include "framework/ai/ai_behavior_base.h"

class AIBehaviorExplode : public AIBehaviorBase {
public:
    AIBehaviorExplode();

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorExplode(*this); }
    // Fuse (instance key first, then the type's), range, damage, damage type and proximity.
    void OnGameStart(SOActor* actor) override;
    // Clears the frame's hit, arms on a near player, and burns the fuse.
    void Think(SOActor* actor, float frame_time) override;
    // "explode" arms it; a positive float value is the fuse length in seconds.
    void OnCommand(SOActor* actor, Command* command) override;
    // Arms it; the first hit on a full actor (and any hit in that frame) by a player's or a
    // unit's doing only deals 1 damage.
    void OnTakeDamage(DamageInfo* damage) override;
    // The blast.
    void OnDeathStart(SOActor* actor) override;

    bool armed = false;
    float burn_rate = 0.0f;  // hit points per second
    float range = 100.0f;
    float damage = 100.0f;
    int32_t damage_type = 0;
    float proximity_trigger = -1.0f;  // off at 0 or below
    bool hit_this_frame = false;

private:
    // Armed, with the ground warning of the blast and "about_to_explode".
    void Arm(SOActor* actor);
};
