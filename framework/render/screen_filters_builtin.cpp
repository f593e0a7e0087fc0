#include "framework/render/screen_filters_builtin.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect_post_processing.h"
#include "framework/screens/screen_manager.h"

using namespace screen_filter_drawing;

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const int kBlendNormal = 1, kBlendAdditive = 2, kBlendReplace = 3;

void SetBlend(int mode) { Graphics()->DR_Graphics_SetBlend(mode); }

void SetAlpha(float alpha) { Graphics()->DR_Graphics_SetAlpha(&alpha); }

void SetColor(float r, float g, float b) { Graphics()->DR_Graphics_SetColor(&r, &g, &b); }

// The alpha byte of a 0..1 value, truncated.
uint32_t AlphaByte(float alpha) {
    if (!(alpha > 0.0f)) return 0;
    if (alpha >= 1.0f) return 255;
    return static_cast<uint32_t>(alpha * 255.0f);
}

float ScreenWidth() { return DRI_Program ? static_cast<float>(DRI_Program->parameters.width) : 0.0f; }
float ScreenHeight() { return DRI_Program ? static_cast<float>(DRI_Program->parameters.height) : 0.0f; }

bool FileExists(const char* path) { return dr && dr->fs && dr->fs->DR_FileSystem_FileExists(path); }

// The bitmap stored under the key with its file name, so that the parameters write it back by
// name; the filter holds the reference the load took.
void StoreBitmap(CobaltfernFilter& filter, const char* key, dr_bitmap_t* bitmap, const char* path) {
    if (KeyValueBitmap* value = filter.parameters.SetKeyValueBitmap(key, nullptr)) value->SetBitmap(bitmap, path);
    filter.HoldBitmap(bitmap);
}

// The file loaded with cache mode 4 when it exists, else none.
dr_bitmap_t* LoadIfExists(const char* path) {
    return Graphics() && FileExists(path) ? Graphics()->DR_Graphics_LoadBitmap(path, 4) : nullptr;
}

void StoreBitmapFile(CobaltfernFilter& filter, const char* key, const char* path) {
    StoreBitmap(filter, key, LoadIfExists(path), path);
}

// The blend mode of a name, quietly NORMAL for an unknown one (the filter asks every frame).
int BlendModeNamed(const char* name) {
    static const char* const kNames[9] = {"NULL",     "NORMAL",      "ADDITIVE",     "REPLACE", "SUBTRACTIVE",
                                          "MULTIPLY", "MULTIPLY_2X", "MULTIPLY_ADD", "MIX_ADD"};
    for (int i = 0; name && i < 9; i++) {
        if (strcmp(kNames[i], name) == 0) return i;
    }
    return kBlendNormal;
}

// The post-processing effect's rectangle, or the plain bitmap without the effect.
void DrawThrough(ShaderEffectPostProcessingFilter* effect, dr_bitmap_t* input, const dr_bitmap_t* target) {
    const float w = target ? static_cast<float>(target->width) : ScreenWidth();
    const float h = target ? static_cast<float>(target->height) : ScreenHeight();
    if (effect) {
        effect->DrawRectangle(input, 0, 0, w, h);
    } else {
        Graphics()->DR_Graphics_SetShader(nullptr);
        DrawBand(input, 0, 0, w, h, 0, 1, AlphaByte(Graphics()->DR_Graphics_GetAlpha()),
                 AlphaByte(Graphics()->DR_Graphics_GetAlpha()));
    }
    Graphics()->DR_Graphics_SetShader(nullptr);
}

}  // namespace

// ---- Bloom

bool CobaltfernFilterBloom::IsActive() const { return parameters.GetKeyValueFloat("alpha", 0.0f) > 0.001f; }

void CobaltfernFilterBloom::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    if (!Graphics() || !target || !input) return;
    SetBlend(kBlendAdditive);
    dr_bitmap_t* base = DownsampleTo720(input);
    dr_bitmap_t* half = NamedTarget("GLOW_0_5", base->width / 2, base->height / 2);
    if (!half) return;
    dr_bitmap_t* quarter = NamedTarget("GLOW_0_25", half->width / 2, half->height / 2);
    if (!quarter) return;
    dr_bitmap_t* eighth = NamedTarget("GLOW_0_125", quarter->width / 2, quarter->height / 2);
    if (!eighth) return;
    SetBlend(kBlendReplace);
    BlurInto(base, half, true, 1, 1.4f);
    BlurInto(half, quarter, false, 2, 1.4f);
    BlurInto(quarter, eighth, false, 4, 1.4f);
    const uint32_t alpha = AlphaByte(parameters.GetKeyValueFloat("alpha", 0.8f));
    SetBlend(kBlendAdditive);
    const float w = static_cast<float>(target->width), h = static_cast<float>(target->height);
    DrawBand(quarter, 0, 0, w, h, 0, 1, alpha, alpha);
    DrawBand(eighth, 0, 0, w, h, 0, 1, alpha, alpha);
}

// ---- Blur

void CobaltfernFilterBlur::Init() {
    parameters.SetKeyValueFloat("alpha", 1.0f);
    parameters.SetKeyValueBoolean("edge_blur", false);
    parameters.SetKeyValueFloat("edge_blur_range_top", 0.3f);
    parameters.SetKeyValueFloat("edge_blur_range_bottom", 0.3f);
}

bool CobaltfernFilterBlur::IsActive() const { return parameters.GetKeyValueFloat("alpha", 0.0f) > 0.001f; }

void CobaltfernFilterBlur::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    if (!Graphics() || !target || !input) return;
    SetBlend(kBlendAdditive);
    dr_bitmap_t* base = DownsampleTo720(input);
    dr_bitmap_t* half = NamedTarget("GLOW_0_5", base->width / 2, base->height / 2);
    if (!half) return;
    SetBlend(kBlendReplace);
    BlurInto(base, half, false, 2, 0.3f);
    const uint32_t alpha = AlphaByte(parameters.GetKeyValueFloat("alpha", 1.0f));
    SetBlend(kBlendNormal);
    const float w = static_cast<float>(target->width), h = static_cast<float>(target->height);
    if (!parameters.GetKeyValueBoolean("edge_blur", true)) {
        DrawBand(half, 0, 0, w, h, 0, 1, alpha, alpha);
        return;
    }
    // Only the bands at the upper and lower edge blur, fading towards the sharp middle.
    const float top = parameters.GetKeyValueFloat("edge_blur_range_top", 0.0f);
    const float bottom = parameters.GetKeyValueFloat("edge_blur_range_bottom", 0.0f);
    if (top > 0.0f) DrawBand(half, 0, 0, w, top * h, 0, top, alpha, 0);
    if (bottom > 0.0f) DrawBand(half, 0, (1.0f - bottom) * h, w, h, 1.0f - bottom, 1, 0, alpha);
}

// ---- Pixelated

CobaltfernFilterPixelated::~CobaltfernFilterPixelated() { Release(); }

bool CobaltfernFilterPixelated::Acquire() {
    const int width = static_cast<int>(ScreenWidth()), height = static_cast<int>(ScreenHeight());
    if (!half_target) half_target = NamedTarget("SCREEN_0_5", width / 2, height / 2);
    if (!quarter_target) quarter_target = NamedTarget("SCREEN_0_25", width / 4, height / 4);
    return true;
}

void CobaltfernFilterPixelated::Release() {
    dr_graphics_api_t* g = Graphics();
    if (g && half_target) g->DR_Graphics_ReleaseBitmap(half_target);
    if (g && quarter_target) g->DR_Graphics_ReleaseBitmap(quarter_target);
    half_target = quarter_target = nullptr;
}

float CobaltfernFilterPixelated::GridFactor(float pixel_size) {
    // Below a quarter (and for no number at all) the grid is four times the reference.
    return pixel_size >= 0.25f ? 1.0f / pixel_size : 4.0f;
}

void CobaltfernFilterPixelated::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !target || !input || input->height <= 0) return;
    if (!half_target) Acquire();
    if (!half_target || !quarter_target) return;
    SetBlend(kBlendReplace);
    const float k = GridFactor(parameters.GetKeyValueFloat("pixel_size", 1.0f));
    const float reference = static_cast<float>(ScreenManager::Instance().reference_height);
    // k is at most 4, so the sizes stay within four reference screens.
    const float fh = std::fmin(std::fmax(k * reference, 0.0f), 32768.0f);
    const float fw = std::fmin(std::fmax(k * input->width / input->height * reference, 0.0f), 32768.0f);
    const int height = static_cast<int>(fh), width = static_cast<int>(fw);
    auto at_least_one = [](int value) { return value < 1 ? 1 : value; };
    g->DR_Graphics_ResizeBitmap(half_target, at_least_one(width / 2), at_least_one(height / 2));
    g->DR_Graphics_ResizeBitmap(quarter_target, at_least_one(width / 4), at_least_one(height / 4));
    CopyToTarget(input, half_target);
    CopyToTarget(half_target, quarter_target);
    g->DR_Graphics_SetFilterMode(1);
    DrawBand(quarter_target, 0, 0, static_cast<float>(target->width), static_cast<float>(target->height), 0, 1, 255,
             255);
    g->DR_Graphics_SetFilterMode(2);
}

// ---- FXAA

void CobaltfernFilterFXAA::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    if (!Graphics() || !input) return;
    SetAlpha(1.0f);
    SetBlend(kBlendReplace);
    DrawThrough(StandardShaderEffects::Get().fxaa, input, target);
}

// ---- Radial blur

void CobaltfernFilterRadialBlur::Init() {
    parameters.SetKeyValueFloat("strength", 0.075f);
    parameters.SetKeyValueFloat("brightness", 1.0f);
}

bool CobaltfernFilterRadialBlur::IsActive() const { return parameters.GetKeyValueFloat("strength", 0.0f) > 0.001f; }

void CobaltfernFilterRadialBlur::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    if (!Graphics() || !input) return;
    ShaderEffectPostProcessingRadialBlur* effect = StandardShaderEffects::Get().radial_blur;
    if (effect) {
        effect->strength = parameters.GetKeyValueFloat("strength", 0.075f);
        effect->brightness = parameters.GetKeyValueFloat("brightness", 1.0f);
        effect->origin_x = parameters.GetKeyValueFloat("origin_x", 0.5f);
        effect->origin_y = parameters.GetKeyValueFloat("origin_y", 0.5f);
    }
    SetAlpha(1.0f);
    SetBlend(kBlendReplace);
    DrawThrough(effect, input, target);
}

// ---- Chromatic aberration

void CobaltfernFilterChromaticAberration::Init() {
    parameters.SetKeyValueFloat2("pixel_offset", 0.0f, 0.0f);
    parameters.SetKeyValueFloat("alpha", 1.0f);
    parameters.SetKeyValueString("blend_mode", "REPLACE");
}

int CobaltfernFilterChromaticAberration::BlendMode() const {
    return BlendModeNamed(parameters.GetKeyValueString("blend_mode", "REPLACE"));
}

bool CobaltfernFilterChromaticAberration::CoversTarget() const {
    const int mode = BlendMode();
    if (mode == kBlendReplace) return true;
    if (mode == kBlendNormal) return parameters.GetKeyValueFloat("alpha", 1.0f) >= 0.999999f;
    return false;
}

bool CobaltfernFilterChromaticAberration::IsActive() const { return parameters.GetKeyValueFloat("alpha", 1.0f) > 0.0f; }

void CobaltfernFilterChromaticAberration::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    if (!Graphics() || !input) return;
    ShaderEffectPostProcessingChromaticAberration* effect = StandardShaderEffects::Get().chromatic_aberration;
    if (effect) {
        const dr_vector2_t offset = parameters.GetKeyValueFloat2("pixel_offset", dr_vector2_t{0.0f, 0.0f});
        effect->offset_x = offset.x;
        effect->offset_y = offset.y;
    }
    SetAlpha(parameters.GetKeyValueFloat("alpha", 1.0f));
    SetBlend(BlendMode());
    DrawThrough(effect, input, target);
}

// ---- Colour grading

void CobaltfernFilterColorGrading::Init() {
    parameters.SetKeyValueFloat("t", 0.0f);
    const char* path = "post-processing/color-grading/reference.png";
    reference_table = LoadIfExists(path);
    // Both tables start as the reference table: grading that changes nothing.
    if (KeyValueBitmap* a = parameters.SetKeyValueBitmap("lut_1", nullptr)) a->SetBitmap(reference_table, path);
    if (KeyValueBitmap* b = parameters.SetKeyValueBitmap("lut_2", nullptr)) b->SetBitmap(reference_table, path);
    HoldBitmap(reference_table);
}

void CobaltfernFilterColorGrading::Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) {
    if (!Graphics() || !input) return;
    dr_bitmap_t* lut_1 = parameters.GetKeyValueBitmap("lut_1", nullptr);
    dr_bitmap_t* lut_2 = parameters.GetKeyValueBitmap("lut_2", nullptr);
    if (!lut_1 || !lut_2) return;
    const float t = parameters.GetKeyValueFloat("t", 0.0f);
    SetBlend(kBlendReplace);
    ShaderEffectPostProcessingColorGrading* effect = StandardShaderEffects::Get().color_grading;
    if (effect) {
        effect->lookup_table_a = lut_1;
        effect->lookup_table_b = lut_2;
        effect->interpolation[1] = t;
    }
    DrawThrough(effect, input, target);
    SetBlend(kBlendNormal);
}

// ---- Noise

void CobaltfernFilterNoise::Init() {
    StoreBitmapFile(*this, "bm", "post-processing/noise-colored.png");
    parameters.SetKeyValueColor("color", 1.0f, 1.0f, 1.0f, 0.5f);
    parameters.SetKeyValueFloat("scale", 1.25f);
}

bool CobaltfernFilterNoise::IsActive() const { return parameters.GetKeyValueColor("color", last_color).a > 0.001f; }

void CobaltfernFilterNoise::Jitter(int32_t seed, float* x, float* y, float* angle) {
    const uint32_t s = static_cast<uint32_t>(seed);
    *x = static_cast<float>((s * 74535u) % 1000u) / 1000.0f - 0.5f;
    *y = static_cast<float>((s * 134535u + 3445u) % 1000u) / 1000.0f - 0.5f;
    *angle = (s * (s - 1u)) % 4u == 0 ? 0.0f : -1.5707964f;
}

void CobaltfernFilterNoise::Apply(dr_bitmap_t* target, dr_bitmap_t*, dr_bitmap_t*) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsIntervalElapsed(reseed_interval)) seed = rand() % 10000;
    const color_t colour = parameters.GetKeyValueColor("color", last_color);
    last_color = colour;
    if (colour.a > 0.0f) {
        const float scale = parameters.GetKeyValueFloat("scale", 1.0f);
        dr_bitmap_t* bitmap = parameters.GetKeyValueBitmap("bm", nullptr);
        if (!bitmap) return;
        SetColor(colour.r, colour.g, colour.b);
        SetAlpha(colour.a);
        SetBlend(blend_mode);
        const float w = target ? static_cast<float>(target->width) : ScreenWidth();
        const float h = target ? static_cast<float>(target->height) : ScreenHeight();
        const float x0 = target ? 0.0f : screens.offset_x, y0 = target ? 0.0f : screens.offset_y;
        const float reference = static_cast<float>(screens.reference_height > 0 ? screens.reference_height : 1);
        const float s = scale * h / reference;
        const float tile_w = s * bitmap->width, tile_h = s * bitmap->height;
        // A tile of no size (or a scale that is no number) covers nothing; the counts are
        // bounded so that a tiny scale cannot ask for an endless number of tiles.
        if (tile_w > 0.0f && tile_h > 0.0f) {
            const int columns = static_cast<int>(std::fmin(w / tile_w + 1.0f, 4096.0f));
            const int rows = static_cast<int>(std::fmin(h / tile_h + 1.0f, 4096.0f));
            float jx = 0, jy = 0, angle = 0;
            Jitter(seed, &jx, &jy, &angle);
            jx *= tile_w;
            jy *= tile_h;
            for (int row = 0; row <= rows; row++) {
                for (int column = 0; column <= columns; column++) {
                    const float x = x0 + jx + tile_w * column, y = y0 + jy + tile_h * row;
                    g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &s);
                }
            }
        }
    }
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int align = 0;
    g->DR_Graphics_SetTextAlign(&align);
    SetAlpha(1.0f);
    SetColor(1.0f, 1.0f, 1.0f);
    SetBlend(kBlendNormal);
}

// ---- Vignette and player damage

void CobaltfernFilterVignette::Init() {
    const char* path = "post-processing/vignette.png";
    dr_graphics_api_t* g = Graphics();
    dr_bitmap_t* bitmap = nullptr;
    if (g && FileExists(path)) {
        bitmap = g->DR_Graphics_LoadBitmap(path, 0);
        if (bitmap && bitmap->references > 1 && bitmap->cache_mode != 0) {
            SERVICE_POPUP(1, "Vignette filter bitmap (%s) has been accessed before registering filter. Don't do that.",
                          path);
        }
        if (bitmap) {
            g->DR_Graphics_SetBitmapCacheMode(bitmap, 0);
            bitmap = g->DR_Graphics_LoadBitmap(path, 4);
        }
    }
    StoreBitmap(*this, "bm", bitmap, path);
    parameters.SetKeyValueColor("color", color.r, color.g, color.b, color.a);
}

bool CobaltfernFilterVignette::IsActive() const { return parameters.GetKeyValueColor("color", color).a > 0.001f; }

void CobaltfernFilterVignette::Apply(dr_bitmap_t* target, dr_bitmap_t*, dr_bitmap_t*) {
    dr_graphics_api_t* g = Graphics();
    dr_bitmap_t* bitmap = parameters.GetKeyValueBitmap("bm", nullptr);
    if (!g || !bitmap) return;
    color = parameters.GetKeyValueColor("color", color);
    if (color.a < 1e-6f) return;
    SetBlend(blend_mode);
    SetColor(color.r, color.g, color.b);
    const uint32_t alpha = AlphaByte(color.a);
    // Straight on the screen the overlay covers the screen area, which starts at its offset.
    ScreenManager& screens = ScreenManager::Instance();
    const float x0 = target ? 0.0f : screens.offset_x, y0 = target ? 0.0f : screens.offset_y;
    const float w = target ? static_cast<float>(target->width) : ScreenWidth();
    const float h = target ? static_cast<float>(target->height) : ScreenHeight();
    DrawBand(bitmap, x0, y0, x0 + w, y0 + h, 0, 1, alpha, alpha);
    SetColor(1.0f, 1.0f, 1.0f);
}

void CobaltfernFilterPlayerDamage::Init() {
    blend_mode = kBlendNormal;
    StoreBitmapFile(*this, "bm", "post-processing/player-damage.png");
    parameters.SetKeyValueColor("color", color.r, color.g, color.b, color.a);
}
