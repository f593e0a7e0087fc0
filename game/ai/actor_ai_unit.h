// The AI of every enemy unit: its behaviours fight and move, and the unit AI adds what all
// units share: the set-up from the type's keys at game start, noticing players (aggro), running
// faster after far players (chase), birth and path movements, the unit's command words, the
// collision filter, auto-rotation, boss music and the attack warnings attack behaviours show.
// Every unit actor owns its clone.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "framework/ai/actor_ai_behavioral_base.h"
#include "framework/stage/spline_path.h"

class ActorAnimation;
class UnitAIState;
struct ActorAnimationTrack;

class ActorAIUnit : public ActorAIBehavioralBase {
public:
    ActorAIUnit() : ActorAIBehavioralBase("Unit") {}
    ActorAIUnit(const ActorAIUnit& other) = default;

    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAIUnit(*this); }
    // The unit state, the behaviours' allocation, the three aggro flags and the minimum age.
    void OnAllocateActor(SOActor* actor) override;
    void OnDeallocateActor(SOActor* actor) override;
    // The behavioural start, then the unit's set-up from its type's keys.
    void OnGameStart(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    // Auto-rotation when the type turns by itself; the base turning otherwise.
    void TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float frame_time) override;
    bool BlocksActor(SOActor* actor, SOActor* other) override;
    // The behavioural words, then the unit's.
    void OnCommand(SOActor* actor, Command* command) override;
    void OnTakeDamage(DamageInfo* damage) override;
    void DebugDraw(SOActor* actor) override;

    // Every slot enabled exactly when its behaviour is allowed for the unit's state bits.
    virtual void ApplyBehaviorPermissions(SOActor* actor);
    virtual void UpdateBehaviorSelection(SOActor* actor, float frame_time);

    // Aggroes the actor on the target when it is in view, not aggroed yet, nearer than the
    // radius (x-y) and in line of sight.
    bool TryAggro(SOActor* actor, SOActor* target, float radius_squared);
    // The alert of a unit that was hurt: one not yet aggroed aggroes (it stays awake from then
    // on, and a boss starts its music); nothing for an actor that is no unit.
    static void Alert(SOActor* actor);
    // Scales the new attack track by the attacker's attack multiplier and puts the animation's
    // ground warning (its key "warn_viz") at the point.
    static void ShowAttackWarning(SOActor* attacker, ActorAnimationTrack* track, float hit_area, float x, float y);
    // The move acceleration of the unit's type, times its speed multiplier and, while aggroed,
    // its aggro speed multiplier.
    static float GetUnitMoveAcceleration(SOActor* actor);

    // What every think and move reads comes first, beside the behavioural fields; the fields
    // read by commands, and the path follower, read only while a path is followed, come last.
    float chase_speed_factor = 1.0f;
    int32_t last_chase_check_ms = -10;
    bool has_chase_behavior = false;
    bool follow_path = false;
    // Set in the frames an override animation plays.
    bool movement_overridden = false;
    float birth_time = -1.0f;
    vec3_t birth_move = {0, 0, 0};
    float path_speed_mul = 1.0f;
    float path_speed_mul_increase = 0.0f;
    float auto_rot_speed = 0.0f;
    float min_age_aggro = 0.0f;
    float unaggro_time_after_attack = -1.0f;
    float unaggro_time_after_damaged_ms = -1.0f;
    bool aggro_on_friend_damaged = false;
    bool aggro_on_player_damaged = false;
    bool aggro_on_player_hold_interaction = false;
    ActorAnimation* taunt_animation = nullptr;
    SplinePath path_follower;

private:
    void SetUpFromKeys(SOActor* actor, UnitAIState* state);
    void CheckAggro(SOActor* actor, UnitAIState* state);
    void UpdateChase(SOActor* actor, UnitAIState* state);
};
