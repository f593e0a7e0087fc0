#include "game/ai/ai_behavior_route.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_behavioral_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

const int32_t S = AI_BEHAVIOR_STEERING;
const int32_t C = AI_BEHAVIOR_RECEIVES_COMMANDS;


vec3_t PositionOf(const SOActor* actor) {
    return vec3_t{actor->transform.stage_position[0], actor->transform.stage_position[1],
                  actor->transform.stage_position[2]};
}

vec3_t Normalised(const vec3_t& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? vec3_t{v.x / length, v.y / length, v.z / length} : vec3_t{0, 0, 0};
}

// Unit x-y direction (z 0), or zero.
vec3_t PlanarDirection(const vec3_t& from, const vec3_t& to) {
    return Normalised(vec3_t{to.x - from.x, to.y - from.y, 0.0f});
}

float PlanarDistanceSquared(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

SOActor* ActorOf(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

}  // namespace

uint32_t (*AIBehaviorRouteBase::clock)() = nullptr;

uint32_t AIBehaviorRouteBase::Now(const SOActor* actor) {
    if (clock) return clock();
    const Stage* stage = actor && actor->stage ? actor->stage : Stage::GetActive();
    return stage ? stage->GetTimeMilliseconds() : 0;
}

AIBehaviorRouteBase::AIBehaviorRouteBase(const char* behavior_name, int32_t behavior_flags, float interval,
                                         int32_t required, int32_t forbidden, std::initializer_list<int32_t> blocking,
                                         int32_t delay_ms)
    : AIBehaviorBase(behavior_name, behavior_flags, interval, required, forbidden, blocking, {}),
      plan_delay_ms(delay_ms) {}

void AIBehaviorRouteBase::PlanRoute(SOActor* actor) { last_plan_time = static_cast<int32_t>(Now(actor)); }

void AIBehaviorRouteBase::Think(SOActor* actor, float) { FollowRoute(actor); }

void AIBehaviorRouteBase::FollowRoute(SOActor* actor) {
    if (!actor) return;
    if (route.Count() == 0) {
        if (actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE")) return;
        steering = vec3_t{0, 0, 0};
        // Compared in wide signed numbers so a clock near its wrap cannot overflow.
        if (static_cast<int64_t>(last_plan_time) + plan_delay_ms < static_cast<int64_t>(static_cast<int32_t>(Now(actor)))) {
            PlanRoute(actor);
        }
        if (route.Count() == 0) return;
    }
    const vec3_t position = PositionOf(actor);
    const vec3_t& first = route[0];
    const float dx = first.x - position.x, dy = first.y - position.y, dz = first.z - position.z;
    const float radius = actor->collider_bounds.radius_xy;
    if (dx * dx + dy * dy + dz * dz <= radius * radius) {
        route.RemoveAt(0);
        if (route.Count() == 0) return;
    }
    const vec3_t& next = route[0];
    steering = Normalised(vec3_t{next.x - position.x, next.y - position.y, next.z - position.z});
    if (actor->HasIntervalElapsed(0.1f)) DashIfBlocked(actor);
}

void AIBehaviorRouteBase::DashIfBlocked(SOActor* actor) {
    if (!actor || !actor->stage || !actor->tags.ContainsTag("DASHER")) return;
    Stage* stage = actor->stage;
    const vec3_t position = PositionOf(actor);
    const float radius = actor->collider_bounds.radius_xy;
    const vec3_t probe = {position.x + steering.x * 25.0f, position.y + steering.y * 25.0f, position.z};
    StageCell* cell = stage->IsPositionInsideStage(probe.x, probe.y) ? stage->GetCellAtPosition(probe.x, probe.y)
                                                                      : nullptr;
    bool open = cell && cell->present && !UnitsIsTrapAt(stage, probe, radius);
    if (open) {
        bool clear = false;
        if (route.Count() > 0) clear = stage->IsSweepClearOfActors(position, route[0], 0, 0, nullptr, radius * 0.5f);
        if (!clear) {
            const vec3_t ahead = {position.x + 2.0f * steering.x, position.y + 2.0f * steering.y,
                                  position.z + 2.0f * steering.z};
            clear = stage->IsSweepClearOfActors(position, ahead, 0, 0, nullptr, radius);
        }
        open = clear;
    }
    if (!open) stage->SendActorCommandWord(actor, GetCommandWordId("behavior_dash"));
}

void AIBehaviorRouteBase::OnCommand(SOActor*, Command* command) {
    if (!command || !IsCommandWord(command, "reset_route")) return;
    if (!command->text.IsEmpty() && strcmp(command->text.c_str(), name.c_str()) != 0) return;
    route.Clear();
    steering = vec3_t{0, 0, 0};
}

void AIBehaviorRouteBase::OnDisabled(SOActor*) { route.Clear(); }

void AIBehaviorRouteBase::DebugDraw(SOActor* actor) {
    if (!actor || !actor->stage || actor->attributes.hit_points <= 0.0f || route.Count() == 0) return;
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine) return;
    const float depth = -2.0f;
    if (dr->graphics->DR_Graphics_SetDepthDefault) dr->graphics->DR_Graphics_SetDepthDefault(&depth);
    vec3_t from = PositionOf(actor);
    for (const vec3_t& point : route) {
        dr->graphics->DR_Graphics_DrawLine(&from.x, &from.y, &point.x, &point.y);
        from = point;
    }
}

// ---- WanderAround. ----

AIBehaviorWanderAround::AIBehaviorWanderAround()
    : AIBehaviorRouteBase("WanderAround", S | C, 0.0f, 0, UNIT_STATE_ATTACKING | UNIT_STATE_CHASING,
                          {kStatusEffectPreventAction, kStatusEffectFlee}, 100) {}

void AIBehaviorWanderAround::Think(SOActor* actor, float frame_time) {
    AIBehaviorRouteBase::Think(actor, frame_time);
    if (!actor || route.Count() == 0 || !actor->HasIntervalElapsed(0.2f)) return;
    const vec3_t position = PositionOf(actor);
    SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(position, false);
    if (!player) return;
    const vec3_t player_position = PositionOf(player);
    if (PlanarDistanceSquared(position, player_position) >= 40000.0f) return;
    const vec3_t to_point = PlanarDirection(position, route[0]);
    const vec3_t to_player = PlanarDirection(position, player_position);
    if (to_point.x * to_player.x + to_point.y * to_player.y > 0.8f) PlanRoute(actor);
}

void AIBehaviorWanderAround::PlanRoute(SOActor* actor) {
    AIBehaviorRouteBase::PlanRoute(actor);
    if (!actor || !actor->stage) return;
    const vec3_t position = PositionOf(actor);
    vec3_t centre = position;
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (state && !(state->flags & UNIT_STATE_AGGRO) && PlanarDistanceSquared(state->spawn_position, position) < 122500.0f) {
        centre = state->spawn_position;
    }
    const float u1 = UnitsUniform(UnitsGameRandom());
    const float u2 = UnitsUniform(UnitsGameRandom());
    const float angle = u1 * 2.0f * 3.14159265358979f;
    const float distance = (1.0f - u2 * u2) * 300.0f;
    const vec3_t target = {centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle), centre.z};
    route.Clear();
    if (!actor->stage->IsPositionInsideStage(target.x, target.y)) return;
    if (UnitsIsTrapAt(actor->stage, target, actor->collider_bounds.radius_xy + 20.0f)) return;
    if (actor->tags.ContainsTag("CAN_GO_ANYWHERE")) {
        route.Add(target);
        return;
    }
    actor->FindPath(target, &route, 1000.0f);
}

void AIBehaviorWanderAround::OnGameStart(SOActor* actor) {
    AIBehaviorRouteBase::OnGameStart(actor);
    has_seek_behaviour = ActorAIBehavioralBase::FindBehaviorIndex(actor, "SeekPlayer") >= 0 ||
                                 ActorAIBehavioralBase::FindBehaviorIndex(actor, "LeapFollowPlayer") >= 0
                             ? 1
                             : 0;
}

bool AIBehaviorWanderAround::IsAllowed(SOActor* actor, int32_t state_bits) {
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    const bool seeking = has_seek_behaviour && (state_bits & UNIT_STATE_AGGRO);
    if (!seeking && AIBehaviorRouteBase::IsAllowed(actor, state_bits)) return true;
    return state && state->no_route;
}

// ---- SeekPlayer. ----

AIBehaviorSeekPlayer::AIBehaviorSeekPlayer()
    : AIBehaviorRouteBase("SeekPlayer", S | C, 0.0f, UNIT_STATE_AGGRO, 0,
                          {kStatusEffectPreventAction, kStatusEffectFlee}, 200) {}

void AIBehaviorSeekPlayer::OnGameStart(SOActor* actor) {
    AIBehaviorRouteBase::OnGameStart(actor);
    has_turn_behaviour = ActorAIBehavioralBase::FindBehaviorIndex(actor, "TurnTowardsAttackTarget") >= 0 ? 1 : 0;
}

vec3_t AIBehaviorSeekPlayer::GetSteering(SOActor* actor) {
    SOActor* player = ActorOf(target_player);
    if (actor && player && has_turn_behaviour && actor->attributes.target.object) {
        const float reach = actor->collider_bounds.radius_xy + player->collider_bounds.radius_xy + 30.0f;
        if (PlanarDistanceSquared(PositionOf(actor), PositionOf(player)) < reach * reach) return vec3_t{0, 0, 0};
    }
    return steering;
}

void AIBehaviorSeekPlayer::Think(SOActor* actor, float frame_time) {
    if (!actor) return;
    if (SOActor* player = ActorOf(target_player)) {
        if (!player->stage || player->attributes.hit_points <= 0.0f) {
            target_player.Set(nullptr);
            PlanRoute(actor);
            return;
        }
        const vec3_t now = PositionOf(player);
        const float m = PlanarDistanceSquared(now, target_position);
        if (m > 20.0f &&
            (m > 3600.0f || route.Count() == 0 || PlanarDistanceSquared(PositionOf(actor), now) < 40000.0f)) {
            PlanRoute(actor);
            if (route.Count() == 0) target_player.Set(nullptr);
        }
    }
    AIBehaviorRouteBase::Think(actor, frame_time);
}

void AIBehaviorSeekPlayer::PlanRoute(SOActor* actor) {
    AIBehaviorRouteBase::PlanRoute(actor);
    if (!actor || !actor->stage) return;
    const vec3_t position = PositionOf(actor);
    SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(position, false);
    if (!player) return;
    target_player.Set(player);
    target_position = PositionOf(player);
    route.Clear();
    if (actor->tags.ContainsTag("CAN_GO_ANYWHERE")) {
        route.Add(target_position);
        return;
    }
    actor->FindPath(target_position, &route, 2000.0f);
    if (route.Count() > 2 && PlanarDistanceSquared(route[1], position) < 3600.0f) {
        const vec3_t a = PlanarDirection(position, route[1]);
        const vec3_t b = PlanarDirection(route[2], route[1]);
        if (a.x * b.x + a.y * b.y > 0.95f) {
            route.RemoveAt(0);
            route.RemoveAt(0);
        }
    }
    if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->no_route = route.Count() == 0;
}
