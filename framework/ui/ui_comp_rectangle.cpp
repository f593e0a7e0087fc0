// The rectangle component: a filled rectangle in the component's colour, alpha, blend mode
// and filter; with STRETCH_TO_COVER_SCREEN it covers the whole screen.
#include "framework/ui/ui_comp_rectangle.h"

#include "engine/core/dr_api.h"
#include "framework/ui/ui_value.h"

UICompRectangle::UICompRectangle() : rectangle_width(0.0f), rectangle_height(0.0f) {
    type = kType;
    interactive = false;
}

void UICompRectangle::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(list, "rectangle.width",
                                   new UIValueFloat(UI_MEMBER(UICompRectangle, rectangle_width), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "rectangle.height",
                                   new UIValueFloat(UI_MEMBER(UICompRectangle, rectangle_height), UIVALUE_SAVED));
}

UIComp* UICompRectangle::Clone(const char* new_name) {
    UICompRectangle* copy = new UICompRectangle;
    InitClone(copy, new_name);
    return copy;
}

void UICompRectangle::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) rectangle_width = new_width;
    if (new_height > 0.0f) rectangle_height = new_height;
    UpdateLayout();
    MarkForRelayout();
}

bool UICompRectangle::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    // A component of this kind is always of this class when made by the factory; a plain
    // component carrying the kind has no rectangle size to copy.
    const UICompRectangle* source = dynamic_cast<const UICompRectangle*>(template_comp_in);
    if (source) {
        rectangle_width = source->rectangle_width;
        rectangle_height = source->rectangle_height;
    }
    UpdateLayout();
    return true;
}

void UICompRectangle::UpdateLayout() {
    width_before_scaling = rectangle_width;
    height_before_scaling = rectangle_height;
    // "width" and "height" carry the own "scale" once more on top of the final scale, and a
    // zero size still gives the designer something to grab.
    width = rectangle_width * scale;
    height = rectangle_height * scale;
    if (width == 0.0f) width = 16.0f;
    if (height == 0.0f) height = 16.0f;
    UpdateScale();
    width *= final_scale;
    height *= final_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) CoverVirtualScreen();
}

void UICompRectangle::Draw() {
    float draw_alpha = color[3] * GetFinalAlpha();
    if (draw_alpha <= 0.0f) return;
    BeginShaderEffect();
    float red = color[0], green = color[1], blue = color[2];
    if (UIBlendPremultipliesColor(blend_mode)) {
        red *= draw_alpha;
        green *= draw_alpha;
        blue *= draw_alpha;
    }
    dr->graphics->DR_Graphics_SetColor(&red, &green, &blue);
    dr->graphics->DR_Graphics_SetAlpha(&draw_alpha);
    dr->graphics->DR_Graphics_SetBlend(blend_mode);
    dr->graphics->DR_Graphics_SetFilterMode(pixel_filter);
    if (rectangle_width > 0.0f && rectangle_height > 0.0f) {
        const float x = 0.0f, y = 0.0f;
        dr->graphics->DR_Graphics_DrawRect(&x, &y, &width_before_scaling, &height_before_scaling);
    }
    EndShaderEffect();
}
