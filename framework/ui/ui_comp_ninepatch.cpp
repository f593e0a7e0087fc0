// The nine-patch component: a frame or panel background of any size from one bitmap, whose
// corners keep their pixel size (or shrink together when the rectangle is smaller than them);
// its size is set or follows the extent of its children.
#include "framework/ui/ui_comp_ninepatch.h"

#include <math.h>

#include "engine/core/dr_api.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_value.h"

namespace {

uint32_t ChannelByte(float value) {
    const int32_t byte = UITruncateToInt(value * 255.0f);
    return static_cast<uint32_t>(byte < 0 ? 0 : (byte > 255 ? 255 : byte));
}

}  // namespace

#define NP_MEMBER(field) \
    (UIValueMember{[](UIComp* comp) -> void* { return &(static_cast<UICompNinePatch*>(comp)->field); }})

UICompNinePatch::UICompNinePatch() {
    type = kType;
    interactive = false;
}

void UICompNinePatch::BuildProperties(UICompPropertyList* list) {
    using R = UICompPropertyRegistry;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "ninepatch.bitmap", new UIValueBitmap(NP_MEMBER(bitmap), s));
    R::Append(list, "ninepatch.rectangle_width", new UIValueInteger(NP_MEMBER(rectangle_width), s));
    R::Append(list, "ninepatch.rectangle_height", new UIValueInteger(NP_MEMBER(rectangle_height), s));
    R::Append(list, "ninepatch.automatic_content_width", new UIValueBoolean(NP_MEMBER(automatic_content_width), s));
    R::Append(list, "ninepatch.automatic_content_height", new UIValueBoolean(NP_MEMBER(automatic_content_height), s));
    R::Append(list, "ninepatch.automatic_content_padding", new UIValueInteger(NP_MEMBER(automatic_content_padding), s));
    R::Append(list, "ninepatch.upper_left_corner_position_in_bitmap", new UIValueFloat2(NP_MEMBER(upper_left_corner), s));
    R::Append(list, "ninepatch.lower_right_corner_position_in_bitmap",
              new UIValueFloat2(NP_MEMBER(lower_right_corner), s));
}

UIComp* UICompNinePatch::Clone(const char* new_name) {
    UICompNinePatch* copy = new UICompNinePatch;
    InitClone(copy, new_name);
    return copy;
}

void UICompNinePatch::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) rectangle_width = UITruncateToInt(new_width);
    if (new_height > 0.0f) rectangle_height = UITruncateToInt(new_height);
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

void UICompNinePatch::ChangeResourceState(int32_t mode) {
    if (mode == UI_RESOURCES_RELEASE) {
        if (bitmap && dr && dr->graphics) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    UIAcquireComponentBitmap(&bitmap);
    UpdateLayout();
}

void UICompNinePatch::ResizeToDesignerPointer(float) {
    if (!bitmap || final_scale == 0.0f) return;
    const UIHost& sm = UIHost::Instance();
    float sx, sy;
    GetScreenPosition(&sx, &sy);
    float dx = fabsf(sm.mouse_x - sx), dy = fabsf(sm.mouse_y - sy);
    if (align & UI_ALIGN_HCENTER) dx *= 2.0f;
    if (align & UI_ALIGN_VCENTER) dy *= 2.0f;
    rectangle_width = UITruncateToInt(dx / final_scale);
    rectangle_height = UITruncateToInt(dy / final_scale);
    UpdateLayout();
}

bool UICompNinePatch::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompNinePatch* source = dynamic_cast<const UICompNinePatch*>(template_comp_in);
    if (source) {
        bitmap = source->bitmap;
        rectangle_width = source->rectangle_width;
        rectangle_height = source->rectangle_height;
        automatic_content_width = source->automatic_content_width;
        automatic_content_height = source->automatic_content_height;
        automatic_content_padding = source->automatic_content_padding;
        for (int i = 0; i < 2; i++) {
            upper_left_corner[i] = source->upper_left_corner[i];
            lower_right_corner[i] = source->lower_right_corner[i];
        }
    }
    UpdateLayout();
    return true;
}

void UICompNinePatch::UpdateLayout() {
    if (GetScreenUISet(screen) && (automatic_content_width || automatic_content_height) && final_scale != 0.0f) {
        float left, top;
        GetTopLeft(&left, &top);
        float ex, ey;
        MeasureChildrenExtent(this, left, top, &ex, &ey);
        const float padding = static_cast<float>(automatic_content_padding);
        if (automatic_content_width) rectangle_width = UITruncateToInt(ex / final_scale + padding);
        if (automatic_content_height) rectangle_height = UITruncateToInt(ey / final_scale + padding);
    }
    if (bitmap) {
        width_before_scaling = static_cast<float>(rectangle_width);
        height_before_scaling = static_cast<float>(rectangle_height);
    } else {
        width_before_scaling = height_before_scaling = 1.0f;
    }
    UpdateScale();
    width = truncf(width_before_scaling * final_scale);
    height = truncf(height_before_scaling * final_scale);
}

void UICompNinePatch::Draw() {
    const float draw_alpha = color[3] * GetFinalAlpha();
    if (draw_alpha <= 0.0f || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    BeginShaderEffect();
    float red = color[0], green = color[1], blue = color[2];
    if (UIBlendPremultipliesColor(blend_mode)) {
        red *= draw_alpha;
        green *= draw_alpha;
        blue *= draw_alpha;
    }
    g->DR_Graphics_SetColor(&red, &green, &blue);
    g->DR_Graphics_SetAlpha(&draw_alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    if (bitmap) {
        const uint32_t packed = ChannelByte(draw_alpha) << 24 | ChannelByte(color[0]) << 16 |
                                ChannelByte(color[1]) << 8 | ChannelByte(color[2]);
        DrawShrinkingNinePatch(bitmap, position_x, position_y, 0.0f, static_cast<float>(rectangle_width),
                               static_cast<float>(rectangle_height), upper_left_corner[0], upper_left_corner[1],
                               lower_right_corner[0], lower_right_corner[1], packed);
    }
    EndShaderEffect();
}
