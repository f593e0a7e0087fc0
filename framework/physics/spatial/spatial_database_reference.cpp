#include "framework/physics/spatial/spatial_database_reference.h"

#include <cmath>

#include "framework/stage/objects/frustum.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

SpatialDatabaseReferenceImplementation::~SpatialDatabaseReferenceImplementation() { objects.Reset(); }

void SpatialDatabaseReferenceImplementation::Initialize(Stage* stage) {
    stage_ = stage;
    objects.shrink = false;
}

void SpatialDatabaseReferenceImplementation::Add(StageObject* object) {
    if (!object) return;
    objects.Add(object);
    object->spatial_link = &sentinel;
    NoteStageObjectSpatialLink(object);
}

void SpatialDatabaseReferenceImplementation::Remove(StageObject* object) {
    if (!object) return;
    for (int i = 0; i < objects.Count(); i++) {
        if (objects[i] == object) {
            objects[i] = objects[objects.Count() - 1];
            objects.RemoveAt(objects.Count() - 1);
            break;
        }
    }
    object->spatial_link = nullptr;
    NoteStageObjectSpatialLink(object);
}

void SpatialDatabaseReferenceImplementation::Scan(SpatialQuery* query, const float* box, const vec3_t& centre,
                                                  float radius, bool sphere) {
    query->count = 0;
    if (query->capacity <= 0) return;
    for (StageObject* object : objects) {
        if (!object->HasFlag(SO_FLAG_ACTIVE) || (query->layers & (1u << object->type)) == 0) continue;
        if (query->filter && !query->filter->Accept(object)) continue;
        bool hit;
        if (sphere) {
            const float dx = centre.x - object->bounds[0], dy = centre.y - object->bounds[1],
                        dz = centre.z - object->bounds[2];
            const float reach = radius + object->bounds[3];
            hit = dx * dx + dy * dy + dz * dz <= reach * reach;
        } else {
            hit = SpatialBoxesOverlap(object->bounds + 4, box);
        }
        if (hit) query->items[query->count++] = object;
        if (query->count >= query->capacity) return;
    }
}

void SpatialDatabaseReferenceImplementation::QuerySphere(SpatialQuery* query, const vec3_t& centre,
                                                         const float& radius) {
    Scan(query, nullptr, centre, radius, true);
}

void SpatialDatabaseReferenceImplementation::QueryBox(SpatialQuery* query, const vec3_t& centre, const vec3_t& size) {
    const float box[6] = {centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2,
                          centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2};
    Scan(query, box, centre, 0.0f, false);
}

void SpatialDatabaseReferenceImplementation::QuerySweptSegment(SpatialQuery* query, const vec3_t& from,
                                                               const vec3_t& to, const float& radius) {
    const vec3_t middle{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2};
    const float half[3] = {std::fabs(to.x - from.x) / 2 + radius, std::fabs(to.y - from.y) / 2 + radius,
                           std::fabs(to.z - from.z) / 2 + radius};
    const float box[6] = {middle.x - half[0], middle.y - half[1], middle.z - half[2],
                          middle.x + half[0], middle.y + half[1], middle.z + half[2]};
    Scan(query, box, middle, 0.0f, false);
}

void SpatialDatabaseReferenceImplementation::QueryFrustum(SpatialQuery* query, const Frustum& frustum) {
    Stage* stage = SpatialStage(stage_);
    if (!stage || !query->lists) return;
    for (int type = 0; type < 8; type++) {
        if ((query->layers & (1u << type)) == 0) continue;
        for (StageObject* object : stage->type_lists[type]) {
            if (!object->HasFlag(SO_FLAG_ACTIVE)) continue;
            if (query->filter && !query->filter->Accept(object)) continue;
            const vec3_t centre{object->bounds[0], object->bounds[1], object->bounds[2]};
            if (frustum.IntersectsSphere(centre, object->bounds[3])) query->lists[type].Add(object);
        }
    }
}
