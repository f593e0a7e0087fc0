// The ranged attack of enemies ("AttackRanged"): it starts the shot animation at the unit's
// attack target, at any faced player in range ("multi_target"), or blindly on a rhythm
// ("always_shoot"), with an optional wind-up before the first shot and a wind-down after the
// last. The shot animation's "ranged_attack" event fires the projectile along the shooter's
// facing; remote commands switch the behaviour on and off. Each actor owns its copy.
#pragma once

#include <cstdint>

#include "framework/ai/ai_behavior_base.h"

class ActorAnimation;
class ActorType;
class KeyValue;

class AIBehaviorAttackRanged : public AIBehaviorBase {
public:
    AIBehaviorAttackRanged();
    AIBehaviorAttackRanged(const AIBehaviorAttackRanged& other);
    ~AIBehaviorAttackRanged() override;

    AIBehavior* Clone() const override { return new AIBehaviorAttackRanged(*this); }
    // Reads the projectile type, interval, animations and switches; a missing projectile type
    // and a lone wind-up or wind-down animation are reported by popup.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "ranged_attack" fires; "remote_activate" and "remote_deactivate" switch it.
    void OnCommand(SOActor* actor, Command* command) override;
    // The type's turn speed back, and the wind-down.
    void OnDisabled(SOActor* actor) override;

    float shoot_dot_threshold = 0.9f;
    float shoot_interval = 0.0f;  // seconds
    float attack_animation_speed = 1.0f;
    const ActorAnimation* pre_attack_animation = nullptr;
    const ActorAnimation* post_attack_animation = nullptr;
    const ActorAnimation* attack_animation = nullptr;
    bool pre_attack_played = true;  // the wind-up is done: the next start plays the shot
    bool always_shoot = true;
    bool active = true;
    bool multi_target = false;
    ActorType* projectile_type = nullptr;
    KeyValue* projectile_status_effect = nullptr;  // owned copy of the type's key value

private:
    // Whether the candidate is within the attack range and faced (sets ATTACKING in range).
    void TargetTest(SOActor* actor, SOActor* candidate, bool* in_range, bool* facing) const;
    void StartShot(SOActor* actor);
    void WindDown(SOActor* actor);
    void Fire(SOActor* actor);
    // The shoot interval, divided by a unit's attack multiplier.
    float Interval(SOActor* actor) const;
};
