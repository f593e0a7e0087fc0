#include "game/items/hat_function_kinds.h"

#include <algorithm>
#include <cmath>

#include "engine/data/key_value_store.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/damage_rules.h"
#include "game/items/item_function.h"
#include "game/items/upgrades.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"

namespace {

const float kPi = 3.14159265358979323846f;
const uint32_t kSolid = ACTOR_FLAG_SOLID;
// Puddles left by the skull last this long, seconds.
const float kPuddleLifetime = 10.0f;


bool IsLiving(const SOActor* actor) { return actor && actor->serial != 0 && actor->attributes.hit_points > 0.0f; }

bool IsUnit(const SOActor* actor) { return SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT; }

vec3_t PositionOf(const SOActor* actor) {
    const float* p = actor->transform.position;
    return vec3_t{p[0], p[1], p[2]};
}

vec3_t UnitOrZero(const vec3_t& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? vec3_t{v.x / length, v.y / length, v.z / length} : vec3_t{0, 0, 0};
}

void StopSkull(SOActor* skull) {
    for (int i = 0; i < 3; i++) skull->linear_velocity[i] = skull->angular_velocity[i] = 0.0f;
}

void SwitchToModel(SOActor* skull, dr_model_t* model) {
    if (model) skull->SwitchModel(static_cast<Model*>(model));
}

// What the skull's hits take from the head function that threw it; a hat function serves head
// items only, so without a function (or a name) the source is the skull's.
int32_t DamageTypeOf(const GXItemFunction* function) {
    return function && function->damage_types.Count() > 0 ? function->damage_types[0] : 0;
}
const char* DamageSourceOf(const GXItemFunction* function) {
    const char* name = function ? function->GetDamageSourceName() : nullptr;
    return name && *name ? name : "SKULL_DAMAGE";
}

// The throw's damage and stagger (the skull's state) dealt to the target.
void DealSkullDamage(SOActor* skull, SOActor* target, const GXItemFunction* function, int32_t hit_direction) {
    const SkullHatState* state = GetSkullHatState(skull);
    if (!state || !target) return;
    DamageRules::DealAttackDamage(skull, target, hit_direction, DamageTypeOf(function), DamageSourceOf(function),
                                  function ? function->impact_sounds : 0, state->damage, state->stagger);
}

// The thrower's SKULL_HIT_ENEMY affixes for the target at the skull's position (the thrower is
// the one whose perks fire; the item function names its skull as the other dealer).
void TriggerEnemyHit(GXItemFunction* function, SOActor* skull, SOActor* target) {
    SOActor* thrower = SOActor::GetRootOwner(skull);
    if (function && thrower != skull) function->TriggerAttackAffixesForTarget(thrower, target, PositionOf(skull));
}

// A damager thing of the head function's type under the skull for its root owner.
void LeavePuddle(SOActor* skull, const GXItemFunction* function, float size, float damage_per_second) {
    if (!function || !function->damager_thing_type) return;
    const float* p = skull->transform.position;
    DamagerThingManager::Add(DamagerThing::Make(SOActor::GetRootOwner(skull), function->damager_thing_type, p[0], p[1],
                                                size, damage_per_second, kPuddleLifetime));
}

// The living actors the query found, the results given back to the stage.
Array<SOActor*> TakeResults(Stage* stage, ActorResultArray* results) {
    Array<SOActor*> actors;
    if (!results) return actors;
    for (int i = 0; i < results->count; i++) actors.Add(results->items[i]);
    if (stage->query_service) stage->query_service->ReleaseActorResultArray(results);
    return actors;
}

// ---- Choosing a seeking target. ----

struct SeekCandidate {
    SOActor* actor = nullptr;
    bool visible = false;
    float toughness = 0.0f;  // maximum hit points + shield
    float distance = 0.0f;   // ground distance from the skull
    float alignment = 0.0f;  // ground direction from the skull . flight direction
};

// The candidate order as the game has it. It is not a strict weak order (the alignment bonus
// makes "neither first" intransitive), so only an insertion sort, which needs nothing of the
// comparison to end, orders with it.
bool SeeksBefore(const SeekCandidate& a, const SeekCandidate& b) {
    if (a.visible != b.visible) return a.visible;
    if (a.toughness != b.toughness) return a.toughness > b.toughness;
    const float bonus = b.alignment >= a.alignment ? 200.0f : -200.0f;
    return a.distance - b.distance + bonus < 0.0f;
}

void InsertionSort(Array<SeekCandidate>* list) {
    for (int i = 1; i < list->Count(); i++) {
        const SeekCandidate moving = (*list)[i];
        int j = i;
        for (; j > 0 && SeeksBefore(moving, (*list)[j - 1]); j--) (*list)[j] = (*list)[j - 1];
        (*list)[j] = moving;
    }
}

SeekCandidate DescribeCandidate(SOActor* skull, SOActor* actor, const vec3_t& flight) {
    SeekCandidate candidate;
    candidate.actor = actor;
    const vec3_t at = PositionOf(actor);
    const SOCamera* camera = skull->stage->active_camera;
    candidate.visible = camera && camera->IsPointVisible(at);
    const GloomkinAIState* state = dynamic_cast<const GloomkinAIState*>(actor->GetAIState());
    candidate.toughness = actor->attributes.max_hit_points + (state ? state->shield_points : 0.0f);
    const float dx = at.x - skull->transform.position[0], dy = at.y - skull->transform.position[1];
    candidate.distance = std::sqrt(dx * dx + dy * dy);
    const vec3_t ground = UnitOrZero(vec3_t{dx, dy, 0.0f});
    candidate.alignment = ground.x * flight.x + ground.y * flight.y;
    return candidate;
}

}  // namespace

// ---- DEFAULT. ----

void HatFunctionDefault::OnHit(SOActor* skull, HatContact* contact) {
    if (!skull || !contact || HasReachedMaxHits(skull)) return;
    HatFunction::OnHit(skull, contact);
    if (IsUnit(contact->other)) {
        DealSkullDamage(skull, contact->other, owner, 1);
        skull->PlayAnimation("hit_enemy");
    } else {
        skull->PlayAnimation("hit_terrain");
    }
}

// ---- SEEKING. ----

void HatFunctionSeeking::OnThrown(SOActor*, SOActor* skull) {
    recalled = false;
    if (!skull) return;
    initial_direction = skull->transform.GetXAxis();
    const float speed = skull->attributes.max_move_speed;
    skull->linear_velocity[0] = initial_direction.x * speed;
    skull->linear_velocity[1] = initial_direction.y * speed;
    skull->linear_velocity[2] = initial_direction.z * speed;
    ChooseTarget(skull);
}

SOActor* HatFunctionSeeking::GetTarget() const { return GetActor(target); }

void HatFunctionSeeking::ChooseTarget(SOActor* skull) {
    target.Set(nullptr);
    path.Clear();
    if (!skull || !skull->stage) return;
    const float* v = skull->linear_velocity;
    const vec3_t flight = UnitOrZero(vec3_t{v[0], v[1], v[2]});
    const vec3_t at = PositionOf(skull);
    const vec3_t centre = {at.x + flight.x * 300.0f, at.y + flight.y * 300.0f, at.z + flight.z * 300.0f};
    const float radius = 300.0f;
    Array<int32_t> kinds;
    kinds.Add(ACTOR_KIND_UNIT);
    Array<SeekCandidate> candidates;
    for (SOActor* actor : TakeResults(skull->stage, QueryLivingActorsInSphere(skull->stage, centre, &radius, kinds,
                                                                              &kSolid))) {
        if (!IsLiving(actor) || actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) continue;
        candidates.Add(DescribeCandidate(skull, actor, flight));
    }
    InsertionSort(&candidates);
    for (const SeekCandidate& candidate : candidates) {
        target.Set(candidate.actor);
        if (FindPathToTarget(skull)) return;
    }
    // No candidate is reachable: no target, so the skull looks again on its interval.
    target.Set(nullptr);
}

bool HatFunctionSeeking::FindPathToTarget(SOActor* skull) {
    path.Clear();
    SOActor* chosen = GetTarget();
    if (!skull || !skull->stage || !skull->stage->roadmaps || !IsLiving(chosen)) return false;
    if (!chosen->HasActorFlag(ACTOR_FLAG_SOLID)) return false;
    // The target's own body must not block the way to it.
    chosen->SetActorFlag(ACTOR_FLAG_SOLID, false);
    const vec3_t start = {skull->transform.position[0], skull->transform.position[1], 0.0f};
    skull->stage->roadmaps->FindPath("fly", start, PositionOf(chosen), &path, skull->collider_bounds.radius_xy,
                                     2000.0f);
    chosen->SetActorFlag(ACTOR_FLAG_SOLID, true);
    return path.Count() > 0;
}

void HatFunctionSeeking::Update(SOActor* skull, float) {
    if (!skull || HasReachedMaxHits(skull)) return;
    SOActor* chosen = GetTarget();
    if (!IsLiving(chosen) || !chosen->HasActorFlag(ACTOR_FLAG_SOLID)) {
        if (skull->HasIntervalElapsed(0.1f)) ChooseTarget(skull);
        return;
    }
    if (!FindPathToTarget(skull)) return;
    const float* p = skull->transform.position;
    const vec3_t& first = path[0];
    const float dx = first.x - p[0], dy = first.y - p[1];
    if (dx * dx + dy * dy + first.z * first.z < 5.0f) {
        path.RemoveAt(0);
        if (path.Count() == 0) return;
    }
    const float w = std::max(0.0f, std::min(1.0f, 3.0f * skull->GetAge()));
    const vec3_t& next = path[0];
    const vec3_t u = UnitOrZero(vec3_t{next.x - p[0], next.y - p[1], next.z});
    const float speed = skull->attributes.max_move_speed;
    skull->linear_velocity[0] = (u.x * w + initial_direction.x * (1.0f - w)) * speed;
    skull->linear_velocity[1] = (u.y * w + initial_direction.y * (1.0f - w)) * speed;
    skull->linear_velocity[2] = speed * (u.z * w + initial_direction.z * (1.0f - w));
}

void HatFunctionSeeking::UpdateFacing(SOActor* skull, ActorIntent*) {
    if (!skull || HasReachedMaxHits(skull)) return;
    const float vx = skull->linear_velocity[0], vy = skull->linear_velocity[1];
    if (vx == 0.0f && vy == 0.0f) return;
    skull->transform.angles[2] = std::atan2(vy, vx);
}

bool HatFunctionSeeking::CanHit(SOActor* skull, SOActor* other) {
    const SOActor* chosen = GetTarget();
    if (IsUnit(other) && chosen && other != chosen) return false;
    return HatFunction::CanHit(skull, other);
}

// ---- PINBALL. ----

void HatFunctionPinball::OnHit(SOActor* skull, HatContact* contact) {
    const SkullHatState* state = GetSkullHatState(skull);
    if (!state || !contact) return;
    const int32_t hits = state->enemy_hits + state->other_hits;
    if (hits > max_hits) return;
    SOActor* other = contact->other;
    if (IsUnit(other)) {
        if (other == GetActor(last_hit)) {
            contact->counts_as_hit = false;
            return;
        }
        TriggerEnemyHit(owner, skull, other);
        DealSkullDamage(skull, other, owner, 1);
        skull->PlayAnimation("hit_enemy");
    } else {
        skull->PlayAnimation("hit_terrain");
    }
    last_hit.Set(other);
    if (hits >= max_hits) {
        Rebound(skull, contact->velocity);
        return;
    }
    // Mirrored on the contact normal in the ground plane; it flies on level.
    const float nx = contact->normal[0], ny = contact->normal[1];
    const float length = std::sqrt(nx * nx + ny * ny);
    const float ux = length > 0.0f ? nx / length : 0.0f, uy = length > 0.0f ? ny / length : 0.0f;
    const float along = contact->velocity.x * ux + contact->velocity.y * uy;
    skull->linear_velocity[0] = contact->velocity.x - 2.0f * along * ux;
    skull->linear_velocity[1] = contact->velocity.y - 2.0f * along * uy;
    skull->linear_velocity[2] = 0.0f;
    for (float& spin : skull->angular_velocity) spin = -spin;
}

// ---- VOMIT. ----

void HatFunctionVomit::ReadParameters(const KeyValueStore& values) {
    vomit_damage = values.GetKeyValueFloat("vomit_damage", 5.0f);
}

float HatFunctionVomit::GetSkullDamage(int32_t level) const {
    return vomit_damage + static_cast<float>(level - 1) * 0.1f * vomit_damage;
}

void HatFunctionVomit::Update(SOActor* skull, float) {
    const SkullHatState* state = GetSkullHatState(skull);
    if (!state || HasReachedMaxHits(skull) || !skull->HasIntervalElapsed(0.08f)) return;
    const float per_second = vomit_damage * (1.0f + 0.1f * static_cast<float>(state->item_level - 1));
    LeavePuddle(skull, owner, 25.0f, per_second);
}

// ---- BLADES. ----

void HatFunctionBlades::ReadParameters(const KeyValueStore& values) {
    blades_radius = values.GetKeyValueFloat("blades_radius", 0.0f);
}

void HatFunctionBlades::OnThrown(SOActor* thrower, SOActor* skull) {
    HatFunction::OnThrown(thrower, skull);
    hit_list.Clear();
    kills = 0;
    if (!skull) return;
    const float* p = skull->transform.position;
    const vec3_t heading = UnitOrZero(vec3_t{skull->linear_velocity[0], skull->linear_velocity[1], 0.0f});
    last_sweep[0] = p[0] + heading.x * blades_radius;
    last_sweep[1] = p[1] + heading.y * blades_radius;
    sweep_timer = 0.1f;
    skull->transform.angles[0] = kPi / 2.0f;
    skull->transform.angles[1] = 0.0f;
    skull->transform.angles[2] = (thrower ? thrower->transform.angles[2] : 0.0f) + kPi / 2.0f;
    skull->angular_velocity[0] = skull->angular_velocity[1] = 0.0f;
    skull->angular_velocity[2] = 50.0f;
}

void HatFunctionBlades::Update(SOActor* skull, float time_step) {
    const SkullHatState* state = GetSkullHatState(skull);
    if (!state || state->other_hits > 0) return;
    sweep_timer -= time_step;
    if (sweep_timer > 0.0f) return;
    sweep_timer += 0.1f;
    Sweep(skull);
}

void HatFunctionBlades::Sweep(SOActor* skull) {
    if (!skull || !skull->stage) return;
    const vec3_t to = PositionOf(skull);
    const vec3_t from = {last_sweep[0], last_sweep[1], to.z};
    last_sweep[0] = to.x;
    last_sweep[1] = to.y;
    Array<int32_t> kinds;
    if (owner) {
        kinds = owner->hit_kinds;
    } else {
        for (int32_t kind : {ACTOR_KIND_UNIT, ACTOR_KIND_BREAKABLE, ACTOR_KIND_PROJECTILE, ACTOR_KIND_EXPLOSIVE}) {
            kinds.Add(kind);
        }
    }
    Stage* stage = skull->stage;
    for (SOActor* actor : TakeResults(stage, QueryLivingActorsAlongSegment(stage, from, to, &blades_radius, kinds,
                                                                           &kSolid))) {
        if (actor == skull || skull->attributes.friend_group.IsFriendOf(actor->attributes.friend_group)) continue;
        bool cut = false;
        for (const StageObjectHandle& handle : hit_list) cut = cut || GetActor(handle) == actor;
        if (cut) continue;
        const bool unit = IsUnit(actor);
        TriggerSkullHitAnything(skull, actor);
        TriggerEnemyHit(owner, skull, actor);
        DealSkullDamage(skull, actor, owner, 0);
        if (unit && !IsLiving(actor)) {
            kills++;
            if (GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements) {
                achievements->OnSkullMultiKill(kills);
            }
        }
        StageObjectHandle handle;
        handle.Set(actor);
        hit_list.Add(handle);
    }
}

void HatFunctionBlades::OnHit(SOActor* skull, HatContact* contact) {
    const SkullHatState* state = GetSkullHatState(skull);
    if (!state || !contact || state->other_hits > 0) return;
    if (IsUnit(contact->other)) contact->counts_as_hit = contact->other->HasActorFlag(ACTOR_FLAG_STATIC);
    if (!contact->counts_as_hit) return;
    Sweep(skull);
    HatFunction::OnHit(skull, contact);
    skull->PlayAnimation("hit_terrain");
}

// ---- MORTAR. ----

void HatFunctionMortar::ReadParameters(const KeyValueStore& values) {
    vomit_damage = values.GetKeyValueFloat("vomit_damage", 0.0f);
    damage_per_level = values.GetKeyValueFloat("vomit_damage_inc_per_level", 0.0f);
    area_range = values.GetKeyValueFloat("aoe_range", -1.0f);
    used_model = values.GetKeyValueModel("used_model", nullptr);
}

float HatFunctionMortar::GetSkullDamage(int32_t level) const {
    return vomit_damage + damage_per_level * static_cast<float>(level - 1);
}

void HatFunctionMortar::OnThrown(SOActor* thrower, SOActor* skull) {
    LobToTarget(thrower, skull);
    recalled = false;
}

void HatFunctionMortar::OnHit(SOActor* skull, HatContact* contact) {
    if (!skull || !contact) return;
    if (IsUnit(contact->other)) {
        contact->counts_as_hit = false;
        return;
    }
    HatFunction::OnHit(skull, contact);
    Explode(skull);
}

void HatFunctionMortar::OnGroundHit(SOActor* skull) {
    if (!skull) return;
    skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, false);
    Explode(skull);
    StopSkull(skull);
    SetSkullBeacon(GetSkullHatState(skull), skull);
}

void HatFunctionMortar::Explode(SOActor* skull) {
    const SkullHatState* state = GetSkullHatState(skull);
    if (!state || HasReachedMaxHits(skull) || state->other_hits > 0) return;
    SwitchToModel(skull, used_model);
    skull->PlayAnimation("hit_terrain");
    if (owner) owner->DoCircleAction(skull, 0);
    const float amount = vomit_damage + damage_per_level * static_cast<float>(state->item_level - 1);
    if (!(amount > 0.0f) || !(area_range > 0.0f)) return;
    const PlayerDataBase* player = FindActorPlayerData(SOActor::GetRootOwner(skull));
    const float skill = Upgrades::Game().GetSkillValue(DamageSourceOf(owner), player);
    LeavePuddle(skull, owner, area_range, amount * skill);
}

// ---- DIRECT_AOE. ----

void HatFunctionDirectAOE::OnHit(SOActor* skull, HatContact* contact) {
    if (!skull || !contact || HasReachedMaxHits(skull)) return;
    const float* v = skull->linear_velocity;
    Rebound(skull, vec3_t{v[0], v[1], v[2]});
    if (owner) owner->DoCircleAction(skull, 0);
    skull->PlayAnimation(IsUnit(contact->other) ? "hit_enemy" : "hit_terrain");
}

// ---- ProximityMine. ----

HatFunctionProximityMine::HatFunctionProximityMine() { trigger_kinds.Add(ACTOR_KIND_UNIT); }

void HatFunctionProximityMine::ReadParameters(const KeyValueStore& values) {
    trigger_radius = values.GetKeyValueFloat("aoe_range", -1.0f);
    used_model = values.GetKeyValueModel("used_model", nullptr);
}

void HatFunctionProximityMine::OnThrown(SOActor* thrower, SOActor* skull) {
    LobToTarget(thrower, skull);
    recalled = false;
}

void HatFunctionProximityMine::OnHit(SOActor* skull, HatContact* contact) {
    if (!skull || !contact) return;
    if (IsUnit(contact->other)) {
        contact->counts_as_hit = false;
        return;
    }
    HatFunction::OnHit(skull, contact);
}

void HatFunctionProximityMine::OnGroundHit(SOActor* skull) {
    if (!skull) return;
    skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, false);
    StopSkull(skull);
    SetSkullBeacon(GetSkullHatState(skull), skull);
}

void HatFunctionProximityMine::Update(SOActor* skull, float) {
    SkullHatState* state = GetSkullHatState(skull);
    if (!state || !state->beacon || state->enemy_hits > 0 || !skull->stage) return;
    if (!skull->HasIntervalElapsed(0.3f)) return;
    const vec3_t at = PositionOf(skull);
    const Array<SOActor*> near =
        TakeResults(skull->stage, QueryLivingActorsInSphere(skull->stage, at, &trigger_radius, trigger_kinds, &kSolid));
    if (near.Count() == 0) return;
    SwitchToModel(skull, used_model);
    if (owner) owner->DoCircleAction(skull, 0);
    state->enemy_hits++;
}

// ---- Registration. ----

namespace {
template <class Kind>
HatFunction* MakeKind() {
    return new Kind();
}
}  // namespace

void RegisterHatFunctionKinds() {
    HatFunctionManager::Register("DEFAULT", MakeKind<HatFunctionDefault>);
    HatFunctionManager::Register("BLADES", MakeKind<HatFunctionBlades>);
    HatFunctionManager::Register("MORTAR", MakeKind<HatFunctionMortar>);
    HatFunctionManager::Register("VOMIT", MakeKind<HatFunctionVomit>);
    HatFunctionManager::Register("DIRECT_AOE", MakeKind<HatFunctionDirectAOE>);
    HatFunctionManager::Register("SEEKING", MakeKind<HatFunctionSeeking>);
    HatFunctionManager::Register("PINBALL", MakeKind<HatFunctionPinball>);
    HatFunctionManager::Register("ProximityMine", MakeKind<HatFunctionProximityMine>);
}
