// A rectangle of a stage's cells, loaded and freed as one: its cells, its place in the grid,
// its terrain chunks, the stage objects filed in it (one list per type) and its streaming
// state: the chunk file beside the stage's index file, loaded synchronously or by a task on
// the framework task queue followed by three main-thread steps.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/services/task_queue.h"
#include "framework/stage/chunks/stage_cell.h"

class BinaryContainer;
class Stage;
class StageDefinition;
class StageObject;
class TerrainChunk;

// Load states of a chunk.
enum StageChunkState : int32_t {
    CHUNK_STATE_FREED = 1,            // no cells, no objects
    CHUNK_STATE_UNLOADED = 1,
    CHUNK_STATE_ALLOCATED = 2,        // cells and terrain chunks, no objects
    CHUNK_STATE_LOAD_QUEUED = 3,      // load task queued or running
    CHUNK_STATE_LOAD_WORKED = 4,      // the worker step succeeded
    CHUNK_STATE_LOAD_WAIT = 5,        // one scheduler step before main-thread step one
    CHUNK_STATE_LOAD_FILING = 6,      // main-thread step two (filing objects)
    CHUNK_STATE_LOAD_ACTIVATE = 7,    // main-thread step three next
    CHUNK_STATE_LOADED = 8,
    CHUNK_STATE_RELEASE_QUEUED = 9,
};

// Dirty flags of a chunk.
enum StageChunkDirty : uint32_t {
    CHUNK_DIRTY_CELLS = 1u << 0,      // ground changed
    CHUNK_DIRTY_OBJECTS = 1u << 1,    // modified, to be saved
    CHUNK_DIRTY_DECALS = 1u << 2,
    CHUNK_DIRTY_TERRAIN = 1u << 3,    // static actors changed
    CHUNK_DIRTY_ALL = (1u << 28) - 1u,
};

class StageChunk {
public:
    StageChunk() = default;
    ~StageChunk();
    StageChunk(const StageChunk&) = delete;
    StageChunk& operator=(const StageChunk&) = delete;

    // Creates the cells (reset to flat default ground) and the terrain chunks, counted in the
    // stage's allocated-chunk count; state 2 unless keep_state (the load task allocates on
    // the worker while the scheduler reads the state). Nothing when cells exist; false without
    // memory.
    bool AllocateCells(bool keep_state = false);
    // Destroys the cells and terrain chunks (lowering the count).
    void FreeCells();
    // Replaces the terrain chunks by a fresh grid from the setting
    // "stage_chunk_terrain_chunk_size", every one flagged for a full rebuild.
    void CreateTerrainChunks();
    void DestroyTerrainChunks();

    // ---- Files (chunk_streaming.cpp). ----
    // "<stage directory>/chunk-XXX-YYY.stage" in a multichunk stage, the stage path itself in a
    // single-chunk one; empty when the stage file cannot be found.
    String GetFilePath() const;
    // Synchronous load; false when the file is missing or of an unknown kind.
    bool Load();
    // Adds the "ChunkLoad" task; refused while a stage is being freed.
    void QueueLoad();
    // Unloads and adds the "ChunkRelease" task (state 9).
    void QueueRelease();
    // The worker step of a queued load (any thread); true when the file was read.
    bool LoadOnWorker();
    bool LoadPhaseMainThreadOne();
    void LoadPhaseMainThreadTwo();
    void LoadPhaseMainThreadThree();
    // Drops the objects and keeps the cells (state 2 when it was loaded).
    void Unload();
    // Frees everything; state 1. On the main thread, waits for chunk tasks first.
    void Free();
    // Free without the state change (the release task's worker step).
    void FreeContent();
    // While a chunk task is in flight: pumps the task queue once and sleeps 1 ms. While a stage
    // is being freed, chunk tasks still waiting in the queue are dropped first.
    static void WaitForChunkTasks();
    static int GetChunkTasksInFlight();
    void InitLoaded();
    // Writes the chunk file when modified and loaded; a stage never saved gets a popup.
    bool Save();
    dr_buffer_t* SerializeToMemory();
    dr_buffer_t* ReadFileToMemory() const;
    void CheckUnsaved();
    // The chunk path with ".stage" and ".xml" turned into ".jpg" ("/chunk-" into
    // "/textures/chunk-" in a multichunk stage); relative drops the first search path that
    // starts it (empty when none does).
    String GetMapImagePath(bool relative) const;
    // While the setting "load_stage_chunk_jpgs" is on and no image is held: the image at the
    // relative map image path when that file exists, else "!NONE" (through the framework's
    // asset manager, queued when asynchronous).
    void LoadMapImage(bool asynchronous);
    // "!NONE" is only forgotten; another image is released (its handle removed once nothing
    // references it) and forgotten.
    void ReleaseMapImage();

    // ---- Terrain bookkeeping. ----
    void MarkTerrainDirtyAtPosition(float x, float y, uint32_t flags);
    void ApplyDirtyTerrainFlags();
    void RebuildTerrain();
    void UpdateTerrainFlags(bool recompute);
    // Queues the terrain chunks of loaded neighbours that touch this chunk for a ground and
    // decal rebuild.
    void RefreshNeighbourTerrain();
    // Flags each actor among the objects for a ground refresh and lets it refresh.
    void RefreshActorsGround(const Array<StageObject*>& actors);
    // For every loaded chunk of the 3 x 3 block around this one (this one included): the actors
    // filed in it standing on its terrain chunks that are now ready to build are flagged for a
    // ground refresh and refresh.
    void RefreshActorsOnNeighbourTerrain();
    void RecomputeBoundsFromTerrain();
    TerrainChunk* GetTerrainChunk(int column, int row) const;
    // The terrain chunk whose rectangle holds the cell, or null. The rectangles tile the chunk
    // as a grid of equal steps (the last column and row take the remainder), so the column and
    // row follow from the cell by division.
    TerrainChunk* GetTerrainChunkHoldingCell(int cell_x, int cell_y) const;
    // The terrain chunk of the object's own chunk whose rectangle holds the object's cell
    // (clamped to the stage), or null.
    static TerrainChunk* GetTerrainChunkOfObject(const StageObject* object);
    // Whether the rectangle of the half extents around the point lies inside the chunk's area.
    bool ContainsArea(const float* point, float half_width, float half_height) const {
        return point[0] - half_width >= origin[0] && point[0] + half_width <= origin[0] + width * 60.0f &&
               point[1] - half_height >= origin[1] && point[1] + half_height <= origin[1] + height * 60.0f;
    }
    // The terrain chunk an actor recorded for its depth geometry (stage chunk index, terrain
    // chunk index); null when the chunk is missing or the index out of range.
    static TerrainChunk* GetTerrainChunkOfHandle(const Stage* stage, int32_t chunk_index, int32_t terrain_index);

    // Tests the bounds against the camera's view volume (0 outside, 1 inside, 2 crossing);
    // terrain chunks copy 0 and 1 and test their own bounds for 2. Null changes nothing.
    void UpdateVisibility(const struct Frustum* view);
    // Stamps the renderer's frame (frame_counter) as the keep frame, applies the dirty terrain
    // flags and queues and relights every terrain chunk; the renderer then takes the ready
    // ones' ground into its lists.
    void PrepareForRendering(int32_t frame_counter);
    // Draws decal model slot 0, 1 or 2 of every ready, visible terrain chunk that has it.
    void DrawDecalLayer(int slot);
    // Draws the diffuse of every cell whose tile type the ground models skip, as a textured
    // quad at the default depth -1 and alpha 1.
    void DrawSkipRenderingTiles();

    // The cell at coordinates relative to the chunk; outside it a level-2 popup and null.
    StageCell* GetCellWithRelativeCoordinates(int x, int y);
    StageCell* GetCellByIndex(int i) { return cells && i >= 0 && i < width * height ? &cells[i] : nullptr; }
    void RecomputeCenter();
    bool IsLoaded() const { return loaded && state == CHUNK_STATE_LOADED; }
    void MarkDirty(uint32_t dirty_flags) { dirty |= dirty_flags; }
    void ClearDirty(uint32_t dirty_flags) { dirty &= ~dirty_flags; }
    // request distance + 0.001 x the stage's update time since the request.
    float GetRequestScore() const;
    bool IsStillRequested() const;
    StageObject* FindObjectByPUID(uint32_t puid) const;

    // Appends the object to its type's list and stores its position there in the object.
    // The lists belong to the main thread: on a thread running a chunk's worker step, the
    // objects that step creates are not filed (step three files them).
    void AddObject(StageObject* object);
    // Swap-removes the object from its type's list; the moved object learns its new place.
    // Nothing on a thread running a chunk's worker step.
    void RemoveObject(StageObject* object);
    // The objects of a type the terrain is built from: the list, or, on the thread running
    // this chunk's worker step, the objects the step created (none for another chunk).
    Array<StageObject*> GetTerrainObjects(int type) const;
    // Whether this thread runs a chunk's worker step (LoadOnWorker).
    static bool InWorkerStep();

    Stage* stage = nullptr;
    int32_t index = 0;
    int32_t grid_x = 0, grid_y = 0;        // chunk coordinates
    int32_t first_cell_x = 0, first_cell_y = 0;
    int32_t width = 0, height = 0;         // in cells
    float origin[2] = {0, 0};              // in units
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    float center[3] = {0, 0, 0};
    int32_t visibility = 0;
    int32_t state = CHUNK_STATE_FREED;
    bool loaded = false;
    bool cells_ready = false;
    bool map_image_requested = false;
    struct dr_bitmap_t* map_image = nullptr;
    bool unsaved = false;
    uint32_t dirty = 0;
    float request_distance = 1000.0f;
    int32_t request_time = 0;
    uint32_t keep_frame = 0;
    int32_t keep_time = 0;
    int32_t save_time = 0;
    // Terrain summary.
    bool terrain_flat = true;
    float terrain_height = 0.0f;
    bool terrain_uniform_color = true;
    bool terrain_single_tile_type = false;
    StageCell* cells = nullptr;            // width x height, row-major
    TerrainChunk* terrain_chunks = nullptr;
    int32_t terrain_chunk_count = 0, terrain_columns = 0, terrain_rows = 0;
    // How many of the terrain chunks hold a ground model (kept by the terrain chunks).
    std::atomic<int32_t> ground_model_count{0};
    Array<StageObject*> objects[8];        // by type id; 0 unused
    // Kept between the steps of a streamed load.
    BinaryContainer* pending_container = nullptr;
    StageDefinition* pending_definition = nullptr;
    int32_t pending_filed = 0;             // objects of the pending definition filed so far

private:
    void DeleteObjects();
    void FinishLoadedObjects(bool started);
    void ComputeBoundsFromCells();
};

// Loads one chunk: allocation and the file read on the worker, the result on the main thread.
class CobaltfernTaskStageChunkLoader : public CobaltfernTask {
public:
    explicit CobaltfernTaskStageChunkLoader(StageChunk* target) : CobaltfernTask("ChunkLoad"), chunk(target) {}
    void Prepare() override;
    void Run() override;
    void Finish(float dt) override;
    StageChunk* chunk;
    bool result = false;
};

// Frees one chunk on the worker.
class CobaltfernTaskStageChunkReleaser : public CobaltfernTask {
public:
    explicit CobaltfernTaskStageChunkReleaser(StageChunk* target) : CobaltfernTask("ChunkRelease"), chunk(target) {}
    void Prepare() override;
    void Run() override;
    void Finish(float dt) override;
    StageChunk* chunk;
};
