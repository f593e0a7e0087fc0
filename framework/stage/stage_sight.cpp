// Whether something stands between two points: line of sight between actors, a circle walked
// along a segment, a sphere sweep, and the nearest ray hit on actors or object meshes. Each
// query narrows the spatial database's candidates with sphere and circle tests before the
// precise collider tests.
#include <cfloat>
#include <cmath>
#include <vector>

#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_query_candidates.h"

namespace {

const uint32_t kExcludedFromSight = 0x20;
const uint32_t kIndestructible = 0x800;
const uint32_t kWall = 0x4000;
const uint32_t kStaticSolid = ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID;
const uint32_t kRayQueryFlag = ACTOR_FLAG_ALIVE;

vec3_t Sub(const vec3_t& a, const vec3_t& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(const vec3_t& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
vec3_t Normalized(const vec3_t& a) {
    const float length = Length(a);
    return length > 0.0f ? vec3_t{a.x / length, a.y / length, a.z / length} : a;
}

// The actors the broad phase finds along the segment (swept by radius). With any_order they may
// come in any order: for the tests that only ask whether one of them blocks.
std::vector<StageActor*> ActorsNearSegment(Stage* stage, const vec3_t& from, const vec3_t& to, float radius,
                                           bool any_order = false) {
    float box[6];
    SegmentBox(from, to, radius, box);
    const std::vector<StageObject*> objects =
        QueryStageObjectsInBox(stage, StageObjectLayer(SO_TYPE_ACTOR), box, any_order);
    std::vector<StageActor*> actors;
    actors.reserve(objects.size());
    for (StageObject* object : objects) {
        if (object && object->type == SO_TYPE_ACTOR) actors.push_back(static_cast<StageActor*>(object));
    }
    return actors;
}

StageQueryHooks g_default_query_hooks;

StageQueryHooks* HooksOf(Stage* stage) { return stage->query_hooks ? stage->query_hooks : &g_default_query_hooks; }

vec3_t ColliderCentreOf(StageQueryHooks* hooks, StageActor* actor) {
    const float* p = actor->transform.stage_position;
    return {p[0], p[1], p[2] - hooks->GetShape(actor).collider_centre_height};
}

}  // namespace

// ---- Default query hooks: the actor's collider bounds, tags and hit points; the precise tests
// go to the stage's collision detection through the actor (its physics part). An actor without
// collision volume (no type, or a type without one) is its bounds sphere. ----

StageQueryActorShape StageQueryHooks::GetShape(StageActor* actor) {
    StageQueryActorShape shape;
    if (actor->GetColliderQueryShape(&shape)) return shape;
    shape.sphere_centre = {actor->bounds[0], actor->bounds[1], actor->bounds[2]};
    shape.sphere_radius = actor->bounds[3];
    shape.circle_radius = actor->bounds[3];
    shape.half_height = actor->bounds[3];
    shape.collider_centre_height = actor->transform.stage_position[2] - actor->bounds[2];
    return shape;
}

bool StageQueryHooks::HasTag(StageActor* actor, int32_t tag) { return actor->tags.HasTag(tag); }
float StageQueryHooks::GetHitPoints(StageActor* actor) { return actor->attributes.hit_points; }
bool StageQueryHooks::HasCollider(StageActor* actor) { return actor->HasPhysicsCollider(); }
// Cells carry no wall mark of their own: walls are wall actors standing on them.
bool StageQueryHooks::CellHasWall(Stage* stage, const StageCell* cell) {
    if (!stage || !cell) return false;
    const float size = static_cast<float>(kStageCellSize);
    const float x0 = static_cast<float>(cell->x) * size, y0 = static_cast<float>(cell->y) * size;
    const float box[6] = {x0, y0, -2000.0f, x0 + size, y0 + size, 2000.0f};
    for (StageObject* object : QuerySpatialDatabaseObjectsInBox(stage, StageObjectLayer(SO_TYPE_ACTOR), box)) {
        if (!object || object->serial == 0 || object->type != SO_TYPE_ACTOR) continue;
        const StageActor* actor = static_cast<StageActor*>(object);
        if (!actor->HasActorFlag(ACTOR_FLAG_WALL) || actor->attributes.hit_points <= 0.0f) continue;
        const float* p = actor->transform.stage_position;
        if (p[0] >= x0 && p[0] < x0 + size && p[1] >= y0 && p[1] < y0 + size) return true;
    }
    return false;
}

bool StageQueryHooks::RayTest(StageActor* actor, const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal) {
    if (HasCollider(actor)) {
        const int tested = actor->ColliderRayTest(from, to, point, normal);
        if (tested >= 0) return tested == 1;
    }
    const StageQueryActorShape shape = GetShape(actor);
    vec3_t hit;
    if (!IntersectSegmentSphere(shape.sphere_centre, from, to, &hit, shape.sphere_radius)) return false;
    if (point) *point = hit;
    if (normal) *normal = Normalized(Sub(hit, shape.sphere_centre));
    return true;
}

bool StageQueryHooks::CircleTest(StageActor* actor, const vec3_t& point, float radius) {
    const int tested = actor->ColliderCircleTest(point, radius);
    if (tested >= 0) return tested == 1;
    const StageQueryActorShape shape = GetShape(actor);
    const float dx = point.x - shape.sphere_centre.x, dy = point.y - shape.sphere_centre.y;
    const float reach = shape.circle_radius + radius;
    return dx * dx + dy * dy <= reach * reach;
}

bool StageQueryHooks::SphereTest(StageActor* actor, const vec3_t& centre, float radius) {
    if (HasCollider(actor)) {
        const int tested = actor->ColliderSphereTest(centre, radius);
        if (tested >= 0) return tested == 1;
    }
    const StageQueryActorShape shape = GetShape(actor);
    return Length(Sub(centre, shape.sphere_centre)) <= shape.sphere_radius + radius;
}

bool StageQueryHooks::SphereSweep(StageActor* actor, const vec3_t& from, const vec3_t& to, float radius) {
    if (HasCollider(actor)) {
        const int tested = actor->ColliderSphereSweep(from, to, radius);
        if (tested >= 0) return tested == 1;
    }
    const StageQueryActorShape shape = GetShape(actor);
    return SegmentTouchesSphere(shape.sphere_centre, from, to, shape.sphere_radius + radius);
}

// ---- Queries. ----

bool Stage::HasLineOfSightBetweenActors(StageActor* a, StageActor* b, uint32_t excluded_flags) {
    if (!a || !b) return false;
    StageQueryHooks* hooks = HooksOf(this);
    const vec3_t from = ColliderCentreOf(hooks, a);
    const vec3_t to = ColliderCentreOf(hooks, b);
    // Both ends stop being solid for the test so neither blocks its own line; each gets its
    // own earlier flag word back (a and b may be the same actor).
    const uint32_t flags_a = a->attributes.actor_flags;
    const uint32_t flags_b = b->attributes.actor_flags;
    a->attributes.actor_flags = flags_a & ~ACTOR_FLAG_SOLID;
    b->attributes.actor_flags = b->attributes.actor_flags & ~ACTOR_FLAG_SOLID;
    const bool clear = IsSegmentClearOfActors(from, to, ACTOR_FLAG_SOLID, excluded_flags);
    b->attributes.actor_flags = flags_b;
    a->attributes.actor_flags = flags_a;
    return clear;
}

bool Stage::IsSegmentClearOfActors(const vec3_t& from, const vec3_t& to, uint32_t required_flags,
                                   uint32_t excluded_flags) {
    StageQueryHooks* hooks = HooksOf(this);
    const uint32_t excluded = excluded_flags | kExcludedFromSight;
    const uint32_t required = required_flags | ACTOR_FLAG_SOLID;
    for (StageActor* actor : ActorsNearSegment(this, from, to, 0.0f, true)) {
        const uint32_t flags = actor->attributes.actor_flags;
        if ((flags & excluded) || (flags & required) != required) continue;
        const StageQueryActorShape shape = hooks->GetShape(actor);
        if (!SegmentTouchesSphere(shape.sphere_centre, from, to, shape.sphere_radius)) continue;
        if (!SegmentTouchesCircle(from, to, shape.sphere_centre, shape.circle_radius)) continue;
        if (shape.collider_kind == 2) return false;
        if (hooks->RayTest(actor, from, to, nullptr, nullptr)) return false;
    }
    return true;
}

bool Stage::IsPathClearOfActors(const vec3_t& from, const vec3_t& to, uint32_t options, bool* passable_met,
                                int32_t excluded_tag, int32_t required_tag, float radius, float z) {
    StageQueryHooks* hooks = HooksOf(this);
    std::vector<StageActor*> candidates = ActorsNearSegment(this, from, to, radius);
    if (passable_met) *passable_met = false;
    std::vector<StageActor*> kept;
    kept.reserve(candidates.size());
    for (StageActor* actor : candidates) {
        if (required_tag && !hooks->HasTag(actor, required_tag)) continue;
        if (excluded_tag && hooks->HasTag(actor, excluded_tag)) continue;
        kept.push_back(actor);
    }
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float xy_length_sq = dx * dx + dy * dy;
    const float steps = std::sqrt(xy_length_sq) / (radius * 0.9f) + 1.0f;
    // A non-finite count (radius 0) walks nothing, like a negative one.
    if (!(steps >= 0.0f) || steps > 1e7f) return true;
    const int m = static_cast<int>(steps);
    int points, divisor;
    if (m == 1) {
        points = xy_length_sq > 0.1f ? 2 : 1;
        divisor = 1;
    } else {
        points = m;
        divisor = m - 1;
    }
    for (int j = 0; j < points; j++) {
        const float t = divisor > 0 ? static_cast<float>(j) / static_cast<float>(divisor) : 0.0f;
        const vec3_t point = {from.x + dx * t, from.y + dy * t, z};
        for (StageActor* actor : kept) {
            const uint32_t flags = actor->attributes.actor_flags;
            if ((flags & kStaticSolid) != kStaticSolid) continue;
            if ((flags & kWall) && !(flags & kIndestructible)) {
                if (passable_met) *passable_met = true;
                if (options & 1u) continue;
            }
            const StageQueryActorShape shape = hooks->GetShape(actor);
            if (z < shape.sphere_centre.z - shape.half_height || z > shape.sphere_centre.z + shape.half_height) continue;
            const float px = point.x - shape.sphere_centre.x, py = point.y - shape.sphere_centre.y;
            const float reach = shape.circle_radius + radius;
            if (px * px + py * py > reach * reach) continue;
            if (hooks->CircleTest(actor, point, radius)) return false;
        }
    }
    return true;
}

bool Stage::IsSweepClearOfActors(const vec3_t& from, const vec3_t& to, int32_t excluded_tag, int32_t required_tag,
                                 const Array<SOActor*>* candidates, float radius) {
    StageQueryHooks* hooks = HooksOf(this);
    std::vector<StageActor*> list;
    if (candidates) {
        // The actors' class derives from StageActor alone, through single non-virtual
        // inheritance, so the caller's pointers are the actors' StageActor parts as they stand.
        StageActor* const* items = reinterpret_cast<StageActor* const*>(candidates->begin());
        list.assign(items, items + candidates->Count());
    } else {
        list = ActorsNearSegment(this, from, to, radius, true);
    }
    for (StageActor* actor : list) {
        if (!actor || actor->type != SO_TYPE_ACTOR) continue;
        if ((actor->attributes.actor_flags & kStaticSolid) != kStaticSolid) continue;
        if (required_tag && !hooks->HasTag(actor, required_tag)) continue;
        if (excluded_tag && hooks->HasTag(actor, excluded_tag)) continue;
        if (hooks->SphereSweep(actor, from, to, radius)) return false;
    }
    return true;
}

namespace {

// The nearest precise hit among actors found in the segment's box.
StageRayHit NearestActorHit(Stage* stage, const vec3_t& from, const vec3_t& to, uint32_t query_flags,
                            uint32_t excluded_flags, const Array<StageObjectHandle>* excluded) {
    StageRayHit result;
    StageQueryHooks* hooks = HooksOf(stage);
    const std::vector<StageActor*> candidates = ActorsNearSegment(stage, from, to, 0.0f);
    // The query flags name the actor flags a candidate must carry (ray casts add ALIVE).
    const uint32_t required = query_flags;
    float best = FLT_MAX;
    for (StageActor* actor : candidates) {
        const uint32_t flags = actor->attributes.actor_flags;
        if ((flags & required) != required || (flags & excluded_flags)) continue;
        const StageQueryActorShape shape = hooks->GetShape(actor);
        if (Length(Sub(shape.sphere_centre, from)) > best + shape.circle_radius) continue;
        if (!SegmentTouchesSphere(shape.sphere_centre, from, to, shape.sphere_radius)) continue;
        if (!SegmentTouchesCircle(from, to, shape.sphere_centre, shape.circle_radius)) continue;
        vec3_t point, normal;
        if (!hooks->RayTest(actor, from, to, &point, &normal)) continue;
        const float distance = Length(Sub(point, from));
        if (distance >= best) continue;
        bool skipped = false;
        if (excluded) {
            for (const StageObjectHandle& handle : *excluded) {
                if (GetStageObject(handle) == actor) skipped = true;
            }
        }
        if (skipped) continue;
        best = distance;
        result.hit = true;
        result.point = point;
        result.normal = Normalized(normal);
        result.object = actor;
    }
    return result;
}

}  // namespace

StageRayHit Stage::RayCastActors(const vec3_t& from, const vec3_t& to, uint32_t query_flags, uint32_t excluded_flags) {
    return NearestActorHit(this, from, to, query_flags | kRayQueryFlag, excluded_flags, nullptr);
}

StageRayHit Stage::RayCastActorsExcluding(const vec3_t& from, const vec3_t& to, uint32_t query_flags,
                                          const Array<StageObjectHandle>* excluded) {
    return NearestActorHit(this, from, to, query_flags | kRayQueryFlag, 0, excluded);
}

StageRayHit Stage::RayCastStageObjectMeshes(const vec3_t& from, const vec3_t& to, uint32_t type_mask,
                                            uint32_t excluded_flags) {
    StageRayHit result;
    // Actors are the objects that carry a collision mesh (a MESH collider of their type).
    if (!(type_mask & (1u << SO_TYPE_ACTOR))) return result;
    float best = FLT_MAX;
    for (StageActor* actor : ActorsNearSegment(this, from, to, 0.0f)) {
        if (actor->attributes.actor_flags & excluded_flags) continue;
        vec3_t point, normal;
        int32_t triangle = -1;
        if (!actor->ColliderMeshRayTest(from, to, &point, &normal, &triangle)) continue;
        const float distance = Length(Sub(point, from));
        if (distance >= best) continue;
        best = distance;
        result.hit = true;
        result.point = point;
        result.normal = Normalized(normal);
        result.object = actor;
        result.triangle_index = triangle;
    }
    return result;
}
