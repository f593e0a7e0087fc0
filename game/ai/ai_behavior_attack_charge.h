// The charge attack ("AttackCharge"): the unit runs at its target by playing "attack_charge",
// whose own movement carries it, its lane marked on the ground through the wind-up. Between the
// commands "charge_attack" and "charge_attack_end" every player it collides with is hit once per
// charge. Touching the target pauses the unit's aggro for a while (breaking the target's
// interaction with "haunt"); without a target, "random_charges" charges in random directions
// every few seconds. Each actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_combat.h"
#include "framework/ai/ai_behavior_base.h"

class ActorAnimation;
struct ActorAnimationTrack;

class AIBehaviorAttackCharge : public AIBehaviorBase {
public:
    AIBehaviorAttackCharge();
    AIBehaviorAttackCharge(const AIBehaviorAttackCharge& other) = default;

    AIBehavior* Clone() const override { return new AIBehaviorAttackCharge(*this); }
    // Reads "random_charges" and draws the first random wait and direction.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // During the danger window: players pass through and are hit once per charge.
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;
    // "charge_attack" opens the danger window, "charge_attack_end" closes it.
    void OnCommand(SOActor* actor, Command* command) override;

    // Whether a sphere of the actor's radius passes from one point to the other without meeting
    // a static solid actor, at the height flyers or walkers charge at.
    static bool IsChargePathClear(SOActor* actor, const vec3_t& from, const vec3_t& to);
    // The ground warning of a charge about to run: a lane of the actor's width along its facing,
    // its reach long, in the animation's "warn_viz" record ("charge_lane" without one), lasting
    // until the animation's "charge_attack" event.
    static AttackDamageArea ChargeLane(SOActor* actor, const ActorAnimation* animation);

    Array<StageObjectHandle> hit_players;
    bool charge_danger = false;
    bool random_charges = false;
    float charge_timer = 0.0f;  // seconds
    float charge_angle = 0.0f;  // radians
    bool direction_chosen = false;

private:
    void StartCharge(SOActor* actor);
    // Adds the charge lane to the game's attack telegraphs.
    static void ShowChargeLane(SOActor* actor, ActorAnimationTrack* track);
    void ChooseRandomDirection(SOActor* actor);
};
