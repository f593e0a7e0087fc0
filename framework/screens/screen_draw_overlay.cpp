// The UI designer's edit-mode overlay as the screen manager draws it: the frames, corner
// handles and markers of the top screen's components, the centre cross, the isolated
// component, the designer's tool screens and the measuring label.
#include <math.h>
#include <stdio.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/draw_values.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_screen_quad.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_set.h"

namespace {

const int kKeyShift = 16;
const int kKeyF2 = 113;
const int kKeyF4 = 115;

// How near (in x and in y) the mouse must be to a corner to pick it.
const float kCornerReach = 6.0f;

using namespace draw_values;

bool KeyDown(int key) { return dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

// The outline of a w x h rectangle at (x, y) with four lines.
void Frame(float x, float y, float w, float h) {
    Line(x, y, x + w, y);
    Line(x + w, y, x + w, y + h);
    Line(x + w, y + h, x, y + h);
    Line(x, y + h, x, y);
}

}  // namespace

void ScreenManager::DrawEditModeComponentFrames() {
    Screen* top = screen_stack.Count() > 0 ? screen_stack[screen_stack.Count() - 1] : nullptr;
    if (!top || !top->ui_set) return;
    dr_graphics_api_t* g = G();
    const bool all = KeyDown(kKeyShift);
    UISet* set = top->ui_set;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        const bool visible = comp->IsVisible();
        if (all)
            comp->UpdateTransform();
        else if (!visible)
            continue;
        Alpha(1.0f);
        UICompScreenQuad quad;
        quad.FromComponent(comp);
        const bool highlighted = comp == designer_highlighted;
        if (highlighted)
            Color(1.0f, 0.65f, 0.0f);
        else if (comp == designer_selected)
            Color(0.0f, 1.0f, 0.0f);
        else
            Color(0.4f, 0.6f, 0.4f);
        Alpha(visible ? 1.0f : 0.2f);
        quad.DrawOutline(highlighted);

        int corner_under_mouse = -1;
        for (int c = 0; c < 4; c++) {
            if (fabsf(quad.corners[c][0] - mouse_x) <= kCornerReach &&
                fabsf(quad.corners[c][1] - mouse_y) <= kCornerReach) {
                corner_under_mouse = c;
                break;
            }
        }
        if (comp == designer_selected) {
            for (int c = 0; c < 4; c++) {
                if (c == corner_under_mouse)
                    Color(0.5f, 0.9f, 0.5f);
                else
                    Color(0.9f, 0.9f, 0.5f);
                const float x = static_cast<float>(static_cast<int>(quad.corners[c][0])) - 4.0f;
                const float y = static_cast<float>(static_cast<int>(quad.corners[c][1])) - 4.0f;
                Frame(x, y, 9.0f, 9.0f);
            }
        }
        float sx = 0.0f, sy = 0.0f;
        comp->GetScreenPosition(&sx, &sy);
        Rect(sx - 1.0f, sy - 1.0f, 3.0f, 3.0f);
        Color(1.0f, 1.0f, 1.0f);
        Alpha(1.0f);

        // Texts that skip localisation blink "!LOC" at the component's origin.
        if (!comp->localize && visible) {
            Alpha(static_cast<float>((draw_milliseconds / 400) % 2) * 0.85f + 0.15f);
            const int align = 0;
            const float no_wrap = 0.0f, scale = 0.75f, angle = 0.0f;
            g->DR_Graphics_SetTextAlign(&align);
            g->DR_Graphics_SetTextWrapWidth(&no_wrap);
            g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
            const float x = quad.origin[0], y = quad.origin[1];
            const float shadow_x = x + 1.0f, shadow_y = y + 1.0f;
            Color(0.0f, 0.0f, 0.0f);
            g->DR_Graphics_DrawText(designer_font, &shadow_x, &shadow_y, "!LOC");
            Color(1.0f, 0.1f, 0.1f);
            g->DR_Graphics_DrawText(designer_font, &x, &y, "!LOC");
            Color(1.0f, 1.0f, 1.0f);
            Alpha(1.0f);
        }
        if (KeyDown(kKeyF2)) DrawLabel(comp->name.c_str(), 0, quad.origin[0], quad.origin[1]);
        if (KeyDown(kKeyF4) && comp->parent) {
            float px = 0.0f, py = 0.0f;
            comp->parent->GetScreenPosition(&px, &py);
            Color(0.0f, 1.0f, 0.0f);
            Alpha(0.25f);
            Line(sx, sy, px, py);
            Color(1.0f, 1.0f, 1.0f);
            Alpha(1.0f);
        }
    }
}

bool ScreenManager::DrawEditModeOverlay(float dt) {
    dr_graphics_api_t* g = G();
    const float vw = static_cast<float>(virtual_width), vh = static_cast<float>(virtual_height);
    if (edit_mode) {
        const float cx = offset_x + static_cast<float>(virtual_width / 2);
        const float cy = offset_y + static_cast<float>(virtual_height / 2);
        Color(1.0f, 1.0f, 1.0f);
        Alpha(0.5f);
        Line(cx, offset_y, cx, offset_y + vh);
        Line(offset_x, cy, offset_x + vw, cy);
        Alpha(1.0f);
    }

    if (edit_mode && designer_isolated) {
        UIComp* comp = designer_isolated;
        float window_width = 0.0f, window_height = 0.0f;
        GetWindowSize(&window_width, &window_height);
        Color(0.0f, 0.0f, 0.0f);
        Alpha(0.75f);
        Rect(0.0f, 0.0f, window_width, window_height);
        Color(1.0f, 1.0f, 1.0f);
        Alpha(0.5f);
        // The component alone, half transparent, inside its own transform.
        dr_matrix4_t world;
        comp->CalculateTransform(world.m);
        g->DR_Graphics_PushWorldTransform(&world);
        const float no_depth = 0.0f;
        g->DR_Graphics_SetDepthDefault(&no_depth);
        const float saved_alpha = comp->alpha;
        comp->alpha = 0.5f;
        comp->Draw();
        comp->alpha = saved_alpha;
        g->DR_Graphics_PopWorldTransform();
        ResetDefaultDepth();
        if (comp->type == UICOMP_MARKER && static_cast<UICompMarker*>(comp)->enables_scissor)
            g->DR_Graphics_PopScissorRectangle();
        float x = 0.0f, y = 0.0f;
        comp->GetTopLeft(&x, &y);
        Color(0.4f, 0.6f, 0.4f);
        Alpha(1.0f);
        Frame(x, y, comp->width, comp->height);
        char text[512];
        snprintf(text, sizeof(text), "Component '%s' Edit Isolated", comp->name.c_str());
        DrawLabel(text, 8 | 4, offset_x + vw / 2.0f, offset_y - 20.0f);
        return false;
    }

    // The designer's tool screens run and draw above everything else.
    Array<Screen*> tools;
    for (int i = 0; i < designer_tool_screens.Count(); i++) tools.Add(designer_tool_screens[i]);
    for (int i = 0; i < tools.Count(); i++) {
        tools[i]->OnUpdate(dt);
        ResetUIRenderState();
        tools[i]->OnDraw();
        ResetUIRenderState();
    }

    if (measuring) {
        const int mx = static_cast<int>(mouse_x), my = static_cast<int>(mouse_y);
        const float dx = mouse_x - measure_start[0], dy = mouse_y - measure_start[1];
        char text[128];
        snprintf(text, sizeof(text), "X:%d Y:%d W:%d H:%d Length:%d", mx, my, static_cast<int>(dx),
                 static_cast<int>(dy), static_cast<int>(sqrtf(dx * dx + dy * dy)));
        DrawLabel(text, 0, 10.0f, 10.0f);
        Alpha(1.0f);
        g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
        Color(1.0f, 1.0f, 1.0f);
        Line(measure_start[0], measure_start[1], mouse_x, mouse_y);
    }
    return true;
}
