// A rectangle of a stage chunk's cells turned into render geometry: the ground (one surface
// per ground tile type), the decals merged per sort layer, the static actors and the depth
// geometry. Edits flag what to rebuild; the stage's terrain update queue rebuilds within the
// frame budget.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/graphics/models/model_instance.h"

class GroundTileType;
class StageChunk;
struct StageCell;
struct StageCellVertex;

// One vertex of the ground geometry.
struct TerrainVertex {
    float position[3];
    float normal[3];
    uint32_t colour;
    float uv[2];
};

// The ground geometry of one tile type: quads x 4 vertices and quads x 6 16-bit indices, quad
// i being the triangles (4i, 4i+1, 4i+2) and (4i+1, 4i+3, 4i+2).
struct TerrainGroundSurface {
    GroundTileType* tile_type = nullptr;
    Array<TerrainVertex> vertices;
    Array<uint16_t> indices;
};

// A mesh to be merged: its material (compared by identity) and its vertex count.
struct TerrainMeshRef {
    const void* material = nullptr;
    int vertex_count = 0;
};

// Batches of meshes (indices into the input) that share a material and stay within the vertex
// limit of 16-bit indices.
struct TerrainMeshBatch {
    const void* material = nullptr;
    int vertex_count = 0;
    Array<int> members;
};

// A model part to be merged into depth geometry: the model it comes from, whether its material
// is transparent (its diffuse then matters for the alpha test) and its vertex count.
struct TerrainDepthPartRef {
    const void* source_model = nullptr;
    bool transparent = false;
    const void* diffuse = nullptr;
    int vertex_count = 0;
};

// A batch of merged meshes holds at most this many vertices.
const int kTerrainBatchMaxVertices = 65533;

// Each mesh joins the first batch of its material that stays at or below the limit with it;
// otherwise it opens a new batch.
Array<TerrainMeshBatch> BatchTerrainMeshes(const Array<TerrainMeshRef>& meshes);
// Depth parts batch by source model: an opaque part (drawn without textures) joins the first
// batch of its model that began with an opaque part, a transparent one only a batch of its
// model that began with a transparent part of the same diffuse; within the vertex limit.
Array<TerrainMeshBatch> BatchTerrainDepthParts(const Array<TerrainDepthPartRef>& parts);

// Appends one ground quad: corners 0..3 are low x low y, high x low y, low x high y, high x
// high y. The quad is mirrored (0 <-> 1, 2 <-> 3) when corners 0 and 3 stand above the mean
// and exactly one of corners 1 and 2 does, so its diagonal follows the ridge. The z offset is
// added after; texture coordinates repeat every span cells.
void AppendTerrainQuad(TerrainGroundSurface* surface, const StageCellVertex* corners[4], float z_offset, int span_x,
                       int span_y);

class TerrainChunk {
public:
    TerrainChunk() = default;
    ~TerrainChunk();
    TerrainChunk(const TerrainChunk&) = delete;
    TerrainChunk& operator=(const TerrainChunk&) = delete;

    // Rebuilds what is flagged; without forced, only when the frame budget allows.
    void Update(bool forced);
    void UpdateFlags();
    // Whether the owner's cells are ready, and in a multichunk stage those of the owner's
    // neighbours on the sides this terrain chunk touches (a side outside the stage counts as
    // ready).
    bool IsReadyToBuild() const;
    // Queues the terrain chunk for its update when something is flagged and it can build; a
    // built, ready terrain chunk in view is relit on the stage's owner thread.
    void QueueAndRelight();
    // The lights reaching the bounds go to the ground and decal instances, whose shader effects
    // are chosen again; the static-actor instance's effects are chosen again.
    void Relight();
    void UpdateBounds();
    void ReleaseModels();
    // Builds the ground geometry of the rectangle; true when any cell is rendered.
    bool GenerateGround();
    // The ground geometry turned into the ground model (one surface and material per tile
    // type) bound to the ground instance; false when no cell is rendered.
    bool GenerateGroundModel();
    // The flat ground decals of the rectangle merged per sort layer into up to three models.
    void GenerateDecalModels(bool forced);
    // The baked geometry of the rectangle's STATIC actors (from the terrain actor source)
    // merged by material into the static-actor model; the merged actors are marked so the
    // actor cluster skips them.
    void GenerateStaticActorModel();
    // The baked static shadow meshes of the rectangle's STATIC actors merged by material into
    // the shadow model; the actors keep no shadow of their own from then on.
    void GenerateShadowModel();
    // While shadows are drawn dynamically from cached static depth geometry: the unskinned
    // models of the rectangle's shadow-casting STATIC actors, and the ground when it casts
    // shadows, as positions only in the depth model.
    void GenerateDepthModel();
    // The rendered ground as depth geometry (one quad when the terrain chunk is flat).
    void AddGroundTilesToDepthModel();
    bool HasGroundModel() const { return ground_model != nullptr; }
    // Deletes the ground model (and empties its instance), lowering the owner's count.
    void DeleteGroundModel();
    bool NeedsUpdate() const { return ground_dirty || decals_dirty || static_actors_dirty || depth_dirty; }
    // Whether the cell's rectangle holds the cell.
    bool HoldsCell(int cell_x, int cell_y) const {
        return cell_x >= first_cell_x && cell_x < first_cell_x + cells_wide && cell_y >= first_cell_y &&
               cell_y < first_cell_y + cells_high;
    }
    // Whether the terrain chunk lies on its owner's first or last column or row.
    bool IsOnLowColumn() const;
    bool IsOnHighColumn() const;
    bool IsOnLowRow() const;
    bool IsOnHighRow() const;

    int32_t index = -1;
    StageChunk* owner = nullptr;
    bool ground_dirty = false;
    bool decals_dirty = false;
    bool static_actors_dirty = false;
    bool built = false;
    bool depth_dirty = false;
    bool ready = false;
    std::atomic<bool> busy{false};
    bool update_queued = false;  // in the stage's terrain update queue (under its lock)
    bool flat = false;
    float common_height = 0.0f;
    bool uniform_colour = false;
    bool single_tile_type = false;
    int32_t visibility = 0;
    int32_t first_cell_x = 0, first_cell_y = 0;
    int32_t cells_wide = 0, cells_high = 0;
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    Array<TerrainGroundSurface> ground;  // the ground geometry the ground model is made from
    float ground_bounds[6] = {0, 0, 0, 0, 0, 0};
    Model* ground_model = nullptr;
    ModelInstance ground_instance;
    static const int kDecalSlots = 3;
    Model* decal_models[kDecalSlots] = {nullptr, nullptr, nullptr};
    ModelInstance decal_instances[kDecalSlots];
    int32_t decal_model_count = 0;
    // The sort layer (0..2) of each decal slot.
    int32_t decal_layers[kDecalSlots] = {0, 0, 0};
    Model* static_actor_model = nullptr;
    ModelInstance static_actor_instance;
    Model* depth_model = nullptr;
    ModelInstance depth_instance;
    Model* shadow_model = nullptr;
    ModelInstance shadow_instance;
    int32_t update_count = 0;            // completed updates
};
