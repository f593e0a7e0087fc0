#include "framework/render/quad_batcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect.h"
#include "framework/stage/objects/so_camera.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const int32_t kStandardBlendOrder[] = {BLEND_MIX_ADD,     BLEND_ADDITIVE, BLEND_NORMAL,     BLEND_MULTIPLY_ADD,
                                       BLEND_SUBTRACTIVE, BLEND_MULTIPLY, BLEND_MULTIPLY_2X};

uint32_t Channel(float value) {
    // Truncation as the packing asks; values outside 0..1 are held to the byte first.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

// Text transform (1, 1, 0), alignment 0, alpha 1, colour white, blend NORMAL.
void ResetDrawingState(dr_graphics_api_t* g) {
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(BLEND_NORMAL);
}

void FillCorner(QuadVertex& v, float x, float y, float z, uint32_t colour, float u, float vv) {
    v.x = x;
    v.y = y;
    v.z = z;
    v.color = colour;
    v.u = u;
    v.v = vv;
}

void FillWorldText(WorldText& t, float x, float y, float z, float angle, float scale, dr_font_t* font,
                   const char* text, const float* colour, int32_t blend_mode) {
    t.x = x;
    t.y = y;
    t.z = z;
    t.angle = angle;
    t.scale = scale;
    t.text = text;
    t.owned_copy = nullptr;
    t.font = font;
    for (int i = 0; i < 4; i++) t.colour[i] = colour ? colour[i] : 1.0f;
    t.blend_mode = blend_mode;
}

}  // namespace

uint32_t PackQuadColor(float r, float g, float b, float a) {
    return (Channel(a) << 24) | (((Channel(r) << 16) | ((Channel(g) * 256) & 0xFFFF) | Channel(b)) & 0xFFFFFF);
}

dr_bitmap_t* CurrentFrameOf(dr_bitmap_t* bitmap) {
    if (!bitmap || bitmap->frame_count <= 1 || !bitmap->frames) return bitmap;
    const int frame = bitmap->current_frame;
    if (frame < 0 || frame >= bitmap->frame_count) return bitmap;
    return &bitmap->frames[frame];
}

void BuildRotatedQuad(QuadVertex* out, const dr_bitmap_t* bitmap, float x, float y, float z, float angle,
                      float scale, const float* colour) {
    const float width = bitmap ? static_cast<float>(bitmap->width) : 0.0f;
    const float height = bitmap ? static_cast<float>(bitmap->height) : 0.0f;
    const float hw = scale * 0.5f * width, hh = scale * 0.5f * height;
    const float c = std::cos(angle), s = std::sin(angle);
    const uint32_t packed = colour ? PackQuadColor(colour[0], colour[1], colour[2], colour[3]) : 0xFFFFFFFFu;
    FillCorner(out[0], x - hw * c + hh * s, y - hw * s - hh * c, z, packed, 0.0f, 0.0f);
    FillCorner(out[1], x + hw * c + hh * s, y + hw * s - hh * c, z, packed, 1.0f, 0.0f);
    FillCorner(out[2], x - hw * c - hh * s, y - hw * s + hh * c, z, packed, 0.0f, 1.0f);
    FillCorner(out[3], x + hw * c - hh * s, y + hw * s + hh * c, z, packed, 1.0f, 1.0f);
}

// ---- QuadBatcher ----

QuadBatcher::~QuadBatcher() {
    for (Array<QuadBatch*>& group : batches) {
        for (QuadBatch* batch : group) delete batch;
        group.Reset();
    }
}

void QuadBatcher::Init() {
    effect = nullptr;
    SetBlendOrder(kStandardBlendOrder, 7);
}

void QuadBatcher::SetBlendOrder(const int32_t* values, int count) {
    blend_order_count = std::max(0, std::min(count, kBlendModeCount));
    for (int i = 0; i < blend_order_count; i++) blend_order[i] = values[i];
}

void QuadBatcher::Reset() {
    for (Array<QuadBatch*>& group : batches) {
        for (QuadBatch* batch : group) batch->quads.Clear();
    }
}

QuadBatch* QuadBatcher::GetBatch(dr_bitmap_t* bitmap, int32_t blend_mode) {
    if (blend_mode < 0 || blend_mode >= kBlendModeCount) return nullptr;
    Array<QuadBatch*>& group = batches[blend_mode];
    for (QuadBatch* batch : group) {
        if (batch->bitmap == bitmap) return batch;
    }
    QuadBatch* batch = new QuadBatch();
    batch->blend_mode = blend_mode;
    batch->bitmap = bitmap;
    group.Add(batch);
    return batch;
}

void QuadBatcher::AddQuad(dr_bitmap_t* bitmap, const QuadVertex* vertices, int32_t blend_mode) {
    QuadBatch* batch = GetBatch(bitmap, blend_mode);
    if (!batch || !vertices) return;
    BatchedQuad quad;
    quad.bitmap = CurrentFrameOf(bitmap);
    memcpy(quad.vertices, vertices, sizeof(quad.vertices));
    batch->quads.Add(quad);
}

void QuadBatcher::AddRotatedQuad(dr_bitmap_t* bitmap, float x, float y, float z, float angle, float scale,
                                 int32_t blend_mode, const float* colour) {
    if (!bitmap || bitmap->width <= 0) return;
    QuadVertex vertices[4];
    BuildRotatedQuad(vertices, bitmap, x, y, z, angle, scale, colour);
    AddQuad(bitmap, vertices, blend_mode);
}

void QuadBatcher::AddAxisQuad(float x, float y, float z, float length_a, float length_b, int32_t blend_mode,
                              const float* colour, const float* axis_a, const float* axis_b) {
    const uint32_t packed = colour ? PackQuadColor(colour[0], colour[1], colour[2], colour[3]) : 0xFFFFFFFFu;
    const float ax = length_a * axis_a[0], ay = length_a * axis_a[1], az = length_a * axis_a[2];
    const float bx = length_b * axis_b[0], by = length_b * axis_b[1], bz = length_b * axis_b[2];
    QuadVertex v[4];
    FillCorner(v[0], x, y, z, packed, 0.0f, 0.0f);
    FillCorner(v[1], x + ax, y + ay, z + az, packed, 1.0f, 0.0f);
    FillCorner(v[2], x + bx, y + by, z + bz, packed, 0.0f, 1.0f);
    FillCorner(v[3], x + ax + bx, y + ay + by, z + az + bz, packed, 1.0f, 1.0f);
    AddQuad(nullptr, v, blend_mode);
}

void QuadBatcher::Flush() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    if (effect) {
        effect->SetFrameConstants();
        effect->Bind();
    } else {
        g->DR_Graphics_SetShader(nullptr);
    }
    ResetDrawingState(g);
    for (int i = 0; i < blend_order_count; i++) {
        const int32_t blend = blend_order[i];
        if (blend < 0 || blend >= kBlendModeCount) continue;
        for (QuadBatch* batch : batches[blend]) {
            if (batch->quads.Count() == 0) continue;
            g->DR_Graphics_SetBlend(batch->blend_mode);
            for (const BatchedQuad& quad : batch->quads) g->DR_Graphics_DrawBitmapQuad(quad.bitmap, quad.vertices);
        }
    }
    g->DR_Graphics_SetShader(nullptr);
}

int QuadBatcher::GetQuadCount() const {
    int total = 0;
    for (const Array<QuadBatch*>& group : batches) {
        for (const QuadBatch* batch : group) total += batch->quads.Count();
    }
    return total;
}

// ---- SortedQuadList ----

SortedQuadList::SortedQuadList(int initial_capacity) {
    if (initial_capacity > 0) quads.SetCapacity(initial_capacity);
}

void SortedQuadList::Add(dr_bitmap_t* bitmap, const QuadVertex* vertices, int32_t blend_mode) {
    if (!vertices) return;
    SortedQuad quad;
    quad.depth = 0.0f;
    quad.blend_mode = blend_mode;
    quad.bitmap = CurrentFrameOf(bitmap);
    memcpy(quad.vertices, vertices, sizeof(quad.vertices));
    quads.Add(quad);
}

void SortedQuadList::SortByDepth(const SOCamera* camera) {
    if (!camera) return;
    const vec3_t d = camera->GetForwardAxis();
    const vec3_t e = camera->GetPosition();
    const float eye = d.x * e.x + d.y * e.y + d.z * e.z;
    for (SortedQuad& quad : quads) {
        const QuadVertex& c = quad.vertices[2];
        quad.depth = d.x * c.x + d.y * c.y + d.z * c.z - eye;
    }
    if (quads.Count() < 2) return;
    std::sort(quads.begin(), quads.end(), [](const SortedQuad& a, const SortedQuad& b) { return a.depth > b.depth; });
}

void SortedQuadList::Draw(bool use_fog_effect) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    ShaderEffect* billboard = use_fog_effect ? ShaderEffectRegistry::Instance().GetSurfaceMaterialEffect("Billboard")
                                             : nullptr;
    if (billboard) {
        billboard->SetFrameConstants();
        billboard->Bind();
    } else {
        g->DR_Graphics_SetShader(nullptr);
    }
    ResetDrawingState(g);
    for (const SortedQuad& quad : quads) {
        g->DR_Graphics_SetBlend(quad.blend_mode);
        g->DR_Graphics_DrawBitmapQuad(quad.bitmap, quad.vertices);
    }
}

// ---- WorldTextList ----

WorldTextList::WorldTextList(int initial_capacity) {
    if (initial_capacity > 0) {
        borrowed.SetCapacity(initial_capacity);
        copied.SetCapacity(initial_capacity);
    }
}

WorldTextList::~WorldTextList() { Reset(); }

void WorldTextList::AddText(float x, float y, float z, float angle, float scale, dr_font_t* font, const char* text,
                            const float* colour, int32_t blend_mode) {
    WorldText entry;
    FillWorldText(entry, x, y, z, angle, scale, font, text, colour, blend_mode);
    borrowed.Add(entry);
}

void WorldTextList::AddCopiedText(float x, float y, float z, float angle, float scale, dr_font_t* font,
                                  const char* text, const float* colour, int32_t blend_mode) {
    const char* source = text ? text : "";
    const size_t length = strlen(source);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return;
    memcpy(copy, source, length + 1);
    WorldText entry;
    FillWorldText(entry, x, y, z, angle, scale, font, copy, colour, blend_mode);
    entry.owned_copy = copy;
    copied.Add(entry);
}

void WorldTextList::Reset() {
    borrowed.Clear();
    for (WorldText& entry : copied) free(entry.owned_copy);
    copied.Clear();
}

void WorldTextList::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    g->DR_Graphics_SetShader(nullptr);
    ResetDrawingState(g);
    const int centred = 12;
    g->DR_Graphics_SetTextAlign(&centred);
    for (Array<WorldText>* list : {&borrowed, &copied}) {
        for (const WorldText& t : *list) {
            g->DR_Graphics_SetBlend(t.blend_mode);
            const dr_color_t colour = {t.colour[0], t.colour[1], t.colour[2], t.colour[3]};
            g->DR_Graphics_SetColorWithAlpha(&colour);
            g->DR_Graphics_SetTextTransform(&t.scale, &t.scale, &t.angle);
            g->DR_Graphics_SetDepthDefault(&t.z);
            g->DR_Graphics_DrawText(t.font, &t.x, &t.y, "%s", t.text ? t.text : "");
        }
    }
}
