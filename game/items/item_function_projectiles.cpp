// The shooting and the ballistic item functions.
#include "game/items/item_function_projectiles.h"

#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item.h"
#include "game/items/item_type.h"
#include "game/modules/combat_random.h"

namespace {

const double kRadiansPerDegree = 0.017453292519943295;
const float kScatterRadius = 20.0f;
const float kFullTurn = 6.2831855f;
// Picks tested against the points chosen before: distances 99 down to 49; the pick after them
// is taken untested.
const int32_t kTestedPicks = 51;
const float kFirstTestDistance = 99.0f;
const int32_t kCandidateRoom = 64;

float Degrees(const KeyValueStore& keys, const char* key) {
    return static_cast<float>(keys.GetKeyValueFloat(key, 0.0f) * kRadiansPerDegree);
}

ActorType* ProjectileType(const KeyValueStore& keys) {
    return static_cast<ActorType*>(keys.GetKeyValueActorType("projectile", nullptr));
}

// True with a type; without one the function's first action says so, once.
bool HasProjectileType(const GXItemFunction& function, const ActorType* type, const char* kind, bool* reported) {
    if (type) return true;
    if (!*reported && dr && dr->DR_Log) {
        const GXItem* item = function.item;
        const char* owner = item && item->item_type ? item->item_type->id.c_str() : "";
        dr->DR_Log(1, "%s of item type '%s' has no projectile type: nothing is fired", kind, owner);
    }
    *reported = true;
    return false;
}

// What a projectile carries from the function that fired it, for the action's animation index.
void GiveProjectileValues(const GXItemFunction& function, SOActor* projectile, int32_t index, VizInfo* viz) {
    projectile->attributes.damage = function.GetDamage(index);
    const Array<int32_t>& types = function.damage_types;
    projectile->attributes.damage_type = index >= 0 && index < types.Count() ? types[index] : 0;
    if (auto set = GXItemFunction::Services().set_projectile_values) {
        set(projectile, function.GetDamageSourceName(), function.is_primary, function.impact_sounds, viz);
    }
}

// Candidate index for point i: i itself for the last candidate, else one from i to the last.
int32_t PickCandidate(MersenneTwister& random, int32_t i, int32_t count) {
    if (i == count - 1) return i;
    return i + static_cast<int32_t>(random.Next() % static_cast<uint32_t>(count - i));
}

// No point from `first` on lies closer than the distance in x and y.
bool IsClearOf(const vec3_t& at, const Array<vec3_t>& points, int32_t first, float distance) {
    for (int32_t k = first; k < points.Count(); k++) {
        const float dx = points[k].x - at.x, dy = points[k].y - at.y;
        if (dx * dx + dy * dy < distance * distance) return false;
    }
    return true;
}

// The ground position of the candidate picked for point i, kept away from the points so far.
vec3_t PickSpreadCandidate(MersenneTwister& random, const Array<RoutePoint2>& candidates, int32_t i,
                           const Array<vec3_t>& points, int32_t first) {
    for (int32_t attempt = 0;; attempt++) {
        const RoutePoint2& node = candidates[PickCandidate(random, i, candidates.Count())];
        const vec3_t at = {node.x, node.y, 0.0f};
        if (attempt == kTestedPicks) return at;
        if (IsClearOf(at, points, first, kFirstTestDistance - static_cast<float>(attempt))) return at;
    }
}

}  // namespace

// ---- Shooting. ----

GXItemFunctionShootProjectiles::GXItemFunctionShootProjectiles(GXItem* owner_item) : GXItemFunction(owner_item) {}

void GXItemFunctionShootProjectiles::ReadParameters(const KeyValueStore& keys) {
    projectile_type = ProjectileType(keys);
    angle = Degrees(keys, "angle");
    angle_increment = Degrees(keys, "angle_increment");
}

void GXItemFunctionShootProjectiles::Attack(SOActor* actor) {
    if (StopInterruptibleAttack(actor)) return;
    PlayAttackAnimation(actor, 0);
    shot_counter = 0;
}

void GXItemFunctionShootProjectiles::DoAction(SOActor* actor, int32_t index) {
    if (!actor || !HasProjectileType(*this, projectile_type, "SHOOT_PROJECTILES", &reported_missing_type)) return;
    const float a = actor->transform.GetAngle() + angle + angle_increment * static_cast<float>(shot_counter);
    SOActor* projectile = DamageRules::ShootProjectile(actor, projectile_type, vec3_t{std::cos(a), std::sin(a), 0.0f});
    if (projectile) GiveProjectileValues(*this, projectile, index, nullptr);
    // The fan goes on from the next angle also when the stage could not make this one.
    shot_counter++;
}

// ---- Ballistic volleys. ----

GXItemFunctionBallisticProjectiles::GXItemFunctionBallisticProjectiles(GXItem* owner_item)
    : GXItemFunction(owner_item) {}

void GXItemFunctionBallisticProjectiles::ReadParameters(const KeyValueStore& keys) {
    projectile_type = ProjectileType(keys);
    num_projectiles = keys.GetKeyValueInteger("num_projectiles", 1);
    velocity = keys.GetKeyValueFloat("velocity", 1.0f);
}

void GXItemFunctionBallisticProjectiles::Attack(SOActor* actor) {
    if (StopInterruptibleAttack(actor)) return;
    PlayAttackAnimation(actor, 0);
}

void GXItemFunctionBallisticProjectiles::DoAction(SOActor* actor, int32_t index) {
    if (!actor || !HasProjectileType(*this, projectile_type, "BALLISTIC_PROJECTILES", &reported_missing_type)) {
        return;
    }
    Array<vec3_t> points;
    ChooseTargetPoints(actor, num_projectiles, &points);
    for (const vec3_t& point : points) {
        SOActor* projectile = DamageRules::LaunchBallisticProjectile(actor, projectile_type, point, velocity);
        if (projectile) GiveProjectileValues(*this, projectile, index, viz_info);
    }
}

void GXItemFunctionBallisticProjectiles::ChooseTargetPoints(SOActor* actor, int32_t n, Array<vec3_t>* out) {
    if (!actor || !out) return;
    Array<RoutePoint2> candidates;
    candidates.SetCapacity(kCandidateRoom);
    GetShuffledRouteCacheNodesFromActorAIState(actor, &candidates);
    MersenneTwister& random = GetCombatRandomGenerator();
    const int32_t first = out->Count();
    for (int32_t i = 0; i < n; i++) {
        const vec3_t base = i < candidates.Count() ? PickSpreadCandidate(random, candidates, i, *out, first)
                                                   : GetStagePosition(actor);
        const float distance = DRI_UnitFloatFromOutput(random.Next()) * kScatterRadius;
        const float turn = DRI_UnitFloatFromOutput(random.Next()) * kFullTurn;
        out->Add(vec3_t{base.x + distance * std::cos(turn), base.y + distance * std::sin(turn), base.z});
    }
}
