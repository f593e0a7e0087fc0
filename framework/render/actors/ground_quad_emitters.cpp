#include "framework/render/actors/ground_quad_emitters.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/models/mesh_buffer.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"

std::atomic<int64_t> g_ground_quads_emitted{0};

namespace {

const float kSquare = 30.0f;

// Formats whose layout the emitters write; the others are only sized.
bool WritableFormat(int format) {
    return format == 7 || format == 15 || format == 47 || format == 111 || format == 399 || format == 495;
}

uint32_t PackColour(const float* c) {
    auto channel = [](float v) -> uint32_t {
        float scaled = v * 255.0f;
        if (!(scaled > 0.0f)) return 0;
        if (scaled > 255.0f) scaled = 255.0f;
        return static_cast<uint32_t>(scaled);
    };
    return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

void WriteVertex(MeshBuffer* mesh, const VertexLayout& layout, unsigned int index, const float* position,
                 uint32_t colour, float u, float v, const float* normal) {
    if (!WritableFormat(mesh->vertex_format) || index >= mesh->vertex_count) return;
    uint8_t* vertex = mesh->vertex_data + static_cast<size_t>(index) * layout.stride;
    if (layout.position >= 0) memcpy(vertex + layout.position, position, 12);
    if (layout.color >= 0) memcpy(vertex + layout.color, &colour, 4);
    if (layout.uv >= 0) {
        const float uv[2] = {u, v};
        memcpy(vertex + layout.uv, uv, 8);
    }
    if (layout.normal >= 0 && normal) memcpy(vertex + layout.normal, normal, 12);
}

// The rectangle's corners in vertex order: (-hw, -hh), (+hw, -hh), (-hw, +hh), (+hw, +hh).
void Corners(const GroundQuadParams& p, float out[4][2]) {
    const float hw = p.width * p.scale * 0.5f, hh = p.height * p.scale * 0.5f;
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    for (int i = 0; i < 4; i++) {
        out[i][0] = p.centre[0] + local[i][0] * c - local[i][1] * s;
        out[i][1] = p.centre[1] + local[i][0] * s + local[i][1] * c;
    }
}

float TerrainHeight(const Stage* stage, float x, float y, float default_z) {
    if (!stage) return default_z;
    return stage->GetTerrainHeightAtPosition(vec3_t{x, y, 0.0f}, default_z);
}

// Texture coordinates into the bitmap's rectangle, then tangents.
void FinishMesh(MeshBuffer* mesh, const dr_bitmap_t* bitmap) {
    if (WritableFormat(mesh->vertex_format) && bitmap) {
        const VertexLayout layout = GetVertexLayout(mesh->vertex_format);
        const float* r = bitmap->source;
        for (unsigned int i = 0; i < mesh->vertex_count; i++) {
            float uv[2];
            uint8_t* at = mesh->vertex_data + static_cast<size_t>(i) * layout.stride + layout.uv;
            memcpy(uv, at, 8);
            uv[0] = r[0] + (r[2] - r[0]) * uv[0];
            uv[1] = r[1] + (r[3] - r[1]) * uv[1];
            memcpy(at, uv, 8);
        }
    }
    mesh->CalculateTangents();
}

// The four corners each at its own terrain height (or one height for all) minus 0.1.
void WriteSingleQuad(const GroundQuadParams& p, MeshBuffer* mesh, const float corners[4][2], const float* heights) {
    mesh->SetVertexCount(4, p.vertex_format);
    mesh->SetQuadIndices(1);
    const VertexLayout layout = GetVertexLayout(p.vertex_format);
    const uint32_t colour = PackColour(p.colour);
    const float up[3] = {0, 0, -1};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (unsigned int i = 0; i < 4; i++) {
        const float position[3] = {corners[i][0], corners[i][1], heights[i]};
        WriteVertex(mesh, layout, i, position, colour, uv[i][0], uv[i][1], up);
    }
    FinishMesh(mesh, p.bitmap);
}

bool InsideQuad(const float q[4][2], const float* p) {
    // Edges in ring order: corners 0, 1, 2, 3 as given.
    int positive = 0;
    for (int i = 0; i < 4; i++) {
        const float* a = q[i];
        const float* b = q[(i + 1) % 4];
        const float cross = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
        if (cross > 0.0f) positive++;
    }
    return positive == 0 || positive == 4;
}

bool SegmentsCross(const float* a0, const float* a1, const float* b0, const float* b1) {
    const float dx1 = a1[0] - a0[0], dy1 = a1[1] - a0[1];
    const float dx2 = b1[0] - b0[0], dy2 = b1[1] - b0[1];
    const float cross = dx1 * dy2 - dy1 * dx2;
    if (std::fabs(cross) < 1e-6f) return false;
    const float ex = b0[0] - a0[0], ey = b0[1] - a0[1];
    const float t = (ex * dy2 - ey * dx2) / cross;
    const float u = (ex * dy1 - ey * dx1) / cross;
    return t > 1e-6f && t < 0.999999f && u > 1e-6f && u < 0.999999f;
}

}  // namespace

int TestQuadOverlap(const float a[4][2], const float b[4][2]) {
    for (int i = 0; i < 4; i++) {
        if (InsideQuad(a, b[i])) return 2;
    }
    int inside = 0;
    for (int i = 0; i < 4; i++) {
        if (InsideQuad(b, a[i])) inside++;
    }
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (SegmentsCross(a[i], a[(i + 1) % 4], b[j], b[(j + 1) % 4])) return 2;
        }
    }
    return 0;
}

void EmitFlatGroundQuad(const GroundQuadParams& p, MeshBuffer* mesh, bool* retry) {
    if (!mesh) return;
    g_ground_quads_emitted++;
    float corners[4][2];
    Corners(p, corners);
    const float z = TerrainHeight(p.stage, p.centre[0], p.centre[1], p.centre[2]) - 0.1f;
    const float heights[4] = {z, z, z, z};
    WriteSingleQuad(p, mesh, corners, heights);
    if (retry) *retry = false;
}

void EmitWrappedGroundQuad(const GroundQuadParams& p, MeshBuffer* mesh, bool* retry) {
    if (!mesh) return;
    g_ground_quads_emitted++;
    float corners[4][2];
    Corners(p, corners);
    // The corners as a ring for the overlap test (0, 1, 3, 2 goes round the rectangle).
    const float ring[4][2] = {{corners[0][0], corners[0][1]},
                              {corners[1][0], corners[1][1]},
                              {corners[3][0], corners[3][1]},
                              {corners[2][0], corners[2][1]}};
    float min_x = corners[0][0], max_x = min_x, min_y = corners[0][1], max_y = min_y;
    for (const auto& c : corners) {
        min_x = std::fmin(min_x, c[0]), max_x = std::fmax(max_x, c[0]);
        min_y = std::fmin(min_y, c[1]), max_y = std::fmax(max_y, c[1]);
    }
    const float x0 = std::floor(min_x / kSquare) * kSquare, x1 = std::ceil(max_x / kSquare) * kSquare;
    const float y0 = std::floor(min_y / kSquare) * kSquare, y1 = std::ceil(max_y / kSquare) * kSquare;
    // Degenerate input (NaN, huge extents) gets no grid rather than an unbounded one.
    const float span_x = (x1 - x0) / kSquare, span_y = (y1 - y0) / kSquare;
    const bool sane = span_x >= 0.0f && span_y >= 0.0f && span_x < 120.0f && span_y < 120.0f;
    const int columns = sane ? static_cast<int>(std::round(span_x)) + 1 : 0;
    const int rows = sane ? static_cast<int>(std::round(span_y)) + 1 : 0;

    struct Entry {
        int quad = -1;
        float centre[2];
        const StageCell* cell = nullptr;
    };
    std::vector<Entry> grid(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    const float stage_w = p.stage ? static_cast<float>(p.stage->width_units) : 0.0f;
    const float stage_h = p.stage ? static_cast<float>(p.stage->height_units) : 0.0f;
    bool first = true, uneven = false;
    float previous_height = 0.0f;
    int quads = 0;
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            Entry& e = grid[static_cast<size_t>(row) * columns + column];
            const float x = x0 + kSquare * column, y = y0 + kSquare * row;
            const float cx = x + kSquare * 0.5f, cy = y + kSquare * 0.5f;
            if (cx < 0.0f || cy < 0.0f || cx > stage_w - 1.0f || cy > stage_h - 1.0f) continue;
            const float h = TerrainHeight(p.stage, x, y, p.centre[2]) - 0.1f;
            if (!first && std::fabs(h - previous_height) >= 1e-6f) uneven = true;
            first = false;
            previous_height = h;
            e.centre[0] = cx, e.centre[1] = cy;
            const StageCell* cell = p.stage ? p.stage->GetCellAtPosition(x, y) : nullptr;
            const float square[4][2] = {{x, y}, {x + kSquare, y}, {x + kSquare, y + kSquare}, {x, y + kSquare}};
            if (TestQuadOverlap(square, ring) == 0) continue;
            const StageChunk* chunk = p.stage ? p.stage->GetChunkAtPosition(x, y) : nullptr;
            if (!cell || !chunk || !chunk->IsLoaded()) {
                if (retry) *retry = true;
                mesh->Clear();
                return;
            }
            if (cell->present) {
                e.quad = quads++;
                e.cell = cell;
            } else {
                uneven = true;
            }
        }
    }
    if (retry) *retry = false;
    if (!uneven || rows == 0) {
        float heights[4];
        for (int i = 0; i < 4; i++) heights[i] = TerrainHeight(p.stage, corners[i][0], corners[i][1], p.centre[2]) - 0.1f;
        WriteSingleQuad(p, mesh, corners, heights);
        return;
    }
    mesh->SetVertexCount(static_cast<unsigned int>(4 * quads), p.vertex_format);
    mesh->SetQuadIndices(quads);
    const VertexLayout layout = GetVertexLayout(p.vertex_format);
    const uint32_t colour = PackColour(p.colour);
    const float e1[2] = {corners[1][0] - corners[0][0], corners[1][1] - corners[0][1]};
    const float e2[2] = {corners[2][0] - corners[0][0], corners[2][1] - corners[0][1]};
    const float det = e1[0] * e2[1] - e1[1] * e2[0];
    const float inverse = std::fabs(det) > 0.0f ? 1.0f / det : 0.0f;
    static const int kOrder[4][4] = {{4, 3, 1, 0}, {5, 4, 2, 1}, {7, 6, 4, 3}, {8, 7, 5, 4}};
    for (const Entry& e : grid) {
        if (e.quad < 0) continue;
        const float cx = std::fmin(std::fmax(e.centre[0], 0.0f), stage_w - 1.0f);
        const float cy = std::fmin(std::fmax(e.centre[1], 0.0f), stage_h - 1.0f);
        const int px = static_cast<int>(std::floor(cx / kSquare)) & 1;
        const int py = static_cast<int>(std::floor(cy / kSquare)) & 1;
        const int* order = kOrder[py * 2 + px];
        for (int k = 0; k < 4; k++) {
            const StageCellVertex& g = e.cell->vertices[order[k]];
            const float dx = g.x - corners[0][0], dy = g.y - corners[0][1];
            const float u = (dx * e2[1] - dy * e2[0]) * inverse;
            const float v = (dy * e1[0] - dx * e1[1]) * inverse;
            const float position[3] = {g.x, g.y, g.z};
            const float normal[3] = {g.normal_x, g.normal_y, g.normal_z};
            WriteVertex(mesh, layout, static_cast<unsigned int>(4 * e.quad + k), position, colour, u, v, normal);
        }
    }
    FinishMesh(mesh, p.bitmap);
}

void SetMeshVertexAlpha(MeshBuffer* mesh, unsigned int vertex, float alpha) {
    if (!mesh || !WritableFormat(mesh->vertex_format) || vertex >= mesh->vertex_count) return;
    const VertexLayout layout = GetVertexLayout(mesh->vertex_format);
    uint8_t* at = mesh->vertex_data + static_cast<size_t>(vertex) * layout.stride + layout.color;
    uint32_t colour;
    memcpy(&colour, at, 4);
    float scaled = alpha * 255.0f;
    if (!(scaled > 0.0f)) scaled = 0.0f;
    if (scaled > 255.0f) scaled = 255.0f;
    colour = (colour & 0x00FFFFFFu) | static_cast<uint32_t>(scaled) << 24;
    memcpy(at, &colour, 4);
}

void FadeMeshByHeight(MeshBuffer* mesh, float reference_z, float range, float alpha_scale) {
    if (!mesh || !mesh->vertex_data) return;
    const VertexLayout layout = GetVertexLayout(mesh->vertex_format);
    bool any = false;
    for (unsigned int i = 0; i < mesh->vertex_count; i++) {
        float z = 0.0f;
        if (layout.position >= 0) memcpy(&z, mesh->vertex_data + static_cast<size_t>(i) * layout.stride + layout.position + 8, 4);
        float e = range > 0.0f ? 1.0f - std::fabs(reference_z - z) / range : 0.0f;
        e = std::fmin(std::fmax(e, 0.0f), 1.0f) * alpha_scale;
        if (e > 0.01f) any = true;
        SetMeshVertexAlpha(mesh, i, e);
    }
    if (!any) mesh->Clear();
}
