// The stage's objects: creation from the pools, registration in the handle table and the type
// lists, deletion, lookups by handle, placement and the grid lookups they use.
#include <cmath>

#include "engine/core/dr_api.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"

namespace {

// The framework's stage-object lock "StageObjectPUIDs", when it exists.
class StageObjectLock {
public:
    StageObjectLock() : mutex_(CobaltfernFramework::Instance().engine_resources.stage_object_lock) {
        if (mutex_ && dr && dr->threading) dr->threading->DR_Threading_LockMutex(mutex_);
    }
    ~StageObjectLock() {
        if (mutex_ && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(mutex_);
    }
    StageObjectLock(const StageObjectLock&) = delete;
    StageObjectLock& operator=(const StageObjectLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

}  // namespace

StageChunk* Stage::GetChunk(int32_t index) const {
    if (!chunks || index < 0 || index >= chunks_x * chunks_y) return nullptr;
    return &chunks[index];
}

int32_t Stage::GetChunkIndexAtPosition(float x, float y) const {
    if (!chunks || chunk_width <= 0 || chunk_height <= 0) return -1;
    const float chunk_units_x = static_cast<float>(chunk_width * kStageCellSize);
    const float chunk_units_y = static_cast<float>(chunk_height * kStageCellSize);
    float fx = std::floor(x / chunk_units_x), fy = std::floor(y / chunk_units_y);
    if (!(fx >= 0.0f)) fx = 0.0f;
    if (!(fy >= 0.0f)) fy = 0.0f;
    const int32_t cx = fx >= static_cast<float>(chunks_x) ? chunks_x - 1 : static_cast<int32_t>(fx);
    const int32_t cy = fy >= static_cast<float>(chunks_y) ? chunks_y - 1 : static_cast<int32_t>(fy);
    return cx + cy * chunks_x;
}

StageCell* Stage::GetCell(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || chunk_width <= 0 || chunk_height <= 0) return nullptr;
    StageChunk* chunk = GetChunk(x / chunk_width + (y / chunk_height) * chunks_x);
    return chunk ? chunk->GetCellWithRelativeCoordinates(x % chunk_width, y % chunk_height) : nullptr;
}

StageObject* Stage::CreateStageObject(const StageObjectCreateInfo& info) {
    StageObjectAllocator* allocator = StageObjectAllocator::Instance();
    StageObject* object = allocator ? allocator->Allocate(info.type) : nullptr;
    if (!object) return nullptr;
    object->stage = this;
    object->puid = info.puid ? info.puid : puid_manager.NewPUID(info.puid_range);
    object->creation_time = stage_time;
    for (int i = 0; i < 3; i++) {
        object->transform.position[i] = info.position[i];
        object->transform.angles[i] = info.angles[i];
    }
    object->transform.scale = info.scale;
    object->transform.parent_transform = nullptr;
    if (info.parent) object->SetParent(info.parent, !info.unplaced);
    // stand-in(stage_editor): the editor marks the chunk under a placed object dirty.
    return object;
}

void Stage::FinishStageObjectCreation(StageObject* object, bool start) {
    if (!object || object->serial == 0) return;
    object->OnTransformChanged();
    // stand-in(physics): live objects enter the spatial database.
    if (!object->HasFlag(SO_FLAG_FINALIZED)) {
        RegisterStageObject(object);
        object->OnFinalizeCreation();
        object->SetFlag(SO_FLAG_FINALIZED, true);
    }
    if (object->birth_chunk_index < 0) object->birth_chunk_index = object->chunk_index;
    if (start && game_started && !object->HasFlag(SO_FLAG_GAME_STARTED)) {
        object->OnGameStart();
        object->SetFlag(SO_FLAG_GAME_STARTED, true);
    }
}

void Stage::RegisterStageObject(StageObject* object) {
    if (!object || object->type < 1 || object->type > kStageObjectTypeCount || object->handle_index != 0) return;
    StageObjectLock hold;
    int32_t slot = 0;
    for (int32_t i = 1; i < handle_table.Count(); i++) {
        if (!handle_table[i]) {
            slot = i;
            break;
        }
    }
    if (slot == 0) {
        slot = handle_table.Count();
        handle_table.Add(object);
        if (handle_table.Count() <= slot) return;  // no memory: the object stays unregistered
    } else {
        handle_table[slot] = object;
    }
    object->handle_index = slot;
    type_lists[object->type].Add(object);
}

void Stage::UnregisterStageObject(StageObject* object) {
    if (!object || object->handle_index <= 0) return;
    StageObjectLock hold;
    if (object->handle_index < handle_table.Count() && handle_table[object->handle_index] == object) {
        handle_table[object->handle_index] = nullptr;
    }
    object->handle_index = 0;
    if (object->type >= 1 && object->type <= kStageObjectTypeCount) type_lists[object->type].Remove(object);
}

void Stage::DeleteStageObject(StageObject* object) {
    if (!object || !object->IsDeletable() || object->serial == 0) return;
    if (StageChunk* chunk = object->GetChunk()) chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    const bool registered = object->handle_index != 0;
    // stand-in(stage): the type-specific bookkeeping (terrain actors, shadow lights, decals).
    if (object->HasFlag(SO_FLAG_GAME_STARTED)) object->OnGameEnd();
    if (object->parent) object->SetParent(nullptr, false);
    for (int i = object->children.Count() - 1; i >= 0; i--) {
        if (i < object->children.Count()) DeleteStageObject(object->children[i]);
    }
    object->children.Clear();
    if (registered) {
        UnregisterStageObject(object);
        object->stage = this;
    }
    if (object->chunk_index >= 0) {
        if (StageChunk* chunk = object->GetChunk()) chunk->RemoveObject(object);
    }
    // stand-in(actors): the actor's removal hook, the awake list and the command queue.
    if (StageObjectAllocator* allocator = StageObjectAllocator::Instance()) allocator->Free(object);
}

StageObject* Stage::GetStageObjectByHandle(so_handle handle) const {
    const uint32_t index = handle & 0x1FFFFu;
    StageObjectLock hold;
    if (index >= static_cast<uint32_t>(handle_table.Count())) return nullptr;
    StageObject* object = handle_table[static_cast<int>(index)];
    if (!object || ((object->serial ^ (handle >> 17)) & 0x3FFFu) != 0) return nullptr;
    return object;
}

int Stage::GetStageObjectCount(int32_t type) const {
    return type >= 1 && type <= kStageObjectTypeCount ? type_lists[type].Count() : 0;
}

StageObject* Stage::GetStageObject(int32_t type, int index) const {
    if (type < 1 || type > kStageObjectTypeCount || index < 0 || index >= type_lists[type].Count()) return nullptr;
    return type_lists[type][index];
}

void Stage::SetStageObjectPosition(StageObject* object, const vec3_t& position) {
    if (!object) return;
    object->transform.position[0] = position.x;
    object->transform.position[1] = position.y;
    object->transform.position[2] = position.z;
    object->OnTransformChanged();
    // stand-in(physics): the spatial database entry follows.
}

void Stage::MarkStageObjectChunkModified(StageObject* object) {
    if (!object) return;
    StageObject* root = object->GetRoot();
    const int32_t index = root->IsGlobal() ? root->chunk_index
                                           : GetChunkIndexAtPosition(root->transform.stage_position[0],
                                                                     root->transform.stage_position[1]);
    if (StageChunk* chunk = GetChunk(index)) chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
}
