#include "game/ai/ai_behavior_movement.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

const int32_t S = AI_BEHAVIOR_STEERING;
const int32_t C = AI_BEHAVIOR_RECEIVES_COMMANDS;
const float kDashRate = 4.2f;  // a dash lasts 1 / 4.2 seconds
const float kPi = 3.14159265358979f;

vec3_t AwayFrom(const vec3_t& from, const vec3_t& to) {
    return UnitNormalisedOrRaw(vec3_t{to.x - from.x, to.y - from.y, to.z - from.z});
}

}  // namespace

// ---- Dash. ----

AIBehaviorDash::AIBehaviorDash() : AIBehaviorBase("Dash", C, 0.0f, 0, UNIT_STATE_ATTACKING, {}, {}) {}

void AIBehaviorDash::OnAllocateActor(SOActor* actor) {
    if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->AddBattleCapability(26);
}

void AIBehaviorDash::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command || dash_timer > 0.0f) return;
    const char* word = GetCommandWordName(command->command_word);
    if (!word || !CommandWordNameIs(word, "behavior_dash")) return;
    vec3_t start, end;
    if (!actor->FindDashTarget(&start, &end, 0)) return;
    dash_start = start;
    dash_end = end;
    dash_timer = 1.0f;
    actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
    actor->PlayAnimation("dash");
    if (actor->stage) actor->stage->SendActorCommandWord(actor, GetCommandWordId("reset_route"));
}

void AIBehaviorDash::Think(SOActor* actor, float frame_time) {
    if (!actor || !(dash_timer > 0.0f)) return;
    dash_timer -= kDashRate * frame_time;
    if (dash_timer <= 0.0f) {
        dash_timer = 0.0f;
        actor->SetActorFlag(ACTOR_FLAG_SOLID, true);
        actor->StopAnimation("dash");
    }
    const float b = std::sin(dash_timer * kPi * 0.5f);
    const vec3_t at = {dash_start.x * b + dash_end.x * (1.0f - b), dash_start.y * b + dash_end.y * (1.0f - b),
                       dash_start.z * b + dash_end.z * (1.0f - b)};
    if (actor->stage) actor->stage->SetStageObjectPosition(actor, at);
}

void AIBehaviorDash::OnDisabled(SOActor* actor) {
    dash_timer = 0.0f;
    if (!actor) return;
    actor->SetActorFlag(ACTOR_FLAG_SOLID, true);
    actor->StopAnimation("dash");
}

// ---- TurnTowardsAttackTarget. ----

AIBehaviorTurnTowardsAttackTarget::AIBehaviorTurnTowardsAttackTarget()
    : AIBehaviorBase("TurnTowardsAttackTarget", 0, 0.0f, 0, 0, {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

void AIBehaviorTurnTowardsAttackTarget::OnGameStart(SOActor* actor) {
    AIBehaviorBase::OnGameStart(actor);
    const float limit = actor && actor->actor_type
                            ? actor->actor_type->custom_key_values.GetKeyValueFloat("turn_behavior_velocity_limit", 32.0f)
                            : 32.0f;
    velocity_limit_squared = limit * limit;
}

void AIBehaviorTurnTowardsAttackTarget::Think(SOActor* actor, float frame_time) {
    SOActor* target = GetUnitAttackTarget(actor);
    if (!target || !actor->stage) return;
    const vec3_t a = UnitPosition(actor);
    const vec3_t t = UnitPosition(target);
    const float* v = actor->linear_velocity;
    const float near = actor->collider_bounds.radius_xy + target->collider_bounds.radius_xy + 30.0f;
    if (v[0] * v[0] + v[1] * v[1] > velocity_limit_squared && UnitPlanarDistanceSquared(a, t) >= near * near) return;
    const vec3_t d = UnitNormalisedOrRaw(vec3_t{t.x - a.x, t.y - a.y, 0.0f});
    const vec3_t forward = actor->transform.GetXAxis();
    if (d.x * forward.x + d.y * forward.y >= 1.0f) return;
    const float target_angle = std::atan2(d.y, d.x);
    const float current = actor->transform.angles[2];
    const float difference = WrapAngle16(WrapAngle16(target_angle) - WrapAngle16(current));
    const float step = actor->attributes.turn_speed * frame_time;
    const float angle = std::fabs(difference) < step ? target_angle : current + (difference > 0.0f ? step : -step);
    actor->stage->SetStageObjectAngle(actor, angle);
}

// ---- Flee. ----

AIBehaviorFlee::AIBehaviorFlee()
    : AIBehaviorBase("Flee", S, 0.0f, UNIT_STATE_AGGRO, UNIT_STATE_ATTACKING, {kStatusEffectPreventAction},
                     {kStatusEffectFlee}) {}

vec3_t AIBehaviorFlee::GetSteering(SOActor* actor) {
    if (!actor || !actor->stage) return vec3_t{0, 0, 0};
    const vec3_t position = UnitPosition(actor);
    SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(position, true);
    return player ? AwayFrom(UnitPosition(player), position) : vec3_t{0, 0, 0};
}

// ---- AvoidTraps. ----

AIBehaviorAvoidTraps::AIBehaviorAvoidTraps()
    : AIBehaviorBase("AvoidTraps", S, 0.1f, 0, UNIT_STATE_ATTACKING, {kStatusEffectPreventAction, kStatusEffectFlee},
                     {}) {}

void AIBehaviorAvoidTraps::Think(SOActor* actor, float) {
    if (!actor || !actor->stage) return;
    const vec3_t position = UnitPosition(actor);
    SOActor* trap = UnitsFindTrapAt(actor->stage, position, actor->collider_bounds.radius_xy + 20.0f);
    steering = trap ? AwayFrom(UnitPosition(trap), position) : vec3_t{0, 0, 0};
}

// ---- AvoidPlayer. ----

AIBehaviorAvoidPlayer::AIBehaviorAvoidPlayer()
    : AIBehaviorBase("AvoidPlayer", S, 0.1f, UNIT_STATE_AGGRO, UNIT_STATE_ATTACKING,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

void AIBehaviorAvoidPlayer::Think(SOActor* actor, float) {
    if (!actor || !actor->stage) return;
    const vec3_t position = UnitPosition(actor);
    SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(position, true);
    if (!player) return;
    const vec3_t p = UnitPosition(player);
    const float dx = position.x - p.x, dy = position.y - p.y, dz = position.z - p.z;
    steering = dx * dx + dy * dy + dz * dz < 10000.0f ? AwayFrom(p, position) : vec3_t{0, 0, 0};
}
