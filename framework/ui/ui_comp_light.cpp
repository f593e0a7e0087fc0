// The light component: a point light placed in a screen's UI. It draws nothing in normal use;
// model components of the same screen gather the visible lights to light themselves. In the
// designer's edit mode it shows a marker in its colour with a circle of its radius.
#include "framework/ui/ui_comp_light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dr_api.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_value.h"

namespace {

const float kLayoutSize = 48.0f;
const float kMarkerSize = 20.0f;
const int kMaxCircleSegments = 512;

// Text transform (1, 1, 0), text alignment 0, alpha 1, white, blend NORMAL.
void ResetTextAndColour(dr_graphics_api_t* g) {
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
}

}  // namespace

UICompLight::UICompLight() : radius(60.0f) {
    type = kType;
    align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    interactive = false;
}

void UICompLight::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(list, "light.radius",
                                   new UIValueFloat(UI_MEMBER(UICompLight, radius), UIVALUE_SAVED));
}

UIComp* UICompLight::Clone(const char* new_name) {
    UICompLight* copy = new UICompLight;
    InitClone(copy, new_name);
    return copy;
}

void UICompLight::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f || new_height > 0.0f) radius = 5.0f * std::max(new_width, new_height);
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

bool UICompLight::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompLight* source = dynamic_cast<const UICompLight*>(template_comp_in);
    if (source) radius = source->radius;
    UpdateLayout();
    return true;
}

void UICompLight::UpdateLayout() {
    width = kLayoutSize;
    height = kLayoutSize;
    UpdateScale();
    width_before_scaling = kLayoutSize;
    height_before_scaling = kLayoutSize;
    width = kLayoutSize * final_scale;
    height = kLayoutSize * final_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) CoverVirtualScreen();
}

void UICompLight::Draw() {
    UIHost& manager = UIHost::Instance();
    if (manager.resize_mode) UpdateLayout();
    if (!manager.edit_mode || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    float x = 0.0f, y = 0.0f;
    GetCenter(&x, &y);

    ResetTextAndColour(g);
    // The hue at full brightness whatever the strength; a black light shows as black.
    const float sum = color[0] + color[1] + color[2];
    const float k = sum > 0.0f ? 3.0f / sum : 0.0f;
    float marker[3];
    for (int i = 0; i < 3; i++) marker[i] = std::min(1.0f, std::max(0.0f, color[i] * k));
    g->DR_Graphics_SetColor(&marker[0], &marker[1], &marker[2]);
    const float left = x - kMarkerSize / 2, top = y - kMarkerSize / 2, side = kMarkerSize;
    g->DR_Graphics_DrawRect(&left, &top, &side, &side);

    const float circle_alpha = 0.6f;
    g->DR_Graphics_SetAlpha(&circle_alpha);
    const float r = GetScaledRadius();
    const int segments = std::min(kMaxCircleSegments, UITruncateToInt(std::floor(r * 0.5f + 10.0f)));
    float previous_x = x + r, previous_y = y;
    for (int i = 1; i <= segments; i++) {
        const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(segments);
        const float next_x = x + r * std::cos(a), next_y = y + r * std::sin(a);
        g->DR_Graphics_DrawLine(&previous_x, &previous_y, &next_x, &next_y);
        previous_x = next_x;
        previous_y = next_y;
    }

    ResetTextAndColour(g);
    const int centred = 12;
    g->DR_Graphics_SetTextAlign(&centred);
    const float label_y = y + 1.2f * kMarkerSize;
    g->DR_Graphics_DrawText(g->DR_Graphics_GetFont("core/console.mft"), &x, &label_y, "%.1f", static_cast<double>(r));
}
