// Ground quads: a textured, rotated rectangle laid on a stage's ground and written into a
// MeshBuffer in the vertex format the caller's material needs. The flat emitter makes one quad
// at the terrain height of the centre; the wrapping emitter follows the terrain, reusing the
// ground vertices of the cells under the rectangle in 30-unit squares. Baked actor shadows and
// ground decals use them.
#pragma once

#include <atomic>
#include <cstdint>

struct MeshBuffer;
class Stage;
struct dr_bitmap_t;

// What both emitters take: the rectangle, its look and where it goes.
struct GroundQuadParams {
    const Stage* stage = nullptr;
    // The texture rectangle the coordinates are mapped into (a sequence's current frame); null
    // keeps the coordinates 0..1.
    const dr_bitmap_t* bitmap = nullptr;
    float centre[3] = {0, 0, 0};  // x, y and the default height where the stage has no ground
    float colour[4] = {1, 1, 1, 1};
    int vertex_format = 7;
    float width = 0.0f;  // pixels
    float height = 0.0f;
    float angle = 0.0f;  // radians
    float scale = 1.0f;
};

// The number of ground quads emitted since start; a statistic only.
extern std::atomic<int64_t> g_ground_quads_emitted;

// One quad at the terrain height of the centre minus 0.1; clears *retry.
void EmitFlatGroundQuad(const GroundQuadParams& params, MeshBuffer* mesh, bool* retry);
// The terrain-following mesh. A ground cell under the rectangle that is not loaded raises
// *retry and empties the mesh; success clears it. Flat ground gives one quad.
void EmitWrappedGroundQuad(const GroundQuadParams& params, MeshBuffer* mesh, bool* retry);

// Two convex quads of four corners (x, y) in order: 0 apart, 1 every corner of a inside b,
// 2 partial overlap.
int TestQuadOverlap(const float a[4][2], const float b[4][2]);

// Alpha of every vertex faded by its height distance from the reference over the range, times
// alpha_scale; the mesh is emptied when no vertex keeps an alpha above 0.01.
void FadeMeshByHeight(MeshBuffer* mesh, float reference_z, float range, float alpha_scale);
// Writes round-down(alpha x 255) into the alpha byte of the vertex's packed colour; formats
// without a colour are left alone.
void SetMeshVertexAlpha(MeshBuffer* mesh, unsigned int vertex, float alpha);
