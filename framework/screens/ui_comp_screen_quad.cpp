// A component's rectangle projected into window pixels: four corners, the outward edge
// normals and the origin, used for hit tests, cursor shapes and edit-mode frames.
#include "framework/screens/ui_comp_screen_quad.h"

#include <math.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"

namespace {

// p through a row-major 4 x 4 matrix: out = m * (x, y, z, 1).
void Transform4(const float* m, const float* p, float* out) {
    for (int r = 0; r < 4; r++) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3] * p[3];
}

}  // namespace

void UICompScreenQuad::FromComponent(const UIComp* component) {
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (dr && dr->graphics && dr->graphics->DR_Graphics_PeekProjectionTransform) {
        const dr_matrix4_t m = dr->graphics->DR_Graphics_PeekProjectionTransform();
        for (int i = 0; i < 16; i++) projection[i] = m.m[i];
    }
    float window_width = 0.0f, window_height = 0.0f;
    ScreenManager::GetWindowSize(&window_width, &window_height);
    FromComponentWith(component, projection, window_width, window_height);
}

void UICompScreenQuad::FromComponentWith(const UIComp* component, const float* projection, float window_width,
                                         float window_height) {
    comp = component;
    if (!component || !projection) return;
    const float w = component->width, h = component->height;
    const float local[5][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}, {0.0f, 0.0f}};
    for (int i = 0; i < 4; i++) {
        corners[i][0] = local[i][0];
        corners[i][1] = local[i][1];
    }
    UpdateEdgeNormals();

    float projected[5][2];
    for (int i = 0; i < 5; i++) {
        const float p[4] = {local[i][0], local[i][1], 0.0f, 1.0f};
        float world[4], clip[4];
        Transform4(component->transform, p, world);
        Transform4(projection, world, clip);
        // A point on the eye plane has no window position; keep it at the centre rather
        // than dividing by zero.
        const float cw = clip[3] != 0.0f ? clip[3] : 1.0f;
        projected[i][0] = (clip[0] / cw + 1.0f) * 0.5f * window_width;
        projected[i][1] = (1.0f - clip[1] / cw) * 0.5f * window_height;
    }
    for (int i = 0; i < 4; i++) {
        corners[i][0] = projected[i][0];
        corners[i][1] = projected[i][1];
    }
    origin[0] = projected[4][0];
    origin[1] = projected[4][1];
    UpdateEdgeNormals();
}

void UICompScreenQuad::UpdateEdgeNormals() {
    for (int i = 0; i < 4; i++) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) & 3];
        float nx = -(a[1] - b[1]);
        float ny = a[0] - b[0];
        const float length = sqrtf(nx * nx + ny * ny);
        if (length > 0.0f) {
            nx /= length;
            ny /= length;
        }
        normals[i][0] = nx;
        normals[i][1] = ny;
    }
}

void UICompScreenQuad::DrawOutline(bool thick) const {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine) return;
    static const float kShifts[4][2] = {{-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; i++) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) & 3];
        dr->graphics->DR_Graphics_DrawLine(&a[0], &a[1], &b[0], &b[1]);
        if (!thick) continue;
        for (const auto& shift : kShifts) {
            const float x0 = a[0] + shift[0], y0 = a[1] + shift[1];
            const float x1 = b[0] + shift[0], y1 = b[1] + shift[1];
            dr->graphics->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
        }
    }
}
