// The screen manager's virtual screen: its size, offset in the window and scale factors, the
// refresh of components when it changes, the default 2D depth and the UI projection.
#include <math.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_set.h"

void ScreenManager::SetVirtualScreenSize(int new_width, int new_height) {
    if (new_width < 16) new_width = 16;
    if (new_height < 16) new_height = 16;
    virtual_width = new_width;
    virtual_height = new_height;
    minimum_dimension = static_cast<float>(new_width < new_height ? new_width : new_height);
    offset_x = 0.0f;
    offset_y = 0.0f;
    if (centring && DRI_Program && DRI_Program->parameters.width > 0 && DRI_Program->parameters.height > 0) {
        // Integer halves, truncating toward zero, so the UI sits on whole pixels.
        offset_x = static_cast<float>((DRI_Program->parameters.width - new_width) / 2);
        offset_y = static_cast<float>((DRI_Program->parameters.height - new_height) / 2);
    }
    if (new_width == reference_width && new_height == reference_height) {
        x_scale = y_scale = minimum_scale = ui_scale = 1.0f;
    } else {
        const float w = static_cast<float>(new_width), h = static_cast<float>(new_height);
        const float rw = static_cast<float>(reference_width), rh = static_cast<float>(reference_height);
        x_scale = w / rw;
        y_scale = h / rh;
        minimum_scale = fminf(x_scale, y_scale);
        ui_scale = fmaxf((w + 2.0f) / rw, (h + 2.0f) / rh);
    }
    // Components read the new scale in their layout; screens then adapt, and whatever they
    // changed is laid out again.
    RefreshAllComponents();
    NotifyResolutionChanged(new_width, new_height);
    RefreshAllComponents();
}

void ScreenManager::AnimateVirtualScreenSize(int target_width, int target_height) {
    size_animation_start[0] = virtual_width;
    size_animation_start[1] = virtual_height;
    size_animation_target[0] = target_width;
    size_animation_target[1] = target_height;
    // Any positive progress starts the animation; the update advances it by the time step.
    size_animation_progress = 1e-6f;
}

void ScreenManager::SetUIScaleModifier(float value) {
    if (value < -1.0f) value = -1.0f;
    if (value > 1.0f) value = 1.0f;
    if (fabsf(value - ui_scale_modifier) < 0.01f) return;
    ui_scale_modifier = value;
    RefreshAllComponents();
}

void ScreenManager::RefreshAllComponents() {
    Array<Screen*> screens;
    GetDrawnScreens(&screens);
    for (int i = 0; i < screens.Count(); i++) {
        Screen* screen = screens[i];
        if (!screen->preloaded || !screen->active || !screen->ui_set) continue;
        UISet* set = screen->ui_set;
        for (int c = 0; c < set->GetComponentCount(); c++) {
            UIComp* comp = set->GetComponent(c);
            comp->UpdateLayout();
            comp->UpdateScale();
            comp->relayout = true;
        }
    }
}

void ScreenManager::NotifyResolutionChanged(int new_width, int new_height) {
    Array<Screen*> screens;
    GetDrawnScreens(&screens);
    for (int i = 0; i < screens.Count(); i++) {
        Screen* screen = screens[i];
        if (screen->preloaded && screen->active) screen->OnResolutionChanged(new_width, new_height);
    }
}

void ScreenManager::ResetDefaultDepth() const {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_SetDepthDefault) return;
    const float depth = GetDefaultDepth();
    dr->graphics->DR_Graphics_SetDepthDefault(&depth);
}

void ScreenManager::CaptureUIProjection() {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_PeekProjectionTransform) return;
    const dr_matrix4_t projection = dr->graphics->DR_Graphics_PeekProjectionTransform();
    int target_width = 0, target_height = 0;
    if (dr->graphics->DR_Graphics_GetRenderTargetSize) dr->graphics->DR_Graphics_GetRenderTargetSize(&target_width, &target_height);
    CaptureUIProjectionFrom(projection.m, target_width, target_height);
}

void ScreenManager::CaptureUIProjectionFrom(const float* projection, int target_width, int target_height) {
    if (!projection) return;
    memcpy(ui_projection_inverse, projection, sizeof(ui_projection_inverse));
    InvertMatrix4(ui_projection_inverse);
    ui_projection_width = target_width;
    ui_projection_height = target_height;
    // The eye of a perspective projection is the point it sends to clip w = 0 with x = y = 0:
    // the inverse applied to the clip direction (0, 0, 1, 0), its third column. Every view ray
    // leaves from it, so a ray from it through an unprojected window point meets each plane
    // exactly where that plane's drawing covers the point.
    const float* m = ui_projection_inverse;
    const float w = m[14];
    if (fabsf(w) > 1e-12f) {
        ui_eye[0] = m[2] / w;
        ui_eye[1] = m[6] / w;
        ui_eye[2] = m[10] / w;
    } else {
        // A parallel projection has no eye point: a point far back on the centre ray.
        const float origin_w = m[15] != 0.0f ? m[15] : 1.0f;
        ui_eye[0] = m[3] / origin_w;
        ui_eye[1] = m[7] / origin_w;
        ui_eye[2] = m[11] / origin_w - 100.0f;
    }
}

void ScreenManager::UnprojectToUI(float x, float y, float* out) const {
    if (!out) return;
    float window_w = static_cast<float>(ui_projection_width);
    float window_h = static_cast<float>(ui_projection_height);
    if (window_w <= 0.0f || window_h <= 0.0f) {
        window_w = static_cast<float>(virtual_width) + 2.0f * offset_x;
        window_h = static_cast<float>(virtual_height) + 2.0f * offset_y;
    }
    // Window pixels run downwards while normalised y runs upwards, as the renderer maps them.
    const float ndc[4] = {2.0f * x / window_w - 1.0f, 1.0f - 2.0f * y / window_h, 0.0f, 1.0f};
    const float* m = ui_projection_inverse;
    float result[4];
    for (int r = 0; r < 4; r++) result[r] = m[4 * r] * ndc[0] + m[4 * r + 1] * ndc[1] + m[4 * r + 2] * ndc[2] + m[4 * r + 3] * ndc[3];
    const float w = result[3] != 0.0f ? result[3] : 1.0f;
    out[0] = result[0] / w;
    out[1] = result[1] / w;
    out[2] = result[2] / w;
    out[3] = 1.0f;
}
