// The focus selector frames: the plain frame and the corner brackets.
#include "framework/screens/ui_comp_selector.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_scriptable.h"

namespace {

const float kPi = 3.14159265358979f;
const char* const kCornerFile = "ui/gfx/selector-corner.png";

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(float alpha) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
}

void SetBlend(int mode) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(mode);
}

void DrawBitmapRS(dr_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    dr_graphics_api_t* g = Graphics();
    if (bitmap && g && g->DR_Graphics_DrawBitmapRS) g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

void DrawLine(float x0, float y0, float x1, float y1) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_DrawLine) g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}

// Runs draw with the world moved by (dx, dy) in the component's space.
template <typename F>
void WithOffset(float dx, float dy, F draw) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_PushWorldTransform || !g->DR_Graphics_PopWorldTransform) return;
    dr_matrix4_t m;
    memset(&m, 0, sizeof(m));
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[3] = dx;
    m.m[7] = dy;
    g->DR_Graphics_PushWorldTransform(&m);
    draw();
    g->DR_Graphics_PopWorldTransform();
}

// Kinds whose selection frame is the corner brackets.
bool IsBracketedKind(int32_t kind) {
    return kind == UICOMP_BUTTON || kind == UICOMP_CHECKBOX || kind == UICOMP_EDITBOX || kind == UICOMP_LISTBOX ||
           kind == UICOMP_SLIDER || kind == UICOMP_DROPDOWNLIST;
}

}  // namespace

UICompSelector::UICompSelector(const char* selector_name) : name(selector_name ? selector_name : "") {}

void UICompSelector::BeginFrame(UIComp* comp, float alpha) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    // PushTransform also sets the default 2D depth to 0.
    comp->PushTransform();
    const float one = 1.0f, zero = 0.0f;
    const int no_align = 0;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&no_align);
    SetAlpha(1.0f);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
    SetBlend(UI_BLEND_NORMAL);
    SetAlpha(comp->GetFinalAlpha() * alpha);
}

void UICompSelector::EndFrame(UIComp* comp) {
    SetBlend(UI_BLEND_NORMAL);
    comp->PopTransform();
    ScreenManager::Instance().ResetDefaultDepth();
}

void UICompSelector::Draw(UIComp* comp, int32_t draw_pass, ScreenPointer* slot, float alpha) {
    (void)slot;
    if (!comp || draw_pass != comp->selection_frame_pass || !Graphics()) return;
    BeginFrame(comp, alpha);
    const float final_alpha = comp->GetFinalAlpha() * alpha;

    // The centre and the kind's own bitmap.
    float cx = comp->width_before_scaling * 0.5f, cy = comp->height_before_scaling * 0.5f;
    dr_bitmap_t* own = nullptr;
    UICompButton* button = nullptr;
    UICompEditbox* editbox = nullptr;
    UICompListbox* listbox = nullptr;
    switch (comp->type) {
        case UICOMP_BUTTON:
            button = dynamic_cast<UICompButton*>(comp);
            if (button) own = button->bm_idle;
            break;
        case UICOMP_CHECKBOX:
            if (UICompCheckbox* box = dynamic_cast<UICompCheckbox*>(comp)) {
                own = box->bm_idle;
                if (UIIsRealBitmap(own)) {
                    cx = (float)own->width * 0.5f;
                    cy = (float)own->height * 0.5f;
                }
            }
            break;
        case UICOMP_EDITBOX:
            editbox = dynamic_cast<UICompEditbox*>(comp);
            if (editbox) own = editbox->bm_panel;
            break;
        case UICOMP_LISTBOX:
            listbox = dynamic_cast<UICompListbox*>(comp);
            if (listbox) own = listbox->bm_frame;
            break;
        case UICOMP_DROPDOWNLIST:
            if (UICompDropDownList* list = dynamic_cast<UICompDropDownList*>(comp)) own = list->bm_ninepatch;
            break;
        case UICOMP_SLIDER:
            // The marker bitmap, centred on the marker.
            if (UICompSlider* slider = dynamic_cast<UICompSlider*>(comp)) {
                own = slider->bm_marker;
                slider->GetMarkerPosition(&cx, &cy);
            }
            break;
        case UICOMP_SCRIPTABLE:
            // The component's delegate and script draw the frame; nothing else is drawn.
            if (UICompScriptable* scriptable = dynamic_cast<UICompScriptable*>(comp)) scriptable->DrawSelector(alpha);
            EndFrame(comp);
            return;
        default:
            break;
    }
    if (!UIIsRealBitmap(own)) own = nullptr;

    if (corner_file_state < 0) {
        corner_file_state = (dr && dr->fs && dr->fs->DR_FileSystem_FileExists &&
                             dr->fs->DR_FileSystem_FileExists(kCornerFile)) ? 1 : 0;
    }

    if (comp->bm_selector) {
        // The component's own frame bitmap, added on top, drawn the way the kind draws its
        // bitmap.
        SetBlend(UI_BLEND_ADDITIVE);
        SetAlpha(final_alpha);
        if (button) {
            button->DrawStateBitmap(comp->bm_selector, 1.0f);
        } else if (listbox) {
            listbox->DrawFrameShape(comp->bm_selector);
        } else {
            DrawBitmapRS(comp->bm_selector, cx, cy, 0.0f, 1.0f);
        }
    } else if (corner_file_state == 1) {
        // Corners that close in as the hover value rises.
        dr_graphics_api_t* g = Graphics();
        dr_bitmap_t* corner = g->DR_Graphics_GetBitmap ? g->DR_Graphics_GetBitmap(kCornerFile) : nullptr;
        const float hx = comp->final_scale != 0.0f ? comp->width / comp->final_scale * 0.5f : 0.0f;
        const float hy = comp->final_scale != 0.0f ? comp->height / comp->final_scale * 0.5f : 0.0f;
        if (corner && corner->has_texture) {
            const float k = 1.1f - 0.1f * comp->hover_value;
            DrawBitmapRS(corner, cx - hx * k, cy - hy * k, 0.0f, k);
            DrawBitmapRS(corner, cx + hx * k, cy - hy * k, kPi * 0.5f, k);
            DrawBitmapRS(corner, cx + hx * k, cy + hy * k, -kPi, k);
            DrawBitmapRS(corner, cx - hx * k, cy + hy * k, -kPi * 0.5f, k);
        } else {
            DrawLine(cx - hx, cy - hy, cx + hx, cy - hy);
            DrawLine(cx + hx, cy - hy, cx + hx, cy + hy);
            DrawLine(cx + hx, cy + hy, cx - hx, cy + hy);
            DrawLine(cx - hx, cy + hy, cx - hx, cy - hy);
        }
    } else if (own) {
        // A glow: the kind's bitmap four more times, faint, added and circling with the phase.
        SetBlend(UI_BLEND_ADDITIVE);
        SetAlpha(final_alpha * 0.2f);
        const float t = ScreenManager::Instance().phase;
        for (int i = 0; i < 4; i++) {
            const float dx = 3.0f * cosf(2.0f * kPi * t + (float)i);
            const float dy = 3.0f * sinf(2.0f * kPi * t + (float)i);
            if (button) {
                WithOffset(dx, dy, [&] { button->DrawStateBitmap(own, 1.037f); });
            } else if (listbox) {
                listbox->DrawFrameShape(own, dx, dy);
            } else if (editbox) {
                WithOffset(dx, dy, [&] { editbox->DrawPanel(final_alpha * 0.2f); });
            } else {
                DrawBitmapRS(own, cx + dx, cy + dy, 0.0f, 1.037f);
            }
        }
    }
    EndFrame(comp);
}

BracketUICompSelector::BracketUICompSelector(const char* selector_name) : UICompSelector(selector_name) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_GetBitmap) bracket = g->DR_Graphics_GetBitmap("ui/gfx/bracket.png");
}

BracketUICompSelector::~BracketUICompSelector() {
    dr_graphics_api_t* g = Graphics();
    if (bracket && g && g->DR_Graphics_ReleaseBitmap) g->DR_Graphics_ReleaseBitmap(bracket);
    bracket = nullptr;
}

void BracketUICompSelector::Draw(UIComp* comp, int32_t draw_pass, ScreenPointer* slot, float alpha) {
    (void)slot;
    if (!comp || draw_pass != comp->selection_frame_pass || !Graphics()) return;
    BeginFrame(comp, alpha);
    if (comp->type == UICOMP_SCRIPTABLE) {
        // The component's delegate and script draw the frame.
        if (UICompScriptable* scriptable = dynamic_cast<UICompScriptable*>(comp)) scriptable->DrawSelector(alpha);
    } else if (IsBracketedKind(comp->type) && bracket) {
        // c swings between 8.8 and 10.4 with the phase clock.
        const float t = ScreenManager::Instance().phase;
        const float c = (cosf(2.0f * kPi * t + 0.9f) / 15.0f + 0.8f) * 12.0f;
        const float w = comp->width_before_scaling, h = comp->height_before_scaling;
        const float s = comp->scale != 0.0f ? 1.0f / comp->scale : 1.0f;
        DrawBitmapRS(bracket, c, c, kPi, s);
        DrawBitmapRS(bracket, w - c, c, 1.5f * kPi, s);
        DrawBitmapRS(bracket, w - c, h - c, 2.0f * kPi, s);
        DrawBitmapRS(bracket, c, h - c, 0.5f * kPi, s);
    }
    EndFrame(comp);
}
