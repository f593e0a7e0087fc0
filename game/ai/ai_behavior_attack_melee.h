// The melee attack of enemy units: when the target stands within the reach of the behaviour's
// attack, the unit plays the attack's animation; the animation's "melee_attack" event then
// lets the damage rules hit the players in the attack's area. One instance per attack index
// (0..3) serves every actor of a type.
#pragma once

#include <cstdint>

#include "framework/ai/ai_behavior_base.h"

class AIBehaviorAttackMelee : public AIBehaviorBase {
public:
    // Index 0 is "AttackMelee", index n >= 1 "AttackMelee_<n>".
    explicit AIBehaviorAttackMelee(int32_t index);
    AIBehaviorAttackMelee(const AIBehaviorAttackMelee& other) = default;

    bool IsStateless() const override { return true; }
    AIBehavior* Clone() const override { return new AIBehaviorAttackMelee(*this); }
    // Starts the attack when the target is in reach (and, for short attacks, faced).
    void Think(SOActor* actor, float frame_time) override;
    // "melee_attack" of this index: the area (or sweep) attack at the attack's range.
    void OnCommand(SOActor* actor, Command* command) override;

    int32_t attack_index = 0;
};
