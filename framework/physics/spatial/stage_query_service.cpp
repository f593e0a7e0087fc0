#include "framework/physics/spatial/stage_query_service.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_actor.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"

int64_t g_actor_ray_casts = 0;
int64_t g_light_queries = 0;

namespace {

enum QueryKind { kSphere, kBox, kSegment };

float Square(float v) { return v * v; }

float DistanceSquared(const float* a, const float* b) {
    return Square(a[0] - b[0]) + Square(a[1] - b[1]) + Square(a[2] - b[2]);
}

// Whether the segment passes within radius of the point in x and y.
bool SegmentNearPoint2D(const vec3_t& p, const vec3_t& q, const float* point, float radius) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length_squared = dx * dx + dy * dy;
    float t = 0.0f;
    if (length_squared > 0.0f) t = std::clamp(((point[0] - p.x) * dx + (point[1] - p.y) * dy) / length_squared, 0.0f, 1.0f);
    const float cx = p.x + dx * t - point[0], cy = p.y + dy * t - point[1];
    return cx * cx + cy * cy <= radius * radius;
}

// Whether the segment touches the sphere: one end inside or the segment crossing it.
bool SegmentTouchesSphere(const vec3_t& p, const vec3_t& q, const float* centre, float radius) {
    const float d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    const float length_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float t = 0.0f;
    if (length_squared > 0.0f) {
        t = ((centre[0] - p.x) * d[0] + (centre[1] - p.y) * d[1] + (centre[2] - p.z) * d[2]) / length_squared;
        t = std::clamp(t, 0.0f, 1.0f);
    }
    const float c[3] = {p.x + d[0] * t, p.y + d[1] * t, p.z + d[2] * t};
    return DistanceSquared(c, centre) <= radius * radius;
}

// The actors whose flag word holds every required bit, in one test (the actor filter and its
// adapter in one). The queries it serves are of the actor layer alone, and the index asks it
// only about objects of the layers queried: each is an actor, so its type is not read again.
class RequiredActorFlagsFilter : public SpatialQueryFilter {
public:
    explicit RequiredActorFlagsFilter(uint32_t flags) : required(flags) {}
    bool Accept(StageObject* object) override {
        return (required & ~static_cast<const StageActor*>(object)->attributes.actor_flags) == 0;
    }

private:
    uint32_t required;
};

// Removes element i by moving the last element into its place.
template <typename T>
void DropAt(T** items, int32_t& count, int32_t& i) {
    items[i] = items[count - 1];
    count--;
    i--;
}

}  // namespace

ActorResultArray::ActorResultArray() : items(new SOActor*[kQueryResultCapacity]) {}
ActorResultArray::~ActorResultArray() { delete[] items; }

StageObjectResultArray::StageObjectResultArray() {
    objects.SetCapacity(kQueryResultCapacity);
    objects.shrink = false;
}

StageQueryService::StageQueryService(Stage* owner) : stage(owner) {
    memset(scratch, 0, sizeof scratch);
    free_actor_arrays.shrink = used_actor_arrays.shrink = false;
    free_object_arrays.shrink = used_object_arrays.shrink = false;
}

StageQueryService::~StageQueryService() {
    for (ActorResultArray* a : free_actor_arrays) delete a;
    for (ActorResultArray* a : used_actor_arrays) delete a;
    for (StageObjectResultArray* a : free_object_arrays) delete a;
    for (StageObjectResultArray* a : used_object_arrays) delete a;
}

// ---- Pools. ----

ActorResultArray* StageQueryService::GetActorResultArray() {
    ActorResultArray* array;
    if (free_actor_arrays.Count() > 0) {
        array = free_actor_arrays[free_actor_arrays.Count() - 1];
        free_actor_arrays.RemoveAt(free_actor_arrays.Count() - 1);
    } else {
        array = new ActorResultArray();
    }
    used_actor_arrays.Add(array);
    array->count = 0;
    return array;
}

StageObjectResultArray* StageQueryService::GetStageObjectResultArray() {
    StageObjectResultArray* array;
    if (free_object_arrays.Count() > 0) {
        array = free_object_arrays[free_object_arrays.Count() - 1];
        free_object_arrays.RemoveAt(free_object_arrays.Count() - 1);
    } else {
        array = new StageObjectResultArray();
    }
    used_object_arrays.Add(array);
    array->objects.Clear();
    return array;
}

void StageQueryService::ReleaseActorResultArray(ActorResultArray* array) {
    for (int i = 0; i < used_actor_arrays.Count(); i++) {
        if (used_actor_arrays[i] == array) {
            used_actor_arrays.RemoveAt(i);
            break;
        }
    }
    free_actor_arrays.Add(array);
}

void StageQueryService::ReleaseStageObjectResultArray(StageObjectResultArray* array) {
    for (int i = 0; i < used_object_arrays.Count(); i++) {
        if (used_object_arrays[i] == array) {
            used_object_arrays.RemoveAt(i);
            break;
        }
    }
    free_object_arrays.Add(array);
}

void StageQueryService::ReleaseAllResultArrays() {
    for (ActorResultArray* a : used_actor_arrays) free_actor_arrays.Add(a);
    used_actor_arrays.Clear();
    for (StageObjectResultArray* a : used_object_arrays) free_object_arrays.Add(a);
    used_object_arrays.Clear();
}

// ---- Actor queries. ----

void StageQueryService::QueryDatabaseForActors(ActorResultArray* array, int kind, const vec3_t& a, const vec3_t& b,
                                               const float& radius, uint32_t required_flags, bool filtered) {
    array->count = 0;
    if (!stage || !stage->spatial_database) return;
    // Every object of the actor layer is an actor: an unfiltered query needs no filter.
    RequiredActorFlagsFilter filter(required_flags);
    SpatialQuery query;
    query.layers = kSpatialLayerActor;
    query.filter = filtered ? &filter : nullptr;
    query.items = reinterpret_cast<StageObject**>(array->items);
    query.capacity = array->capacity;
    switch (kind) {
        case kSphere: stage->spatial_database->QuerySphere(&query, a, radius); break;
        case kBox: stage->spatial_database->QueryBox(&query, a, b); break;
        default: stage->spatial_database->QuerySweptSegment(&query, a, b, radius); break;
    }
    array->count = query.count;
}

ActorResultArray* StageQueryService::QueryActorsInRadius(const vec3_t& centre, const float& radius,
                                                         bool skip_exact_test) {
    ActorResultArray* array = GetActorResultArray();
    QueryDatabaseForActors(array, kSphere, centre, centre, radius, 0, false);
    if (!skip_exact_test) {
        const float c[3] = {centre.x, centre.y, centre.z};
        for (int32_t i = 0; i < array->count; i++) {
            const ColliderBounds& b = AsPhysicsActor(array->items[i])->collider_bounds;
            if (DistanceSquared(b.centre, c) > Square(radius + b.bounding_radius)) DropAt(array->items, array->count, i);
        }
    }
    return array;
}

ActorResultArray* StageQueryService::QueryActorsWithFlagsInRadius(const vec3_t& centre, const float& radius,
                                                                  const uint32_t& required_flags,
                                                                  bool skip_exact_test) {
    ActorResultArray* array = GetActorResultArray();
    QueryDatabaseForActors(array, kSphere, centre, centre, radius, 0, false);
    const float c[3] = {centre.x, centre.y, centre.z};
    for (int32_t i = 0; i < array->count; i++) {
        const PhysicsActor* actor = AsPhysicsActor(array->items[i]);
        if ((actor->attributes.actor_flags & required_flags) != required_flags) {
            DropAt(array->items, array->count, i);
            continue;
        }
        const ColliderBounds& b = actor->collider_bounds;
        if (!skip_exact_test && DistanceSquared(b.centre, c) > Square(radius + b.bounding_radius)) {
            DropAt(array->items, array->count, i);
        }
    }
    return array;
}

ActorResultArray* StageQueryService::QueryActorsInBox(const vec3_t& centre, const vec3_t& size, int32_t options) {
    ActorResultArray* array = GetActorResultArray();
    const float zero = 0.0f;
    QueryDatabaseForActors(array, kBox, centre, size, zero, 0, false);
    if (!(options & 1)) {
        const float c[3] = {centre.x, centre.y, centre.z};
        const float h[3] = {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
        for (int32_t i = 0; i < array->count; i++) {
            const ColliderBounds& b = AsPhysicsActor(array->items[i])->collider_bounds;
            bool overlaps = true;
            for (int axis = 0; axis < 3 && overlaps; axis++) {
                overlaps = b.centre[axis] - b.half_extents[axis] < c[axis] + h[axis] &&
                           b.centre[axis] + b.half_extents[axis] > c[axis] - h[axis];
            }
            if (!overlaps) DropAt(array->items, array->count, i);
        }
    }
    return array;
}

ActorResultArray* StageQueryService::QueryActorsAlongSegment(const vec3_t& from, const vec3_t& to, const float& radius,
                                                             const uint32_t& required_flags) {
    ActorResultArray* array = GetActorResultArray();
    QueryDatabaseForActors(array, kSegment, from, to, radius, required_flags, true);
    return array;
}

ActorResultArray* StageQueryService::QueryActorsWithFlagsAndTags(uint32_t required_flags, const Tags& tags) {
    ActorResultArray* array = GetActorResultArray();
    if (!stage) return array;
    const int n = stage->GetNumActors();
    for (int i = 0; i < n && array->count < array->capacity; i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        const PhysicsActor* physics = AsPhysicsActor(actor);
        if (!physics || (physics->attributes.actor_flags & required_flags) != required_flags) continue;
        if (!physics->tags.ContainsAll(tags)) continue;
        array->items[array->count++] = actor;
    }
    return array;
}

// ---- Stage-object queries. ----

namespace {

void FillObjects(Stage* stage, StageObjectResultArray* array, uint32_t layers, int kind, const vec3_t& a,
                 const vec3_t& b, const float& radius) {
    if (!stage || !stage->spatial_database) return;
    array->objects.SetCapacity(kQueryResultCapacity);
    SpatialQuery query;
    query.layers = layers;
    query.items = array->objects.Items();
    query.capacity = kQueryResultCapacity;
    switch (kind) {
        case kSphere: stage->spatial_database->QuerySphere(&query, a, radius); break;
        case kBox: stage->spatial_database->QueryBox(&query, a, b); break;
        default: stage->spatial_database->QuerySweptSegment(&query, a, b, radius); break;
    }
    array->objects.count = query.count;
}

}  // namespace

StageObjectResultArray* StageQueryService::QueryStageObjectsInBox(uint32_t layers, const vec3_t& centre,
                                                                 const vec3_t& size) {
    StageObjectResultArray* array = GetStageObjectResultArray();
    FillObjects(stage, array, layers, kBox, centre, size, 0.0f);
    return array;
}

StageObjectResultArray* StageQueryService::QueryStageObjectsInRadius(uint32_t layers, const vec3_t& centre,
                                                                    const float& radius) {
    StageObjectResultArray* array = GetStageObjectResultArray();
    FillObjects(stage, array, layers, kSphere, centre, centre, radius);
    return array;
}

StageObjectResultArray* StageQueryService::QueryStageObjectsAlongSegment(uint32_t layers, const vec3_t& from,
                                                                        const vec3_t& to, const float& radius) {
    StageObjectResultArray* array = GetStageObjectResultArray();
    FillObjects(stage, array, layers, kSegment, from, to, radius);
    return array;
}

StageObjectResultArray* StageQueryService::QueryStageObjectsWithId(uint32_t layers, const char* id) {
    StageObjectResultArray* array = GetStageObjectResultArray();
    if (!stage || !id) return array;
    for (int type = 1; type <= 7; type++) {
        if (!(layers & (1u << type))) continue;
        const int n = stage->GetStageObjectCount(type);
        for (int i = 0; i < n; i++) {
            StageObject* object = stage->GetStageObject(type, i);
            if (object && !object->id.IsEmpty() && strcmp(object->GetId(), id) == 0) array->objects.Add(object);
        }
    }
    return array;
}

StageObjectResultArray* StageQueryService::QueryStageObjectsWithTag(uint32_t layers, int tag_id) {
    StageObjectResultArray* array = GetStageObjectResultArray();
    if (!stage) return array;
    for (int type = 1; type <= 7; type++) {
        if (!(layers & (1u << type))) continue;
        const int n = stage->GetStageObjectCount(type);
        for (int i = 0; i < n; i++) {
            StageObject* object = stage->GetStageObject(type, i);
            if (object && object->tags.HasTag(tag_id)) array->objects.Add(object);
        }
    }
    return array;
}

// ---- Ray cast. ----

ActorRayCastResult StageQueryService::RayCastActors(const vec3_t& from, const vec3_t& to, uint32_t required_flags,
                                                    uint32_t excluded_flags) {
    ActorRayCastResult result;
    ActorResultArray* array = GetActorResultArray();
    const float radius = 120.0f;
    QueryDatabaseForActors(array, kSegment, from, to, radius, required_flags, true);
    g_actor_ray_casts++;
    if (array->count > 0) {
        BulletCollisionDetection* collision = stage ? stage->collision_detection : nullptr;
        const float f[3] = {from.x, from.y, from.z};
        float best = FLT_MAX;
        vec3_t normal = {1, 0, 0};
        for (int32_t i = 0; i < array->count; i++) {
            PhysicsActor* actor = AsPhysicsActor(array->items[i]);
            if (actor->attributes.actor_flags & excluded_flags) continue;
            const ColliderBounds& b = actor->collider_bounds;
            if (DistanceSquared(f, b.centre) > Square(best + b.bounding_radius)) continue;
            if (!SegmentNearPoint2D(from, to, b.centre, b.radius_xy)) continue;
            if (!SegmentTouchesSphere(from, to, b.centre, b.bounding_radius)) continue;
            if (!collision) continue;
            BulletCollisionDetection::RayResult hit;
            if (!collision->RayTestActor(from, to, actor, &hit)) continue;
            const float distance = DistanceSquared(f, hit.point);
            if (distance < best) {
                best = distance;
                result.point = {hit.point[0], hit.point[1], hit.point[2]};
                normal = {hit.normal[0], hit.normal[1], hit.normal[2]};
                result.actor = array->items[i];
            }
        }
        result.hit = result.actor != nullptr;
        const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (length > 0.0f) normal = {normal.x / length, normal.y / length, normal.z / length};
        result.normal = normal;
        result.index = -1;
    }
    ReleaseActorResultArray(array);
    return result;
}

// ---- Lights. ----

int32_t StageQueryService::QueryLightsInRadius(SOLight** out, const vec3_t& point, float radius) {
    g_light_queries++;
    scratch_index = (scratch_index + 1) % 8;
    if (!stage || !stage->spatial_database) return 0;
    SpatialQuery query;
    query.layers = kSpatialLayerLight;
    query.items = scratch[scratch_index];
    query.capacity = 2048;
    stage->spatial_database->QuerySphere(&query, point, radius);
    const float p[3] = {point.x, point.y, point.z};
    int32_t copied = 0;
    for (int32_t i = 0; i < query.count && copied < kLightQueryCapacity; i++) {
        SOLight* light = static_cast<SOLight*>(query.items[i]);
        if (DistanceSquared(light->transform.stage_position, p) <= Square(radius + light->stage_radius)) {
            out[copied++] = light;
        }
    }
    return copied;
}

int32_t StageQueryService::QueryLightsForActor(SOLight** out, PhysicsActor* actor) {
    g_light_queries++;
    if (!stage || !stage->spatial_database || !actor) return 0;
    const ColliderBounds& b = actor->collider_bounds;
    SpatialQuery query;
    query.layers = kSpatialLayerLight;
    query.items = reinterpret_cast<StageObject**>(out);
    query.capacity = kLightQueryCapacity;
    const vec3_t centre = {b.centre[0], b.centre[1], b.centre[2]};
    stage->spatial_database->QuerySphere(&query, centre, b.bounding_radius);
    int32_t count = query.count;
    LightActorView view;
    view.is_static = actor->HasActorFlag(ACTOR_FLAG_STATIC);
    for (int i = 0; i < 3; i++) {
        view.box[i] = b.centre[i] - b.half_extents[i];
        view.box[3 + i] = b.centre[i] + b.half_extents[i];
    }
    for (int32_t i = 0; i < count; i++) {
        if (out[i]->light_type != LIGHT_TYPE_POINT || !out[i]->AffectsActor(view)) DropAt(out, count, i);
    }
    if (count > 8) {
        FrameworkServices& framework = FrameworkServices::Instance();
        const int32_t limit = framework.GetSettingInteger(SETTING_max_dynamic_lights_per_actor);
        const bool developer = dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled();
        if (developer && !view.is_static && count > limit) {
            char text[64];
            snprintf(text, sizeof text, "Too many lights (%d)", static_cast<int>(count));
            actor->debug_message = text;
        }
        auto key = [&](const SOLight* light) {
            return DistanceSquared(light->transform.stage_position, b.centre) -
                   Square(light->stage_radius + b.bounding_radius);
        };
        std::stable_sort(out, out + std::min<int32_t>(count, 16),
                         [&](const SOLight* x, const SOLight* y) { return key(x) < key(y); });
        if (count > limit) count = limit < 0 ? 0 : limit;
    }
    return count;
}
