// A rectangle of a stage's cells, loaded and freed as one: its cells, its place in the grid
// and the stage objects filed in it, one list per type.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/stage/chunks/stage_cell.h"

class Stage;
class StageObject;

// Load states of a chunk.
enum StageChunkState : int32_t {
    CHUNK_STATE_UNLOADED = 1,
    CHUNK_STATE_LOADED = 8,
};

// Dirty flags of a chunk.
enum StageChunkDirty : uint32_t {
    CHUNK_DIRTY_CELLS = 1u << 0,
    CHUNK_DIRTY_OBJECTS = 1u << 1,
    CHUNK_DIRTY_DECALS = 1u << 2,
    CHUNK_DIRTY_TERRAIN = 1u << 3,
    CHUNK_DIRTY_ALL = 0xFFFFFFFFu,
};

// stand-in(stage): chunk files, streaming, terrain chunks and the chunk tasks come with
// chunk loading; this is the grid bookkeeping and the object lists.
class StageChunk {
public:
    StageChunk() = default;
    ~StageChunk();
    StageChunk(const StageChunk&) = delete;
    StageChunk& operator=(const StageChunk&) = delete;

    // Allocates width x height cells with their coordinates (counted in the stage's
    // allocated-chunk count); false when memory runs out.
    bool AllocateCells();
    // Frees the cells (lowering the count).
    void FreeCells();
    // Releases the chunk's content: its cells; the state goes back to unloaded.
    void Unload();
    // The cell at coordinates relative to the chunk, or null outside it or without cells.
    StageCell* GetCellWithRelativeCoordinates(int x, int y);
    void RecomputeCenter();
    bool IsLoaded() const { return loaded && state == CHUNK_STATE_LOADED; }
    void MarkDirty(uint32_t dirty_flags) { dirty |= dirty_flags; }
    // stand-in(stage): waits for this chunk's load and release tasks once chunks stream.
    void WaitForChunkTasks() {}

    // Appends the object to its type's list and stores its position there in the object.
    void AddObject(StageObject* object);
    // Swap-removes the object from its type's list; the moved object learns its new place.
    void RemoveObject(StageObject* object);

    Stage* stage = nullptr;
    int32_t index = 0;
    int32_t grid_x = 0, grid_y = 0;        // chunk coordinates
    int32_t first_cell_x = 0, first_cell_y = 0;
    int32_t width = 0, height = 0;         // in cells
    float origin[2] = {0, 0};              // in units
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    float center[3] = {0, 0, 0};
    int32_t state = CHUNK_STATE_UNLOADED;
    bool loaded = false;
    uint32_t dirty = 0;
    StageCell* cells = nullptr;            // width x height, row-major
    Array<StageObject*> objects[8];        // by type id; 0 unused
};
