// A stage chunk's cells and object lists.
#include "framework/stage/chunks/stage_chunk.h"

#include <new>

#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

StageChunk::~StageChunk() { FreeCells(); }

bool StageChunk::AllocateCells() {
    if (cells) return true;
    if (width <= 0 || height <= 0) return false;
    cells = new (std::nothrow) StageCell[static_cast<size_t>(width) * static_cast<size_t>(height)];
    if (!cells) return false;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) cells[y * width + x].ResetToDefault(first_cell_x + x, first_cell_y + y);
    }
    if (stage) stage->allocated_chunk_count.fetch_add(1);
    return true;
}

void StageChunk::FreeCells() {
    if (!cells) return;
    delete[] cells;
    cells = nullptr;
    if (stage) stage->allocated_chunk_count.fetch_sub(1);
}

void StageChunk::Unload() {
    FreeCells();
    loaded = false;
    state = CHUNK_STATE_UNLOADED;
}

StageCell* StageChunk::GetCellWithRelativeCoordinates(int x, int y) {
    if (!cells || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return &cells[y * width + x];
}

void StageChunk::RecomputeCenter() {
    for (int i = 0; i < 3; i++) center[i] = (bounds_min[i] + bounds_max[i]) * 0.5f;
}

void StageChunk::AddObject(StageObject* object) {
    if (!object || object->type < 1 || object->type > 7) return;
    Array<StageObject*>& list = objects[object->type];
    object->chunk_list_index = list.Count();
    list.Add(object);
}

void StageChunk::RemoveObject(StageObject* object) {
    if (!object || object->type < 1 || object->type > 7) return;
    Array<StageObject*>& list = objects[object->type];
    const int at = object->chunk_list_index;
    if (at < 0 || at >= list.Count() || list[at] != object) {
        object->chunk_list_index = -1;
        return;
    }
    const int last = list.Count() - 1;
    if (at != last) {
        list[at] = list[last];
        list[at]->chunk_list_index = at;
    }
    list.RemoveAt(last);
    object->chunk_list_index = -1;
}
