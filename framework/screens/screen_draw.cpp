// The screen manager's per-frame draw: the drawn screens from the last opaque one up (through
// the manager's own render targets when a component needs the screen texture), then the
// loading and cloud indicators, the tooltip, the developer notices, labels and tooltip boxes.
#include <math.h>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/draw_values.h"
#include "framework/screens/achievement_services.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

const float kPi = 3.14159265358979f;

// Texture formats of the manager's render targets.
const int32_t kColorTargetFormat = 8;
const int32_t kDepthTargetFormat = 3;

using namespace draw_values;

// Milliseconds of the engine clock; 0 without one.
uint32_t NowMilliseconds() { return dr->DR_GetTime ? dr->DR_GetTime() : 0; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Creates a render target at the given size the first time, later brings it to that size.
dr_bitmap_t* PrepareRenderTarget(dr_bitmap_t* target, const char* name, int32_t format, int width, int height) {
    if (target) {
        G()->DR_Graphics_ResizeBitmap(target, width, height);
        return target;
    }
    const dr_bitmap_params_t params = RenderTargetParams(format, width, height);
    return G()->DR_Graphics_CreateBitmap(name, &params);
}

}  // namespace

void ScreenManager::ResetUIRenderState() const {
    TextTransform(1.0f, 1.0f, 0.0f);
    TextAlign(0);
    Alpha(1.0f);
    Color(1.0f, 1.0f, 1.0f);
    G()->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    ResetDefaultDepth();
}

void ScreenManager::SetUIDepthRange() const {
    G()->DR_Graphics_SetDepthRange(minimum_dimension / 50.0f + 0.5f, minimum_dimension * 0.3f,
                                   minimum_dimension * 0.8f);
}

bool ScreenManager::NeedsScreenTexture() const {
    const Array<Screen*>* stacks[2] = {&screen_stack, &overlay_stack};
    for (const Array<Screen*>* stack : stacks) {
        for (int i = 0; i < stack->Count(); i++) {
            const UISet* set = (*stack)[i]->ui_set;
            if (!set) continue;
            for (int c = 0; c < set->GetComponentCount(); c++)
                if (set->GetComponent(c)->NeedsScreenTexture()) return true;
        }
    }
    return false;
}

void ScreenManager::Draw(float dt) {
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* g = G();

    // The frame goes to the manager's render targets when a component reads the screen.
    bool to_target = force_render_target || NeedsScreenTexture();
    const float saved_offset[2] = {offset_x, offset_y};
    if (to_target) {
        render_target_color = PrepareRenderTarget(render_target_color, "SMAN_RT_COLOR", kColorTargetFormat,
                                                  virtual_width, virtual_height);
        render_target_depth = PrepareRenderTarget(render_target_depth, "SMAN_RT_DEPTH", kDepthTargetFormat,
                                                  virtual_width, virtual_height);
        to_target = render_target_color && render_target_depth;
    }
    if (to_target) {
        offset_x = offset_y = 0.0f;
        g->DR_Graphics_PushRenderTargetWithDepth(render_target_color, render_target_depth);
    }

    // Counters, render state and depth range.
    draw_count++;
    ResetUIRenderState();
    SetUIDepthRange();
    draw_milliseconds += static_cast<int32_t>(dt * 1000.0f);

    float window_width = 0.0f, window_height = 0.0f;
    GetWindowSize(&window_width, &window_height);
    const bool window_is_virtual = window_width == static_cast<float>(virtual_width) &&
                                   window_height == static_cast<float>(virtual_height);

    // Developer mode: whatever no screen covers flashes red, green and blue.
    if (UIDeveloperMode()) {
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        rgb[(NowMilliseconds() / 750) % 3] = 1.0f;
        if (window_is_virtual) {
            g->DR_Graphics_ClearRGB(rgb[0], rgb[1], rgb[2]);
        } else {
            Color(rgb[0], rgb[1], rgb[2]);
            Alpha(1.0f);
            Rect(offset_x, offset_y, static_cast<float>(virtual_width), static_cast<float>(virtual_height));
            Color(1.0f, 1.0f, 1.0f);
        }
    }

    // The frame list (a private copy: screen code may push or pop during the walk) and its
    // first screen: the last opaque one.
    Array<Screen*> screens;
    GetDrawnScreens(&screens);
    int first = -1;
    if (clear_all_once) {
        clear_all_once = false;
    } else if (screen_stack.Count() > 0) {
        for (int i = screens.Count() - 1; i >= 0; i--) {
            if (screens[i]->opaque) {
                first = i;
                break;
            }
        }
    }
    if (first < 0) {
        first = 0;
        g->DR_Graphics_Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    } else {
        g->DR_Graphics_ClearDepth(1.0f);
    }

    // The screens.
    bool drawn_any = false;
    for (int i = first; i < screens.Count(); i++) {
        Screen* screen = screens[i];
        if (!screen->preloaded || !screen->active) continue;
        if (screen->graphics_restore_pending) {
            screen->OnGraphicsRestored();
            if (screen->ui_set)
                for (int c = 0; c < screen->ui_set->GetComponentCount(); c++)
                    screen->ui_set->GetComponent(c)->PrepareDraw();
            screen->graphics_restore_pending = false;
        }
        if (drawn_any && screen->has_model_components) g->DR_Graphics_ClearDepth(1.0f);
        drawn_any = true;
        ResetUIRenderState();
        screen->OnDraw();
        ResetUIRenderState();
        if (screen->ui_set) screen->ui_set->OnDraw();
    }

    // The render targets' frame reaches the window at the offset.
    if (to_target) {
        g->DR_Graphics_PopRenderTargets();
        SetUIDepthRange();
        offset_x = saved_offset[0];
        offset_y = saved_offset[1];
        ResetUIRenderState();
        g->DR_Graphics_DrawBitmap(render_target_color, &offset_x, &offset_y);
        Screen* top = screen_stack.Count() > 0 ? screen_stack[screen_stack.Count() - 1] : nullptr;
        if (offset_x * offset_x + offset_y * offset_y > 1e-6f && top && top->ui_set) {
            // Hit tests use the transforms, which must include the offset again.
            for (int c = 0; c < top->ui_set->GetComponentCount(); c++) top->ui_set->GetComponent(c)->UpdateTransform();
        }
    }

    // Indicators.
    ResetUIRenderState();
    // Outside edit mode the achievement notification on show.
    if (!edit_mode && GetAchievementServices().draw_notification) GetAchievementServices().draw_notification();
    VirtualControls::DrawAll();
    DrawLoadingIndicator();
    DrawCloudIndicator();

    // Edit mode: the component frames.
    if (edit_mode && screen_stack.Count() > 0) DrawEditModeComponentFrames();

    // Developer mode, with the window not the virtual size or in resize mode: the designer's
    // resize-mode frame.
    if (UIDeveloperMode() && (resize_mode || static_cast<int>(window_width) != virtual_width ||
                              static_cast<int>(window_height) != virtual_height)) {
        DrawResizeModeFrame();
    }

    // The tooltip of slot 0's hovered component once its hover passes 0.8.
    if (!edit_mode) {
        const ScreenPointer& slot = pointers[0];
        const UIComp* comp = slot.hovered;
        if (comp && !comp->tooltip_text.IsEmpty() && comp->hover_value > 0.8f && comp != slot.pressed &&
            comp != slot.focus) {
            DrawTooltipBox(comp->tooltip_text.c_str(), slot.position[0], slot.position[1],
                           Clamp01((comp->hover_value - 0.8f) / 0.2f));
        }
    }

    if (automatic_player && automatic_player->IsEnabled()) automatic_player->Draw();

    // Developer notices.
    const float notice_x = static_cast<float>(static_cast<int>(window_width) / 2);
    if (fast_forward)
        DrawTooltipBox("FAST FORWARD ENABLED", notice_x, 5.0f, 1.0f);
    else if (pause)
        DrawTooltipBox("PAUSE ENABLED", notice_x, 5.0f, 1.0f);

    if (ui_automator) ui_automator->Draw();

    // The designer's overlay; an isolated component ends the frame.
    if ((edit_mode || resize_mode) && !DrawEditModeOverlay(dt)) return;

    // "Resize Mode" blinks once per second.
    if (resize_mode && phase < 0.5f) DrawTooltipBox("Resize Mode", window_width - 94.0f, 10.0f, 1.0f);

    // In edit mode, while F1 is held, the designer's help panel.
    if (IsDesignerHelpShown()) DrawEditModeHelp();
}

void ScreenManager::CopyScreenToBackgroundTexture() {
    if (!render_target_color || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = G();
    const int width = render_target_color->width, height = render_target_color->height;
    if (!background_copy) {
        const dr_bitmap_params_t params = RenderTargetParams(render_target_color->format, width, height);
        background_copy = g->DR_Graphics_CreateBitmap("SMAN_BG_TEX_COPY", &params);
        if (!background_copy) return;
    } else if (background_copy->width != width || background_copy->height != height) {
        g->DR_Graphics_ResizeBitmap(background_copy, width, height);
    }
    const float saved_depth = g->DR_Graphics_GetDepthDefault();
    g->DR_Graphics_PushProjectionTransform(nullptr);
    g->DR_Graphics_PushWorldTransform(nullptr);
    g->DR_Graphics_PushViewTransform(nullptr);
    g->DR_Graphics_PushRenderTarget(background_copy);
    TextTransform(1.0f, 1.0f, 0.0f);
    TextAlign(0);
    Alpha(1.0f);
    Color(1.0f, 1.0f, 1.0f);
    // Replaced, not blended: the copy takes the target's alpha as it is.
    g->DR_Graphics_SetBlend(UI_BLEND_REPLACE);
    const float depth = 0.3f * minimum_dimension;
    g->DR_Graphics_SetDepthDefault(&depth);
    // The whole colour target over the whole copy, white at full alpha.
    const float w = static_cast<float>(background_copy->width), h = static_cast<float>(background_copy->height);
    const uint32_t white = 0xFFFFFFFFu;
    const dr_batch_vertex_t quad[4] = {
        {0.0f, 0.0f, depth, white, 0.0f, 0.0f},
        {w, 0.0f, depth, white, 1.0f, 0.0f},
        {0.0f, h, depth, white, 0.0f, 1.0f},
        {w, h, depth, white, 1.0f, 1.0f},
    };
    g->DR_Graphics_DrawBitmapQuad(render_target_color, quad);
    g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    g->DR_Graphics_PopRenderTargets();
    g->DR_Graphics_PopViewTransform();
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_PopProjectionTransform();
    g->DR_Graphics_SetDepthDefault(&saved_depth);
}

void ScreenManager::DrawLoadingIndicator() {
    if (loading_alpha <= 0.0f) return;
    dr_graphics_api_t* g = G();
    const float angle = static_cast<float>(NowMilliseconds() % 1500) / 1500.0f * 2.0f * kPi;
    const float s = loading_alpha * loading_alpha * (3.0f - 2.0f * loading_alpha);
    float half_w = 43.5f, half_h = 43.5f;
    if (loading_bitmap) {
        half_w = static_cast<float>(loading_bitmap->width) * 0.5f + 16.0f;
        half_h = static_cast<float>(loading_bitmap->height) * 0.5f + 16.0f;
    }
    float x = offset_x + static_cast<float>(virtual_width) - half_w * ui_scale;
    float y = offset_y + static_cast<float>(virtual_height) - half_h * ui_scale;
    Screen* top = screen_stack.Count() > 0 ? screen_stack[screen_stack.Count() - 1] : nullptr;
    if (top && top->preloaded) {
        if (UIComp* marker = top->GetComp("LoadingIndicator")) marker->GetScreenPosition(&x, &y);
    }
    Alpha(Clamp01(2.0f * loading_alpha));
    Color(1.0f, 1.0f, 1.0f);
    g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    const float translation[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
    const float k = ui_scale * s;
    const float scaling[16] = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    dr_matrix4_t world;
    MultiplyMatrices4x4(world.m, translation, scaling);
    g->DR_Graphics_PushWorldTransform(&world);
    AppDelegate* app_delegate = GetAppDelegate();
    const bool drawn_by_delegate = app_delegate && app_delegate->DrawLoadingIndicator(loading_alpha);
    if (!drawn_by_delegate && loading_bitmap) {
        const float zero = 0.0f, one = 1.0f;
        g->DR_Graphics_DrawBitmapRS(loading_bitmap, &zero, &zero, &angle, &one);
    }
    Alpha(1.0f);
    g->DR_Graphics_PopWorldTransform();
}

void ScreenManager::DrawCloudIndicator() {
    const float level = GetProfileServices().get_cloud_indicator ? GetProfileServices().get_cloud_indicator() : 0.0f;
    if (level <= 0.0f || !ProgramInfo::ProductFeatureExists("CLOUD")) return;
    AppDelegate* app_delegate = GetAppDelegate();
    if (app_delegate && app_delegate->DrawCloudSyncIndicator()) return;
    Alpha(1.0f);
    // The fade curve: in over the first 5 percent, out over the last 20.
    float amount = 0.0f;
    if (level < 0.05f)
        amount = level / 0.05f;
    else if (level < 0.8f)
        amount = 1.0f;
    else if (level < 1.0f)
        amount = (1.0f - level) / 0.2f;
    if (!cloud_bitmap) return;
    const float scale = amount * minimum_scale;
    const float x = static_cast<float>(virtual_width) / 2.0f + scale * 10.0f * sinf(phase * 2.0f * kPi);
    const float y = static_cast<float>(virtual_height) / 2.0f;
    const float zero = 0.0f;
    G()->DR_Graphics_DrawBitmapRS(cloud_bitmap, &x, &y, &zero, &scale);
}

void ScreenManager::DrawLabel(const char* text, int32_t flags, float x, float y) {
    if (!text) text = "";
    dr_font_t* font = G()->DR_Graphics_GetFont("core/console.mft");
    TextTransform(0.75f, 0.75f, 0.0f);
    TextAlign(0);
    const int w = static_cast<int>(G()->DR_Graphics_GetTextWidth(font, "%s", text));
    const int h = static_cast<int>(G()->DR_Graphics_GetTextHeight(font, "%s", text));
    if (flags & 1) x -= static_cast<float>(w);
    if (flags & 2) y -= static_cast<float>(h);
    if (flags & 8) x -= static_cast<float>(w / 2);
    if (flags & 4) y -= static_cast<float>(h / 2);
    const float box_w = static_cast<float>(w + 4), box_h = static_cast<float>(h + 4);
    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.75f);
    Rect(x - 2.0f, y - 2.0f, box_w, box_h);
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    const float left = x - 2.0f, top = y - 2.0f, right = left + box_w, bottom = top + box_h;
    Line(left, top, right, top);
    Line(right, top, right, bottom);
    Line(right, bottom, left, bottom);
    Line(left, bottom, left, top);
    const float tx = x + 3.0f, ty = y + 1.0f;
    G()->DR_Graphics_DrawText(font, &tx, &ty, "%s", text);
}

void ScreenManager::DrawTooltipBox(const char* text, float x, float y, float alpha) {
    if (!text) text = "";
    dr_graphics_api_t* g = G();
    const float depth = 0.3f * minimum_dimension;
    g->DR_Graphics_SetDepthDefault(&depth);
    dr_font_t* font = designer_font;
    const float text_scale = 0.6f * ui_scale;
    TextTransform(text_scale, text_scale, 0.0f);
    TextAlign(0);
    TextWrap(0.0f);
    float wrap = 0.2f * static_cast<float>(virtual_width);
    if (wrap < 100.0f) wrap = 100.0f;
    const float unwrapped = g->DR_Graphics_GetTextWidth(font, "%s", text);
    if (unwrapped < 1.25f * wrap) wrap = unwrapped + 4.0f;
    TextWrap(wrap);
    float text_w = 0.0f, text_h = 0.0f;
    g->DR_Graphics_GetTextSize(font, &text_w, &text_h, "%s", text);
    if (text_w < wrap) text_w = wrap;
    const float pad = 4.0f * ui_scale;
    float left = x - wrap / 2.0f;
    float top = y + 20.0f * ui_scale;
    if (left < 0.0f) left = 0.0f;
    if (top < 0.0f) top = 0.0f;
    if (left + text_w + 2.0f * pad > static_cast<float>(virtual_width))
        left = static_cast<float>(virtual_width) - text_w - 2.0f * pad;
    if (top + text_h + 2.0f * pad > static_cast<float>(virtual_height))
        top = static_cast<float>(virtual_height) - text_h - 2.0f * pad;
    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.85f * alpha);
    Rect(left, top, text_w + 2.0f * pad, text_h + 2.0f * pad);
    Color(1.0f, 1.0f, 1.0f);
    Alpha(alpha);
    const float tx = left + pad, ty = top + pad;
    g->DR_Graphics_DrawText(font, &tx, &ty, "%s", text);
    TextWrap(0.0f);
    TextTransform(1.0f, 1.0f, 0.0f);
    Alpha(1.0f);
}
