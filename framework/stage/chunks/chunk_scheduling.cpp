// The stage's side of chunk streaming: load requests with a distance, the sorted load queue,
// one chunk loading at a time, releasing chunks nobody asks for, and the terrain update queue.
#include <algorithm>
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"

namespace {

using stage_internal::ActiveDelegate;
using stage_internal::Setting;

int32_t NowMs() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }

bool ShutdownSignalled() { return dr && dr->DR_IsShutdownSignalled && dr->DR_IsShutdownSignalled(); }

int IndexOfChunk(const Array<StageChunk*>& list, const StageChunk* chunk) {
    for (int i = 0; i < list.Count(); i++) {
        if (list[i] == chunk) return i;
    }
    return -1;
}

void SwapRemove(Array<StageChunk*>* list, int at) {
    const int last = list->Count() - 1;
    if (at != last) (*list)[at] = (*list)[last];
    list->RemoveAt(last);
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

class TerrainQueueLock {
public:
    explicit TerrainQueueLock(const Stage* stage) : lock_(stage->terrain_update_lock) {
        if (lock_) DR_Threading_LockMutex(lock_);
    }
    ~TerrainQueueLock() {
        if (lock_) DR_Threading_UnlockMutex(lock_);
    }
    TerrainQueueLock(const TerrainQueueLock&) = delete;
    TerrainQueueLock& operator=(const TerrainQueueLock&) = delete;

private:
    dr_mutex_t* lock_;
};

}  // namespace

StageChunk* Stage::GetChunk(int32_t chunk_x, int32_t chunk_y) const {
    if (!chunks || chunk_x < 0 || chunk_y < 0 || chunk_x >= chunks_x || chunk_y >= chunks_y) return nullptr;
    return &chunks[chunk_y * chunks_x + chunk_x];
}

int Stage::GetNumChunksToKeepInMemory() const {
    FrameworkServices& framework = FrameworkServices::Instance();
    if (initialised && game_started) return framework.GetSettingInteger(SETTING_num_chunks_to_keep_in_memory_in_game);
    if (stage_editor_open) return framework.GetSettingInteger(SETTING_num_chunks_to_keep_in_memory_in_editor);
    return framework.GetSettingInteger(SETTING_num_chunks_to_keep_in_memory_in_game);
}

void Stage::MarkChunkToBeLoaded(StageChunk* chunk, float distance) {
    if (!chunk) return;
    // 1. A request within 10 ms of the previous one keeps the nearer distance.
    if (chunk->request_time < static_cast<int32_t>(update_time) - 10) {
        chunk->request_distance = distance;
    } else {
        chunk->request_distance = std::fmin(chunk->request_distance, distance);
    }
    chunk->request_time = static_cast<int32_t>(update_time);
    // 2.
    if (IsChunkLoading(chunk)) return;
    // 3.
    if (chunk->IsLoaded() || IndexOfChunk(loaded_chunks, chunk) >= 0) {
        const uint32_t frame = GetRenderFrame() - (distance <= 0.0f ? 1u : 0u);
        if (frame > chunk->keep_frame) chunk->keep_frame = frame;
        chunk->keep_time = NowMs();
        return;
    }
    // 4.
    if (Setting(SETTING_verbose_debug_output) && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Marking chunk %d-%d to be loaded.", chunk->grid_x, chunk->grid_y);
    }
    chunk_load_queue.Add(chunk);
}

void Stage::RequestChunksForView(SOCamera* camera, bool wait) {
    if (!IsMultichunk() || !camera || !chunks) return;
    // 1.
    vec3_t corners[4];
    camera->GetScreenCornersOnPlane(corners, 0.0f);
    float min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (const vec3_t& corner : corners) {
        min_x = std::fmin(min_x, corner.x);
        max_x = std::fmax(max_x, corner.x);
        min_y = std::fmin(min_y, corner.y);
        max_y = std::fmax(max_y, corner.y);
    }
    const float centre_x = (min_x + max_x) * 0.5f, centre_y = (min_y + max_y) * 0.5f;
    // 2.
    const float chunk_w = static_cast<float>(chunk_width * kStageCellSize);
    const float chunk_h = static_cast<float>(chunk_height * kStageCellSize);
    const int x0 = Clamp(static_cast<int>(min_x / chunk_w - 1.0f), 0, chunks_x - 1);
    const int x1 = Clamp(static_cast<int>(max_x / chunk_w + 1.0f), 0, chunks_x - 1);
    const int y0 = Clamp(static_cast<int>(min_y / chunk_h - 1.0f), 0, chunks_y - 1);
    const int y1 = Clamp(static_cast<int>(max_y / chunk_h + 1.0f), 0, chunks_y - 1);
    CobaltfernDelegate* delegate = ActiveDelegate();
    // The distance from the chunk's middle, which follows from its place in the grid (a loading
    // thread may be rewriting the centre it keeps).
    auto distance_to = [&](StageChunk* chunk) {
        const float dx = (static_cast<float>(chunk->grid_x) + 0.5f) * chunk_w - centre_x;
        const float dy = (static_cast<float>(chunk->grid_y) + 0.5f) * chunk_h - centre_y;
        return std::sqrt(dx * dx + dy * dy) / chunk_w;
    };
    // 3.
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            StageChunk* chunk = GetChunk(x, y);
            // A chunk a loading thread is reading is still wanted; its bounds are being
            // rewritten there, so they are not asked meanwhile.
            const bool loading = chunk && chunk->state == CHUNK_STATE_LOAD_QUEUED;
            if (!loading && delegate && !delegate->IsChunkVisible(chunk, camera)) continue;
            MarkChunkToBeLoaded(chunk, distance_to(chunk));
        }
    }
    // 4.
    if (ShutdownSignalled()) return;
    if (wait) LoadQueuedChunksNow(100.0f);
    // 5. A ring one chunk wider, asked for with lower priority.
    for (int y = std::max(y0 - 1, 0); y <= std::min(y1 + 1, chunks_y - 1); y++) {
        for (int x = std::max(x0 - 1, 0); x <= std::min(x1 + 1, chunks_x - 1); x++) {
            StageChunk* chunk = GetChunk(x, y);
            const bool loading = chunk && chunk->state == CHUNK_STATE_LOAD_QUEUED;
            if (!loading && delegate && !delegate->IsChunkVisible(chunk, camera)) continue;
            MarkChunkToBeLoaded(chunk, distance_to(chunk) + 10.0f);
        }
    }
}

void Stage::RequestChunksForViewAndWait(SOCamera* camera) {
    RequestChunksForView(camera, true);
    for (int i = 0; i < 4 && terrain_update_queue.Count() > 0; i++) ProcessTerrainChunkUpdateQueue(true);
}

bool Stage::RequestChunksAroundPosition(const vec3_t& position, int radius, bool wait, float distance) {
    if (!IsMultichunk()) return true;
    if (!chunks) return false;
    if (ShutdownSignalled()) return false;
    StageChunk* centre = GetChunkAtPosition(position.x, position.y);
    if (!centre) return false;
    bool all_loaded = true;
    for (int y = std::max(centre->grid_y - radius, 0); y <= std::min(centre->grid_y + radius, chunks_y - 1); y++) {
        for (int x = std::max(centre->grid_x - radius, 0); x <= std::min(centre->grid_x + radius, chunks_x - 1); x++) {
            StageChunk* chunk = GetChunk(x, y);
            MarkChunkToBeLoaded(chunk, distance);
            if (!chunk->IsLoaded()) all_loaded = false;
        }
    }
    if (wait) {
        LoadQueuedChunksNow(100.0f);
        return true;
    }
    return all_loaded;
}

void Stage::RequestChunksInRectangle(const float* box, bool wait, float distance) {
    if (!IsMultichunk() || !chunks || !box) return;
    auto column = [&](float x) { return Clamp(static_cast<int>(x / 60.0f) / chunk_width, 0, chunks_x - 1); };
    auto row = [&](float y) { return Clamp(static_cast<int>(y / 60.0f) / chunk_height, 0, chunks_y - 1); };
    for (int y = row(box[1]); y <= row(box[4]); y++) {
        for (int x = column(box[0]); x <= column(box[3]); x++) MarkChunkToBeLoaded(GetChunk(x, y), distance);
    }
    if (wait && !ShutdownSignalled()) LoadQueuedChunksNow(100.0f);
}

void Stage::LoadQueuedChunksNow(float maximum_distance) {
    if (!IsMultichunk() || !chunks) return;
    // 1. A streamed load only moves on when the task queue finishes its task, which happens on
    // this thread: the queue is pumped while waiting for it.
    CobaltfernTaskQueue& queue = FrameworkServices::Instance().task_queue;
    while (loading_chunk) {
        if (ShutdownSignalled()) return;
        const int32_t before = loading_chunk->state;
        AdvanceChunkLoad();
        if (loading_chunk && before == loading_chunk->state) {
            queue.Update(0.0f);
            if (loading_chunk && (loading_chunk->state == CHUNK_STATE_LOAD_QUEUED) && dr && dr->threading &&
                dr->threading->DR_Threading_Sleep) {
                dr->threading->DR_Threading_Sleep(1);
            }
        }
    }
    // 2.
    for (int i = chunk_load_queue.Count() - 1; i >= 0; i--) {
        if (ShutdownSignalled()) return;
        if (i >= chunk_load_queue.Count()) continue;
        StageChunk* chunk = chunk_load_queue[i];
        if (chunk->request_distance > maximum_distance) continue;
        if (!chunk->cells) chunk->AllocateCells();
        if (!chunk->IsLoaded()) chunk->Load();
        if (IndexOfChunk(loaded_chunks, chunk) < 0) loaded_chunks.Add(chunk);
        SwapRemove(&chunk_load_queue, i);
    }
}

int Stage::PickNextChunkToLoad() {
    if (chunk_load_queue.Count() == 0) return -1;
    const int32_t now = NowMs();
    int best = -1;
    float best_score = 0.0f;
    int i = 0;
    while (i < chunk_load_queue.Count()) {
        StageChunk* chunk = chunk_load_queue[i];
        if (chunk == loading_chunk || chunk->IsLoaded() || !chunk->IsStillRequested()) {
            SwapRemove(&chunk_load_queue, i);
            if (best == chunk_load_queue.Count()) best = i;  // the winner moved into this slot
            continue;
        }
        const float score = chunk->request_distance + static_cast<float>(now - chunk->request_time) * 0.1f;
        if (best < 0 || score < best_score) {
            best = i;
            best_score = score;
        }
        i++;
    }
    return best;
}

void Stage::AdvanceChunkLoad() {
    // 1.
    StageChunk* chunk = loading_chunk;
    if (!chunk) return;
    if (chunk->IsLoaded()) {
        loading_chunk = nullptr;
        if (IndexOfChunk(loaded_chunks, chunk) < 0) loaded_chunks.Add(chunk);
        return;
    }
    FrameworkServices& framework = FrameworkServices::Instance();
    if (framework.GetSettingBoolean(SETTING_threaded_stage_chunk_loading)) {
        // 2.
        switch (chunk->state) {
            case CHUNK_STATE_FREED:
                chunk->QueueLoad();
                return;
            case CHUNK_STATE_LOAD_WORKED:
                chunk->state = CHUNK_STATE_LOAD_WAIT;
                return;
            case CHUNK_STATE_LOAD_WAIT:
                chunk->LoadPhaseMainThreadOne();
                framework.AddHeavyFrameOp("StageChunk::LoadPhaseMainThreadOne", 1.0f);
                return;
            case CHUNK_STATE_LOAD_FILING:
                chunk->LoadPhaseMainThreadTwo();
                framework.AddHeavyFrameOp("StageChunk::LoadPhaseMainThreadTwo", 1.0f);
                return;
            case CHUNK_STATE_LOAD_ACTIVATE:
                chunk->LoadPhaseMainThreadThree();
                framework.AddHeavyFrameOp("StageChunk::LoadPhaseMainThreadThree", 1.0f);
                break;
            case CHUNK_STATE_ALLOCATED:
                // Cells kept from an earlier unload: the load task reuses them.
                chunk->QueueLoad();
                return;
            default:
                return;
        }
    } else {
        // 3.
        if (!chunk->cells) {
            chunk->AllocateCells();
            return;
        }
        chunk->Load();
    }
    // 4.
    if (IndexOfChunk(loaded_chunks, chunk) < 0) loaded_chunks.Add(chunk);
    loading_chunk = nullptr;
}

bool Stage::IsChunkLoading(StageChunk* chunk) const {
    return chunk && (chunk == loading_chunk || IndexOfChunk(chunk_load_queue, chunk) >= 0);
}

void Stage::MarkChunkToBeFreed(StageChunk* chunk) {
    Stage* active = GetActive();
    if (!chunk || !active || !active->IsMultichunk()) return;
    if (Setting(SETTING_verbose_debug_output) && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Marking chunk %d-%d to be freed.", chunk->grid_x, chunk->grid_y);
    }
    const int queued = IndexOfChunk(chunk_load_queue, chunk);
    if (queued >= 0) chunk_load_queue.RemoveAt(queued);
    RemoveLoadedChunk(chunk);
    if (loading_chunk == chunk) loading_chunk = nullptr;
    chunk->Free();
}

void Stage::FreeChunksBeyondLimit(int count) {
    Array<StageChunk*> sorted;
    for (StageChunk* chunk : loaded_chunks) sorted.Add(chunk);
    if (sorted.Count() == 0) return;
    std::stable_sort(&sorted[0], &sorted[0] + sorted.Count(),
                     [](const StageChunk* a, const StageChunk* b) { return a->keep_time > b->keep_time; });
    for (int i = count < 0 ? 0 : count; i < sorted.Count(); i++) {
        StageChunk* chunk = sorted[i];
        if (IsChunkLoading(chunk)) continue;
        chunk->Free();
        RemoveLoadedChunk(chunk);
    }
}

bool Stage::IsAnyLoadedChunkModified() const {
    for (const StageChunk* chunk : loaded_chunks) {
        if (chunk->dirty & CHUNK_DIRTY_OBJECTS) return true;
    }
    return false;
}

void Stage::SaveModifiedChunks() {
    Stage* active = GetActive();
    if (!(active ? active : this)->IsMultichunk()) return;
    for (int i = 0; i < loaded_chunks.Count(); i++) {
        if (loaded_chunks[i]->dirty & CHUNK_DIRTY_OBJECTS) loaded_chunks[i]->Save();
    }
}

bool Stage::RemoveLoadedChunk(StageChunk* chunk) {
    const int at = IndexOfChunk(loaded_chunks, chunk);
    if (at < 0) return false;
    loaded_chunks.RemoveAt(at);
    return true;
}

void Stage::UpdateChunkStreaming(SOCamera* camera) {
    // 1.
    ProcessTerrainChunkUpdateQueue(false);
    if (!IsMultichunk() || !chunks) return;
    // 2.
    const int limit = GetNumChunksToKeepInMemory();
    RequestChunksForView(camera, false);
    // 3.
    if (chunk_load_queue.Count() > 1) {
        std::stable_sort(&chunk_load_queue[0], &chunk_load_queue[0] + chunk_load_queue.Count(),
                         [](const StageChunk* a, const StageChunk* b) { return a->GetRequestScore() < b->GetRequestScore(); });
    }
    while (chunk_load_queue.Count() > 0 && chunk_load_queue.Count() >= limit) {
        chunk_load_queue.RemoveAt(chunk_load_queue.Count() - 1);
    }
    // 4.
    if (initialised && game_started) {
        for (StageChunk* chunk : loaded_chunks) chunk->ClearDirty(CHUNK_DIRTY_OBJECTS);
    }
    // 5.
    if (loaded_chunks.Count() > limit - 2) {
        StageChunk* oldest = nullptr;
        StageChunk* farthest = nullptr;
        for (StageChunk* chunk : loaded_chunks) {
            if ((chunk->dirty & CHUNK_DIRTY_OBJECTS) || chunk->state != CHUNK_STATE_LOADED) continue;
            if (!oldest || chunk->keep_frame < oldest->keep_frame) oldest = chunk;
            if (!farthest || chunk->GetRequestScore() > farthest->GetRequestScore()) farthest = chunk;
        }
        if (oldest && GetRenderFrame() >= oldest->keep_frame + 3u) {
            oldest->QueueRelease();
            RemoveLoadedChunk(oldest);
            return;
        }
        if (farthest) {
            const int next = PickNextChunkToLoad();
            if (next >= 0 && chunk_load_queue[next]->GetRequestScore() < farthest->GetRequestScore()) {
                farthest->QueueRelease();
                RemoveLoadedChunk(farthest);
            }
        }
    }
    // 6.
    FrameworkServices& framework = FrameworkServices::Instance();
    if (!framework.CanAffordHeavyFrameOp(1.0f)) return;
    if (loading_chunk) {
        if (loaded_chunks.Count() < limit) AdvanceChunkLoad();
    } else if (chunk_load_queue.Count() > 0 && loaded_chunks.Count() < limit) {
        const int next = PickNextChunkToLoad();
        if (next >= 0) {
            loading_chunk = chunk_load_queue[next];
            chunk_load_queue.RemoveAt(next);
            AdvanceChunkLoad();
        }
    }
}

void Stage::QueueTerrainChunkUpdate(TerrainChunk* terrain_chunk) {
    if (!terrain_chunk) return;
    TerrainQueueLock hold(this);
    if (terrain_chunk->update_queued) return;
    terrain_chunk->update_queued = true;
    const uint32_t frame = terrain_chunk->owner ? terrain_chunk->owner->keep_frame : 0;
    for (int i = 0; i < terrain_update_queue.Count(); i++) {
        const StageChunk* owner = terrain_update_queue[i]->owner;
        if (owner && owner->keep_frame > frame) {
            // Shift the tail up by one and put the new entry in its place.
            terrain_update_queue.Add(terrain_update_queue[terrain_update_queue.Count() - 1]);
            for (int k = terrain_update_queue.Count() - 2; k > i; k--) terrain_update_queue[k] = terrain_update_queue[k - 1];
            terrain_update_queue[i] = terrain_chunk;
            return;
        }
    }
    terrain_update_queue.Add(terrain_chunk);
}

void Stage::RemoveTerrainChunkUpdate(TerrainChunk* terrain_chunk) {
    TerrainQueueLock hold(this);
    if (!terrain_chunk || !terrain_chunk->update_queued) return;
    for (int i = 0; i < terrain_update_queue.Count(); i++) {
        if (terrain_update_queue[i] == terrain_chunk) {
            terrain_update_queue.RemoveAt(i);
            terrain_chunk->update_queued = false;
            return;
        }
    }
}

void Stage::ProcessTerrainChunkUpdateQueue(bool all) {
    FrameworkServices& framework = FrameworkServices::Instance();
    TerrainQueueLock hold(this);
    const int limit = terrain_update_queue.Count() + 10;
    int updates = 0;
    int i = 0;
    while (i < terrain_update_queue.Count() && updates < limit) {
        if (!all && !framework.CanAffordHeavyFrameOp(0.45f)) break;
        TerrainChunk* terrain = terrain_update_queue[i];
        if (!terrain->owner || !terrain->owner->loaded) {
            i++;
            continue;
        }
        terrain_update_queue.RemoveAt(i);
        terrain->update_queued = false;
        terrain->Update(all);
        updates++;
        framework.AddHeavyFrameOp("ProcessTerrainChunkUpdateQueue", 0.3f);
    }
}
