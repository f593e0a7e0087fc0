// The marker component: draws nothing of its own; a sizable area its children are placed
// against, which can open or close a scissor rectangle in the drawing order.
#include "framework/ui/ui_comp_marker.h"

#include <cmath>
#include <climits>

#include "engine/core/dr_api.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_value.h"

UICompMarker::UICompMarker()
    : enables_scissor(false), disables_scissor(false), area_width(64.0f), area_height(64.0f) {
    type = kType;
    interactive = false;
}

void UICompMarker::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(list, "marker.area_width",
                                   new UIValueFloat(UI_MEMBER(UICompMarker, area_width), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "marker.area_height",
                                   new UIValueFloat(UI_MEMBER(UICompMarker, area_height), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "marker.enables_scissor_rectangle",
                                   new UIValueBoolean(UI_MEMBER(UICompMarker, enables_scissor), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "marker.disables_scissor_rectangle",
                                   new UIValueBoolean(UI_MEMBER(UICompMarker, disables_scissor), UIVALUE_SAVED));
}

UIComp* UICompMarker::Clone(const char* new_name) {
    UICompMarker* copy = new UICompMarker;
    InitClone(copy, new_name);
    // A template copy leaves the scissor flags alone; a clone is the same marker again.
    copy->enables_scissor = enables_scissor;
    copy->disables_scissor = disables_scissor;
    return copy;
}

void UICompMarker::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) area_width = new_width;
    if (new_height > 0.0f) area_height = new_height;
    UpdateLayout();
    MarkForRelayout();
}

bool UICompMarker::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompMarker* source = dynamic_cast<const UICompMarker*>(template_comp_in);
    if (source) {
        area_width = source->area_width;
        area_height = source->area_height;
    }
    UpdateLayout();
    return true;
}

void UICompMarker::UpdateLayout() {
    width = area_width;
    height = area_height;
    UpdateScale();
    width_before_scaling = area_width;
    height_before_scaling = area_height;
    width *= final_scale;
    height *= final_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) CoverVirtualScreen();
}

void UICompMarker::Draw() {
    // The designer's resize mode tries other virtual screen sizes; the area follows them.
    if (UIHost::Instance().resize_mode) UpdateLayout();
    if (enables_scissor) {
        float x = 0.0f, y = 0.0f;
        GetTopLeft(&x, &y);
        dr->graphics->DR_Graphics_PushScissorRectangle(UITruncateToInt(x), UITruncateToInt(y), UITruncateToInt(width),
                                                       UITruncateToInt(height));
    }
    if (disables_scissor) dr->graphics->DR_Graphics_PopScissorRectangle();
}
