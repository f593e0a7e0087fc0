#include "game/ai/ai_behavior_targeting.h"

#include <cmath>
#include <functional>

#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

const uint32_t kSightFilter = 16;

// The attack reach of attack 0: with the unit's reach for units, the bare range for others.
float BaseReach(SOActor* actor) {
    return SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT ? ActorCombat::GetAttackRangeWithReach(actor, 0)
                                                           : ActorCombat::GetAttackRange(actor, 0);
}

// Whether the candidate is another unit's living, wounded friend: one TargetFriend can choose.
bool IsWoundedFriend(const SOActor* actor, const SOActor* candidate) {
    if (!candidate || candidate == actor || !candidate->stage) return false;
    const ActorAttributes& a = candidate->attributes;
    return a.hit_points > 0.0f && a.hit_points < a.max_hit_points &&
           a.friend_group.IsFriendOf(actor->attributes.friend_group);
}

// The nearest wounded friend in sight within reach among the living units the sphere query
// finds round the actor: of friends as near, the last in the query's order. With wounded_only
// the query makes its collision tests only for wounded friends, the others being no choice;
// the friends then come in another order, so *tied tells whether a friend in sight was found
// no nearer than the one chosen before it, when only the full query's order can choose.
SOActor* NearestWoundedFriendInSight(SOActor* actor, float reach, bool wounded_only, bool* tied) {
    Stage* stage = actor->stage;
    Array<int32_t> kinds;
    kinds.Add(ACTOR_KIND_UNIT);
    const vec3_t position = UnitPosition(actor);
    const float* p = actor->transform.stage_position;
    std::function<bool(const SOActor*)> keep;
    if (wounded_only) keep = [actor](const SOActor* candidate) { return IsWoundedFriend(actor, candidate); };
    // The query's debug sphere is shown once a think: by the first query, the wounded-only one
    // (the full query follows it only on a tie).
    const bool show_debug_shape = wounded_only;
    ActorResultArray* found =
        QueryLivingActorsInSphereWhere(stage, vec3_t{p[0], p[1], p[2]}, &reach, kinds, nullptr, keep, show_debug_shape);
    if (!found) return nullptr;
    SOActor* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < found->count; i++) {
        SOActor* candidate = found->items[i];
        if (!IsWoundedFriend(actor, candidate)) continue;
        // The nearest friend in sight is the target only within reach, so one out of reach
        // (were it the nearest seen, every friend seen is as far) or farther than the nearest
        // seen so far changes nothing and needs no sight test.
        const float d = UnitPlanarDistanceSquared(position, UnitPosition(candidate));
        if (d >= reach * reach || (nearest && d > best)) continue;
        if (!stage->HasLineOfSightBetweenActors(actor, candidate, kSightFilter)) continue;
        if (nearest && !(d < best) && tied) *tied = true;
        nearest = candidate;
        best = d;
    }
    if (stage->query_service) stage->query_service->ReleaseActorResultArray(found);
    return nearest && best < reach * reach ? nearest : nullptr;
}

}  // namespace

// ---- TargetFinder. ----

AIBehaviorTargetFinder::AIBehaviorTargetFinder()
    : AIBehaviorBase("TargetFinder", 0, 0.1f, UNIT_STATE_AGGRO, 0, {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

void AIBehaviorTargetFinder::Think(SOActor* actor, float) {
    if (!actor || !actor->stage) return;
    if (UnitPlaysOverrideAnimation(actor)) {
        SOActor* target = GetUnitAttackTarget(actor);
        if (target && (!target->stage || target->attributes.hit_points <= 0.0f)) SetUnitAttackTarget(actor, nullptr);
        return;
    }
    Stage* stage = actor->stage;
    const vec3_t position = UnitPosition(actor);
    SOActor* nearest = nullptr;
    float best = 0.0f;
    const float reach = BaseReach(actor) + ActorCombat::GetHitArea(actor, 0) + actor->collider_bounds.radius_xy;
    const PlayerManager& players = GloomkinGame::Instance().players;
    for (int i = 0; i < players.count; i++) {
        SOActor* player = players.GetPlayer(i);
        if (!player) continue;
        // The nearest controllable player in sight is the target only within reach, so a player
        // out of reach, or farther than the nearest seen so far, needs neither the control test
        // nor the sight test (rays past every actor near the line): both are asked only about
        // players that could be chosen.
        const float d = UnitPlanarDistanceSquared(position, UnitPosition(player));
        if (!(d < reach * reach) || (nearest && d > best)) continue;
        if (!players.IsControllablePlayer(player)) continue;
        if (!stage->HasLineOfSightBetweenActors(actor, player, kSightFilter)) continue;
        nearest = player;
        best = d;
    }
    SetUnitAttackTarget(actor, nearest);
}

// ---- TargetFriend. ----

AIBehaviorTargetFriend::AIBehaviorTargetFriend()
    : AIBehaviorBase("TargetFriend", 0, 0.2f, 0, UNIT_STATE_ATTACKING, {kStatusEffectPreventAction, kStatusEffectFlee},
                     {}) {}

void AIBehaviorTargetFriend::Think(SOActor* actor, float) {
    if (!actor || !actor->stage || UnitPlaysOverrideAnimation(actor)) return;
    const float reach = BaseReach(actor) + actor->collider_bounds.radius_xy;
    bool tied = false;
    SOActor* nearest = NearestWoundedFriendInSight(actor, reach, true, &tied);
    if (tied) nearest = NearestWoundedFriendInSight(actor, reach, false, nullptr);
    if (nearest) {
        SetUnitAttackTarget(actor, nearest);
        if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->Aggro(actor);
    } else {
        SetUnitAttackTarget(actor, nullptr);
    }
}

// ---- AvoidFriends. ----

AIBehaviorAvoidFriends::AIBehaviorAvoidFriends()
    : AIBehaviorBase("AvoidFriends", AI_BEHAVIOR_STEERING, 0.0f, 0, 0, {kStatusEffectPreventAction}, {}) {}

void AIBehaviorAvoidFriends::OnGameStart(SOActor* actor) {
    if (actor) avoidance_range = actor->attributes.friend_avoidance_radius + actor->collider_bounds.radius_xy;
}

vec3_t AIBehaviorAvoidFriends::Push(float dx, float dy, float r, float range) {
    const float f = dx * dx + dy * dy;
    if (f < r * r) {
        if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f) {
            const float a = UnitsUniform(UnitsGameRandom()) * 2.0f * 3.14159265358979f;
            return vec3_t{std::cos(a), std::sin(a), 0.0f};
        }
        const float length = std::sqrt(f);
        return length > 0.0f ? vec3_t{dx / length, dy / length, 0.0f} : vec3_t{dx, dy, 0.0f};
    }
    const float outer = r + range;
    if (f < outer * outer) {
        const float g = std::sqrt(f) - r;
        // Exactly on the neighbour's edge the formula divides by zero: push as from inside.
        if (g <= 0.0f) return vec3_t{dx / (r > 0.0f ? r : 1.0f), dy / (r > 0.0f ? r : 1.0f), 0.0f};
        const float k = (1.0f - g / range) / g;
        return vec3_t{dx * k, dy * k, 0.0f};
    }
    return vec3_t{0, 0, 0};
}

void AIBehaviorAvoidFriends::Think(SOActor* actor, float frame_time) {
    refresh_timer -= 2.0f * frame_time;
    if (!actor || !actor->stage || !actor->HasIntervalElapsed(0.3f)) return;
    if (UnitPlaysOverrideAnimation(actor)) {
        steering = vec3_t{0, 0, 0};
        return;
    }
    Stage* stage = actor->stage;
    const vec3_t position = UnitPosition(actor);
    if (refresh_timer < 0.0f && stage->query_service) {
        neighbours.Clear();
        ActorResultArray* found = stage->query_service->QueryActorsInRadius(position, 3.0f * avoidance_range, true);
        for (int i = 0; found && i < found->count; i++) {
            SOActor* other = found->items[i];
            if (!other || other->HasActorFlag(ACTOR_FLAG_PROJECTILE) || other->state == ACTOR_STATE_DYING) continue;
            if (!other->attributes.friend_group.IsFriendOf(actor->attributes.friend_group)) continue;
            StageObjectHandle handle;
            handle.Set(other);
            neighbours.Add(handle);
        }
        if (found) stage->query_service->ReleaseActorResultArray(found);
        refresh_timer = 1.0f;
    }
    float x = 0.0f, y = 0.0f;
    for (const StageObjectHandle& handle : neighbours) {
        StageObject* object = static_cast<StageObject*>(handle.Get());
        if (!object || object == actor || object->type != SO_TYPE_ACTOR) continue;
        SOActor* other = static_cast<SOActor*>(object);
        const vec3_t push = Push(position.x - other->transform.stage_position[0],
                                 position.y - other->transform.stage_position[1], other->collider_bounds.radius_xy,
                                 avoidance_range);
        x += push.x;
        y += push.y;
    }
    steering = vec3_t{x, y, 0.0f};
}
