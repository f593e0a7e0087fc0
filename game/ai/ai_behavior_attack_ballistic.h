// Throws on ballistic arcs onto the ground. "AttackBallistic" is an attack like the ranged one:
// with its target in range it plays "attack_ballistic", whose "ballistic_attack" event throws
// one projectile at the target, or several over the players in range and spread points around.
// "BallisticExplosives" scatters explosives with their own random fuses on
// "trigger_ballistic_projectiles". Both keep a route cache on the actor's state for the spread
// points; each actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "framework/ai/ai_behavior_base.h"

class ActorAnimation;
class ActorType;
class KeyValue;

class AIBehaviorAttackBallistic : public AIBehaviorBase {
public:
    AIBehaviorAttackBallistic();
    AIBehaviorAttackBallistic(const AIBehaviorAttackBallistic& other);
    AIBehaviorAttackBallistic& operator=(const AIBehaviorAttackBallistic&) = delete;
    ~AIBehaviorAttackBallistic() override;

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorAttackBallistic(*this); }
    // The projectile type (a popup without one), the throw's settings and the route cache
    // ("walk16", the type's range as reach; a popup when the state has one already).
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "ballistic_attack", "ballistic_set_num_projectiles", "remote_activate", "remote_deactivate".
    void OnCommand(SOActor* actor, Command* command) override;
    // The type's turn speed back.
    void OnDisabled(SOActor* actor) override;

    // One projectile at the target, or num_projectiles over the shuffled players in range, then
    // spread points; the attack time starts again.
    void Fire(SOActor* actor);
    // One projectile onto the point, with the attack's damage and the status effect keys.
    void ThrowAt(SOActor* actor, const vec3_t& point);

    float shoot_interval = 0.0f;  // seconds
    float attack_animation_speed = 1.0f;
    const ActorAnimation* attack_animation = nullptr;
    bool active = true;
    ActorType* projectile_type = nullptr;
    KeyValue* projectile_status_effect = nullptr;  // owned copy of the type's key value
    float ballistic_velocity = 0.0f;
    int32_t num_projectiles = 0;
    float shoot_dot_threshold = -2.0f;  // the facing test is off below -1
    bool limit_turning = true;

private:
    // The shoot interval, divided by a unit's attack multiplier.
    float Interval(SOActor* actor) const;
};

class AIBehaviorBallisticProjectiles : public AIBehaviorBase {
public:
    AIBehaviorBallisticProjectiles();

    AIBehavior* Clone() const override { return new AIBehaviorBallisticProjectiles(*this); }
    // The four settings and the route cache ("dash", reach 180; a popup when the state has one).
    void OnGameStart(SOActor* actor) override;
    // "trigger_ballistic_projectiles" throws.
    void OnCommand(SOActor* actor, Command* command) override;

    // num_explosives explosives onto spread points, each sent "explode" with a fuse drawn from
    // the unit's generator in [fuse_time_min, fuse_time_max).
    void Throw(SOActor* actor);

    int32_t num_explosives = 0;
    ActorType* explosive_type = nullptr;
    float fuse_time_min = 0.0f;  // seconds
    float fuse_time_max = 0.0f;  // seconds
};
