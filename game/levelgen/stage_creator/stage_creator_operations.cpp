// The creator steps on the stage as a whole or on an area, and the chunk helpers they share.
#include "game/levelgen/stage_creator/stage_creator_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/path_rules.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace stage_creator {

namespace {

const float kCell = 60.0f;

int ClampInt(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The chunk columns (or rows) a box side spans, one chunk more on each side, within the grid.
void ChunkSpan(float low, float high, int cells_per_chunk, int chunk_count, int* first, int* last) {
    const float chunk_size = kCell * static_cast<float>(std::max(cells_per_chunk, 1));
    *first = ClampInt(static_cast<int>(std::floor(low / chunk_size)) - 1, 0, chunk_count - 1);
    *last = ClampInt(static_cast<int>(std::floor(high / chunk_size)) + 1, 0, chunk_count - 1);
}

}  // namespace

void FreeChunksBeyond(Stage* stage, int count) {
    // The stage's own freeing sorts its list in place, which an empty list must not reach.
    if (stage && stage->loaded_chunks.Count() > count) stage->FreeChunksBeyondLimit(count);
}

bool IsTrueText(const char* text, bool default_value) {
    if (!text) return default_value;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

int32_t ReadInteger(const char* text, int32_t default_value) {
    return text ? static_cast<int32_t>(atoi(text)) : default_value;
}

void LoadChunksAroundBox(Stage* stage, const float* box) {
    if (!stage || !box) return;
    const float grow_x = kCell * static_cast<float>(stage->chunk_width);
    const float grow_y = kCell * static_cast<float>(stage->chunk_height);
    const float grown[6] = {box[0] - grow_x, box[1] - grow_y, box[2], box[3] + grow_x, box[4] + grow_y, box[5]};
    stage->RequestChunksInRectangle(grown, true, 0.0f);
}

int DeleteObjectsInBox(Stage* stage, const float* box) {
    if (!stage || !box) return 0;
    // Handles, not pointers: deleting an object deletes its children, which may come later in
    // the list.
    const Array<StageObject*> objects = stage->GetAllStageObjects();
    Array<so_handle> handles;
    for (int i = 0; i < objects.Count(); i++) handles.Add(objects[i]->GetHandle());
    int deleted = 0;
    for (int i = handles.Count() - 1; i >= 0; i--) {
        StageObject* object = stage->GetStageObjectByHandle(handles[i]);
        if (!object || object == static_cast<StageObject*>(stage->base_camera)) continue;
        const float x = object->transform.stage_position[0];
        const float y = object->transform.stage_position[1];
        if (x < box[0] || x > box[3] || y < box[1] || y > box[4]) continue;
        stage->DeleteStageObject(object);
        deleted++;
    }
    return deleted;
}

void SaveChunksAroundBox(Stage* stage, const float* box) {
    if (!stage || !box || !stage->chunks) return;
    int first_x, last_x, first_y, last_y;
    ChunkSpan(box[0], box[3], stage->chunk_width, stage->chunks_x, &first_x, &last_x);
    ChunkSpan(box[1], box[4], stage->chunk_height, stage->chunks_y, &first_y, &last_y);
    for (int y = first_y; y <= last_y; y++) {
        for (int x = first_x; x <= last_x; x++) {
            StageChunk* chunk = stage->GetChunk(x, y);
            if (!chunk || !chunk->IsLoaded()) continue;
            chunk->MarkDirty(CHUNK_DIRTY_ALL);
            chunk->Save();
        }
    }
    FreeChunksBeyond(stage, kLoadedChunkLimit);
}

void LoadChunkWithNeighbours(Stage* stage, StageChunk* chunk) {
    if (!stage || !chunk) return;
    FreeChunksBeyond(stage, kLoadedChunkLimit - kChunkBlock);
    const vec3_t centre = {chunk->center[0], chunk->center[1], chunk->center[2]};
    stage->RequestChunksAroundPosition(centre, 1, true, 0.0f);
}

void RebuildChunk(Stage* stage, int32_t chunk_index) {
    StageChunk* chunk = stage ? stage->GetChunk(chunk_index) : nullptr;
    if (!chunk) return;
    LoadChunkWithNeighbours(stage, chunk);
    if (chunk->IsLoaded()) {
        chunk->MarkDirty(CHUNK_DIRTY_ALL);
        chunk->Save();
    }
    FreeChunksBeyond(stage, kLoadedChunkLimit);
}

}  // namespace stage_creator

namespace {

using stage_creator::IsTrueText;
using stage_creator::ReadInteger;

const float kCell = 60.0f;

// A creator script is developer content: stage files it names are still only read from the
// resource and user roots (or the search paths), through the engine's path check.
bool IsReadablePath(const char* path) {
    if (!path || !dr || !dr->fs || !dr->fs->DR_FileSystem_IsPathValid || !dr->fs->DR_FileSystem_IsPathValid(path)) {
        return false;
    }
    const int scheme = DRI_GetPathScheme(path);
    return scheme == DRI_SCHEME_RES || scheme == DRI_SCHEME_USER || scheme == DRI_SCHEME_RELATIVE;
}

bool FileExists(const char* path) {
    return IsReadablePath(path) && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// A cell parameter, replaced by the chunk parameter times the cells per chunk when that is given.
int32_t CellOrChunk(const StageCreatorOperation& operation, const char* cell_key, const char* chunk_key,
                    int32_t cells_per_chunk) {
    const char* chunk = operation.GetParameter(chunk_key);
    if (chunk) return ReadInteger(chunk, 0) * cells_per_chunk;
    return ReadInteger(operation.GetParameter(cell_key), 0);
}

class StageCreatorOperationStop : public StageCreatorOperation {
public:
    StageCreatorOperationStop() : StageCreatorOperation("STOP") {}
    void Prepare() override { Cancel(); }
    void Run() override {
        SetProgress(0.0f);
        Cancel();
    }
    String GetDescription() override { return String("Stopping operations.."); }
};

class StageCreatorOperationPasteStage : public StageCreatorOperation {
public:
    StageCreatorOperationPasteStage() : StageCreatorOperation("PASTE_STAGE") {}

    void Run() override {
        if (!stage) return;
        SetProgress(0.1f);
        const char* file = GetParameter("stage");
        if (!FileExists(file)) Cancel();
        const int32_t cx = CellOrChunk(*this, "cell_x", "chunk_x", stage->chunk_width);
        const int32_t cy = CellOrChunk(*this, "cell_y", "chunk_y", stage->chunk_height);
        const float angle = static_cast<float>(ReadInteger(GetParameter("angle"), 0)) * 3.14159265358979f / 180.0f;
        const float at_x = static_cast<float>(cx) * kCell;
        const float at_y = static_cast<float>(cy) * kCell;
        StageFileInfo info;
        if (IsReadablePath(file)) Stage::GetExternalStageInfo(file, &info);
        const float box[6] = {info.bounds_min[0] + at_x, info.bounds_min[1] + at_y, info.bounds_min[2] - 600.0f,
                              info.bounds_max[0] + at_x, info.bounds_max[1] + at_y, info.bounds_max[2] + 600.0f};
        stage_creator::LoadChunksAroundBox(stage, box);
        if (IsTrueText(GetParameter("clear_area"), false)) stage_creator::DeleteObjectsInBox(stage, box);
        if (FileExists(file) && strlen(file) >= 3 && strcmp(file + strlen(file) - 3, "xml") == 0) {
            Paste(file, at_x, at_y, angle);
        }
        stage_creator::SaveChunksAroundBox(stage, box);
        SetProgress(1.0f);
    }

    String GetDescription() override {
        const char* file = GetParameter("stage");
        return String(file ? file : "ERROR");
    }

private:
    void Paste(const char* file, float at_x, float at_y, float angle) {
        DataManager& data = DataManager::GetProgramInstance();
        DMDatabase* database = data.GetDatabase(file);
        if (!database) return;
        const char* paste_z = GetParameter("paste_z");
        const vec3_t at = {at_x, at_y, 0.0f};
        const float z = paste_z ? static_cast<float>(atof(paste_z)) : stage->GetTerrainHeightAtPosition(at, 10000.0f);
        StageDefinition definition(stage);
        definition.renumber_puids = true;
        definition.ReadDatabaseContent(database, at_x, at_y, angle);
        const Array<StageObject*> created = definition.GetCreatedObjects();
        for (int i = 0; i < created.Count(); i++) {
            StageObject* object = created[i];
            if (!object || object->parent || z == 0.0f) continue;
            const float* p = object->transform.position;
            stage->SetStageObjectPosition(object, vec3_t{p[0], p[1], p[2] + z});
        }
        if (IsDeveloperMode()) data.UnloadDatabase(database);
    }
};

class StageCreatorOperationClearArea : public StageCreatorOperation {
public:
    StageCreatorOperationClearArea() : StageCreatorOperation("CLEAR_AREA") {}

    // The area is read before the description is asked for.
    void Prepare() override {
        const int32_t per_x = stage ? stage->chunk_width : 0;
        const int32_t per_y = stage ? stage->chunk_height : 0;
        cx = CellOrChunk(*this, "cell_x", "chunk_x", per_x);
        cy = CellOrChunk(*this, "cell_y", "chunk_y", per_y);
        w = CellOrChunk(*this, "area_width_in_cells", "area_width_in_chunks", per_x);
        h = CellOrChunk(*this, "area_height_in_cells", "area_height_in_chunks", per_y);
        description = String::Format("%d %d from %dx%d", cx, cy, w, h);
    }

    void Run() override {
        if (!stage) return;
        SetProgress(0.1f);
        const float box[6] = {cx * kCell, cy * kCell, -1600.0f, (cx + w) * kCell, (cy + h) * kCell, 1601.0f};
        stage_creator::LoadChunksAroundBox(stage, box);
        stage_creator::DeleteObjectsInBox(stage, box);
        stage_creator::SaveChunksAroundBox(stage, box);
        SetProgress(1.0f);
    }

    String GetDescription() override { return description; }

    String description;
    int32_t cx = 0, cy = 0, w = 0, h = 0;
};

class StageCreatorOperationSmoothGround : public StageCreatorOperation {
public:
    StageCreatorOperationSmoothGround() : StageCreatorOperation("SMOOTH_GROUND") {}

    void Prepare() override { iterations = ReadInteger(GetParameter("iterations"), 1); }

    void Run() override {
        if (!stage) return;
        SetProgress(0.0f);
        const int32_t count = stage->GetChunkCount();
        const float passes = static_cast<float>(std::max(iterations, 1));
        for (int32_t i = 0; i < iterations; i++) {
            for (int32_t k = 0; k < count && !IsCancelled(); k++) {
                SetProgress((static_cast<float>(k) / static_cast<float>(count) + static_cast<float>(i)) * 0.75f /
                            passes);
                stage_creator::RebuildChunk(stage, k);
            }
        }
        for (int32_t k = 0; k < count && !IsCancelled(); k++) {
            SetProgress(0.75f + 0.25f * static_cast<float>(k) / static_cast<float>(count));
            stage_creator::RebuildChunk(stage, k);
        }
        if (!IsCancelled()) SetProgress(1.0f);
    }

    String GetDescription() override { return String::Format("%d iterations", iterations); }

    int32_t iterations = 1;
};

}  // namespace

StageCreatorOperation* CreateStageCreatorOperationStop() { return new StageCreatorOperationStop(); }
StageCreatorOperation* CreateStageCreatorOperationPasteStage() { return new StageCreatorOperationPasteStage(); }
StageCreatorOperation* CreateStageCreatorOperationClearArea() { return new StageCreatorOperationClearArea(); }
StageCreatorOperation* CreateStageCreatorOperationSmoothGround() { return new StageCreatorOperationSmoothGround(); }
