// The healer's behaviour ("Heal"): the unit heals the friend held in its attack target (set by
// "TargetFriend"). In reach and once the heal interval has passed since the last heal it plays
// "heal"; the animation's "trigger_heal" restores the friend's hit points by the healer's damage.
// A friend back at full health, or dead, is dropped. Each actor owns its copy.
#pragma once

#include "framework/ai/ai_behavior_base.h"

class AIBehaviorHeal : public AIBehaviorBase {
public:
    AIBehaviorHeal();

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorHeal(*this); }
    // The type's "heal_interval" (default 1); no state overrides.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "trigger_heal" heals a living target and restarts the interval.
    void OnCommand(SOActor* actor, Command* command) override;

    float heal_interval = 0.0f;  // seconds
};
