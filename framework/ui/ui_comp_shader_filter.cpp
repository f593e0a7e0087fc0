// The shader filter component: its properties and layout, its work and cache render targets,
// and the draw that copies the screen under it at half resolution and draws it back blurred,
// colour-adjusted or faded, reusing a cached full-screen blur while it is opaque.
#include "framework/ui/ui_comp_shader_filter.h"

#include <cstdint>
#include <cstdio>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_shader_effects.h"
#include "framework/ui/ui_value.h"

namespace {

using namespace draw_values;

const int32_t kColorTargetFormat = 8;
const int32_t kCullingState = 1;
// Texels of screen kept around the area in the work target, so the blur has neighbours.
const float kMarginTexels = 4.0f;
const int kMinWorkSide = 16, kMaxWorkSide = 8192;

int ClampSide(int side) { return side < kMinWorkSide ? kMinWorkSide : (side > kMaxWorkSide ? kMaxWorkSide : side); }

uint32_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return (uint32_t)scaled;
}

// The current colour with the given alpha as a vertex colour.
uint32_t VertexColor(float alpha) {
    const dr_color_t c = G()->DR_Graphics_GetColor();
    return ChannelByte(alpha) << 24 | ChannelByte(c.r) << 16 | ChannelByte(c.g) << 8 | ChannelByte(c.b);
}

void Quad(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          float z, uint32_t color) {
    const dr_batch_vertex_t quad[4] = {
        {x0, y0, z, color, u0, v0},
        {x1, y0, z, color, u1, v0},
        {x0, y1, z, color, u0, v1},
        {x1, y1, z, color, u1, v1},
    };
    G()->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

dr_bitmap_t* CreateColorTarget(const char* name, int width, int height) {
    const dr_bitmap_params_t params = RenderTargetParams(kColorTargetFormat, width, height);
    return G()->DR_Graphics_CreateBitmap(name, &params);
}

void SetDepthDefault(float z) { G()->DR_Graphics_SetDepthDefault(&z); }

}  // namespace

UICompShaderFilter::UICompShaderFilter()
    : covers_screen(true),
      cache_results(false),
      rectangle_width(200.0f),
      rectangle_height(100.0f),
      fader_enabled(false),
      blur_enabled(true),
      blur_brightness(1.0f),
      blur_amount(1.13f),
      blur_num_passes(3),
      hsb_enabled(false),
      hsb_hue(1.0f),
      hsb_saturation(1.0f),
      hsb_brightness(1.0f),
      work_target(nullptr),
      cache_target(nullptr),
      cache_stale(false),
      last_drawn_alpha(0.0f) {
    type = kType;
    width = height = 32.0f;
    align = 0;
    interactive = false;
}

void UICompShaderFilter::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompShaderFilter F;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "shaderfilter.covers_screen", new UIValueBoolean(UI_MEMBER(F, covers_screen), s));
    R::Append(list, "shaderfilter.cache_results", new UIValueBoolean(UI_MEMBER(F, cache_results), s));
    R::Append(list, "shaderfilter.rectangle_width", new UIValueFloat(UI_MEMBER(F, rectangle_width), s));
    R::Append(list, "shaderfilter.rectangle_height", new UIValueFloat(UI_MEMBER(F, rectangle_height), s));
    R::Append(list, "shaderfilter.fader.enabled", new UIValueBoolean(UI_MEMBER(F, fader_enabled), s));
    R::Append(list, "shaderfilter.blur.enabled", new UIValueBoolean(UI_MEMBER(F, blur_enabled), s));
    R::Append(list, "shaderfilter.blur.brightness", new UIValueFloat(UI_MEMBER(F, blur_brightness), s));
    R::Append(list, "shaderfilter.blur.amount", new UIValueFloat(UI_MEMBER(F, blur_amount), s));
    R::Append(list, "shaderfilter.blur.num_passes", new UIValueInteger(UI_MEMBER(F, blur_num_passes), s));
    R::Append(list, "shaderfilter.hsb.enabled", new UIValueBoolean(UI_MEMBER(F, hsb_enabled), s));
    R::Append(list, "shaderfilter.hsb.hue", new UIValueFloat(UI_MEMBER(F, hsb_hue), s));
    R::Append(list, "shaderfilter.hsb.saturation", new UIValueFloat(UI_MEMBER(F, hsb_saturation), s));
    R::Append(list, "shaderfilter.hsb.brightness", new UIValueFloat(UI_MEMBER(F, hsb_brightness), s));
}

UIComp* UICompShaderFilter::Clone(const char* new_name) {
    UICompShaderFilter* copy = new UICompShaderFilter;
    InitClone(copy, new_name);
    return copy;
}

void UICompShaderFilter::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) rectangle_width = new_width;
    if (new_height > 0.0f) rectangle_height = new_height;
    UpdateLayout();
    MarkAncestorsForRelayout();
    MarkForRelayout();
    MarkDescendantsForRelayout();
}

bool UICompShaderFilter::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompShaderFilter* source = dynamic_cast<const UICompShaderFilter*>(template_comp_in);
    if (source) {
        // Caching is the component's own choice, never inherited.
        covers_screen = source->covers_screen;
        rectangle_width = source->rectangle_width;
        rectangle_height = source->rectangle_height;
        blur_enabled = source->blur_enabled;
        blur_brightness = source->blur_brightness;
        blur_amount = source->blur_amount;
        blur_num_passes = source->blur_num_passes;
        hsb_enabled = source->hsb_enabled;
        hsb_hue = source->hsb_hue;
        hsb_saturation = source->hsb_saturation;
        hsb_brightness = source->hsb_brightness;
        fader_enabled = source->fader_enabled;
    }
    UpdateLayout();
    return true;
}

void UICompShaderFilter::UpdateLayout() {
    if (rectangle_width < 1.0f) rectangle_width = 1.0f;
    if (rectangle_height < 1.0f) rectangle_height = 1.0f;
    width = width_before_scaling = rectangle_width;
    height = height_before_scaling = rectangle_height;
    const float s = UpdateScale();
    UIHost& manager = UIHost::Instance();
    if (covers_screen) {
        width = (float)manager.virtual_width;
        height = (float)manager.virtual_height;
        if (s != 0.0f) {
            width_before_scaling = rectangle_width = width / s;
            height_before_scaling = rectangle_height = height / s;
        }
    } else {
        width = rectangle_width * s;
        height = rectangle_height * s;
    }
    if (cache_results) {
        // The next frame draws every screen once, and this filter fresh.
        manager.clear_all_once = true;
        cache_stale = true;
    }
}

bool UICompShaderFilter::NeedsScreenTexture() const {
    if (GetFinalAlpha() <= 0.001f) return false;
    return blur_enabled || hsb_enabled;
}

bool UICompShaderFilter::HasFilterOutput() const {
    return last_drawn_alpha >= 1.0f && covers_screen && cache_results && cache_target != nullptr;
}

void UICompShaderFilter::SetScreenOpaque(bool on) const {
    if (screen) GetUIScreenView().SetOpaque(screen, on);
}

void UICompShaderFilter::Update(float) {
    if (HasFilterOutput() && GetFinalAlpha() < 1.0f) SetScreenOpaque(false);
}

void UICompShaderFilter::ChangeResourceState(int32_t mode) {
    if (!dr || !dr->graphics) return;
    if (mode == UI_RESOURCES_ACQUIRE) {
        if (!work_target) {
            char name[48];
            snprintf(name, sizeof(name), "MEM_%llx", (unsigned long long)(uintptr_t)this);
            work_target = CreateColorTarget(name, UITruncateToInt(rectangle_width), UITruncateToInt(rectangle_height));
        }
        last_drawn_alpha = -1.0f;
    } else if (mode == UI_RESOURCES_RELEASE) {
        if (work_target) G()->DR_Graphics_ReleaseBitmap(work_target);
        if (cache_target) G()->DR_Graphics_ReleaseBitmap(cache_target);
        work_target = cache_target = nullptr;
        last_drawn_alpha = -1.0f;
    }
}

// ---- Drawing ----

void UICompShaderFilter::ApplyComponentDrawState() const {
    Color(color[0], color[1], color[2]);
    G()->DR_Graphics_SetBlend(blend_mode);
    G()->DR_Graphics_SetFilterMode(pixel_filter);
    Color(1.0f, 1.0f, 1.0f);
}

void UICompShaderFilter::CopyScreenTexture(dr_bitmap_t* screen_texture, float q_x, float q_y, float f) const {
    const float w = (float)screen_texture->width, h = (float)screen_texture->height;
    float x = -q_x * f + w * f / 2.0f, y = -q_y * f + h * f / 2.0f;
    if (screen_texture->width % 2 != 0) x += 0.5f;
    if (screen_texture->height % 2 != 0) y += 0.5f;
    const float angle = 0.0f;
    G()->DR_Graphics_DrawBitmapRS(screen_texture, &x, &y, &angle, &f);
}

void UICompShaderFilter::CopyMirroredTiles(dr_bitmap_t* screen_texture, float q_x, float q_y, float f) const {
    const float w = (float)screen_texture->width * f, h = (float)screen_texture->height * f;
    const float x0 = -q_x * f, y0 = -q_y * f;
    const float z = G()->DR_Graphics_GetDepthDefault();
    const uint32_t vertex_color = VertexColor(1.0f);
    G()->DR_Graphics_SetRenderStateValue(kCullingState, 0);
    for (int row = -1; row <= 1; row++) {
        for (int column = -1; column <= 1; column++) {
            if (row == 0 && column == 0) continue;
            const float left = x0 + (float)column * w, top = y0 + (float)row * h;
            // A neighbour shows the screen mirrored across the edge it shares with the copy.
            const float u0 = column == 0 ? 0.0f : 1.0f, u1 = 1.0f - u0;
            const float v0 = row == 0 ? 0.0f : 1.0f, v1 = 1.0f - v0;
            Quad(screen_texture, left, top, left + w, top + h, u0, v0, u1, v1, z, vertex_color);
        }
    }
    G()->DR_Graphics_SetRenderStateValue(kCullingState, 2);
}

void UICompShaderFilter::Draw() {
    if (!dr || !dr->graphics) return;
    UIHost& manager = UIHost::Instance();
    dr_bitmap_t* screen_texture = manager.render_target_color;
    if (!screen_texture) {
        SERVICE_POPUP(1, "sman.bm_render_target_color null @ UICompShaderFilter::Draw()");
        return;
    }
    TextTransform(1.0f, 1.0f, 0.0f);
    TextAlign(0);
    Alpha(1.0f);
    Color(1.0f, 1.0f, 1.0f);
    G()->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    const float a = GetFinalAlpha();
    if (a <= 0.0f) return;
    const float minimum_scale = manager.minimum_scale != 0.0f ? manager.minimum_scale : 1.0f;
    float area_width = rectangle_width, area_height = rectangle_height;
    if (covers_screen) {
        area_width = width / minimum_scale;
        area_height = height / minimum_scale;
    }

    if (fader_enabled) {
        Color(color[0], color[1], color[2]);
        Alpha(a * color[3]);
        Rect(0.0f, 0.0f, area_width, area_height);
    }
    if (blur_enabled) DrawBlurPass(screen_texture, a, area_width, area_height);
    if (hsb_enabled) DrawHueSaturationBrightnessPass(screen_texture, a, area_width, area_height);
}

void UICompShaderFilter::DrawBlurPass(dr_bitmap_t* screen_texture, float a, float area_width, float area_height) {
    UIHost& manager = UIHost::Instance();
    const float minimum_scale = manager.minimum_scale != 0.0f ? manager.minimum_scale : 1.0f;

    if (cache_target && !cache_stale && !manager.resize_mode) {
        SetScreenOpaque(true);
        G()->DR_Graphics_SetBlend(a >= 1.0f ? UI_BLEND_REPLACE : UI_BLEND_NORMAL);
        Color(1.0f, 1.0f, 1.0f);
        // The cache holds the whole screen; it goes over the area the fresh blur covers, which
        // for a covering filter is the virtual screen in the component's own units.
        Quad(cache_target, 0.0f, 0.0f, area_width, area_height, 0.0f, 0.0f, 1.0f, 1.0f,
             G()->DR_Graphics_GetDepthDefault(), VertexColor(a));
        if (a < 1.0f) SetScreenOpaque(false);
        last_drawn_alpha = a;
        return;
    }
    if (!work_target) return;

    cache_stale = false;
    if (cache_results) SetScreenOpaque(false);
    const int w = UITruncateToInt(rectangle_width), h = UITruncateToInt(rectangle_height);
    G()->DR_Graphics_ResizeBitmap(work_target, ClampSide(w / 2 + 8), ClampSide(h / 2 + 8));
    G()->DR_Graphics_PushRenderTarget(work_target);
    G()->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);

    // The screen under the component at half resolution, with a margin of texels around it.
    const float f = 0.5f / minimum_scale;
    float p_x, p_y;
    GetTopLeft(&p_x, &p_y);
    const float q_x = p_x - kMarginTexels / f, q_y = p_y - kMarginTexels / f;
    manager.ResetDefaultDepth();
    Color(color[0], color[1], color[2]);
    Alpha(1.0f);
    CopyScreenTexture(screen_texture, q_x, q_y, f);
    if (covers_screen) CopyMirroredTiles(screen_texture, q_x, q_y, f);
    G()->DR_Graphics_PopRenderTargets();

    SetDepthDefault(0.0f);
    ApplyComponentDrawState();
    UIShaderEffects& effects = GetUIShaderEffects();
    UIBlurParameters blur;
    blur.spread = a * blur_amount;
    blur.passes = blur_num_passes;
    blur.weight_scale = blur_brightness;
    float blur_alpha = a * 5.0f * color[3];
    if (blur_alpha < 0.0f) blur_alpha = 0.0f;
    if (blur_alpha > 1.0f) blur_alpha = 1.0f;
    if (!effects.DrawBlurred(work_target, 0.0f, 0.0f, area_width, area_height, blur_alpha, kMarginTexels, blur)) return;
    last_drawn_alpha = a;

    if (cache_results && a >= 1.0f && covers_screen) {
        dr_bitmap_t* current = G()->DR_Graphics_PeekRenderTargets();
        if (current) {
            const int cache_width = current->width, cache_height = current->height;
            if (cache_target) {
                G()->DR_Graphics_ResizeBitmap(cache_target, cache_width, cache_height);
            } else {
                char name[48];
                snprintf(name, sizeof(name), "MEM_RT_CACHE_%llx", (unsigned long long)(uintptr_t)this);
                cache_target = CreateColorTarget(name, cache_width, cache_height);
            }
            if (cache_target) {
                // In the pushed target one unit is one texel.
                G()->DR_Graphics_PushRenderTarget(cache_target);
                manager.ResetDefaultDepth();
                effects.DrawBlurred(work_target, 0.0f, 0.0f, (float)cache_width, (float)cache_height, blur_alpha,
                                    kMarginTexels, blur);
                G()->DR_Graphics_PopRenderTargets();
            }
        }
    }
    G()->DR_Graphics_SetShader(nullptr);
}

void UICompShaderFilter::DrawHueSaturationBrightnessPass(dr_bitmap_t* screen_texture, float a, float area_width,
                                                         float area_height) {
    if (!work_target) return;
    UIHost& manager = UIHost::Instance();
    const float minimum_scale = manager.minimum_scale != 0.0f ? manager.minimum_scale : 1.0f;
    const int w = UITruncateToInt(rectangle_width), h = UITruncateToInt(rectangle_height);
    G()->DR_Graphics_ResizeBitmap(work_target, w, h);
    G()->DR_Graphics_PushRenderTarget(work_target);
    const float f = 1.0f / minimum_scale;
    float p_x, p_y;
    GetTopLeft(&p_x, &p_y);
    manager.ResetDefaultDepth();
    Color(color[0], color[1], color[2]);
    Alpha(1.0f);
    CopyScreenTexture(screen_texture, p_x, p_y, f);
    G()->DR_Graphics_PopRenderTargets();

    SetDepthDefault(0.0f);
    ApplyComponentDrawState();
    UIShaderEffects& effects = GetUIShaderEffects();
    if (!effects.HasHueSaturationBrightness()) return;
    const float hue_saturation_brightness[3] = {hsb_hue, hsb_saturation, hsb_brightness};
    Alpha(a);
    if (!covers_screen) {
        area_width = (float)w;
        area_height = (float)h;
    }
    effects.DrawHueSaturationBrightness(work_target, 0.0f, 0.0f, area_width, area_height, hue_saturation_brightness);
    G()->DR_Graphics_SetShader(nullptr);
}
