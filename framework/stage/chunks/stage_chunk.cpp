// A stage chunk's cells, terrain chunks and object lists.
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"

#include <new>

#include "engine/core/dr_api.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/frustum.h"
#include "engine/data/binary_container.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

StageChunk::~StageChunk() {
    delete pending_definition;
    pending_definition = nullptr;
    delete pending_container;
    pending_container = nullptr;
    // The stage empties its terrain queue and count before it deletes its chunks.
    delete[] terrain_chunks;
    delete[] cells;
}

bool StageChunk::AllocateCells(bool keep_state) {
    if (cells) return true;
    if (width <= 0 || height <= 0) return false;
    StageCell* fresh = new (std::nothrow) StageCell[static_cast<size_t>(width) * static_cast<size_t>(height)];
    if (!fresh) return false;
    bounds_min[0] = origin[0];
    bounds_min[1] = origin[1];
    bounds_min[2] = terrain_height - 30.0f;
    bounds_max[0] = origin[0] + static_cast<float>(width * 60);
    bounds_max[1] = origin[1] + static_cast<float>(height * 60);
    bounds_max[2] = terrain_height + 30.0f;
    if (stage) stage->allocated_chunk_count.fetch_add(1);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) fresh[y * width + x].ResetToDefault(first_cell_x + x, first_cell_y + y);
    }
    cells = fresh;
    terrain_flat = false;
    terrain_height = 0.0f;
    cells_ready = false;
    CreateTerrainChunks();
    cells_ready = true;
    if (!keep_state) state = CHUNK_STATE_ALLOCATED;
    RecomputeCenter();
    return true;
}

void StageChunk::FreeCells() {
    DestroyTerrainChunks();
    if (!cells) return;
    delete[] cells;
    cells = nullptr;
    cells_ready = false;
    if (stage) stage->allocated_chunk_count.fetch_sub(1);
}

void StageChunk::DestroyTerrainChunks() {
    if (!terrain_chunks) return;
    for (int i = 0; i < terrain_chunk_count; i++) {
        if (stage) stage->RemoveTerrainChunkUpdate(&terrain_chunks[i]);
    }
    delete[] terrain_chunks;
    terrain_chunks = nullptr;
    terrain_chunk_count = terrain_columns = terrain_rows = 0;
}

void StageChunk::CreateTerrainChunks() {
    DestroyTerrainChunks();
    int size = FrameworkServices::Instance().GetSettingInteger(SETTING_stage_chunk_terrain_chunk_size);
    if (size <= 0) size = 1;
    const int columns = width / size > 0 ? width / size : 1;
    const int rows = height / size > 0 ? height / size : 1;
    TerrainChunk* fresh = new (std::nothrow) TerrainChunk[static_cast<size_t>(columns * rows)];
    if (!fresh) return;
    terrain_chunks = fresh;
    terrain_columns = columns;
    terrain_rows = rows;
    terrain_chunk_count = columns * rows;
    const int step_x = width / columns, step_y = height / rows;
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            TerrainChunk& terrain = terrain_chunks[i * columns + j];
            terrain.index = i * columns + j;
            terrain.owner = this;
            terrain.first_cell_x = first_cell_x + j * step_x;
            terrain.first_cell_y = first_cell_y + i * step_y;
            terrain.cells_wide = j == columns - 1 ? width - j * step_x : step_x;
            terrain.cells_high = i == rows - 1 ? height - i * step_y : step_y;
            terrain.ground_dirty = terrain.decals_dirty = terrain.static_actors_dirty = true;
            terrain.UpdateBounds();
        }
    }
}

TerrainChunk* StageChunk::GetTerrainChunk(int column, int row) const {
    if (!terrain_chunks || column < 0 || row < 0 || column >= terrain_columns || row >= terrain_rows) return nullptr;
    return &terrain_chunks[row * terrain_columns + column];
}

TerrainChunk* StageChunk::GetTerrainChunkHoldingCell(int cell_x, int cell_y) const {
    if (!terrain_chunks || terrain_columns <= 0 || terrain_rows <= 0) return nullptr;
    const TerrainChunk& first = terrain_chunks[0];
    int column = 0, row = 0;
    if (terrain_columns > 1 && first.cells_wide > 0 && cell_x >= first.first_cell_x) {
        column = (cell_x - first.first_cell_x) / first.cells_wide;
        if (column >= terrain_columns) column = terrain_columns - 1;
    }
    if (terrain_rows > 1 && first.cells_high > 0 && cell_y >= first.first_cell_y) {
        row = (cell_y - first.first_cell_y) / first.cells_high;
        if (row >= terrain_rows) row = terrain_rows - 1;
    }
    TerrainChunk* terrain = &terrain_chunks[row * terrain_columns + column];
    return terrain->HoldsCell(cell_x, cell_y) ? terrain : nullptr;
}

TerrainChunk* StageChunk::GetTerrainChunkOfObject(const StageObject* object) {
    StageChunk* chunk = object ? object->GetChunk() : nullptr;
    if (!chunk || !chunk->stage || !chunk->terrain_chunks) return nullptr;
    const Stage* stage = chunk->stage;
    int cx = static_cast<int>(object->transform.stage_position[0]) / 60;
    int cy = static_cast<int>(object->transform.stage_position[1]) / 60;
    cx = cx < 0 ? 0 : (cx >= stage->width ? stage->width - 1 : cx);
    cy = cy < 0 ? 0 : (cy >= stage->height ? stage->height - 1 : cy);
    return chunk->GetTerrainChunkHoldingCell(cx, cy);
}

TerrainChunk* StageChunk::GetTerrainChunkOfHandle(const Stage* stage, int32_t chunk_index, int32_t terrain_index) {
    StageChunk* chunk = stage ? stage->GetChunk(chunk_index) : nullptr;
    if (!chunk || !chunk->terrain_chunks || terrain_index < 0 || terrain_index >= chunk->terrain_chunk_count) {
        return nullptr;
    }
    return &chunk->terrain_chunks[terrain_index];
}

namespace {

void FlagTerrain(TerrainChunk* terrain, uint32_t flags) {
    if (flags == CHUNK_DIRTY_ALL) {
        terrain->ground_dirty = terrain->depth_dirty = terrain->decals_dirty = terrain->static_actors_dirty = true;
        return;
    }
    if (flags & CHUNK_DIRTY_CELLS) terrain->ground_dirty = terrain->depth_dirty = true;
    if (flags & CHUNK_DIRTY_DECALS) terrain->decals_dirty = true;
    if (flags & CHUNK_DIRTY_TERRAIN) terrain->static_actors_dirty = true;
}

}  // namespace

void StageChunk::MarkTerrainDirtyAtPosition(float x, float y, uint32_t flags) {
    // Written so that a NaN position (which no bound holds) is left out before its conversion.
    if (!stage || !(x >= bounds_min[0] && x <= bounds_max[0] && y >= bounds_min[1] && y <= bounds_max[1])) return;
    int cx = static_cast<int>(x) / 60, cy = static_cast<int>(y) / 60;
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    if (cx >= stage->width) cx = stage->width - 1;
    if (cy >= stage->height) cy = stage->height - 1;
    if (TerrainChunk* terrain = GetTerrainChunkHoldingCell(cx, cy)) {
        stage->QueueTerrainChunkUpdate(terrain);
        FlagTerrain(terrain, flags);
    }
}

void StageChunk::ApplyDirtyTerrainFlags() {
    const uint32_t terrain_bits = CHUNK_DIRTY_CELLS | CHUNK_DIRTY_DECALS | CHUNK_DIRTY_TERRAIN;
    if (dirty & terrain_bits) {
        for (int i = 0; i < terrain_chunk_count; i++) {
            if (stage) stage->QueueTerrainChunkUpdate(&terrain_chunks[i]);
            FlagTerrain(&terrain_chunks[i], dirty == CHUNK_DIRTY_ALL ? CHUNK_DIRTY_ALL : dirty);
        }
    }
    for (int i = 0; i < terrain_chunk_count; i++) terrain_chunks[i].QueueAndRelight();
    ClearDirty(terrain_bits);
}

void StageChunk::RebuildTerrain() {
    for (int i = 0; i < terrain_chunk_count; i++) {
        TerrainChunk& terrain = terrain_chunks[i];
        terrain.ground_dirty = terrain.decals_dirty = terrain.static_actors_dirty = true;
        terrain.Update(true);
    }
    RecomputeCenter();
}

void StageChunk::UpdateTerrainFlags(bool recompute) {
    if (!cells || terrain_chunk_count == 0) return;
    terrain_flat = terrain_uniform_color = terrain_single_tile_type = true;
    for (int i = 0; i < terrain_chunk_count; i++) {
        TerrainChunk& terrain = terrain_chunks[i];
        if (recompute) terrain.UpdateFlags();
        terrain_flat = terrain_flat && terrain.flat;
        terrain_uniform_color = terrain_uniform_color && terrain.uniform_colour;
        terrain_single_tile_type = terrain_single_tile_type && terrain.single_tile_type;
    }
    terrain_height = cells[0].vertices[0].z;
}

void StageChunk::RecomputeBoundsFromTerrain() {
    bounds_min[0] = origin[0];
    bounds_min[1] = origin[1];
    bounds_min[2] = terrain_height - 30.0f;
    bounds_max[0] = origin[0] + static_cast<float>(width * 60);
    bounds_max[1] = origin[1] + static_cast<float>(height * 60);
    bounds_max[2] = terrain_height + 30.0f;
    for (int i = 0; i < terrain_chunk_count; i++) {
        for (int k = 0; k < 3; k++) {
            if (terrain_chunks[i].bounds_min[k] < bounds_min[k]) bounds_min[k] = terrain_chunks[i].bounds_min[k];
            if (terrain_chunks[i].bounds_max[k] > bounds_max[k]) bounds_max[k] = terrain_chunks[i].bounds_max[k];
        }
    }
    RecomputeCenter();
}

void StageChunk::RefreshNeighbourTerrain() {
    if (!stage) return;
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            if (dx == 0 && dy == 0) continue;
            StageChunk* neighbour = stage->GetChunk(grid_x + dx, grid_y + dy);
            if (!neighbour || !neighbour->IsLoaded() || neighbour->terrain_chunk_count == 0) continue;
            // The neighbour's column and row that face this chunk: its last for a neighbour on
            // the low side, its first for one on the high side, whatever its terrain grid.
            const int columns = neighbour->terrain_columns, rows = neighbour->terrain_rows;
            for (int row = 0; row < rows; row++) {
                for (int column = 0; column < columns; column++) {
                    const bool column_faces = dx == 0 || (dx < 0 ? column == columns - 1 : column == 0);
                    const bool row_faces = dy == 0 || (dy < 0 ? row == rows - 1 : row == 0);
                    if (!column_faces || !row_faces) continue;
                    TerrainChunk* terrain = neighbour->GetTerrainChunk(column, row);
                    terrain->ground_dirty = terrain->decals_dirty = true;
                    stage->QueueTerrainChunkUpdate(terrain);
                }
            }
        }
    }
}

StageCell* StageChunk::GetCellWithRelativeCoordinates(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        if (dr && dr->DR_Popup) dr->DR_Popup(2, "StageChunk::GetCellWithRelativeCoordinates out of bounds %d %d.", x, y);
        return nullptr;
    }
    if (!cells) return nullptr;
    return &cells[y * width + x];
}

void StageChunk::UpdateVisibility(const Frustum* view) {
    if (!view) return;
    const float box[6] = {bounds_min[0], bounds_min[1], bounds_min[2], bounds_max[0], bounds_max[1], bounds_max[2]};
    visibility = view->ClassifyBox(box);
    for (int i = 0; i < terrain_chunk_count; i++) {
        TerrainChunk& terrain = terrain_chunks[i];
        if (visibility != 2) {
            terrain.visibility = visibility;
            continue;
        }
        const float own[6] = {terrain.bounds_min[0], terrain.bounds_min[1], terrain.bounds_min[2],
                              terrain.bounds_max[0], terrain.bounds_max[1], terrain.bounds_max[2]};
        terrain.visibility = view->ClassifyBox(own);
    }
}

void StageChunk::PrepareForRendering(int32_t frame_counter) {
    keep_frame = static_cast<uint32_t>(frame_counter);
    ApplyDirtyTerrainFlags();
}

void StageChunk::DrawDecalLayer(int slot) {
    if (slot < 0 || slot >= TerrainChunk::kDecalSlots) return;
    for (int i = 0; i < terrain_chunk_count; i++) {
        TerrainChunk& terrain = terrain_chunks[i];
        if (!terrain.ready || terrain.visibility == 0 || slot >= terrain.decal_model_count) continue;
        if (terrain.decal_models[slot]) terrain.decal_instances[slot].Draw();
    }
}

void StageChunk::DrawSkipRenderingTiles() {
    if (!cells || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const float depth = -1.0f, opaque = 1.0f;
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&depth);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&opaque);
    for (int i = 0; i < width * height; i++) {
        const StageCell& cell = cells[i];
        if (cell.tile_type && cell.tile_type->skip_rendering) cell.DrawTile(0);
    }
}

void StageChunk::RecomputeCenter() {
    for (int i = 0; i < 3; i++) center[i] = (bounds_min[i] + bounds_max[i]) * 0.5f;
}

float StageChunk::GetRequestScore() const {
    const int32_t now = stage ? static_cast<int32_t>(stage->update_time) : 0;
    return request_distance + 0.001f * static_cast<float>(now - request_time);
}

bool StageChunk::IsStillRequested() const {
    const int32_t now = stage ? static_cast<int32_t>(stage->update_time) : 0;
    return request_distance < 0.0f || now - request_time < 500 || GetRequestScore() < 20.0f;
}

StageObject* StageChunk::FindObjectByPUID(uint32_t puid) const {
    for (int type = 1; type < 8; type++) {
        for (StageObject* object : objects[type]) {
            if (object && object->puid == puid) return object;
        }
    }
    return nullptr;
}

void StageChunk::AddObject(StageObject* object) {
    if (!object || object->type < 1 || object->type > 7) return;
    if (InWorkerStep()) {
        object->chunk_list_index = -1;
        return;
    }
    Array<StageObject*>& list = objects[object->type];
    object->chunk_list_index = list.Count();
    list.Add(object);
}

void StageChunk::RemoveObject(StageObject* object) {
    if (!object || object->type < 1 || object->type > 7 || InWorkerStep()) return;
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
