// Spawn-point queries on the cell grid: whether a point is a usable spawn point and the nearest
// cell with a ground tile; the wall-tile registry the wall-tile queries ask (those queries and
// the stage's actor creation live with the actors, framework/actors/stage_actor_lookup.cpp).
#include <cmath>
#include <vector>

#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_query_candidates.h"

namespace {

const float kMissingGround = 10000.0f;
// Ring candidates in visiting order, each scaled by the ring number.
const int kRingOffsets[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

std::vector<StageObject*> QueryActorsSphere(Stage* stage, const vec3_t& centre, float radius) {
    float box[6];
    SegmentBox(centre, centre, radius, box);
    return QueryStageObjectsInBox(stage, StageObjectLayer(SO_TYPE_ACTOR), box);
}

bool WithinHeight(const StageObject* object, float at_height) {
    return std::fabs(object->transform.stage_position[2] - at_height) < 1.0f;
}

}  // namespace

StageWallTileRegistry* g_stage_wall_tile_registry = nullptr;

WallTileAssemblerHooks& GetWallTileAssemblerHooks() {
    static WallTileAssemblerHooks hooks;
    return hooks;
}

bool IsStageObjectAtHeight(const StageObject* object, float at_height) { return object && WithinHeight(object, at_height); }

bool Stage::IsSpawnPointFree(float x, float y, float z) {
    const vec3_t point = {x, y, z};
    if (GetGroundZAtPosition(point, kMissingGround) > 1.0f) return false;
    const StageCell* cell = GetCellAtPosition(x, y);
    if (!cell) return false;
    if (!cell->tile_type || !cell->tile_type->skip_rendering) return true;
    StageQueryHooks default_hooks;
    StageQueryHooks* hooks = query_hooks ? query_hooks : &default_hooks;
    for (StageObject* object : QueryActorsSphere(this, point, 1.0f)) {
        if (!object || object->type != SO_TYPE_ACTOR) continue;
        StageActor* actor = static_cast<StageActor*>(object);
        if (!(actor->attributes.actor_flags & ACTOR_FLAG_SOLID)) continue;
        if (!spawn_blocking_tag || !hooks->HasTag(actor, spawn_blocking_tag)) continue;
        if (hooks->SphereTest(actor, point, 1.0f)) return false;
    }
    return true;
}

StageCell* Stage::FindNearestCellWithGroundTile(StageCell* cell) const {
    if (!cell) return nullptr;
    if (cell->tile_type) return cell;
    for (int ring = 1; ring <= 9; ring++) {
        for (const int* offset : kRingOffsets) {
            const int32_t x = cell->x + offset[0] * ring, y = cell->y + offset[1] * ring;
            if (IsCellOutsideStage(x, y)) continue;
            StageCell* candidate = GetCell(x, y);
            if (candidate && candidate->tile_type) return candidate;
        }
    }
    return nullptr;
}
