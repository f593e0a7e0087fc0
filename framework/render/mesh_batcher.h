// Lit, textured quads made anew every frame (bitmap particles, decals on actors, damage areas),
// collected into GPU vertex buffers grouped by blend mode and material and drawn with one
// shader effect chosen for the batcher's tags and the lights that reach what it holds.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_material.h"
#include "framework/render/quad_batcher.h"

struct dr_index_buffer_t;
struct dr_vertex_buffer_t;

// POSITION | COLOR | TEXTURE_COORDINATE_0 | NORMAL.
const uint32_t kMeshVertexFormat = 15;

struct MeshVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
    float nx, ny, nz;
};
static_assert(sizeof(MeshVertex) == 36, "a mesh vertex is 36 bytes");

// Four vertices in the corner order of the quad batcher.
struct MeshQuad {
    MeshVertex vertices[4];
};

struct MeshBatch {
    int32_t blend_mode = 1;
    ModelSurfaceMaterial material;
    dr_vertex_buffer_t* vertex_buffer = nullptr;
    MeshVertex* locked = nullptr;  // the buffer's data while it is locked for writing
    int32_t quad_count = 0;
};

class MeshBatcher {
public:
    MeshBatcher() = default;
    ~MeshBatcher();
    MeshBatcher(const MeshBatcher&) = delete;
    MeshBatcher& operator=(const MeshBatcher&) = delete;

    void Init(const Tags& tag_set);
    void AddQuad(dr_bitmap_t* bitmap, const MeshQuad& quad, int32_t blend_mode);
    // At most capacity quads per call; a larger count adds nothing.
    void AddQuads(const ModelSurfaceMaterial* material, const MeshQuad* quads, int count, int32_t blend_mode);
    // Writes a whole quad from four batch vertices and one normal.
    void AddTriangle(dr_bitmap_t* bitmap, const QuadVertex* vertices, const float* normal, int32_t blend_mode);
    // Null when the blend mode is outside 0..8 or the graphics services give no buffer.
    MeshBatch* GetBatchForBitmap(dr_bitmap_t* bitmap, int32_t blend_mode, int needed);
    MeshBatch* GetBatchForMaterial(const ModelSurfaceMaterial* material, int32_t blend_mode, int needed);
    void GrowBoundsByQuad(const MeshQuad& quad);
    void Reset();
    // Draws with the lights already in `lights` (the stage renderer fills them for the bounds).
    // The index buffer is created on the first draw; while it cannot be filled nothing is drawn
    // and the fill is tried again at the next draw.
    void Draw();
    void ReleaseBuffers();
    int GetBatchCount() const;

    Tags tags;
    float bounds[6] = {0, 0, 0, 0, 0, 0};
    StageLightSet lights;
    ModelInstanceRecord draw_record;
    dr_index_buffer_t* index_buffer = nullptr;
    bool index_buffer_filled = false;
    int capacity = 64;
    int quad_count = 0;
    SurfaceShaderEffect* effect = nullptr;
    int32_t blend_order[kBlendModeCount];
    int blend_order_count = 0;
    Array<MeshBatch*> batches[kBlendModeCount];
    // The diffuse bitmap of the material the effect is looked up with; the stage renderer gives
    // the framework's white light bitmap.
    dr_bitmap_t* lookup_bitmap = nullptr;

private:
    MeshBatch* NewBatch(int32_t blend_mode);
    bool LockBatch(MeshBatch* batch);
    void WidenBounds(const float* box);
};
