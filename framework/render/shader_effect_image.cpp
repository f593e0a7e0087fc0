#include "framework/render/shader_effect_image.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_shader_effects.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

int Pixel(dr_shader_t* shader, const char* constant) {
    return shader && Graphics() ? Graphics()->DR_Graphics_GetShaderPixelConstantIndex(shader, constant) : -1;
}

int Vertex(dr_shader_t* shader, const char* constant) {
    return shader && Graphics() ? Graphics()->DR_Graphics_GetShaderVertexConstantIndex(shader, constant) : -1;
}

void SetPixel(dr_shader_t* shader, int index, const float* value, int count = 1) {
    if (shader && index >= 0) Graphics()->DR_Graphics_SetShaderPixelConstant(shader, index, count, value);
}

void SetVertex(dr_shader_t* shader, int index, const float* value) {
    if (shader && index >= 0) Graphics()->DR_Graphics_SetShaderVertexConstant(shader, index, 1, value);
}

// Half of a symmetric 29-tap kernel folded into 15 linear taps.
const float kTapWeights[15] = {0.18703534f,    0.1179519f,     0.09984413f,    0.075628445f,   0.051261682f,
                               0.031091785f,   0.016874988f,   0.008195705f,   0.0035618388f,  0.0013851833f,
                               0.00048204255f, 0.00015010957f, 0.00004182891f, 0.000010430126f, 0.000002327276f};

}  // namespace

// ---- ShaderEffectUI

ShaderEffectUI::ShaderEffectUI(const char* effect_name, const char* file) : ShaderEffect(effect_name, file) {
    kind = SHADER_EFFECT_UI;
}

ShaderEffectUI::~ShaderEffectUI() {
    for (UserConstant* constant : vertex_constants) delete constant;
    for (UserConstant* constant : pixel_constants) delete constant;
}

ShaderEffectUI* ShaderEffectUI::FromEffect(ShaderEffect* effect) {
    return effect && effect->kind == SHADER_EFFECT_UI ? static_cast<ShaderEffectUI*>(effect) : nullptr;
}

void ShaderEffectUI::ReadShaderParameters() {
    background_input = -1;
    for (int i = 0; shader && i < shader->texture_count && i < DRI_SHADER_TEXTURE_INPUTS; i++) {
        if (strcmp(shader->textures[i].name.c_str(), "background") == 0) background_input = i;
    }
    const char* names[CONSTANT_COUNT] = {"transition_keys", "time_keys", "cursor_pos", "screen_size",
                                         "color",           "texel_size", "comp_parms"};
    for (int i = 0; i < CONSTANT_COUNT; i++) {
        vertex_index[i] = i == TEXEL_SIZE || i == COMP_PARMS ? -1 : Vertex(shader, names[i]);
        pixel_index[i] = Pixel(shader, names[i]);
    }
}

void ShaderEffectUI::SetTransitionKeys(Screen* screen, float extra) {
    ScreenManager& manager = ScreenManager::Instance();
    if (screen) {
        const float progress = screen->transition_phase;
        transition_keys[0] = progress;
        transition_keys[1] = screen->cycle;
        transition_keys[2] = !screen->leaving && progress < 1.0f ? 1.0f : screen->leaving && progress > 0.0f ? -1.0f : 0.0f;
    }
    if (background_input >= 0 && Graphics()) {
        // The screens drawn so far, copied by the screen manager ("SMAN_BG_TEX_COPY").
        // Without a colour target the screens go straight to the window: nothing to copy.
        manager.CopyScreenToBackgroundTexture();
        Graphics()->DR_Graphics_SetTexture(background_input,
                                           manager.render_target_color ? manager.background_copy : nullptr);
    }
    const int64_t ms = manager.ui_time;
    time_keys[0] = static_cast<float>(ms) / 1000.0f;
    time_keys[1] = static_cast<float>(ms % 10000) * 0.001f / 10.0f;
    time_keys[2] = static_cast<float>(ms % 100000) * 0.001f / 100.0f;
    time_keys[3] = extra;
    SetFrameConstants();
}

void ShaderEffectUI::SetFrameConstants() {
    if (!shader || !Graphics()) return;
    ScreenManager& manager = ScreenManager::Instance();
    int width = 0, height = 0;
    if (Graphics()->DR_Graphics_GetRenderTargetSize) Graphics()->DR_Graphics_GetRenderTargetSize(&width, &height);
    const float* c = manager.pointers[0].position;
    const float offset = manager.offset_x;
    const float cursor[4] = {c[0], c[1], width > 0 ? (c[0] - offset) / width : 0.0f,
                             height > 0 ? (c[1] - offset) / height : 0.0f};
    const float size[4] = {static_cast<float>(width), static_cast<float>(height), 0, 0};
    const float* values[CONSTANT_COUNT] = {transition_keys, time_keys, cursor, size, color, nullptr, nullptr};
    for (int i = 0; i <= COLOR; i++) {
        SetVertex(shader, vertex_index[i], values[i]);
        SetPixel(shader, pixel_index[i], values[i]);
    }
    for (UserConstant* constant : vertex_constants) SetVertex(shader, constant->index, constant->value);
    for (UserConstant* constant : pixel_constants) SetPixel(shader, constant->index, constant->value);
}

void ShaderEffectUI::SetComponentParameters(const UIComp* comp) {
    if (!comp || pixel_index[COMP_PARMS] < 0) return;
    float seconds = static_cast<float>(ScreenManager::Instance().ui_time - comp->last_focus_time) / 1000.0f;
    if (seconds < 0.0f) seconds = 0.0f;
    const float parms[4] = {comp->width, comp->height, seconds, comp->random_value};
    SetPixel(shader, pixel_index[COMP_PARMS], parms);
}

void ShaderEffectUI::SetUserConstant(const char* constant_name, const float* value) {
    if (!constant_name || !value) return;
    for (UserConstant* constant : pixel_constants) {
        if (strcmp(constant->name.c_str(), constant_name) == 0) {
            memcpy(constant->value, value, sizeof constant->value);
            return;
        }
    }
    UserConstant* constant = new UserConstant;
    constant->name = constant_name;
    constant->index = Pixel(shader, constant_name);
    memcpy(constant->value, value, sizeof constant->value);
    pixel_constants.Add(constant);
}

// ---- Gaussian blur

ShaderEffectGaussianBlur::ShaderEffectGaussianBlur() : ShaderEffect("GaussianBlur", "shaders/gaussian-blur.xml") {}

void ShaderEffectGaussianBlur::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    sample_offsets = Pixel(shader, "sample_offsets");
    sample_weights = Pixel(shader, "sample_weights");
}

void ShaderEffectGaussianBlur::ComputeKernel(float texel, float scale, float* offsets, float* weights) {
    memset(offsets, 0, sizeof(float) * 64);
    memset(weights, 0, sizeof(float) * 64);
    // The tap weights describe taps at alternating half-texel offsets (+0.5, -1.5, +2.5, ...),
    // each covering two texels of a filtered read. Taken as they stand, a texel right of the
    // centre gets another weight than the texel as far to the left, and the blur shifts the
    // picture. The same weights are shared out evenly between both sides instead: texel d
    // away on either side gets the mean of the weights the two sides had there, so the centre
    // keeps its share and the sum stays the same.
    float texel_weights[16] = {};
    texel_weights[0] = kTapWeights[0] + scale * kTapWeights[1];
    for (int d = 1; d < 15; d++) {
        const float next = d + 1 < 15 ? kTapWeights[d + 1] : 0.0f;
        texel_weights[d] = scale * 0.5f * (kTapWeights[d] + next);
    }
    weights[0] = texel_weights[0];
    // Pair j reads texels 2j-1 and 2j on each side with one filtered tap placed between them
    // in proportion to their weights: taps 2j-1 to the right, 2j to the left.
    for (int pair = 1; pair <= 7; pair++) {
        const float inner = texel_weights[2 * pair - 1], outer = texel_weights[2 * pair];
        const float sum = inner + outer;
        const float distance = static_cast<float>(2 * pair - 1) + (sum > 0.0f ? outer / sum : 0.0f);
        offsets[4 * (2 * pair - 1)] = distance * texel;
        offsets[4 * (2 * pair)] = -distance * texel;
        weights[4 * (2 * pair - 1)] = sum;
        weights[4 * (2 * pair)] = sum;
    }
}

void ShaderEffectGaussianBlur::SetPassConstants(dr_bitmap_t* bitmap, bool horizontal) {
    if (!bitmap || !shader) return;
    const int size = horizontal ? bitmap->texture_width : bitmap->texture_height;
    const float texel = (size > 0 ? 1.0f / size : 0.0f) * spread;
    float offsets[64], weights[64], axis_offsets[64];
    ComputeKernel(texel, weight_scale, offsets, weights);
    memset(axis_offsets, 0, sizeof axis_offsets);
    for (int i = 0; i < 16; i++) axis_offsets[4 * i + (horizontal ? 0 : 1)] = offsets[4 * i];
    SetPixel(shader, sample_offsets, axis_offsets, 16);
    SetPixel(shader, sample_weights, weights, 16);
}

dr_bitmap_t* ShaderEffectGaussianBlur::Apply(dr_bitmap_t* source) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !source) return source;
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    const int saved_blend = g->DR_Graphics_GetBlend();
    const float saved_depth = g->DR_Graphics_GetDepthDefault();
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetBlend(3);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    // The passes draw at the depth where one unit is one texel of the pushed target.
    ScreenManager::Instance().ResetDefaultDepth();
    dr_bitmap_t* a = registry.AcquireRenderTarget(source->width + 16, source->height + 16);
    dr_bitmap_t* b = registry.AcquireRenderTarget(source->width + 16, source->height + 16);
    dr_bitmap_t* result = source;
    g->DR_Graphics_SetShader(shader);
    if (a && b && passes >= 1) {
        auto pass = [&](dr_bitmap_t* from, dr_bitmap_t* into, bool horizontal) {
            g->DR_Graphics_PushRenderTarget(into);
            g->DR_Graphics_Clear(0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
            SetPassConstants(from, horizontal);
            g->DR_Graphics_DrawBitmap(from, &zero, &zero);
            g->DR_Graphics_PopRenderTargets();
        };
        pass(source, a, true);
        pass(a, b, false);
        for (int i = 1; i < passes; i++) {
            pass(b, a, true);
            pass(a, b, false);
        }
        result = b;
    }
    g->DR_Graphics_SetDepthDefault(&saved_depth);
    g->DR_Graphics_SetShader(nullptr);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(saved_blend);
    if (result != source) {
        result->width = source->width;
        result->height = source->height;
        g->DR_Graphics_SetBitmapSourceRectangle(result, 0, 0, source->width, source->height);
    }
    registry.ReleaseRenderTarget(a);
    registry.ReleaseRenderTarget(b);
    return result;
}

void ShaderEffectGaussianBlur::DrawBlurred(dr_bitmap_t* source, float x, float y, float width, float height,
                                           float alpha, float inset) {
    dr_bitmap_t* result = Apply(source);
    if (!Graphics()) return;
    Graphics()->DR_Graphics_SetAlpha(&alpha);
    DrawRenderTarget(result, x, y, width, height, inset);
}

// ---- High pass

ShaderEffectHighPass::ShaderEffectHighPass() : ShaderEffect("HighPass", "shaders/high-pass.xml") {}

void ShaderEffectHighPass::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    exponent_index = Pixel(shader, "exponent");
}

void ShaderEffectHighPass::SetPassConstants(dr_bitmap_t*) {
    const float value[4] = {exponent, 0, 0, 0};
    SetPixel(shader, exponent_index, value);
}

// ---- Hue, saturation, brightness

ShaderEffectHueSaturationBrightness::ShaderEffectHueSaturationBrightness()
    : ShaderEffect("HueSaturationBrightness", "shaders/hue-saturation-brightness.xml") {}

void ShaderEffectHueSaturationBrightness::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    values_index = Pixel(shader, "hue_saturation_brightness");
}

void ShaderEffectHueSaturationBrightness::DrawRectangle(dr_bitmap_t* bitmap, float x, float y, float width,
                                                        float height) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    SetFrameConstants();
    SetPixel(shader, values_index, values);
    g->DR_Graphics_SetShader(shader);
    if (bitmap) {
        const float z = g->DR_Graphics_GetDepthDefault();
        const uint32_t white = 0xFFFFFFFFu;
        const dr_batch_vertex_t quad[4] = {{x, y, z, white, 0, 0},
                                           {x + width, y, z, white, 1, 0},
                                           {x, y + height, z, white, 0, 1},
                                           {x + width, y + height, z, white, 1, 1}};
        g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
    }
}

// ---- Distance-field text effects

ShaderEffectDistanceFieldOutline::ShaderEffectDistanceFieldOutline()
    : ShaderEffect("DistanceFieldOutline", "shaders/distance-field-Outline.xml") {}

void ShaderEffectDistanceFieldOutline::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    outline_color = Pixel(shader, "outline_color");
    smoothing = Pixel(shader, "smoothing");
}

ShaderEffectDistanceFieldShadow::ShaderEffectDistanceFieldShadow()
    : ShaderEffect("DistanceFieldShadow", "shaders/distance-field-Shadow.xml") {}

void ShaderEffectDistanceFieldShadow::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    shadow_color = Pixel(shader, "shadow_color");
    smoothing = Pixel(shader, "smoothing");
}

// ---- The UI's view of the shader effects ----

namespace {

// The components find, name, prepare and bind their effects through this view, registered
// before main: the UI area lies below the renderer.
class RendererUIShaderEffects : public UIShaderEffects {
public:
    ShaderEffect* Find(const char* effect_name) override {
        return ShaderEffectRegistry::Instance().GetUIShaderEffect(effect_name);
    }
    String GetName(const ShaderEffect* effect) const override { return effect ? effect->name : String(); }
    void SetDrawKeys(ShaderEffect* effect, Screen* screen, float extra, const UIComp* comp) override {
        ShaderEffectUI* ui = ShaderEffectUI::FromEffect(effect);
        if (!ui) return;
        ui->SetTransitionKeys(screen, extra);
        if (comp) ui->SetComponentParameters(comp);
    }
    void Bind(ShaderEffect* effect) override {
        if (effect) effect->Bind();
    }
    dr_shader_t* GetShader(const ShaderEffect* effect) const override { return effect ? effect->shader : nullptr; }
    bool SamplesBackground(ShaderEffect* effect) const override {
        const ShaderEffectUI* ui = ShaderEffectUI::FromEffect(effect);
        return ui && ui->SamplesBackground();
    }
    float* GetFogColor() override { return ShaderEffectRegistry::Instance().fog_color; }
    bool DrawBlurred(dr_bitmap_t* source, float x, float y, float width, float height, float alpha, float inset,
                     const UIBlurParameters& parameters) override {
        ShaderEffectGaussianBlur* blur = ShaderEffectRegistry::Instance().gaussian_blur;
        if (!blur) return false;
        blur->spread = parameters.spread;
        blur->passes = parameters.passes;
        blur->weight_scale = parameters.weight_scale;
        blur->DrawBlurred(source, x, y, width, height, alpha, inset);
        return true;
    }
    bool HasHueSaturationBrightness() const override {
        return ShaderEffectRegistry::Instance().hue_saturation_brightness != nullptr;
    }
    void DrawHueSaturationBrightness(dr_bitmap_t* source, float x, float y, float width, float height,
                                     const float* hue_saturation_brightness) override {
        ShaderEffectHueSaturationBrightness* effect = ShaderEffectRegistry::Instance().hue_saturation_brightness;
        if (!effect) return;
        for (int i = 0; i < 3; i++) effect->values[i] = hue_saturation_brightness[i];
        effect->DrawRectangle(source, x, y, width, height);
    }
};

UIShaderEffects* RendererEffects() {
    static RendererUIShaderEffects effects;
    return &effects;
}
[[maybe_unused]] const bool kUIShaderEffectsRegistered = (SetUIShaderEffects(RendererEffects()), true);

}  // namespace
