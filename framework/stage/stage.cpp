// The stage's life: construction, Initialize, Free, Resize and the end of the game.
#include "framework/stage/stage.h"
#include "framework/screens/profile_services.h"
#include "framework/stage/stage_internal.h"
#include "framework/stage/stage_parts.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/program.h"
#include "engine/data/binary_container.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object_allocator.h"

namespace {

using stage_internal::ActiveDelegate;

Stage* g_active_stage = nullptr;
StageParts* g_stage_parts = nullptr;
std::atomic<bool> g_any_stage_freeing{false};
std::atomic<int32_t> g_stage_numbers{0};
std::atomic<int32_t> g_initialise_count{0};

int32_t CurrentThreadId() {
    return dr && dr->threading && dr->threading->DR_Threading_GetCurrentThreadId
               ? dr->threading->DR_Threading_GetCurrentThreadId()
               : 0;
}

uint32_t NowMilliseconds() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

int64_t NowNanoseconds() { return dr && dr->DR_GetTimeNanoseconds ? dr->DR_GetTimeNanoseconds() : 0; }

dr_mutex_t* CreateMutex(const char* name) {
    return dr && dr->threading ? dr->threading->DR_Threading_CreateMutex(name) : nullptr;
}


// The framework's stage-object lock "StageObjectPUIDs", when it exists.
class StageObjectLock {
public:
    StageObjectLock() : mutex_(Stage::object_lock) {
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

int32_t RoundUpToChunks(int32_t cells) {
    return (cells + kMultichunkChunkCells - 1) / kMultichunkChunkCells * kMultichunkChunkCells;
}

float ScreenAspectRatio() {
    if (!DRI_Program || DRI_Program->parameters.height <= 0) return 1.0f;
    return static_cast<float>(DRI_Program->parameters.width) / static_cast<float>(DRI_Program->parameters.height);
}

}  // namespace

void StageSoundListener::Reset() {
    position[0] = position[1] = position[2] = 0.0f;
    forward[0] = forward[1] = 0.0f;
    forward[2] = 1.0f;
    up[0] = up[2] = 0.0f;
    up[1] = -1.0f;
    distance_offset = 100.0f;
    memset(inverted_matrix, 0, sizeof inverted_matrix);
}

Stage* Stage::GetActive() { return g_active_stage; }

void Stage::SetActive(Stage* stage) { g_active_stage = stage; }

bool Stage::IsAnyStageFreeing() { return g_any_stage_freeing.load(); }

void SetStageParts(StageParts* parts) { g_stage_parts = parts; }

StageParts* GetStageParts() { return g_stage_parts; }

Stage::Stage() {
    for (int32_t& stamp : lighting_stamps) stamp = -1;
    sound_listener.Reset();
    command_queue.SetCapacity(512);
    handle_table.Add(nullptr);
    parts = GetStageParts();
    if (parts) parts->Create(this);
}

Stage::~Stage() {
    // Objects still registered are not returned here; Free does that.
    delete spring_system;
    spring_system = nullptr;
    if (parts) parts->Destroy(this);
    FreeChunks();
    // The two locks are named, so every stage shares them: they live for the process and are
    // freed with the engine's other named locks, never by one stage while another uses them.
    delete_queue_lock = terrain_update_lock = nullptr;
    if (g_active_stage == this) g_active_stage = nullptr;
}

void Stage::Initialize(int32_t new_width, int32_t new_height, bool new_multichunk, int32_t mode) {
    // 1.
    if (Stage* active = GetActive()) active->SetOwnerThread();
    // 2. The shared named locks, looked up by the first Initialize only.
    if (!delete_queue_lock) delete_queue_lock = CreateMutex("StageObjectDeleteQueue");
    if (!terrain_update_lock) terrain_update_lock = CreateMutex("StageTerrainChunkQueue");
    // 3.
    for (int32_t& stamp : lighting_stamps) stamp = -1;
    changed_space_valid = false;
    const int64_t start_ns = NowNanoseconds();
    // 4.
    Free();
    // 5. The positional sounds are bound to the stage.
    sound_list.Initialize(this);
    stage_number = ++g_stage_numbers;
    random_value = static_cast<float>(rand() / 2147483647.0);
    // 6. The renderer and the collision queries.
    if (parts) parts->OnInitializeStart(this);
    map_image = nullptr;
    rendering_map_image = false;
    assign_chunk_puid_ranges = true;
    read_count = 0;
    update_time = NowMilliseconds();
    // 7.
    puid_manager.Attach(this);
    // 8.
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageInitialize(this);
    freeing = false;
    g_any_stage_freeing.store(false);
    // 9. The interactions, the miscellaneous scripts' machine and the global particles.
    if (parts) parts->OnInitialized(this);
    world_bounds[0] = 0.0f;
    world_bounds[1] = 0.0f;
    world_bounds[2] = -120.0f;
    world_bounds[3] = static_cast<float>(new_width * kStageCellSize);
    world_bounds[4] = static_cast<float>(new_height * kStageCellSize);
    world_bounds[5] = 120.0f;
    const int32_t initialise_number = ++g_initialise_count;
    // 10.
    delete spring_system;
    spring_system = new SpringSystem;
    spring_system->gravity = gravity;
    sound_listener.Reset();
    SetSoundListener({sound_listener.position[0], sound_listener.position[1], sound_listener.position[2]},
                     {sound_listener.forward[0], sound_listener.forward[1], sound_listener.forward[2]},
                     {sound_listener.up[0], sound_listener.up[1], sound_listener.up[2]},
                     sound_listener.distance_offset);
    stage_script.SetScriptFile(nullptr);
    name.Assign("");
    initialised = true;
    game_ended = false;  // each initialisation ends its game once
    stage_time = 0;
    decal_sweep_done = false;
    filename.Assign("");
    // 11.
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Stage::Initialize #%d: %dx%d%s", initialise_number, width, height,
                          new_multichunk ? " multichunk" : "");
    }
    // 12.
    ambient_light[0] = ambient_light[1] = ambient_light[2] = ambient_light[3] = 1.0f;
    // 13.
    width = new_width;
    height = new_height;
    initialise_mode = mode;
    multichunk = new_multichunk;
    allocated_chunk_count.store(0);
    // 14.
    if (new_multichunk) {
        chunk_width = chunk_height = kMultichunkChunkCells;
        width = RoundUpToChunks(width);
        height = RoundUpToChunks(height);
        chunks_x = width / kMultichunkChunkCells;
        chunks_y = height / kMultichunkChunkCells;
    } else {
        chunks_x = chunks_y = 1;
        chunk_width = width;
        chunk_height = height;
    }
    width_units = width * kStageCellSize;
    height_units = height * kStageCellSize;
    // 15. and 17.
    BuildChunks();
    // 16. The physics and the spatial database.
    if (parts) parts->OnGridBuilt(this);
    // 18.
    decal_sweep_pending = true;
    decal_sweep_done = false;
    // 19.
    CreateBaseCamera();
    // 20.
    puid_manager.ResetCounters();
    puid_manager.NewPUID(PUID_RANGE_TEMPORARY);
    puid_manager.ReserveChunkRanges();
    // 21.
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageInitialized(this);
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Stage init took %d msecs", static_cast<int>((NowNanoseconds() - start_ns) / 1000000));
    }
}

void Stage::BuildChunks() {
    FreeChunks();
    const int32_t count = chunks_x * chunks_y;
    if (count <= 0) return;
    chunks = new (std::nothrow) StageChunk[static_cast<size_t>(count)];
    if (!chunks) {
        if (dr && dr->DR_Log) dr->DR_Log(2, "Stage: no memory for %d chunks.", count);
        chunks_x = chunks_y = 0;
        return;
    }
    for (int32_t y = 0; y < chunks_y; y++) {
        for (int32_t x = 0; x < chunks_x; x++) {
            StageChunk& chunk = chunks[x + y * chunks_x];
            chunk.state = CHUNK_STATE_UNLOADED;
            chunk.stage = this;
            chunk.index = x + y * chunks_x;
            chunk.grid_x = x;
            chunk.grid_y = y;
            chunk.first_cell_x = x * chunk_width;
            chunk.first_cell_y = y * chunk_height;
            chunk.width = chunk_width;
            chunk.height = chunk_height;
            chunk.origin[0] = static_cast<float>(chunk.first_cell_x * kStageCellSize);
            chunk.origin[1] = static_cast<float>(chunk.first_cell_y * kStageCellSize);
            chunk.bounds_min[0] = chunk.origin[0];
            chunk.bounds_min[1] = chunk.origin[1];
            chunk.bounds_min[2] = -30.0f;
            chunk.bounds_max[0] = chunk.origin[0] + static_cast<float>(chunk_width * kStageCellSize);
            chunk.bounds_max[1] = chunk.origin[1] + static_cast<float>(chunk_height * kStageCellSize);
            chunk.bounds_max[2] = 30.0f;
            chunk.RecomputeCenter();
        }
    }
    if (multichunk) return;
    // A single chunk is loaded at once, every cell present.
    StageChunk& single = chunks[0];
    if (!single.AllocateCells()) {
        if (dr && dr->DR_Log) dr->DR_Log(2, "Stage: no memory for %dx%d cells.", width, height);
        return;
    }
    single.state = CHUNK_STATE_LOADED;
    single.loaded = true;
    loaded_chunks.Add(&single);
    for (int32_t i = 0; i < single.width * single.height; i++) single.cells[i].present = true;
}

void Stage::FreeChunks() {
    // Chunk tasks are drained before the chunks go, so nothing else uses the terrain queue.
    for (TerrainChunk* queued : terrain_update_queue) queued->update_queued = false;
    terrain_update_queue.Clear();
    allocated_chunk_count.store(0);
    chunk_load_queue.Clear();
    loaded_chunks.Clear();
    loading_chunk = nullptr;
    delete[] chunks;
    chunks = nullptr;
}

void Stage::CreateBaseCamera() {
    puid_manager.ResetCounters();
    StageObjectCreateInfo info;
    info.type = SO_TYPE_CAMERA;
    info.position[2] = -1600.0f;
    info.scale = 1.0f;
    info.puid = puid_manager.NewPUID(PUID_RANGE_TEMPORARY);
    StageObject* object = CreateStageObject(info);
    if (!object) return;
    FinishStageObjectCreation(object, true);
    SOCamera* camera = static_cast<SOCamera*>(object);
    active_camera = camera;
    base_camera = camera;
    camera->SetId("BASE_CAMERA");
    camera->SetSaved(false);
    camera->SetDeletable(false);
    camera->SetGlobal(true, true);
    camera->LookAt(vec3_t{0.0f, 0.0f, -1600.0f}, vec3_t{0.0f, -100.0f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
    camera->SetPerspective(100.0f, 5000.0f, 0.5235988f, ScreenAspectRatio());
    if (KeyValueBoolean* flag = camera->key_values.SetKeyValueBoolean("is_base_camera", true)) {
        flag->flags |= KEY_VALUE_FLAG_NO_REPLICATION;
    }
    if (parts) parts->SetRenderCamera(this, camera);
}

void Stage::Free() {
    if (!initialised) return;
    // 1.
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Freeing stage %dx%d.", width, height);
    freeing = true;
    g_any_stage_freeing.store(true);
    // 2.
    for (int32_t i = 0; i < GetChunkCount(); i++) chunks[i].WaitForChunkTasks();
    EndGame();
    // 3.
    initialised = false;
    game_started = false;
    game_mode = false;
    started_from_editor = false;
    if (dr && dr->threading && dr->threading->DR_Threading_LockMainThreadAccess) {
        dr->threading->DR_Threading_LockMainThreadAccess();
        dr->threading->DR_Threading_UnlockMainThreadAccess();
    }
    // 4.
    delete_queue.Clear();
    command_queue.Clear();
    g_any_stage_freeing.store(false);
    ReleaseMapImage();
    // 5.
    if (parts) parts->OnFreeStart(this);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageFreed(this);
    debug_helpers.Clear();
    shadow_lights.Clear();
    if (!stage_editor_open) prebuilt = false;
    // 6.
    delete spring_system;
    spring_system = nullptr;
    if (parts) parts->OnFreed(this);
    key_values.Clear();
    sound_list.StopAll();
    for (int i = 0; i < type_lists[SO_TYPE_SOUND_SOURCE].Count(); i++) {
        SOSoundSource* source = static_cast<SOSoundSource*>(type_lists[SO_TYPE_SOUND_SOURCE][i]);
        source->player.Stop(StageSoundList::kOwnerGoneFadeSeconds);
    }
    // 7.
    if (base_camera) {
        base_camera->SetDeletable(true);
        DeleteStageObject(base_camera);
    }
    active_camera = nullptr;
    base_camera = nullptr;
    // 8.
    for (int32_t i = 0; i < GetChunkCount(); i++) chunks[i].Unload();
    // 9.
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (int i = type_lists[type].Count() - 1; i >= 0; i--) {
            if (i < type_lists[type].Count()) DeleteStageObject(type_lists[type][i]);
        }
        type_lists[type].Clear();
    }
    // 10.
    {
        StageObjectLock hold;
        for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
            for (int bucket = 0; bucket < kPUIDBucketCount; bucket++) puid_buckets[type][bucket].Clear();
        }
    }
    // 11.
    music_track.Assign("");
    stage_script.SetScriptFile(nullptr);
    stage_script.Release();
    // The spatial database, the physics, the collision queries, path finding and the machine.
    if (parts) parts->OnObjectsFreed(this);
    // 12.
    FreeChunks();
    {
        StageObjectLock hold;
        for (StageObject* object : handle_table) {
            if (object && object->counted_unlinked_in == this) object->counted_unlinked_in = nullptr;
        }
        for (std::atomic<int32_t>& count : unlinked_counts) count.store(0, std::memory_order_relaxed);
        handle_table.Clear();
        handle_table.Add(nullptr);
        first_free_handle = 1;
    }
    filename.Assign("");
    if (StageObjectAllocator* allocator = StageObjectAllocator::Instance()) allocator->FreeStage(this, false);
}

void Stage::Resize(int32_t offset_x, int32_t offset_y, int32_t new_width, int32_t new_height) {
    if (IsMultichunk()) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "Stage::Resize: Multichunk stages can't be resized after creation.");
        return;
    }
    if (new_width < 1 || new_height < 1) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "Can't resize stage to dimensions %d x %d.", new_width, new_height);
        return;
    }
    if (new_width == width && new_height == height && offset_x == 0 && offset_y == 0) return;
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Resizing stage from %dx%d to %dx%d with offset %d,%d.", width, height, new_width, new_height,
                          offset_x, offset_y);
    }
    // The stage is written into a container in memory and read back with its objects moved.
    dr_buffer_t* image = StageContainerWriter(this).BuildContainer(nullptr);
    BinaryContainer container;
    const bool readable = image && container.LoadFromBuffer(image, 0);
    const String kept_filename = filename;
    const String kept_name = name;
    const String kept_music = music_track;
    const String kept_script(stage_script.GetScriptFile());
    const float kept_light[3] = {ambient_light[0], ambient_light[1], ambient_light[2]};
    const StageFog kept_fog = fog;
    KeyValueStore kept_values;
    kept_values.MergeFrom(&key_values);
    Free();
    Initialize(new_width, new_height, false, 2);
    filename = kept_filename;
    name = kept_name;
    music_track = kept_music;
    if (!kept_script.IsEmpty()) stage_script.SetScriptFile(kept_script.c_str());
    SetAmbientLight(kept_light[0], kept_light[1], kept_light[2]);
    fog = kept_fog;
    key_values.Clear();
    key_values.MergeFrom(&kept_values);
    if (readable) {
        StageDefinition definition(this);
        definition.ReadContainerContent(&container, static_cast<float>(offset_x * kStageCellSize),
                                        static_cast<float>(offset_y * kStageCellSize), 0.0f);
    }
    DR_ReleaseBuffer(image);
    if (StageChunk* chunk = GetChunk(0)) chunk->MarkDirty(CHUNK_DIRTY_ALL);
}

void Stage::EndGame() {
    if (game_ended) return;
    game_ended = true;
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnEndGame(this);
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (int i = 0; i < type_lists[type].Count(); i++) {
            StageObject* object = type_lists[type][i];
            if (!object || object->serial == 0 || !object->HasFlag(SO_FLAG_GAME_STARTED)) continue;
            object->OnGameEnd();
            object->SetFlag(SO_FLAG_GAME_STARTED, false);
        }
    }
}

void Stage::SetOwnerThread() {
    owner_thread = CurrentThreadId();
    if (GetProfileServices().set_owner_thread) GetProfileServices().set_owner_thread();
}

void Stage::SetAmbientLight(float r, float g, float b) {
    ambient_light[0] = r;
    ambient_light[1] = g;
    ambient_light[2] = b;
}

String Stage::GetResolvedFilename() const { return FindFileInSearchPaths(filename.c_str()); }

void Stage::SetTimeScale(float value) {
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 10.0f) value = 10.0f;
    time_scale = value;
}

void Stage::CollectLocalizedStrings(bool all_chunks) {
    LocalizationManager& localization = LocalizationManager::Instance();
    localization.AddNewStringsBlankLine();
    const String stage_comment = String::Format("Stage '%s", filename.IsEmpty() ? "UNKNOWN" : filename.c_str());
    localization.AddNewStringsComment(stage_comment.c_str());
    const bool named = strspn(name.c_str(), " \t\n\r") < static_cast<size_t>(name.Length());
    if (named) LocalizationManager::Localize(name.c_str());
    key_values.CollectLocalizedStrings();
    // Each object's texts under a comment naming it; a comment with nothing after it goes.
    auto collect = [&localization](StageObject* object) {
        if (!object || object->serial == 0) return;
        localization.AddNewStringsBlankLine();
        const String comment = object->GetDescription();
        localization.AddNewStringsComment(comment.c_str());
        object->CollectLocalizedStrings();
        localization.RemoveTrailingNewStringsEntries(comment.c_str(), 2);
    };
    if (!IsMultichunk() || !all_chunks) {
        for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
            for (int i = 0; i < type_lists[type].Count(); i++) collect(type_lists[type][i]);
        }
    } else {
        // Chunks that are not loaded are loaded for the walk and freed again after it.
        for (int32_t index = 0; index < GetChunkCount(); index++) {
            StageChunk* chunk = GetChunk(index);
            const bool was_loaded = chunk->IsLoaded();
            if (!was_loaded) {
                RequestChunksAroundPosition(vec3_t{chunk->center[0], chunk->center[1], 0.0f}, 0, true, 0.0f);
            }
            for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
                for (int i = 0; i < chunk->objects[type].Count(); i++) collect(chunk->objects[type][i]);
            }
            if (!was_loaded && chunk->IsLoaded()) MarkChunkToBeFreed(chunk);
        }
    }
    localization.RemoveTrailingNewStringsEntries(stage_comment.c_str(), 2);
}
