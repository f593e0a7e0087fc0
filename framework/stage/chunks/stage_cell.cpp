// A stage cell's ground vertices, their interpolation and the compact vertex form.
#include "framework/stage/chunks/stage_cell.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/stage/chunks/ground_tile_type.h"

namespace {

const float kCellSize = 60.0f;
const float kVertexSpacing = 30.0f;
const float kFlatTolerance = 1e-5f;
const float kSameNormalDistance = 0.01f;

uint8_t ChannelByte(float value) { return static_cast<uint8_t>(static_cast<int32_t>(value * 255.0f) & 0xFF); }

void Normalise(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

float NormalDistance(const StageCellVertex& a, float x, float y, float z) {
    const float dx = a.normal_x - x, dy = a.normal_y - y, dz = a.normal_z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void AppendFloat(Array<uint8_t>* buffer, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; i++) buffer->Add(static_cast<uint8_t>(bits >> (8 * i)));
}

void AppendColour(Array<uint8_t>* buffer, uint32_t argb) {
    buffer->Add(static_cast<uint8_t>(argb >> 16));
    buffer->Add(static_cast<uint8_t>(argb >> 8));
    buffer->Add(static_cast<uint8_t>(argb));
    buffer->Add(static_cast<uint8_t>(argb >> 24));
}

// Reads from a copy of the caller's reader; every read checks the bytes present.
class ByteReader {
public:
    explicit ByteReader(const StageCellReader& source) : r_(source) {}
    bool Byte(uint8_t* out) {
        if (!r_.data || r_.position >= r_.size) return false;
        *out = r_.data[r_.position++];
        return true;
    }
    bool Float(float* out) {
        if (!r_.data || r_.position > r_.size || r_.size - r_.position < 4) return false;
        const uint8_t* in = r_.data + r_.position;
        const uint32_t bits = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                              (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
        memcpy(out, &bits, sizeof *out);
        r_.position += 4;
        return true;
    }
    // Red, green, blue, alpha bytes into ARGB.
    bool Colour(uint32_t* out) {
        uint8_t c[4];
        for (uint8_t& b : c) {
            if (!Byte(&b)) return false;
        }
        *out = (static_cast<uint32_t>(c[3]) << 24) | (static_cast<uint32_t>(c[0]) << 16) |
               (static_cast<uint32_t>(c[1]) << 8) | c[2];
        return true;
    }
    // A normal stored as its x and y bytes; z follows, pointing up.
    bool PackedNormal(StageCellVertex* v) {
        uint8_t bx, by;
        if (!Byte(&bx) || !Byte(&by)) return false;
        float n[3] = {DecodeNormalComponent(bx), DecodeNormalComponent(by), 0.0f};
        const float squared = n[0] * n[0] + n[1] * n[1];
        n[2] = -std::sqrt(1.0f - (squared < 1.0f ? squared : 1.0f));
        Normalise(n);
        v->normal_x = n[0];
        v->normal_y = n[1];
        v->normal_z = n[2];
        return true;
    }
    size_t Position() const { return r_.position; }

private:
    StageCellReader r_;
};

bool DecodeCurrent(ByteReader* in, StageCell* cell) {
    uint8_t flags;
    if (!in->Byte(&flags)) return false;
    StageCellVertex* v = cell->vertices;
    if (flags & CELL_CODEC_FULL) {
        for (int i = 0; i < 9; i++) {
            if (!in->Float(&v[i].x) || !in->Float(&v[i].y) || !in->Float(&v[i].z) || !in->Float(&v[i].normal_x) ||
                !in->Float(&v[i].normal_y) || !in->Float(&v[i].normal_z) || !in->Colour(&v[i].colour)) {
                return false;
            }
        }
        cell->UpdateFlags();
        cell->corner[2] = v[0].z;
        return true;
    }
    const bool flat = (flags & CELL_CODEC_FLAT) != 0;
    if (flat && !in->Float(&cell->corner[2])) return false;
    if (flags & CELL_CODEC_NORMALS_UP) {
        v[0].normal_x = v[0].normal_y = 0.0f;
        v[0].normal_z = -1.0f;
    }
    if ((flags & CELL_CODEC_SHARED_NORMAL) && !in->PackedNormal(&v[0])) return false;
    const bool shared_normal = (flags & (CELL_CODEC_NORMALS_UP | CELL_CODEC_SHARED_NORMAL)) != 0;
    const uint32_t cell_colour = cell->GetPackedColour();
    for (int i = 0; i < 9; i++) {
        if (flat) {
            v[i].z = cell->corner[2];
        } else if (!in->Float(&v[i].z)) {
            return false;
        }
        if (shared_normal) {
            v[i].normal_x = v[0].normal_x;
            v[i].normal_y = v[0].normal_y;
            v[i].normal_z = v[0].normal_z;
        } else if (!in->PackedNormal(&v[i])) {
            return false;
        }
        if (flags & CELL_CODEC_CELL_COLOUR) {
            v[i].colour = cell_colour;
        } else if (!in->Colour(&v[i].colour)) {
            return false;
        }
    }
    cell->UpdateFlags();
    cell->corner[2] = v[0].z;
    return true;
}

// The old form: only a first byte of 4 carries data.
bool DecodeLegacy(ByteReader* in, StageCell* cell) {
    uint8_t kind;
    if (!in->Byte(&kind)) return false;
    if (kind == 4) {
        uint8_t flags;
        float base_x, base_y, height = 0.0f;
        if (!in->Byte(&flags) || !in->Float(&base_x) || !in->Float(&base_y)) return false;
        if ((flags & 0x01) && !in->Float(&height)) return false;
        const uint32_t cell_colour = cell->GetPackedColour();
        for (int i = 0; i < 9; i++) {
            StageCellVertex& v = cell->vertices[i];
            v.x = base_x + static_cast<float>(i % 3) * kVertexSpacing;
            v.y = base_y + static_cast<float>(i / 3) * kVertexSpacing;
            if (flags & 0x01) {
                v.z = height;
                v.normal_x = v.normal_y = 0.0f;
                v.normal_z = -1.0f;
            } else {
                uint8_t b[3];
                if (!in->Float(&v.z) || !in->Byte(&b[0]) || !in->Byte(&b[1]) || !in->Byte(&b[2])) return false;
                float n[3] = {DecodeNormalComponent(b[0]), DecodeNormalComponent(b[1]), DecodeNormalComponent(b[2])};
                Normalise(n);
                v.normal_x = n[0];
                v.normal_y = n[1];
                v.normal_z = n[2];
            }
            if (flags & 0x02) {
                v.colour = cell_colour;
            } else if (!in->Colour(&v.colour)) {
                return false;
            }
        }
    }
    cell->UpdateFlags();
    return true;
}

}  // namespace

uint32_t PackCellColour(float red, float green, float blue, float alpha) {
    return (static_cast<uint32_t>(ChannelByte(alpha)) << 24) | (static_cast<uint32_t>(ChannelByte(red)) << 16) |
           (static_cast<uint32_t>(ChannelByte(green)) << 8) | ChannelByte(blue);
}

uint8_t EncodeNormalComponent(float n) {
    const float v = n * 0.5f + 0.5f;
    if (!(v >= 0.0f)) return 0;
    return static_cast<uint8_t>((v < 1.0f ? v : 1.0f) * 255.0f);
}

float DecodeNormalComponent(uint8_t b) { return static_cast<float>(b) / 255.0f * 2.0f - 1.0f; }

void StageCell::ResetToDefault(int cell_x, int cell_y) {
    x = cell_x;
    y = cell_y;
    ResetToCoordinates();
}

void StageCell::ResetToCoordinates() {
    corner[0] = static_cast<float>(x) * kCellSize;
    corner[1] = static_cast<float>(y) * kCellSize;
    corner[2] = 0.0f;
    centre[0] = corner[0] + kVertexSpacing;
    centre[1] = corner[1] + kVertexSpacing;
    centre[2] = 0.0f;
    tile_position[0] = centre[0];
    tile_position[1] = centre[1];
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    tile_angle = 0.0f;
    tile_scale = 1.0f;
    tile_type = nullptr;
    ResetVertices();
}

void StageCell::ResetVertices() {
    const uint32_t packed = GetPackedColour();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            StageCellVertex& v = vertices[r * 3 + c];
            v.x = corner[0] + kVertexSpacing * static_cast<float>(c);
            v.y = corner[1] + kVertexSpacing * static_cast<float>(r);
            v.z = centre[2];
            v.normal_x = v.normal_y = 0.0f;
            v.normal_z = -1.0f;
            v.colour = packed;
        }
    }
}

void StageCell::SetHeight(float z) {
    centre[2] = z;
    for (StageCellVertex& v : vertices) {
        v.z = z;
        v.normal_x = v.normal_y = 0.0f;
        v.normal_z = -1.0f;
    }
    UpdateFlags();
}

void StageCell::UpdateFlags() {
    flat = true;
    uniform_colour = true;
    for (const StageCellVertex& v : vertices) {
        if (std::fabs(v.z - vertices[0].z) > kFlatTolerance) flat = false;
        if (v.colour != vertices[0].colour) uniform_colour = false;
    }
}

float StageCell::GetHeightAt(float px, float py) const {
    if (flat) return vertices[0].z;
    float u = (px - corner[0]) * 2.0f / kCellSize;
    float v = (py - corner[1]) * 2.0f / kCellSize;
    u = u < 0.0f ? 0.0f : (u > 1.9999f ? 1.9999f : u);
    v = v < 0.0f ? 0.0f : (v > 1.9999f ? 1.9999f : v);
    if (u != u) u = 0.0f;  // NaN
    if (v != v) v = 0.0f;
    const int cu = static_cast<int>(u), cv = static_cast<int>(v);
    const float fu = u - static_cast<float>(cu), fv = v - static_cast<float>(cv);
    const int a = cv * 3 + cu;
    return vertices[a].z * (1 - fu) * (1 - fv) + vertices[a + 1].z * fu * (1 - fv) + vertices[a + 3].z * (1 - fu) * fv +
           vertices[a + 4].z * fu * fv;
}

void StageCell::GetNormalAt(float px, float py, float out[3]) const {
    float u = (px - corner[0]) * 2.0f / kCellSize;
    float v = (py - corner[1]) * 2.0f / kCellSize;
    u = u < 0.0f ? 0.0f : (u > 1.9999f ? 1.9999f : u);
    v = v < 0.0f ? 0.0f : (v > 1.9999f ? 1.9999f : v);
    if (u != u) u = 0.0f;
    if (v != v) v = 0.0f;
    const int cu = static_cast<int>(u), cv = static_cast<int>(v);
    const float fu = u - static_cast<float>(cu), fv = v - static_cast<float>(cv);
    const int a = cv * 3 + cu;
    const StageCellVertex* q[4] = {&vertices[a], &vertices[a + 1], &vertices[a + 3], &vertices[a + 4]};
    // Four normals straight up (0, 0, -1) blend to (+0, +0, -w) with w the weights' sum, near 1,
    // whose length is exactly w: normalised it is (+0, +0, -1) whatever the weights, so level
    // ground skips the blend.
    bool up = true;
    for (int i = 0; i < 4 && up; i++) up = q[i]->normal_x == 0.0f && q[i]->normal_y == 0.0f && q[i]->normal_z == -1.0f;
    if (up) {
        out[0] = out[1] = 0.0f;
        out[2] = -1.0f;
        return;
    }
    const float w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
    out[0] = out[1] = out[2] = 0.0f;
    for (int i = 0; i < 4; i++) {
        out[0] += q[i]->normal_x * w[i];
        out[1] += q[i]->normal_y * w[i];
        out[2] += q[i]->normal_z * w[i];
    }
    Normalise(out);
}

void StageCell::ComputeVertexNormal(int c, int r, float out[3]) const {
    if (c < 0 || c > 2 || r < 0 || r > 2) {
        out[0] = out[1] = 0.0f;
        out[2] = -1.0f;
        return;
    }
    const int lo_c = c == 0 ? 0 : (c == 1 ? 0 : 1), hi_c = c == 0 ? 1 : 2;
    const int lo_r = r == 0 ? 0 : (r == 1 ? 0 : 1), hi_r = r == 0 ? 1 : 2;
    out[0] = GetVertex(hi_c, r).z - GetVertex(lo_c, r).z;
    out[1] = GetVertex(c, hi_r).z - GetVertex(c, lo_r).z;
    out[2] = -kCellSize;
    Normalise(out);
}

void StageCell::EncodeVertexInfo(Array<uint8_t>* buffer) {
    if (!buffer) return;
    UpdateFlags();
    const uint32_t cell_colour = GetPackedColour();
    bool colours_differ = false;
    for (const StageCellVertex& v : vertices) {
        if (v.colour != cell_colour) colours_differ = true;
    }
    bool per_vertex_normals = false;
    for (const StageCellVertex& v : vertices) {
        if (NormalDistance(v, vertices[0].normal_x, vertices[0].normal_y, vertices[0].normal_z) > kSameNormalDistance) {
            per_vertex_normals = true;
        }
    }
    uint8_t flags = flat ? CELL_CODEC_FLAT : 0;
    if (!per_vertex_normals) {
        flags |= NormalDistance(vertices[0], 0.0f, 0.0f, -1.0f) <= kSameNormalDistance ? CELL_CODEC_NORMALS_UP
                                                                                         : CELL_CODEC_SHARED_NORMAL;
    }
    if (!colours_differ) flags |= CELL_CODEC_CELL_COLOUR;
    buffer->Add(flags);
    if (flat) AppendFloat(buffer, vertices[0].z);
    if (flags & CELL_CODEC_SHARED_NORMAL) {
        buffer->Add(EncodeNormalComponent(vertices[0].normal_x));
        buffer->Add(EncodeNormalComponent(vertices[0].normal_y));
    }
    for (const StageCellVertex& v : vertices) {
        if (!flat) AppendFloat(buffer, v.z);
        if (per_vertex_normals) {
            buffer->Add(EncodeNormalComponent(v.normal_x));
            buffer->Add(EncodeNormalComponent(v.normal_y));
        }
        if (colours_differ) AppendColour(buffer, v.colour);
    }
}

bool StageCell::DecodeVertexInfo(StageCellReader* reader, bool legacy) {
    if (!reader) return false;
    StageCell decoded = *this;
    ByteReader in(*reader);
    if (!(legacy ? DecodeLegacy(&in, &decoded) : DecodeCurrent(&in, &decoded))) return false;
    *this = decoded;
    reader->position = in.Position();
    return true;
}

void StageCell::DrawTile(int slot) const {
    if (!tile_type || !dr || !dr->graphics) return;
    dr_bitmap_t* bitmap = slot == 0 ? tile_type->diffuse : (slot == 1 ? tile_type->normals : tile_type->specular);
    if (slot < 0 || slot > 2 || !bitmap) return;
    dr_graphics_api_t* g = dr->graphics;
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&colour[3]);
    const int span_x = tile_type->span_x, span_y = tile_type->span_y;
    if (span_x < 1 && span_y < 1) {
        if (g->DR_Graphics_DrawBitmapRS) {
            g->DR_Graphics_DrawBitmapRS(bitmap, &centre[0], &centre[1], &tile_angle, &tile_scale);
        }
        return;
    }
    if (!g->DR_Graphics_DrawBitmapQuad) return;
    // A span below 1 on one axis alone counts as one cell there.
    const int sx = span_x < 1 ? 1 : span_x, sy = span_y < 1 ? 1 : span_y;
    const float step_u = 60.0f / static_cast<float>(sx * 60), step_v = 60.0f / static_cast<float>(sy * 60);
    const int mod_x = ((x % sx) + sx) % sx, mod_y = ((y % sy) + sy) % sy;
    const float u0 = static_cast<float>(mod_x) * 60.0f / static_cast<float>(sx * 60);
    const float v0 = static_cast<float>(mod_y) * 60.0f / static_cast<float>(sy * 60);
    const float c = std::cos(tile_angle), s = std::sin(tile_angle);
    const float offsets[4][2] = {{-30, -30}, {30, -30}, {-30, 30}, {30, 30}};
    const uint32_t packed = GetPackedColour();
    dr_batch_vertex_t quad[4];
    for (int i = 0; i < 4; i++) {
        const float ox = offsets[i][0], oy = offsets[i][1];
        quad[i].x = centre[0] + (ox * c - oy * s) * tile_scale;
        quad[i].y = centre[1] + (ox * s + oy * c) * tile_scale;
        quad[i].z = centre[2];
        quad[i].color = packed;
        quad[i].u = u0 + (i % 2 ? step_u : 0.0f);
        quad[i].v = v0 + (i / 2 ? step_v : 0.0f);
    }
    g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

bool CellHasGround(const StageCell* cell) {
    return cell && cell->tile_type && !cell->tile_type->skip_rendering && !cell->tile_type->transparent;
}
