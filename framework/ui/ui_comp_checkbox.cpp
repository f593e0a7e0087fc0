// The checkbox component: its properties, the toggle on click, its size from the box and the
// text, and its drawing.
#include "framework/ui/ui_comp_checkbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp_button.h"

namespace {

dr_graphics_api_t* CheckboxGraphics() { return dr ? dr->graphics : nullptr; }


}  // namespace

UICompCheckbox::UICompCheckbox()
    : state(0),
      toggle_value_on_click(false),
      padding_before_text(12.0f),
      bm_idle(nullptr),
      bm_over(nullptr),
      bm_pressed(nullptr),
      bm_disabled(nullptr),
      bm_marker(nullptr),
      font(nullptr),
      textbox_width(0),
      text_color{1.0f, 1.0f, 1.0f, 1.0f},
      text_y_offset(0.0f),
      text_scale(1.0f) {
    type = kType;
}

UICompCheckbox::~UICompCheckbox() = default;

void UICompCheckbox::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompCheckbox C;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "checkbox.value", new UIValueInteger(UI_MEMBER(C, state), s));
    R::Append(list, "checkbox.text", new UIValueString(UI_MEMBER(C, text), s | UIVALUE_NEEDS_REFRESH | UIVALUE_DYNAMIC));
    R::Append(list, "checkbox.toggle_value_on_click", new UIValueBoolean(UI_MEMBER(C, toggle_value_on_click), s));
    R::Append(list, "checkbox.padding_before_text", new UIValueFloat(UI_MEMBER(C, padding_before_text), s));
    R::Append(list, "checkbox.bm_idle", new UIValueBitmap(UI_MEMBER(C, bm_idle), s));
    R::Append(list, "checkbox.bm_over", new UIValueBitmap(UI_MEMBER(C, bm_over), s));
    R::Append(list, "checkbox.bm_pressed", new UIValueBitmap(UI_MEMBER(C, bm_pressed), s));
    R::Append(list, "checkbox.bm_disabled", new UIValueBitmap(UI_MEMBER(C, bm_disabled), s));
    R::Append(list, "checkbox.bm_marker", new UIValueBitmap(UI_MEMBER(C, bm_marker), s));
    R::Append(list, "checkbox.font", new UIValueFont(UI_MEMBER(C, font), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "checkbox.textbox_width", new UIValueInteger(UI_MEMBER(C, textbox_width), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "checkbox.text_color", new UIValueColor(UI_MEMBER(C, text_color), s));
    R::Append(list, "checkbox.text_y_offset", new UIValueFloat(UI_MEMBER(C, text_y_offset), s));
    R::Append(list, "checkbox.text_scale", new UIValueFloat(UI_MEMBER(C, text_scale), s));
}

// ---- Texts ----

void UICompCheckbox::SetText(const char* format, ...) {
    String formatted;
    if (format) {
        va_list args;
        va_start(args, format);
        formatted = UIFormatText(format, args);
        va_end(args);
    }
    if (formatted.IsEmpty()) {
        text = String();
        shown_text = String();
        return;
    }
    text = static_cast<String&&>(formatted);
    UpdateText();
    UpdateLayout();
    ReportDynamicText(text.c_str());
}

void UICompCheckbox::UpdateText() { shown_text = UIShownText(text, localize); }

void UICompCheckbox::SetFont(dr_font_t* new_font) {
    font = new_font;
    relayout = true;
    MarkAncestorsForRelayout();
}

// ---- Input ----

void UICompCheckbox::OnClick(void* release_sound_instance) {
    (void)release_sound_instance;
    toggled_on_last_click = toggle_value_on_click;
    if (toggle_value_on_click) state = state == 0 ? 1 : 0;
}

// ---- Copies ----

UIComp* UICompCheckbox::Clone(const char* new_name) {
    UICompCheckbox* copy = new UICompCheckbox;
    InitClone(copy, new_name);
    return copy;
}

void UICompCheckbox::Refresh() { UIComp::Refresh(); }

bool UICompCheckbox::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompCheckbox* t = static_cast<const UICompCheckbox*>(template_comp_in);
    bm_idle = t->bm_idle;
    bm_over = t->bm_over;
    bm_pressed = t->bm_pressed;
    bm_disabled = t->bm_disabled;
    bm_marker = t->bm_marker;
    font = t->font;
    if (t->text.text) {
        // Copied first: a template copied into itself reads its own text.
        const String kept = t->text;
        SetText("%s", kept.text);
    } else {
        text = String();
        shown_text = String();
    }
    textbox_width = t->textbox_width;
    memcpy(text_color, t->text_color, sizeof text_color);
    state = t->state;
    toggle_value_on_click = t->toggle_value_on_click;
    text_y_offset = t->text_y_offset;
    text_scale = t->text_scale;
    padding_before_text = t->padding_before_text;
    UpdateLayout();
    return true;
}

// ---- Layout ----

void UICompCheckbox::UpdateLayout() {
    float layout_width = 1.0f, layout_height = 1.0f;
    if (bm_idle) {
        layout_width = (float)bm_idle->width;
        layout_height = (float)bm_idle->height;
    }
    dr_graphics_api_t* g = CheckboxGraphics();
    if (!text.IsEmpty() && shown_text.text) {
        float text_width = 0.0f, text_height = 0.0f;
        if (g && font) {
            const float zero = 0.0f, one = 1.0f;
            g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
            g->DR_Graphics_SetTextWrapWidth(&zero);
            g->DR_Graphics_GetTextSize(font, &text_width, &text_height, "%s", shown_text.text);
            g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        }
        if (textbox_width > 0 && text_width > (float)textbox_width) text_width = (float)textbox_width;
        layout_width += padding_before_text + text_width;
        if (layout_height < text_height) layout_height = text_height;
    }
    width_before_scaling = layout_width;
    height_before_scaling = layout_height;
    width = layout_width;
    height = layout_height;
    const float scale_now = UpdateScale();
    width = layout_width * scale_now;
    height = layout_height * scale_now;
}

// ---- Drawing ----

void UICompCheckbox::Draw() {
    dr_graphics_api_t* g = CheckboxGraphics();
    if (!g) return;
    const float alpha_now = color[3] * GetFinalAlpha();
    if (alpha_now <= 0.0f) return;
    float rgb[3] = {color[0], color[1], color[2]};
    if (UIBlendPremultipliesColor(blend_mode)) {
        for (float& channel : rgb) channel *= alpha_now;
    }
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&alpha_now);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    BeginShaderEffect();

    const float origin = 0.0f;
    dr_bitmap_t* box = IsActive() ? bm_idle : bm_disabled;
    if (box) g->DR_Graphics_DrawBitmap(box, &origin, &origin);
    if (bm_over && hover_value > 0.0f) {
        const float over_alpha = hover_value * alpha_now;
        g->DR_Graphics_SetAlpha(&over_alpha);
        g->DR_Graphics_DrawBitmap(bm_over, &origin, &origin);
    }
    if (bm_pressed && hover_value > 0.0f && press_value > 0.0f) {
        const float pressed_alpha = press_value * alpha_now;
        g->DR_Graphics_SetAlpha(&pressed_alpha);
        g->DR_Graphics_DrawBitmap(bm_pressed, &origin, &origin);
    }
    if (bm_marker && state != 0) {
        g->DR_Graphics_SetAlpha(&alpha_now);
        g->DR_Graphics_DrawBitmap(bm_marker, &origin, &origin);
    }
    if (font && shown_text.text) {
        const float text_alpha = alpha_now * text_color[3];
        g->DR_Graphics_SetAlpha(&text_alpha);
        const int32_t align = UI_ALIGN_VCENTER;
        g->DR_Graphics_SetTextAlign(&align);
        const float zero = 0.0f, one = 1.0f;
        g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
        const float wrap = (float)textbox_width;
        g->DR_Graphics_SetTextWrapWidth(&wrap);
        const float x = (bm_idle ? (float)bm_idle->width : 1.0f) + padding_before_text;
        const float y = height_before_scaling * 0.5f + text_y_offset;
        g->DR_Graphics_DrawText(font, &x, &y, "%s", shown_text.text);
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        g->DR_Graphics_SetTextWrapWidth(&zero);
    }
    EndShaderEffect();
}

// ---- Resources ----

void UICompCheckbox::ChangeResourceState(int32_t mode) {
    dr_bitmap_t** members[] = {&bm_idle, &bm_over, &bm_pressed, &bm_disabled, &bm_marker};
    if (mode == UI_RESOURCES_RELEASE) {
        dr_graphics_api_t* g = CheckboxGraphics();
        if (!g) return;
        for (dr_bitmap_t** member : members)
            if (*member) g->DR_Graphics_ReleaseBitmap(*member);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    for (dr_bitmap_t** member : members) UIAcquireComponentBitmap(member);
    UpdateLayout();
}
