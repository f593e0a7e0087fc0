#include "framework/stage/chunks/ground_quad_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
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
void Corners(const GroundQuadParams& p, float c, float s, float out[4][2]) {
    const float hw = p.width * p.scale * 0.5f, hh = p.height * p.scale * 0.5f;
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

// A few entries on the stack, more on the heap; the first count entries start value-initialised.
template <typename T, size_t N>
class SmallArray {
    static_assert(std::is_trivial<T>::value, "entries are copied as bytes");

public:
    explicit SmallArray(size_t count) {
        if (count > N) {
            heap_.resize(count);
            data_ = heap_.data();
        } else {
            std::fill_n(inline_, count, T{});
        }
    }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;
    T& operator[](size_t i) { return data_[i]; }

private:
    T inline_[N];
    std::vector<T> heap_;
    T* data_ = inline_;
};

// fmin and fmax without the calls: a NaN gives way to the other value.
inline float Lower(float a, float b) { return (b < a || a != a) ? b : a; }
inline float Higher(float a, float b) { return (b > a || a != a) ? b : a; }

template <typename T>
inline void StoreField(uint8_t* at, T value) {
    memcpy(at, &value, sizeof value);
}

// A square that gets a quad: its ground cell and which quarter of the cell it covers (bit 0
// the right half, bit 1 the lower half).
struct SquareQuad {
    const StageCell* cell;
    int quarter;
};

// One stage cell's lookups, shared by the grid squares inside it.
struct CellLookup {
    bool cell_done, chunk_done;
    bool loaded;  // the cell exists and its chunk is loaded
    const StageCell* cell;
};

// The cell under a grid square's corner (x, y), a whole multiple of 30 inside the stage: the
// cell of that row and column, as the position lookup gives it.
const StageCell* SquareCell(const Stage* stage, float x, float y) {
    const int column = static_cast<int>(x) / kStageCellSize, row = static_cast<int>(y) / kStageCellSize;
    if (column < stage->width && row < stage->height) return stage->GetCell(column, row);
    return stage->GetCellAtPosition(x, y);
}

// Whether the chunk under a grid square's corner (x, y), a whole multiple of 30 inside the
// stage, is loaded; the last chunk's answer is kept for the squares in the same chunk.
struct ChunkLookup {
    const Stage* stage;
    int32_t key_x = -1, key_y = -1;
    bool loaded = false;

    bool Loaded(float x, float y) {
        const int32_t units_x = stage->chunk_width * kStageCellSize, units_y = stage->chunk_height * kStageCellSize;
        if (units_x <= 0 || units_y <= 0) return IsLoaded(stage->GetChunkAtPosition(x, y));
        // The chunk grid's column and row, clamped to it as the position lookup clamps them.
        int32_t kx = static_cast<int32_t>(x) / units_x, ky = static_cast<int32_t>(y) / units_y;
        if (kx >= stage->chunks_x) kx = stage->chunks_x - 1;
        if (ky >= stage->chunks_y) ky = stage->chunks_y - 1;
        if (kx != key_x || ky != key_y) {
            key_x = kx, key_y = ky;
            loaded = IsLoaded(stage->GetChunkAtPosition(x, y));
        }
        return loaded;
    }
    static bool IsLoaded(const StageChunk* chunk) { return chunk && chunk->IsLoaded(); }
};

// The rectangle in its own frame, for deciding most squares without the exact overlap test.
struct RectangleFrame {
    bool usable = false;
    float centre[2] = {0, 0};
    float cos_angle = 1.0f, sin_angle = 0.0f;
    float half_width = 0.0f, half_height = 0.0f;
    // The bounds widened by the margin, and the rectangle's half sizes widened and narrowed by it.
    float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    float outer_u = 0, outer_v = 0, inner_u = 0, inner_v = 0;
    // The lowest and highest offsets of a square's corners from its first corner along the
    // rectangle's axes.
    float low_u = 0, high_u = 0, low_v = 0, high_v = 0;
};

RectangleFrame MakeRectangleFrame(const GroundQuadParams& p, float c, float s, float min_x, float max_x, float min_y,
                                  float max_y) {
    RectangleFrame f;
    f.centre[0] = p.centre[0], f.centre[1] = p.centre[1];
    f.cos_angle = c, f.sin_angle = s;
    f.half_width = std::fabs(p.width * p.scale * 0.5f), f.half_height = std::fabs(p.height * p.scale * 0.5f);
    // Many times the rounding of the exact test's cross products and of the corners at these
    // magnitudes: a square this far from the rectangle, or with a corner this deep inside it,
    // gets the same answer from the exact test.
    const float magnitude =
        std::fabs(f.centre[0]) + std::fabs(f.centre[1]) + 2.0f * (f.half_width + f.half_height) + 4.0f * kSquare;
    const float m = 1e-5f * magnitude;
    f.min_x = min_x - m, f.max_x = max_x + m, f.min_y = min_y - m, f.max_y = max_y + m;
    f.outer_u = f.half_width + m, f.outer_v = f.half_height + m;
    f.inner_u = f.half_width - m, f.inner_v = f.half_height - m;
    const float c_low = c < 0.0f ? c : 0.0f, c_high = c > 0.0f ? c : 0.0f;
    const float s_low = s < 0.0f ? s : 0.0f, s_high = s > 0.0f ? s : 0.0f;
    f.low_u = kSquare * (c_low + s_low), f.high_u = kSquare * (c_high + s_high);
    f.low_v = kSquare * (c_low - s_high), f.high_v = kSquare * (c_high - s_low);
    // A rectangle thinner than half a unit leaves every square to the exact test, which treats
    // collapsed edges its own way.
    f.usable = f.half_width >= 0.25f && f.half_height >= 0.25f && std::isfinite(magnitude) && std::isfinite(c) &&
               std::isfinite(s);
    return f;
}

// Whether TestQuadOverlap finds the 30-unit square at (x, y) touching the rectangle. A square
// clearly apart (separated along an axis of either shape) or with a corner deep inside the
// rectangle is decided here; a corner of the rectangle strictly inside the square is found the
// way the exact test finds it (the square's edges are axis-aligned, so the signs of its cross
// products are exact); the few squares within the margin of touching get the exact test.
bool SquareOverlaps(const RectangleFrame& f, float x, float y, const float ring[4][2]) {
    const float right = x + kSquare, top = y + kSquare;
    if (f.usable) {
        if (x > f.max_x || right < f.min_x || y > f.max_y || top < f.min_y) return false;
        const float dx = x - f.centre[0], dy = y - f.centre[1];
        const float c = f.cos_angle, s = f.sin_angle;
        const float u0 = dx * c + dy * s, v0 = dy * c - dx * s;
        if (u0 + f.low_u > f.outer_u || u0 + f.high_u < -f.outer_u) return false;
        if (v0 + f.low_v > f.outer_v || v0 + f.high_v < -f.outer_v) return false;
        const float us[4] = {u0, u0 + kSquare * c, u0 + kSquare * s, u0 + kSquare * (c + s)};
        const float vs[4] = {v0, v0 - kSquare * s, v0 + kSquare * c, v0 + kSquare * (c - s)};
        for (int k = 0; k < 4; k++) {
            if (std::fabs(us[k]) < f.inner_u && std::fabs(vs[k]) < f.inner_v) return true;
        }
    }
    for (int k = 0; k < 4; k++) {
        if (ring[k][0] > x && ring[k][0] < right && ring[k][1] > y && ring[k][1] < top) return true;
    }
    const float square[4][2] = {{x, y}, {right, y}, {right, top}, {x, top}};
    return TestQuadOverlap(square, ring) != 0;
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
    Corners(p, std::cos(p.angle), std::sin(p.angle), corners);
    const float z = TerrainHeight(p.stage, p.centre[0], p.centre[1], p.centre[2]) - 0.1f;
    const float heights[4] = {z, z, z, z};
    WriteSingleQuad(p, mesh, corners, heights);
    if (retry) *retry = false;
}

void EmitWrappedGroundQuad(const GroundQuadParams& p, MeshBuffer* mesh, bool* retry) {
    if (!mesh) return;
    g_ground_quads_emitted++;
    const float cos_angle = std::cos(p.angle), sin_angle = std::sin(p.angle);
    float corners[4][2];
    Corners(p, cos_angle, sin_angle, corners);
    // The corners as a ring for the overlap test (0, 1, 3, 2 goes round the rectangle).
    const float ring[4][2] = {{corners[0][0], corners[0][1]},
                              {corners[1][0], corners[1][1]},
                              {corners[3][0], corners[3][1]},
                              {corners[2][0], corners[2][1]}};
    float min_x = corners[0][0], max_x = min_x, min_y = corners[0][1], max_y = min_y;
    for (const auto& c : corners) {
        min_x = Lower(min_x, c[0]), max_x = Higher(max_x, c[0]);
        min_y = Lower(min_y, c[1]), max_y = Higher(max_y, c[1]);
    }
    const float x0 = std::floor(min_x / kSquare) * kSquare, x1 = std::ceil(max_x / kSquare) * kSquare;
    const float y0 = std::floor(min_y / kSquare) * kSquare, y1 = std::ceil(max_y / kSquare) * kSquare;
    // Degenerate input (NaN, huge extents) gets no grid rather than an unbounded one.
    const float span_x = (x1 - x0) / kSquare, span_y = (y1 - y0) / kSquare;
    const bool sane = span_x >= 0.0f && span_y >= 0.0f && span_x < 120.0f && span_y < 120.0f;
    const int columns = sane ? static_cast<int>(std::round(span_x)) + 1 : 0;
    const int rows = sane ? static_cast<int>(std::round(span_y)) + 1 : 0;
    const RectangleFrame frame = MakeRectangleFrame(p, cos_angle, sin_angle, min_x, max_x, min_y, max_y);

    // The squares that get a quad, in order: their ground cells and which quarter of it each is.
    SmallArray<SquareQuad, 256> found(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // The lookups of the 60-unit stage cells the squares fall in, two by two squares sharing one.
    const int memo_columns = columns / 2 + 2, memo_rows = rows / 2 + 2;
    SmallArray<CellLookup, 128> memo(static_cast<size_t>(memo_columns) * static_cast<size_t>(memo_rows));
    const float stage_w = p.stage ? static_cast<float>(p.stage->width_units) : 0.0f;
    const float stage_h = p.stage ? static_cast<float>(p.stage->height_units) : 0.0f;
    const int memo_x0 = static_cast<int>(std::fmin(std::fmax(x0, 0.0f), stage_w)) / kStageCellSize;
    const int memo_y0 = static_cast<int>(std::fmin(std::fmax(y0, 0.0f), stage_h)) / kStageCellSize;
    ChunkLookup chunks{p.stage};
    bool first = true, uneven = false;
    float previous_height = 0.0f;
    int quads = 0;
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            const float x = x0 + kSquare * column, y = y0 + kSquare * row;
            const float cx = x + kSquare * 0.5f, cy = y + kSquare * 0.5f;
            if (cx < 0.0f || cy < 0.0f || cx > stage_w - 1.0f || cy > stage_h - 1.0f) continue;
            const bool overlaps = SquareOverlaps(frame, x, y, ring);
            if (!overlaps && uneven) continue;
            // Squares on grid lines 30 units apart inside the stage: x and y are whole numbers at
            // or above 0, and the four squares of a stage cell share its lookups.
            CellLookup& lookup = memo[static_cast<size_t>(static_cast<int>(y) / kStageCellSize - memo_y0) * memo_columns +
                                      static_cast<size_t>(static_cast<int>(x) / kStageCellSize - memo_x0)];
            if (!lookup.cell_done) {
                lookup.cell_done = true;
                lookup.cell = SquareCell(p.stage, x, y);
            }
            // Once one height differs the rest cannot make the ground even again. The height is
            // the terrain height at the corner: the cell's height there, or the default without one.
            if (!uneven) {
                const float h = (lookup.cell ? lookup.cell->GetHeightAt(x, y) : p.centre[2]) - 0.1f;
                if (!first && std::fabs(h - previous_height) >= 1e-6f) uneven = true;
                first = false;
                previous_height = h;
            }
            if (!overlaps) continue;
            if (!lookup.chunk_done) {
                lookup.chunk_done = true;
                lookup.loaded = lookup.cell && chunks.Loaded(x, y);
            }
            if (!lookup.loaded) {
                if (retry) *retry = true;
                mesh->Clear();
                return;
            }
            if (lookup.cell->present) {
                // Squares inside the stage lie on whole multiples of 30 units.
                found[static_cast<size_t>(quads)].cell = lookup.cell;
                found[static_cast<size_t>(quads)].quarter =
                    (static_cast<int>(y) / 30 & 1) * 2 + (static_cast<int>(x) / 30 & 1);
                quads++;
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
    // Formats the emitters do not lay out, and a block that could not be allocated, stay unwritten.
    if (WritableFormat(mesh->vertex_format) && mesh->vertex_count == static_cast<unsigned int>(4 * quads)) {
        const VertexLayout layout = GetVertexLayout(p.vertex_format);
        const uint32_t colour = PackColour(p.colour);
        const float e1[2] = {corners[1][0] - corners[0][0], corners[1][1] - corners[0][1]};
        const float e2[2] = {corners[2][0] - corners[0][0], corners[2][1] - corners[0][1]};
        const float det = e1[0] * e2[1] - e1[1] * e2[0];
        const float inverse = std::fabs(det) > 0.0f ? 1.0f / det : 0.0f;
        static const int kOrder[4][4] = {{4, 3, 1, 0}, {5, 4, 2, 1}, {7, 6, 4, 3}, {8, 7, 5, 4}};
        // Every format written here has the position at 0, the colour at 12, the coordinates
        // at 16 and, past format 7, the normal at 24.
        const bool with_normal = layout.normal >= 0;
        const size_t stride = static_cast<size_t>(layout.stride);
        uint8_t* vertex = mesh->vertex_data;
        for (int q = 0; q < quads; q++) {
            const StageCell* cell = found[static_cast<size_t>(q)].cell;
            const int* order = kOrder[found[static_cast<size_t>(q)].quarter];
            for (int k = 0; k < 4; k++, vertex += stride) {
                const StageCellVertex& g = cell->vertices[order[k]];
                const float dx = g.x - corners[0][0], dy = g.y - corners[0][1];
                const float u = (dx * e2[1] - dy * e2[0]) * inverse, v = (dy * e1[0] - dx * e1[1]) * inverse;
                // One store per field: a vertex gathered on the stack first and copied as a
                // block makes the copy wait for the small stores before it.
                StoreField(vertex, g.x);
                StoreField(vertex + 4, g.y);
                StoreField(vertex + 8, g.z);
                StoreField(vertex + 12, colour);
                StoreField(vertex + 16, u);
                StoreField(vertex + 20, v);
                if (with_normal) {
                    StoreField(vertex + 24, g.normal_x);
                    StoreField(vertex + 28, g.normal_y);
                    StoreField(vertex + 32, g.normal_z);
                }
            }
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
