#include "framework/render/screen_filter_base.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_image.h"
#include "framework/render/screen_filters_builtin.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

Array<CobaltfernFilter*>& Filters() {
    static Array<CobaltfernFilter*> filters;
    return filters;
}

uint32_t ColorByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

void SetWhiteOpaque() {
    const float one = 1.0f;
    Graphics()->DR_Graphics_SetAlpha(&one);
    Graphics()->DR_Graphics_SetColor(&one, &one, &one);
}

int ClampSize(int size) { return size < 8 ? 8 : size > 8192 ? 8192 : size; }

const int kMaxLevels = 16;
const int kBaseHeight = 720;

}  // namespace

// ---- CobaltfernFilter and the registry

CobaltfernFilter::~CobaltfernFilter() {
    parameters.Clear();
    ReleaseHeldBitmaps();
}

void CobaltfernFilter::HoldBitmap(dr_bitmap_t* bitmap) {
    if (bitmap) held_bitmaps_.Add(bitmap);
}

void CobaltfernFilter::ReleaseHeldBitmaps() {
    dr_graphics_api_t* g = Graphics();
    for (dr_bitmap_t* bitmap : held_bitmaps_) {
        if (g) g->DR_Graphics_ReleaseBitmap(bitmap);
    }
    held_bitmaps_.Clear();
}

void CobaltfernFilter::Reset() {
    parameters.Clear();
    ReleaseHeldBitmaps();
    Init();
    parameters.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
}

void CobaltfernFilterRegistry::Add(CobaltfernFilter* filter) {
    if (!filter) return;
    filter->Reset();
    Filters().Add(filter);
}

CobaltfernFilter* CobaltfernFilterRegistry::Find(const char* name) {
    if (!name) return nullptr;
    for (CobaltfernFilter* filter : Filters()) {
        if (strcmp(filter->GetName(), name) == 0) return filter;
    }
    return nullptr;
}

const Array<CobaltfernFilter*>& CobaltfernFilterRegistry::GetAll() { return Filters(); }

void CobaltfernFilterRegistry::DestroyAll() {
    Array<CobaltfernFilter*>& filters = Filters();
    for (CobaltfernFilter* filter : filters) delete filter;
    filters.Clear();
}

void CobaltfernFilterRegistry::AddBuiltInFilters() {
    Add(new CobaltfernFilterPixelated);
    Add(new CobaltfernFilterBloom);
    Add(new CobaltfernFilterBlur);
    Add(new CobaltfernFilterFXAA);
    Add(new CobaltfernFilterRadialBlur);
    Add(new CobaltfernFilterChromaticAberration);
    Add(new CobaltfernFilterColorGrading);
    Add(new CobaltfernFilterNoise);
    Add(new CobaltfernFilterVignette);
    Add(new CobaltfernFilterPlayerDamage);
}

// ---- Shared drawing steps

namespace screen_filter_drawing {

dr_bitmap_t* NamedTarget(const char* name, int width, int height) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !name) return nullptr;
    const dr_bitmap_params_t params = RenderTargetParams(8, width < 1 ? 1 : width, height < 1 ? 1 : height);
    // Drawing still queued for the pushed target goes out before a new target's texture is made.
    g->DR_Graphics_SyncRenderState();
    return g->DR_Graphics_CreateBitmap(name, &params);
}

void DrawBand(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float v0, float v1, uint32_t alpha_top,
              uint32_t alpha_bottom) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !bitmap) return;
    const dr_color_t c = g->DR_Graphics_GetColor();
    const uint32_t rgb = ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b);
    const uint32_t top = (alpha_top & 0xFFu) << 24 | rgb, bottom = (alpha_bottom & 0xFFu) << 24 | rgb;
    const float z = g->DR_Graphics_GetDepthDefault();
    const dr_batch_vertex_t quad[4] = {{x0, y0, z, top, 0, v0},
                                       {x1, y0, z, top, 1, v0},
                                       {x0, y1, z, bottom, 0, v1},
                                       {x1, y1, z, bottom, 1, v1}};
    g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

void DrawCopy(dr_bitmap_t* bitmap, int width, int height) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !bitmap) return;
    g->DR_Graphics_SetBlend(3);
    SetWhiteOpaque();
    DrawBand(bitmap, 0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1, 255, 255);
}

void CopyToTarget(dr_bitmap_t* bitmap, dr_bitmap_t* target) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !bitmap || !target) return;
    g->DR_Graphics_SetBlend(3);
    SetWhiteOpaque();
    g->DR_Graphics_PushRenderTarget(target);
    DrawBand(bitmap, 0, 0, static_cast<float>(target->width), static_cast<float>(target->height), 0, 1, 255, 255);
    g->DR_Graphics_PopRenderTargets();
}

void BlurInto(dr_bitmap_t* source, dr_bitmap_t* destination, bool high_pass, int passes, float spread) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !source || !destination || source->height <= 0) return;
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    const int saved_blend = g->DR_Graphics_GetBlend();
    const float scale = static_cast<float>(destination->height) / static_cast<float>(source->height);
    g->DR_Graphics_SetBlend(3);
    dr_bitmap_t* pooled = registry.AcquireRenderTarget(static_cast<int>(scale * source->width + 64.0f),
                                                       static_cast<int>(scale * source->height + 64.0f));
    if (!pooled) {
        g->DR_Graphics_SetBlend(saved_blend);
        return;
    }
    g->DR_Graphics_PushRenderTarget(pooled);
    g->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    float weight_scale = 1.0f;
    ShaderEffectHighPass* bright = registry.high_pass;
    if (high_pass && bright) {
        SetWhiteOpaque();
        bright->exponent = 4.0f;
        ShaderEffect::DrawBitmapWithPass(bright, source, 32.0f, 32.0f, scale);
        bright->exponent = 3.0f;
        weight_scale = 1.5f;
    } else {
        g->DR_Graphics_SetShader(nullptr);
        float cx = 32.0f + scale * source->width / 2.0f, cy = 32.0f + scale * source->height / 2.0f;
        if (source->width % 2) cx += 0.5f;
        if (source->height % 2) cy += 0.5f;
        const float angle = 0.0f;
        g->DR_Graphics_DrawBitmapRS(source, &cx, &cy, &angle, &scale);
    }
    g->DR_Graphics_PopRenderTargets();
    g->DR_Graphics_SetBlend(saved_blend);
    SetWhiteOpaque();
    g->DR_Graphics_PushRenderTarget(destination);
    if (ShaderEffectGaussianBlur* blur = registry.gaussian_blur) {
        blur->passes = passes;
        blur->weight_scale = weight_scale;
        blur->spread = spread;
        blur->DrawBlurred(pooled, 0.0f, 0.0f, static_cast<float>(destination->width),
                          static_cast<float>(destination->height), 1.0f, 32.0f);
    } else {
        ShaderEffect::DrawRenderTarget(pooled, 0.0f, 0.0f, static_cast<float>(destination->width),
                                       static_cast<float>(destination->height), 32.0f);
    }
    g->DR_Graphics_PopRenderTargets();
    g->DR_Graphics_SetShader(nullptr);
    registry.ReleaseRenderTarget(pooled);
}

void NextLevelSize(int width, int height, int* next_width, int* next_height) {
    double w, h;
    if (height < 1442) {
        h = kBaseHeight;
        // The aspect kept at 720 lines.
        w = height > 0 ? std::trunc(static_cast<double>(width) * kBaseHeight / (height / 2.0)) / 2.0 : width;
    } else {
        w = width / 2;
        h = height / 2;
    }
    w = w < 8.0 ? 8.0 : w > 8192.0 ? 8192.0 : w;
    h = h < 8.0 ? 8.0 : h > 8192.0 ? 8192.0 : h;
    *next_width = ClampSize(static_cast<int>(w));
    *next_height = ClampSize(static_cast<int>(h));
}

dr_bitmap_t* DownsampleTo720(dr_bitmap_t* input) {
    if (!input) return nullptr;
    dr_bitmap_t* level = input;
    if (std::abs(input->height - kBaseHeight) <= 10) return level;
    for (int step = 0; step < kMaxLevels; step++) {
        int width = 0, height = 0;
        NextLevelSize(level->width, level->height, &width, &height);
        const String name = String::Format("GLOW_LEVEL_%d", step);
        dr_bitmap_t* next = NamedTarget(name.c_str(), width, height);
        if (!next) break;
        CopyToTarget(level, next);
        level = next;
        if (height <= kBaseHeight) break;
    }
    return level;
}

}  // namespace screen_filter_drawing
