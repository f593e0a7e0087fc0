// Moving actors over the stage's roadmaps: paths on the roadmap an actor type names, the
// acceleration and animation switches of movers, the dash destination search and random
// destinations taken from an AI state's route cache.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_kind.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/ai_behavior.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"

namespace {

const float kDefaultDashRange = 90.0f;
const float kNoGround = 10000.0f;
const float kTwoPi = 6.2831853071795864f;

vec3_t Add(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Scale(const vec3_t& a, float k) { return vec3_t{a.x * k, a.y * k, a.z * k}; }
float DistanceXYSq(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

vec3_t StagePosition(const SOActor* actor) {
    return vec3_t{actor->transform.stage_position[0], actor->transform.stage_position[1],
                  actor->transform.stage_position[2]};
}

// The tag on the actor or on its type.
bool Carries(const SOActor* actor, int tag) {
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

float DashRange() {
    const ActorMovementServices& services = GetActorMovementServices();
    return services.dash_range ? services.dash_range() : kDefaultDashRange;
}

MersenneTwister* AIGenerator() {
    const ActorMovementServices& services = GetActorMovementServices();
    if (services.ai_random_generator) {
        if (MersenneTwister* generator = services.ai_random_generator()) return generator;
    }
    static MersenneTwister own;
    return &own;
}

// lo + (output mod (hi - lo + 1)), as the AI's integer picks are made.
int32_t PickInRange(MersenneTwister* generator, int32_t lo, int32_t hi) {
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
    return lo + static_cast<int32_t>(generator->Next() % span);
}

const char* TypeName(const SOActor* actor) {
    return actor && actor->actor_type ? actor->actor_type->GetFileName() : "";
}

// A path on the roadmap from the actor to the point within the cost bound, or on the dash
// roadmap with four times the bound.
bool ReachableByDash(SOActor* actor, const vec3_t& point, float range) {
    Stage* stage = actor->stage;
    if (!stage || !stage->roadmaps) return false;
    Array<vec3_t> path;
    stage->roadmaps->FindPathForActor("fly", actor, point, &path, range);
    if (path.Count() > 0) return true;
    stage->roadmaps->FindPathForActor("dash", actor, point, &path, 4.0f * range);
    return path.Count() > 0;
}

bool ForceDash() {
    const KeyValueBoolean* value = FrameworkServices::Instance().settings.FindKeyValueBoolean("force_dash");
    return value && value->value;
}

}  // namespace

ActorMovementServices& GetActorMovementServices() {
    static ActorMovementServices services;
    return services;
}

// ---- Paths. ----

bool FindPathOnRoadmap(const char* roadmap, SOActor* actor, const vec3_t& target, Array<vec3_t>* path,
                       float cost_bound) {
    if (!path) return false;
    path->Clear();
    if (!actor || !actor->stage || !actor->stage->roadmaps) return false;
    return actor->stage->roadmaps->FindPathForActor(roadmap, actor, target, path, cost_bound);
}

bool SOActor::FindPath(const vec3_t& target, Array<vec3_t>* path, float cost_bound) {
    const char* roadmap = actor_type ? actor_type->custom_key_values.GetKeyValueString("roadmap", "walk16") : "walk16";
    return FindPathOnRoadmap(roadmap ? roadmap : "walk16", this, target, path, cost_bound);
}

// ---- Movers. ----

float SOActor::GetMoveAcceleration() {
    float acceleration = actor_type ? actor_type->attributes.move_acceleration : attributes.move_acceleration;
    if (GetActorKind(this) == ACTOR_KIND_UNIT && GetActorMovementServices().unit_speed_factor) {
        acceleration *= GetActorMovementServices().unit_speed_factor(this);
    }
    return acceleration;
}

void SOActor::SwitchAnimationOfCategory(const char* category, const char* id) {
    ActorAnimationTrack* track = FindPlayingAnimationByCategory(category);
    if (!track) {
        PlayAnimationWithDelayPlaybackSpeedAndPosition(id, 0.0f, 1.0f, 0.0f);
        return;
    }
    ActorAnimation* animation = actor_type ? actor_type->FindAnimation(id) : nullptr;
    if (!animation) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "no animation %s found for %s", id ? id : "", TypeName(this));
        return;
    }
    track->animation = animation;
    for (int i = 0; i < props.Count(); i++) {
        SOActor* prop = props[i] ? props[i]->actor : nullptr;
        if (!prop) continue;
        ActorAnimationTrack* prop_track = prop->FindPlayingAnimationByCategory(category);
        if (!prop_track) {
            prop->PlayAnimationWithDelayPlaybackSpeedAndPosition(id, 0.0f, 1.0f, 0.0f);
            continue;
        }
        ActorAnimation* prop_animation = prop->actor_type ? prop->actor_type->FindAnimation(id) : nullptr;
        if (prop_animation) {
            prop_track->animation = prop_animation;
        } else if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "no animation %s found for %s", id ? id : "", TypeName(prop));
        }
    }
}

int32_t SOActor::FindBehaviorIndex(const char* name) const {
    if (!name) return -1;
    const Array<AIBehavior*>& behaviors = attributes.behaviors;
    for (int i = 0; i < behaviors.Count(); i++) {
        if (behaviors[i] && behaviors[i]->name.c_str() && strcmp(behaviors[i]->name.c_str(), name) == 0) return i;
    }
    return -1;
}

float GetAnimationSpeedToFit(const ActorAnimation* animation, float interval) {
    if (animation && animation->length > interval) return animation->length / interval;
    return 1.0f;
}

float SOActor::GetDamagerThingSize() const {
    float size = 0.0f;
    if (actor_type) {
        const KeyValueStore& values = actor_type->custom_key_values;
        size = values.GetKeyValueFloat("damager_thing_size", values.GetKeyValueFloat("size", 0.0f));
    }
    return size * transform.GetStageScale();
}

// ---- Dashing. ----

bool IsDashPositionBlocked(Stage* stage, const vec3_t& point, const Array<SOActor*>& candidates, float radius,
                           bool* blocking) {
    if (!stage || !stage->IsPositionInsideStage(point.x, point.y)) return true;
    if (stage->GetGroundZAtPosition(point, kNoGround) > 0.0f) return true;
    const int stop_dash = TagRegistry::GetTagById("STOP_DASH");
    for (SOActor* candidate : candidates) {
        if (!candidate || SOActor::GetActorKind(candidate) == ACTOR_KIND_PLAYER) continue;
        if (!stage->collision_detection) continue;
        BulletCollisionDetection::CollisionResult result;
        if (!stage->collision_detection->SphereTestActor(point, candidate, &result, radius)) continue;
        if (blocking && Carries(candidate, stop_dash)) *blocking = true;
        return true;
    }
    return false;
}

bool FindDashLandingNearTarget(SOActor* actor, const vec3_t& direction, const Array<SOActor*>& candidates,
                               vec3_t* landing) {
    Stage* stage = actor ? actor->stage : nullptr;
    if (!stage) return false;
    const float range = DashRange();
    const vec3_t position = StagePosition(actor);
    const vec3_t t = {position.x + direction.x * range, position.y + direction.y * range, 0.0f};
    const float z0 = position.z + direction.z * range;
    if (!stage->IsPositionInsideStage(t.x, t.y)) return false;
    const StageCell* under = stage->GetCellAtPosition(t.x, t.y);
    if (!under) return false;
    const float sx = t.x >= under->centre[0] ? 60.0f : -60.0f;
    const float sy = t.y >= under->centre[1] ? 60.0f : -60.0f;
    const StageCell* cells[4] = {under, stage->GetCellAtPosition(under->centre[0] + sx, under->centre[1] + sy),
                                 stage->GetCellAtPosition(under->centre[0] + sx, under->centre[1]),
                                 stage->GetCellAtPosition(under->centre[0], under->centre[1] + sy)};
    const float radius = actor->collider_bounds.radius_xy;
    bool found = false;
    float best = FLT_MAX;
    for (const StageCell* cell : cells) {
        if (!cell) continue;
        const vec3_t centre = {cell->centre[0], cell->centre[1], cell->centre[2]};
        if (stage->GetGroundZAtPosition(centre, kNoGround) >= 1.0f) continue;
        vec3_t u = {t.x - centre.x, t.y - centre.y, z0 - centre.z};
        const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        if (length > 0.0f) u = Scale(u, 1.0f / length);
        for (int k = 0; k <= 30; k += 10) {
            const vec3_t probe = Add(centre, Scale(u, static_cast<float>(k)));
            bool ignored = false;
            if (IsDashPositionBlocked(stage, probe, candidates, radius, &ignored)) continue;
            if (!ReachableByDash(actor, probe, range)) continue;
            const float d = DistanceXYSq(probe, t);
            if (d < best) {
                best = d;
                *landing = probe;
                found = true;
            }
        }
    }
    return found;
}

bool FindDashDestination(SOActor* actor, const vec3_t& direction, const Array<SOActor*>& candidates,
                         const vec3_t& start, vec3_t* target) {
    Stage* stage = actor ? actor->stage : nullptr;
    const float range = DashRange();
    const float radius = actor ? actor->collider_bounds.radius_xy : 0.0f;
    *target = Add(start, Scale(direction, range));
    if (!stage) {
        *target = start;
        return false;
    }
    // 1. Straight ahead, when free and reachable.
    bool blocking = false;
    if (!IsDashPositionBlocked(stage, *target, candidates, radius, &blocking) && ReachableByDash(actor, *target, range)) {
        return true;
    }
    // 2. A landing in the cells around the straight target.
    vec3_t landing;
    if (FindDashLandingNearTarget(actor, direction, candidates, &landing)) {
        *target = landing;
        return true;
    }
    // 3. Up to the nearest STOP_DASH actor the dasher's shape meets.
    const int stop_dash = TagRegistry::GetTagById("STOP_DASH");
    float best = FLT_MAX;
    bool swept_hit = false;
    blocking = false;
    for (SOActor* candidate : candidates) {
        if (!Carries(candidate, stop_dash) || !stage->collision_detection) continue;
        BulletCollisionDetection::SweepResult result;
        const bool hit = stage->collision_detection->SweepActorAgainstActor(actor, start, *target, candidate, &result, 0.0f);
        blocking = hit;
        if (!hit) continue;
        swept_hit = true;
        const vec3_t point = {result.point[0], result.point[1], result.point[2]};
        const float h = (point.x - start.x) * direction.x + (point.y - start.y) * direction.y +
                        (point.z - start.z) * direction.z;
        if (h < best) {
            *target = Add(start, Scale(direction, h));
            best = h;
        }
    }
    // 4. Back off in steps of 10 until a free place is found.
    if (swept_hit || IsDashPositionBlocked(stage, *target, candidates, radius, &blocking)) {
        vec3_t forward = *target, backward = *target;
        vec3_t destination = start;
        for (float d = 10.0f;; d += 10.0f) {
            if (d >= range - 10.0f) {
                destination = start;
                break;
            }
            forward = Add(forward, Scale(direction, 10.0f));
            backward = Add(backward, Scale(direction, -10.0f));
            bool ignored = false;
            if (d < range * 0.5f && !blocking && !IsDashPositionBlocked(stage, forward, candidates, radius, &ignored)) {
                destination = forward;
                break;
            }
            if (!IsDashPositionBlocked(stage, backward, candidates, radius, &ignored)) {
                destination = backward;
                break;
            }
        }
        *target = destination;
    }
    // 5. It counts only when it advanced at least half a unit.
    if (DistanceXYSq(*target, Add(start, direction)) <= DistanceXYSq(*target, start)) return true;
    *target = start;
    return SOActor::GetActorKind(actor) == ACTOR_KIND_PLAYER ? ForceDash() : false;
}

bool SOActor::FindDashTarget(vec3_t* start, vec3_t* target, int32_t options) {
    *start = StagePosition(this);
    *target = *start;
    vec3_t direction = {0, 0, 0};
    if (GetActorKind(this) == ACTOR_KIND_PLAYER && GetActorMovementServices().player_move_direction) {
        const vec3_t move = GetActorMovementServices().player_move_direction(this);
        direction = vec3_t{move.x, move.y, 0.0f};
    }
    if ((options & 1) || (direction.x == 0.0f && direction.y == 0.0f)) direction = transform.GetXAxis();
    if (!stage || !stage->query_service) return false;
    const float r = DashRange() + 30.0f;
    ActorResultArray* found = stage->query_service->QueryActorsInRadius(Add(*start, Scale(direction, r)), r, true);
    Array<SOActor*> candidates;
    const int walk_over = TagRegistry::GetTagById("BREAK_ON_WALK_OVER");
    for (int32_t i = 0; i < found->count; i++) {
        SOActor* actor = found->items[i];
        // The dasher itself is no obstacle to its own dash.
        if (!actor || actor == this || !(GetActorFlags(actor) & ActorFlags::SOLID) || Carries(actor, walk_over)) continue;
        candidates.Add(actor);
    }
    const bool answer = FindDashDestination(this, direction, candidates, *start, target);
    stage->query_service->ReleaseActorResultArray(found);
    return answer;
}

// ---- Route-cache destinations. ----

namespace {

// Constant-initialised, so a registration from another file's static initialiser is kept.
ActorRouteCacheLookup g_route_cache_lookup = nullptr;

}  // namespace

void SetActorRouteCacheLookup(ActorRouteCacheLookup lookup) { g_route_cache_lookup = lookup; }

RouteCache* GetActorRouteCache(const SOActor* actor) {
    return actor && g_route_cache_lookup ? g_route_cache_lookup(actor) : nullptr;
}

void GetShuffledRouteCacheNodesFromActorAIState(SOActor* actor, Array<RoutePoint2>* nodes) {
    if (!actor || !nodes) return;
    RouteCache* cache = GetActorRouteCache(actor);
    if (!cache) {
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "Trying to GetShuffledRouteCacheNodesFromActorAIState() from actor without route cache: %s",
                         TypeName(actor));
        }
        return;
    }
    cache->GetReachedPositions(nodes);
    const int count = nodes->Count();
    for (int i = 0; i < count; i++) {
        const int j = GameplayRand() % count;
        const RoutePoint2 kept = (*nodes)[i];
        (*nodes)[i] = (*nodes)[j];
        (*nodes)[j] = kept;
    }
}

namespace {

// Appends count points within 20 of the nodes (spread apart), or of the actor once the nodes run
// out.
void SpreadPointsNearNodes(SOActor* actor, const Array<RoutePoint2>& nodes, int count, Array<vec3_t>* points) {
    MersenneTwister* generator = AIGenerator();
    const int m = nodes.Count();
    for (int i = 0; i < count; i++) {
        vec3_t base = StagePosition(actor);
        if (i < m) {
            for (int j = 0; j < 52; j++) {
                const int k = i == m - 1 ? i : PickInRange(generator, i, m - 1);
                const vec3_t node = {nodes[k].x, nodes[k].y, 0.0f};
                bool taken = true;
                if (j <= 50) {
                    // Spread apart: no point chosen before within 99 - j of the node.
                    const float limit = static_cast<float>(99 - j);
                    for (const vec3_t& point : *points) {
                        if (DistanceXYSq(point, node) < limit * limit) {
                            taken = false;
                            break;
                        }
                    }
                }
                if (taken) {
                    base = node;
                    break;
                }
            }
        }
        const float radius = 20.0f * DRI_UnitFloatFromOutput(generator->Next());
        const float angle = kTwoPi * DRI_UnitFloatFromOutput(generator->Next());
        points->Add(vec3_t{base.x + radius * std::cos(angle), base.y + radius * std::sin(angle), base.z});
    }
}

}  // namespace

void GetRandomPointsNearRouteCacheNodes(SOActor* actor, int count, Array<vec3_t>* points) {
    if (!actor || !points) return;
    Array<RoutePoint2> nodes;
    nodes.SetCapacity(64);
    GetShuffledRouteCacheNodesFromActorAIState(actor, &nodes);
    SpreadPointsNearNodes(actor, nodes, count, points);
}

void GetRandomPointsAroundActor(SOActor* actor, int count, Array<vec3_t>* points) {
    if (!actor || !points) return;
    SpreadPointsNearNodes(actor, Array<RoutePoint2>(), count, points);
}
