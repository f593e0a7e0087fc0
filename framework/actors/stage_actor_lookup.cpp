// The stage's functions that hand out the actors' own class, which the stage knows by name
// only: its actors by index, its wall-tile actors standing exactly on a grid point at a height,
// and the making of actors from their types.
#include <cmath>

#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_query_candidates.h"

namespace {

bool StandsOnGridPoint(const SOActor* actor, float cell_size, int32_t cell_x, int32_t cell_y) {
    const float dx = actor->transform.stage_position[0] - cell_x * cell_size;
    const float dy = actor->transform.stage_position[1] - cell_y * cell_size;
    return dx * dx + dy * dy < 0.001f;
}

Array<SOActor*> QueryGridPointActors(Stage* stage, float cell_size, int32_t cell_x, int32_t cell_y, bool living) {
    Array<SOActor*> result;
    StageQueryHooks default_hooks;
    StageQueryHooks* hooks = stage->query_hooks ? stage->query_hooks : &default_hooks;
    const float box[6] = {cell_x * cell_size - cell_size, cell_y * cell_size - cell_size, -10000.0f,
                          cell_x * cell_size + cell_size, cell_y * cell_size + cell_size, 10000.0f};
    for (StageObject* object : QueryStageObjectsInBox(stage, StageObjectLayer(SO_TYPE_ACTOR), box)) {
        if (!object || object->type != SO_TYPE_ACTOR) continue;
        SOActor* actor = static_cast<SOActor*>(object);
        if (!StandsOnGridPoint(actor, cell_size, cell_x, cell_y)) continue;
        if ((hooks->GetHitPoints(actor) > 0.0f) != living) continue;
        result.Add(actor);
    }
    return result;
}

bool TypeInCategory(const SOActor* actor, const char* category) {
    return g_stage_wall_tile_registry && actor->actor_type &&
           g_stage_wall_tile_registry->ActorTypeBelongsToCategory(actor->actor_type, category);
}

}  // namespace

SOActor* Stage::GetActorByIndex(int index) const {
    return static_cast<SOActor*>(GetStageObject(SO_TYPE_ACTOR, index));
}

Array<SOActor*> Stage::QueryWallTileActors(float cell_size, int32_t cell_x, int32_t cell_y) {
    return QueryGridPointActors(this, cell_size, cell_x, cell_y, true);
}

Array<SOActor*> Stage::QueryDeadWallTileActors(float cell_size, int32_t cell_x, int32_t cell_y) {
    return QueryGridPointActors(this, cell_size, cell_x, cell_y, false);
}

SOActor* Stage::GetFirstWallTileActor(float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                      uint32_t required_flags) {
    for (SOActor* actor : QueryWallTileActors(cell_size, cell_x, cell_y)) {
        const uint32_t flags = actor->attributes.actor_flags;
        if (IsStageObjectAtHeight(actor, at_height) && (flags & required_flags) == required_flags) return actor;
    }
    return nullptr;
}

void Stage::DeleteWallTileActors(float cell_size, int32_t cell_x, int32_t cell_y, float at_height) {
    // Deletion accepts a height difference of exactly 1, which the lookups do not.
    for (SOActor* actor : QueryWallTileActors(cell_size, cell_x, cell_y)) {
        if (std::fabs(actor->transform.stage_position[2] - at_height) <= 1.0f) DeleteStageObject(actor);
    }
}

void Stage::DeleteWallTileActorsOfCategory(float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                           const char* category) {
    for (SOActor* actor : QueryWallTileActors(cell_size, cell_x, cell_y)) {
        if (std::fabs(actor->transform.stage_position[2] - at_height) <= 1.0f && TypeInCategory(actor, category)) {
            DeleteStageObject(actor);
        }
    }
}

SOActor* Stage::GetWallTileActorInTileset(float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                          const char* tileset_id) {
    StageWallTileRegistry* registry = g_stage_wall_tile_registry;
    if (!registry || !registry->HasTileset(tileset_id)) return nullptr;
    for (SOActor* actor : QueryWallTileActors(cell_size, cell_x, cell_y)) {
        if (IsStageObjectAtHeight(actor, at_height) && actor->actor_type &&
            registry->TilesetContainsActorType(tileset_id, actor->actor_type)) {
            return actor;
        }
    }
    return nullptr;
}

SOActor* FindWallTileActorAtCell(Stage* stage, float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                 const char* category) {
    if (!stage) return nullptr;
    for (SOActor* actor : stage->QueryWallTileActors(cell_size, cell_x, cell_y)) {
        if (IsStageObjectAtHeight(actor, at_height) && TypeInCategory(actor, category)) return actor;
    }
    return nullptr;
}

SOActor* Stage::CreateActor(ActorType* type, const vec3_t& position, float angle) {
    if (!type) return nullptr;
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = position.x;
    info.position[1] = position.y;
    info.position[2] = position.z;
    info.angles[2] = angle;
    SOActor* actor = static_cast<SOActor*>(CreateStageObject(info));
    if (!actor) return nullptr;
    actor->SetActorType(type, ACTOR_FLAG_ALIVE);
    FinishStageObjectCreation(actor, true);
    if (actor->serial == 0) return nullptr;
    SetStageObjectAngle(actor, angle);
    return actor;
}

SOActor* Stage::CreateWallTileActor(float cell_size, int32_t cell_x, int32_t cell_y, float at_height, ActorType* type,
                                    float scale, float angle) {
    if (!type) return nullptr;
    // Wall tiles are made as old actors: static from the start.
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = static_cast<float>(cell_x) * cell_size;
    info.position[1] = static_cast<float>(cell_y) * cell_size;
    info.position[2] = at_height;
    info.angles[2] = angle;
    SOActor* actor = static_cast<SOActor*>(CreateStageObject(info));
    if (!actor) return nullptr;
    actor->SetActorType(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC);
    if (!actor->GetActorType() || !actor->GetAI()) {
        // A type the stage cannot make actors of: the actor goes back to its pool at once.
        if (StageObjectAllocator* allocator = StageObjectAllocator::Instance()) allocator->Free(actor);
        return nullptr;
    }
    actor->OnTransformChanged();
    if (!IsMultichunk()) actor->SetGlobal(true, false);
    FinishStageObjectCreation(actor, true);
    if (actor->serial == 0) return nullptr;
    actor->SetActorFlag(ACTOR_FLAG_PERMANENT, true);
    SetStageObjectScale(actor, scale);
    if (IsMultichunk() && stage_editor_open) puid_manager.EnsureChunkPUID(actor);
    return actor;
}
