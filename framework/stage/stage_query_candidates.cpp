#include "framework/stage/stage_query_candidates.h"

#include <algorithm>

#include "framework/stage/spatial_database.h"
#include "framework/stage/stage.h"

namespace {

const int kQueryCapacity = 0x4000;

bool BoundsOverlap(const StageObject* object, const float* box) {
    const float* b = object->bounds + 4;
    return b[0] <= box[3] && b[3] >= box[0] && b[1] <= box[4] && b[4] >= box[1] && b[2] <= box[5] && b[5] >= box[2];
}

}  // namespace

void SegmentBox(const vec3_t& from, const vec3_t& to, float radius, float* box) {
    box[0] = std::min(from.x, to.x) - radius, box[3] = std::max(from.x, to.x) + radius;
    box[1] = std::min(from.y, to.y) - radius, box[4] = std::max(from.y, to.y) + radius;
    box[2] = std::min(from.z, to.z) - radius, box[5] = std::max(from.z, to.z) + radius;
}

int32_t QuerySpatialDatabaseBox(Stage* stage, uint32_t layers, const float* box, StageObject** items,
                                int32_t capacity, bool any_order) {
    if (!stage || !stage->spatial_database) return -1;
    SpatialQuery query;
    query.layers = layers;
    query.items = items;
    query.capacity = capacity;
    query.any_order = any_order;
    const vec3_t centre = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const vec3_t size = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    stage->spatial_database->QueryBox(&query, centre, size);
    return query.count;
}

std::vector<StageObject*> QuerySpatialDatabaseObjectsInBox(Stage* stage, uint32_t layers, const float* box,
                                                           bool any_order) {
    std::vector<StageObject*> result;
    if (!stage || !stage->spatial_database) return result;
    // One full-capacity buffer per thread, reused: the callers walk many short segments.
    thread_local std::vector<StageObject*> buffer(kQueryCapacity);
    const int32_t found = QuerySpatialDatabaseBox(stage, layers, box, buffer.data(), kQueryCapacity, any_order);
    const int32_t count = found < 0 ? 0 : (found > kQueryCapacity ? kQueryCapacity : found);
    result.assign(buffer.begin(), buffer.begin() + count);
    return result;
}

std::vector<StageObject*> QueryStageObjectsInBox(Stage* stage, uint32_t layers, const float* box, bool any_order) {
    std::vector<StageObject*> result = QuerySpatialDatabaseObjectsInBox(stage, layers, box, any_order);
    if (!stage) return result;
    // Registered objects without a spatial entry (a stage without its database, an object
    // registered by hand) are found through the type lists, of the types that have any.
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        if (!(layers & (1u << type))) continue;
        if (stage->unlinked_counts[type].load(std::memory_order_relaxed) <= 0) continue;
        for (StageObject* object : stage->type_lists[type]) {
            if (!object || object->spatial_link || object->serial == 0) continue;
            if (BoundsOverlap(object, box) && static_cast<int>(result.size()) < kQueryCapacity) result.push_back(object);
        }
    }
    return result;
}
