// Chunk files, loading (synchronous, or a task followed by three main-thread steps), unloading,
// freeing and saving of one stage chunk.
#include <cstring>
#include <new>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/core/root_services.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/asset_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/chunk_snapshot_source.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"
#include "framework/stage/stage_parts.h"

namespace {

using stage_internal::ActiveDelegate;
using stage_internal::Exists;
using stage_internal::OnMainThread;

// Chunk tasks (load and release) between their Prepare and Finish.
std::atomic<int> g_chunk_tasks_in_flight{0};

int32_t NowMs() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }

bool EndsWith(const char* text, const char* ending) {
    if (!text) return false;
    const size_t length = strlen(text), ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

// The chunk whose worker step this thread runs, if any. The step reads the chunk's file into
// objects of its own; the chunk's lists, and the live objects in them, stay the main thread's.
thread_local const StageChunk* t_worker_step_chunk = nullptr;

class WorkerStepScope {
public:
    explicit WorkerStepScope(const StageChunk* chunk) { t_worker_step_chunk = chunk; }
    ~WorkerStepScope() { t_worker_step_chunk = nullptr; }
    WorkerStepScope(const WorkerStepScope&) = delete;
    WorkerStepScope& operator=(const WorkerStepScope&) = delete;
};

bool Verbose() {
    FrameworkServices& framework = FrameworkServices::Instance();
    return framework.GetSettingBoolean(SETTING_verbose_debug_output);
}

void PrintStepTime(const char* what, int32_t start) {
    const int32_t spent = NowMs() - start;
    if (spent > 2 && dr && dr->DR_DebugPrint) dr->DR_DebugPrint("%s took %d msecs.", what, static_cast<int>(spent));
}

bool HoldsChunk(const Array<StageChunk*>& list, const StageChunk* chunk) {
    for (const StageChunk* entry : list) {
        if (entry == chunk) return true;
    }
    return false;
}

bool GameRunning(const Stage* stage) { return stage->initialised && stage->game_started; }
bool EditorWithoutGame(const Stage* stage) { return stage->stage_editor_open && !GameRunning(stage); }
// Chunk data comes from the stage editor's current snapshot while the editor is open on a
// stage whose game has not started, and while the game runs on a stage the editor handed over.
bool ReadsEditorSnapshot(const Stage* stage) { return stage->started_from_editor || EditorWithoutGame(stage); }

bool FileExists(const char* path) {
    if (!path || !*path || !dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists) return false;
    return dr->fs->DR_FileSystem_FileExists(path);
}

// The stage editor, when it exists and may be told (outside development it is disabled).
Screen* ReachableStageEditor() {
    Screen* editor = Screen::FindScreen("StageEditor");
    return editor && !editor->disabled ? editor : nullptr;
}

// "StageChunkLoaded" and "StageChunkUnloaded" let the editor's object list follow the chunks.
void SendEditorMessage(Stage* stage, const char* message) {
    (void)stage;
    if (Screen* editor = ReachableStageEditor()) ScreenManager::Instance().SendScreenMessage(editor, message, "");
}

}  // namespace

// ---- Files. ----

String StageChunk::GetFilePath() const {
    if (!stage) return String();
    const char* name = stage->filename.c_str();
    String path = strncmp(name, "res://", 6) == 0 ? String(name) : FindFileInSearchPaths(name);
    if (path.IsEmpty()) return String();
    if (!stage->IsMultichunk()) return path;
    const char* text = path.c_str();
    const char* slash = strrchr(text, '/');
    const String directory = slash ? path.Substring(0, static_cast<int>(slash - text)) : String();
    return String::Format("%s/chunk-%.3d-%.3d.stage", directory.c_str(), grid_x, grid_y);
}

dr_buffer_t* StageChunk::ReadFileToMemory() const {
    const String path = GetFilePath();
    if (path.IsEmpty() || !dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return nullptr;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path.c_str(), "rb");
    if (!file) return nullptr;
    std::string bytes;
    char block[4096];
    size_t got = 0;
    while ((got = dr->fs->DR_FileSystem_ReadFile(block, sizeof(block), file)) > 0) bytes.append(block, got);
    dr->fs->DR_FileSystem_CloseFile(file);
    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(bytes.size()));
    if (!buffer) return nullptr;
    if (!bytes.empty() && buffer->data) memcpy(buffer->data, bytes.data(), bytes.size());
    buffer->length = buffer->data ? static_cast<int32_t>(bytes.size()) : 0;
    return buffer;
}

dr_buffer_t* StageChunk::SerializeToMemory() {
    if (!IsLoaded() || !stage) return nullptr;
    StageContainerWriter writer(stage);
    return writer.BuildContainer(this);
}

void StageChunk::CheckUnsaved() {
    if (unsaved || !(dirty & CHUNK_DIRTY_OBJECTS)) return;
    if (!IsLoaded()) {
        unsaved = true;
        return;
    }
    dr_buffer_t* memory = SerializeToMemory();
    dr_buffer_t* file = ReadFileToMemory();
    const bool equal = memory && file && memory->length == file->length &&
                       (memory->length == 0 || memcmp(memory->data, file->data, static_cast<size_t>(memory->length)) == 0);
    if (equal) {
        ClearDirty(CHUNK_DIRTY_OBJECTS);
    } else {
        unsaved = true;
    }
    DR_ReleaseBuffer(memory);
    DR_ReleaseBuffer(file);
}

// ---- Map image. ----

String StageChunk::GetMapImagePath(bool relative) const {
    std::string path = GetFilePath().c_str();
    auto replace = [&path](const char* from, const char* to) {
        const size_t at = path.find(from);
        if (at != std::string::npos) path.replace(at, strlen(from), to);
    };
    replace(".stage", ".jpg");
    replace(".xml", ".jpg");
    if (stage && stage->IsMultichunk()) replace("/chunk-", "/textures/chunk-");
    if (!relative || path.empty()) return String(path.c_str());
    dr_string_list_t* paths = nullptr;
    if (dr && dr->fs && dr->fs->DR_FileSystem_GetSearchPaths) paths = dr->fs->DR_FileSystem_GetSearchPaths();
    String relative_path;
    for (int i = 0; paths && i < paths->count; i++) {
        const char* prefix = paths->items[i];
        if (!prefix || !*prefix || path.compare(0, strlen(prefix), prefix) != 0) continue;
        relative_path = String(path.c_str() + strlen(prefix));
        break;
    }
    if (paths && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(paths);
    return relative_path;
}

void StageChunk::LoadMapImage(bool asynchronous) {
    FrameworkServices& framework = FrameworkServices::Instance();
    if (!framework.GetSettingBoolean(SETTING_load_stage_chunk_jpgs)) return;
    AssetManager& assets = framework.asset_manager;
    auto acquire = [&](const char* name) {
        return asynchronous ? assets.LoadBitmapAsync(name) : assets.GetBitmap(name);
    };
    // An image still held keeps its reference.
    if (map_image && map_image->name && strcmp(map_image->name, "!NONE") != 0) return;
    const String relative = GetMapImagePath(true);
    if (!relative.IsEmpty() && FileExists(relative.c_str())) {
        map_image = acquire(relative.c_str());
    } else if (dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        map_image = dr->graphics->DR_Graphics_GetBitmap("!NONE");
    }
}

void StageChunk::ReleaseMapImage() {
    if (!map_image) return;
    if (map_image->name && strcmp(map_image->name, "!NONE") == 0) {
        map_image = nullptr;
        return;
    }
    FrameworkServices::Instance().asset_manager.ReleaseBitmap(map_image);
    if (map_image->references <= 0 && dr && dr->graphics && dr->graphics->DR_Graphics_RemoveBitmapHandle) {
        dr->graphics->DR_Graphics_RemoveBitmapHandle(map_image);
    }
    // Forgotten in every case: the chunk holds no reference any more, and a handle another
    // owner removes later must not be read again.
    map_image = nullptr;
}

// ---- Loading. ----

void StageChunk::ComputeBoundsFromCells() {
    if (!cells) return;
    for (int i = 0; i < width * height; i++) {
        const StageCellVertex& v = cells[i].GetCentreVertex();
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; k++) {
            if (i == 0 || p[k] < bounds_min[k]) bounds_min[k] = p[k];
            if (i == 0 || p[k] > bounds_max[k]) bounds_max[k] = p[k];
        }
    }
    RecomputeCenter();
}

void StageChunk::FinishLoadedObjects(bool started) {
    // Actors of the chunk refresh what depends on the ground under them.
    (void)started;
    RefreshActorsGround(objects[SO_TYPE_ACTOR]);
}

void StageChunk::RefreshActorsGround(const Array<StageObject*>& actors) {
    for (StageObject* object : actors) {
        if (!Exists(object) || !object->IsType(SO_TYPE_ACTOR)) continue;
        StageActor* actor = static_cast<StageActor*>(object);
        actor->ground_refresh_pending = true;
        actor->RefreshGround();
    }
}

void StageChunk::RefreshActorsOnNeighbourTerrain() {
    if (!stage) return;
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            StageChunk* chunk = stage->GetChunk(grid_x + dx, grid_y + dy);
            if (!chunk || !chunk->IsLoaded()) continue;
            // The terrain this load completed: its actors may now stand on final ground.
            for (int t = 0; t < chunk->terrain_chunk_count; t++) {
                const TerrainChunk& terrain = chunk->terrain_chunks[t];
                if (!terrain.IsReadyToBuild()) continue;
                const Array<StageObject*>& actors = chunk->objects[SO_TYPE_ACTOR];
                for (int i = 0; i < actors.Count(); i++) {
                    StageObject* object = actors[i];
                    if (!Exists(object) || object->chunk_index != chunk->index) continue;
                    const int cell_x = static_cast<int>(object->transform.stage_position[0] / 60.0f);
                    const int cell_y = static_cast<int>(object->transform.stage_position[1] / 60.0f);
                    if (!terrain.HoldsCell(cell_x, cell_y)) continue;
                    StageActor* actor = static_cast<StageActor*>(object);
                    actor->ground_refresh_pending = true;
                    actor->RefreshGround();
                }
            }
        }
    }
}

bool StageChunk::Load() {
    if (!stage) return false;
    // 1.
    loaded = true;
    cells_ready = false;
    const String path = GetFilePath();
    if (!FileExists(path.c_str())) return false;
    // 2.
    if (!map_image_requested) {
        map_image_requested = true;
        LoadMapImage(false);
    }
    // 3, 4. While the stage is edited without a running game, the editor's snapshot of the
    // chunk, when it keeps one, is read in place of the chunk's file.
    StageDefinition definition(stage);
    definition.keep_puids = true;
    definition.finish_objects = false;
    bool read = false;
    if (dr_buffer_t* snapshot = ReadsEditorSnapshot(stage) ? GetStageChunkSnapshot(index) : nullptr) {
        BinaryContainer container;
        if (container.LoadFromBuffer(snapshot, 0)) read = definition.LoadChunkFromContainer(&container, this);
        DR_ReleaseBuffer(snapshot);
    } else if (EndsWith(path.c_str(), "xml")) {
        DataManager& data = DataManager::GetProgramInstance();
        if (DMDatabase* database = data.GetDatabase(path.c_str())) {
            read = definition.LoadChunkFromDatabase(database, this);
            if (dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) data.UnloadDatabase(database);
        }
    } else if (EndsWith(path.c_str(), "stage")) {
        BinaryContainer container;
        if (container.LoadFromFile(path.c_str())) read = definition.LoadChunkFromContainer(&container, this);
    } else {
        FrameworkServices::Instance().PrintWarning("Unknown stage chunk format in file '%s'", path.c_str());
        return false;
    }
    if (!read) {
        FrameworkServices::Instance().PrintWarning("Stage chunk file '%s' could not be read.", path.c_str());
        return false;
    }
    cells_ready = cells != nullptr;
    // 5.
    ComputeBoundsFromCells();
    // 6.
    state = CHUNK_STATE_LOADED;
    const Array<StageObject*> created = definition.GetCreatedObjects();
    // 7.
    for (StageObject* object : created) {
        object->SetChunk(index);
        object->birth_chunk_index = index;
        object->SetFlag(SO_FLAG_ACTIVE, true);
        stage->FinishStageObjectCreation(object, false);
        if (GameRunning(stage)) stage->ResolveStageObjectPersistency(object);
    }
    // 8.
    ClearDirty(CHUNK_DIRTY_OBJECTS);
    if (GameRunning(stage)) {
        for (StageObject* object : created) {
            if (!Exists(object)) continue;
            stage->StartObjectIfGameStarted(object);
            if (Exists(object)) stage->SetStageObjectPosition(object, object->transform.GetPosition());
        }
    }
    // 9.
    if (stage->stage_editor_open && stage->initialised) SendEditorMessage(stage, "StageChunkLoaded");
    if (!EditorWithoutGame(stage) && stage->parts) stage->parts->OnChunkLoaded(stage, grid_x, grid_y, created);
    if (!EditorWithoutGame(stage)) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageChunkLoaded(this, stage);
    }
    // 10.
    keep_frame = stage->GetRenderFrame() - 1u;
    keep_time = NowMs();
    unsaved = false;
    // 11.
    RebuildTerrain();
    RefreshNeighbourTerrain();
    FinishLoadedObjects(true);
    RefreshActorsOnNeighbourTerrain();
    return true;
}

void StageChunk::QueueLoad() {
    if (Stage::IsAnyStageFreeing() || (stage && stage->freeing)) return;
    state = CHUNK_STATE_LOAD_QUEUED;
    FrameworkServices::Instance().task_queue.AddTask(new CobaltfernTaskStageChunkLoader(this));
}

void StageChunk::QueueRelease() {
    if (state == CHUNK_STATE_RELEASE_QUEUED) return;
    Unload();
    state = CHUNK_STATE_RELEASE_QUEUED;
    FrameworkServices::Instance().task_queue.AddTask(new CobaltfernTaskStageChunkReleaser(this));
}

bool StageChunk::InWorkerStep() { return t_worker_step_chunk != nullptr; }

Array<StageObject*> StageChunk::GetTerrainObjects(int type) const {
    Array<StageObject*> found;
    if (type < 1 || type > 7) return found;
    if (!t_worker_step_chunk) return objects[type];
    if (t_worker_step_chunk != this || !pending_definition) return found;
    for (StageObject* object : pending_definition->GetCreatedObjects()) {
        if (object && object->type == type) found.Add(object);
    }
    return found;
}

bool StageChunk::LoadOnWorker() {
    if (!stage) return false;
    WorkerStepScope step(this);
    // 1. The asset manager is called from the worker.
    if (!map_image_requested) {
        map_image_requested = true;
        LoadMapImage(false);
    }
    // 2.
    const String path = GetFilePath();
    if (!FileExists(path.c_str())) return false;
    // 3. An XML chunk file cannot be streamed.
    delete pending_definition;
    pending_definition = new StageDefinition(stage);
    pending_definition->keep_puids = true;
    pending_definition->finish_objects = false;
    pending_filed = 0;
    if (dr_buffer_t* snapshot = ReadsEditorSnapshot(stage) ? GetStageChunkSnapshot(index) : nullptr) {
        // The container keeps its own copy of the snapshot's bytes.
        pending_container = new BinaryContainer();
        if (!pending_container->LoadFromBuffer(snapshot, 0)) {
            delete pending_container;
            pending_container = nullptr;
        }
        DR_ReleaseBuffer(snapshot);
    } else if (path.Length() > 5 && EndsWith(path.c_str(), "stage")) {
        pending_container = new BinaryContainer();
        if (!pending_container->LoadFromFile(path.c_str())) {
            delete pending_container;
            pending_container = nullptr;
        }
    }
    if (!pending_container) {
        FrameworkServices::Instance().PrintWarning("Unknown stage chunk format in file '%s'", path.c_str());
        return false;
    }
    // 4.
    const int32_t start = NowMs();
    const bool read = pending_definition->LoadChunkFromContainer(pending_container, this);
    if (read) {
        cells_ready = true;
        ComputeBoundsFromCells();
    }
    if (Verbose() && NowMs() - start > 2 && dr && dr->DR_DebugPrint) {
        const String what = String::Format("Chunk %d-%d Phase One", grid_x, grid_y);
        dr->DR_DebugPrint("%s took %d msecs.", what.c_str(), static_cast<int>(NowMs() - start));
    }
    // 5. Created objects wait, inactive and not filed, until step three files them into the
    // stage. The created actors refresh what depends on the ground under them; the actors that
    // walked in are the main thread's, and refresh in step one.
    for (StageObject* object : pending_definition->GetCreatedObjects()) object->SetFlag(SO_FLAG_ACTIVE, false);
    if (read) RefreshActorsGround(pending_definition->GetCreatedObjects());
    // 6.
    if (read) RebuildTerrain();
    // 7. The created actors, their matrices and collider bounds current, placed on the ground
    // where it is complete (step 5) and with the scripts of the interactions they run by
    // themselves compiled here, off the main thread, join the roadmaps.
    if (read && !EditorWithoutGame(stage)) {
        const Array<StageObject*>& created = pending_definition->GetCreatedObjects();
        if (stage->parts) {
            stage->parts->PrepareChunkActors(stage, created);
            stage->parts->OnChunkLoaded(stage, grid_x, grid_y, created);
        }
    }
    // 8.
    delete pending_container;
    pending_container = nullptr;
    return read;
}

bool StageChunk::LoadPhaseMainThreadOne() {
    state = CHUNK_STATE_LOAD_FILING;
    // The worker built the terrain from the file's objects alone: objects filed here before
    // the load stand on the new ground, and the terrain bakes them in with the others.
    if (pending_definition && (objects[SO_TYPE_ACTOR].Count() > 0 || objects[SO_TYPE_DECAL].Count() > 0)) {
        RefreshActorsGround(objects[SO_TYPE_ACTOR]);
        MarkDirty(CHUNK_DIRTY_TERRAIN | CHUNK_DIRTY_DECALS);
    }
    return pending_definition != nullptr;
}

void StageChunk::LoadPhaseMainThreadTwo() {
    const int32_t start = NowMs();
    // 1.
    if (!pending_definition) {
        state = CHUNK_STATE_LOAD_ACTIVATE;
        return;
    }
    // 2.
    loaded = true;
    state = CHUNK_STATE_LOADED;
    // 3. Filed in batches: at most 10 objects of fewer than 20, else half of them plus one.
    const Array<StageObject*> created = pending_definition->GetCreatedObjects();
    const int n = created.Count();
    const int remaining = n - pending_filed;
    if (remaining > 0) {
        const int batch = n < 20 ? 10 : n / 2 + 1;
        const int count = remaining < batch ? remaining : batch;
        for (int i = pending_filed; i < pending_filed + count; i++) {
            StageObject* object = created[i];
            stage->FinishStageObjectCreation(object, false);
            object->chunk_index = index;
            object->birth_chunk_index = index;
            // Hidden from the stage until step three.
            stage->UnregisterStageObject(object);
            object->stage = stage;
        }
        pending_filed += count;
    }
    // 4.
    loaded = false;
    state = remaining > 0 ? CHUNK_STATE_LOAD_FILING : CHUNK_STATE_LOAD_ACTIVATE;
    const String what =
        String::Format("Chunk %d-%d Phase Two%s", grid_x, grid_y, remaining > 0 ? " (continued next frame)" : "");
    PrintStepTime(what.c_str(), start);
}

void StageChunk::LoadPhaseMainThreadThree() {
    const int32_t start = NowMs();
    // 1.
    keep_frame = stage->GetRenderFrame() - 1u;
    keep_time = NowMs();
    loaded = true;
    state = CHUNK_STATE_LOADED;
    Array<StageObject*> created;
    if (pending_definition) created = pending_definition->GetCreatedObjects();
    // 2.
    for (StageObject* object : created) {
        object->SetFlag(SO_FLAG_ACTIVE, true);
        object->stage = stage;
        stage->RegisterStageObject(object);
        object->chunk_list_index = -1;
        object->SetChunk(object->chunk_index);
        // Its spatial entry follows it, or it enters the spatial database.
        if (stage->parts) {
            if (object->spatial_link) {
                stage->parts->OnObjectMoved(stage, object);
            } else {
                stage->parts->OnObjectFinalized(stage, object);
            }
        }
    }
    // 3.
    if (GameRunning(stage)) {
        for (StageObject* object : created) {
            if (!Exists(object)) continue;
            stage->ResolveStageObjectPersistency(object);
            if (!Exists(object)) continue;
            stage->StartObjectIfGameStarted(object);
            if (Exists(object)) stage->SetStageObjectPosition(object, object->transform.GetPosition());
        }
    }
    // 4.
    if (stage->stage_editor_open && stage->initialised) SendEditorMessage(stage, "StageChunkLoaded");
    if (!EditorWithoutGame(stage)) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageChunkLoaded(this, stage);
    }
    // 5.
    delete pending_definition;
    pending_definition = nullptr;
    pending_filed = 0;
    for (int i = 0; i < objects[SO_TYPE_ACTOR].Count(); i++) {
        StageActor* actor = static_cast<StageActor*>(objects[SO_TYPE_ACTOR][i]);
        if (!Exists(actor) || !actor->HasFlag(SO_FLAG_ACTIVE) || !actor->HasFlag(SO_FLAG_AWAKE)) continue;
        if (actor->awake_index >= 0) continue;
        if (actor->IsGlobal() || IsLoaded()) stage->AddToAwakeList(actor);
    }
    const String what = String::Format("Chunk %d-%d Phase Three", grid_x, grid_y);
    PrintStepTime(what.c_str(), start);
    ClearDirty(CHUNK_DIRTY_OBJECTS);
    RefreshActorsOnNeighbourTerrain();
    RefreshNeighbourTerrain();
}

void StageChunk::InitLoaded() {
    loaded = true;
    cells_ready = true;
    dirty = 0;
    unsaved = false;
    state = CHUNK_STATE_LOADED;
}

// ---- Unloading and freeing. ----

void StageChunk::DeleteObjects() {
    // 1. The editor lets go of the chunk's objects (inspector, selection) before they go.
    if (IsLoaded() && stage->stage_editor_open && stage->initialised) {
        if (Screen* editor = ReachableStageEditor()) {
            for (int type = 1; type < 8; type++) {
                for (int i = 0; i < objects[type].Count(); i++) {
                    StageObject* object = objects[type][i];
                    if (object->IsGlobal()) continue;
                    ScreenManager::Instance().SendScreenPointer(editor, "WillDeleteStageObject", object);
                }
            }
        }
    }
    // 2. An interrupted streamed load: its objects go with their descendants.
    if (pending_definition) {
        for (StageObject* object : pending_definition->GetCreatedObjects()) object->SetFlag(SO_FLAG_ACTIVE, false);
        for (StageObject* object : pending_definition->GetCreatedObjects()) {
            if (!Exists(object)) continue;
            if (object->handle_index == 0) {
                // Filed but hidden: registered again so that the deletion finds it whole.
                object->stage = stage;
                stage->RegisterStageObject(object);
            }
            stage->DeleteStageObject(object);
        }
        delete pending_definition;
        pending_definition = nullptr;
        pending_filed = 0;
    }
    // 3.
    if (IsLoaded()) {
        CobaltfernDelegate* delegate = ActiveDelegate();
        for (int type = 1; type < 8; type++) {
            for (int i = 0; i < objects[type].Count(); i++) {
                StageObject* object = objects[type][i];
                if (object->IsGlobal()) continue;
                if (delegate && GameRunning(stage)) delegate->OnStageObjectUnloading(object, this);
                if (type == SO_TYPE_ACTOR) {
                    StageActor* actor = static_cast<StageActor*>(object);
                    if (actor->awake_index >= 0) stage->RemoveFromAwakeList(actor);
                    actor->SetFlag(SO_FLAG_AWAKE, false);
                }
                object->SetFlag(SO_FLAG_ACTIVE, false);
            }
        }
    }
    // 4.
    for (int type = 1; type < 8; type++) {
        for (int i = objects[type].Count() - 1; i >= 0; i--) {
            if (i >= objects[type].Count()) continue;
            StageObject* object = objects[type][i];
            if (object->IsGlobal()) continue;
            if (Exists(object) && object->IsDeletable()) {
                stage->DeleteStageObject(object);
            }
            if (i < objects[type].Count() && objects[type][i] == object) RemoveObject(object);
        }
    }
}

void StageChunk::Unload() {
    if (!stage) return;
    // 1.
    if (map_image_requested) {
        map_image_requested = false;
        ReleaseMapImage();
    }
    // 2.
    if (!IsLoaded()) {
        DeleteObjects();
        return;
    }
    // 3.
    for (int i = 0; i < terrain_chunk_count; i++) terrain_chunks[i].ready = false;
    if (!EditorWithoutGame(stage)) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageChunkUnloading(this);
    }
    // 4.
    DeleteObjects();
    if (stage->stage_editor_open && stage->initialised) SendEditorMessage(stage, "StageChunkUnloaded");
    // 5.
    loaded = false;
    cells_ready = false;
    state = CHUNK_STATE_ALLOCATED;
}

void StageChunk::WaitForChunkTasks() {
    CobaltfernTaskQueue& queue = FrameworkServices::Instance().task_queue;
    // Chunk tasks still waiting in the queue would load into or free a stage that is going:
    // they are dropped. Other waiting tasks are not waited for: the caller may itself be the
    // task the queue is running (the next stage's load frees the current one).
    if (Stage::IsAnyStageFreeing() && queue.lock) {
        while (queue.RemoveTask("ChunkLoad") || queue.RemoveTask("ChunkRelease")) {
        }
    }
    // A chunk task between its Prepare and Finish is the queue's current task; pumping the
    // queue finishes it.
    while (g_chunk_tasks_in_flight.load() > 0) {
        queue.Update(0.0f);
        if (g_chunk_tasks_in_flight.load() > 0 && dr && dr->threading && dr->threading->DR_Threading_Sleep) {
            dr->threading->DR_Threading_Sleep(1);
        }
    }
}

int StageChunk::GetChunkTasksInFlight() { return g_chunk_tasks_in_flight.load(); }

void StageChunk::Free() {
    FreeContent();
    state = CHUNK_STATE_FREED;
}

void StageChunk::FreeContent() {
    // 1.
    if (OnMainThread()) WaitForChunkTasks();
    // 2.
    if (!cells) return;
    // 3.
    if (Verbose() && dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Freeing chunk #%d %d-%d", index, grid_x, grid_y);
    const int32_t start = NowMs();
    // 4.
    for (int i = 0; i < terrain_chunk_count; i++) terrain_chunks[i].ReleaseModels();
    Unload();
    delete pending_container;
    pending_container = nullptr;
    delete pending_definition;
    pending_definition = nullptr;
    // 5.
    if (!EditorWithoutGame(stage) && stage->parts) stage->parts->OnChunkUnloaded(stage, grid_x, grid_y);
    // 6.
    FreeCells();
    // 7.
    if (NowMs() - start > 1 && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("%s took %d msecs.", "Freeing chunk", static_cast<int>(NowMs() - start));
    }
}

// ---- Saving. ----

bool StageChunk::Save() {
    if (!(dirty & CHUNK_DIRTY_OBJECTS) || !IsLoaded() || !stage) return false;
    // 1.
    const String path = GetFilePath();
    if (path.IsEmpty()) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "You need to save base stage first before saving individual chunks.");
        return false;
    }
    // 2.
    if (terrain_chunk_count > 0 && terrain_chunks[0].HasGroundModel()) RecomputeBoundsFromTerrain();
    // 3.
    if (cells) UpdateTerrainFlags(true);
    // 4.
    StageContainerWriter writer(stage);
    if (!writer.SaveChunk(this, path.c_str())) return false;
    ClearDirty(CHUNK_DIRTY_OBJECTS);
    unsaved = false;
    save_time = NowMs();
    return true;
}

// ---- Tasks. ----

void CobaltfernTaskStageChunkLoader::Prepare() {
    g_chunk_tasks_in_flight.fetch_add(1);
    chunk->state = CHUNK_STATE_LOAD_QUEUED;
    result = false;
}

void CobaltfernTaskStageChunkLoader::Run() {
    // The state stays 3 until Finish: the scheduler reads it on the main thread meanwhile.
    if (!chunk->AllocateCells(true)) return;
    result = chunk->LoadOnWorker();
}

void CobaltfernTaskStageChunkLoader::Finish(float) {
    if (result) {
        chunk->state = CHUNK_STATE_LOAD_WORKED;
    } else {
        // A missing or unreadable file: the chunk stands loaded with its default cells.
        chunk->state = CHUNK_STATE_LOADED;
        chunk->loaded = true;
        chunk->cells_ready = chunk->cells != nullptr;
        delete chunk->pending_definition;
        chunk->pending_definition = nullptr;
        if (Stage* stage = chunk->stage) {
            if (!HoldsChunk(stage->loaded_chunks, chunk)) stage->loaded_chunks.Add(chunk);
            if (stage->loading_chunk == chunk) stage->loading_chunk = nullptr;
        }
    }
    g_chunk_tasks_in_flight.fetch_sub(1);
}

void CobaltfernTaskStageChunkReleaser::Prepare() { g_chunk_tasks_in_flight.fetch_add(1); }

// The worker frees the content; the state turns 1 in Finish, on the main thread, which is the
// thread the scheduler reads it on.
void CobaltfernTaskStageChunkReleaser::Run() { chunk->FreeContent(); }

void CobaltfernTaskStageChunkReleaser::Finish(float) {
    chunk->state = CHUNK_STATE_FREED;
    g_chunk_tasks_in_flight.fetch_sub(1);
}
