// The button component: its properties, its size from bitmaps, icon and text, the blending of
// its four looks, its drawing and its share of the bitmaps' references.
#include "framework/ui/ui_comp_button.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_shader_effects.h"

namespace {

dr_graphics_api_t* ButtonGraphics() { return dr ? dr->graphics : nullptr; }


void SetColor4(float* out, float r, float g, float b, float a) {
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
}

float Mix(float from, float to, float t) { return from * (1.0f - t) + to * t; }

}  // namespace

bool UIIsRealBitmap(const dr_bitmap_t* bitmap) {
    return bitmap && !(bitmap->name && bitmap->name[0] == '!') && bitmap->width > 0;
}

UICompButton::UICompButton()
    : font(nullptr),
      text_shader_effect(nullptr),
      textbox_width(0.0f),
      scale_idle(1.0f),
      scale_over(1.0f),
      scale_pressed(1.0f),
      scale_disabled(1.0f),
      text_scale_idle(1.0f),
      text_scale_over(1.0f),
      text_scale_pressed(1.0f),
      text_scale_disabled(1.0f),
      dynamic_text_scale_limits{1.0f, 1.0f},
      text_offset{0.0f, 0.0f},
      text_align(UI_ALIGN_VCENTER | UI_ALIGN_HCENTER),
      icon_shader_effect(nullptr),
      bm_icon(nullptr),
      bm_icon_disabled(nullptr),
      icon_offset{0.0f, 0.0f},
      icon_scale(1.0f),
      bm_idle(nullptr),
      bm_over(nullptr),
      bm_pressed(nullptr),
      bm_disabled(nullptr),
      button_draw_mode(UI_BUTTON_FIXED_SIZE),
      ninepatch_width(0),
      ninepatch_height(0),
      ninepatch_margin(0),
      adjust_ninepatch_width_based_on_text_length(false),
      text_padding_horizontal(20),
      text_padding_vertical(20),
      draw_content_first(false),
      dynamic_text_scale(1.0f) {
    type = kType;
    for (float* c : {text_color_idle, text_color_over, text_color_pressed, text_color_disabled, bitmap_color_idle,
                     bitmap_color_over, bitmap_color_pressed, bitmap_color_disabled, icon_color})
        SetColor4(c, 1.0f, 1.0f, 1.0f, 1.0f);
}

// The texts free themselves; bitmaps are released by the UI set's resource change.
UICompButton::~UICompButton() = default;

void UICompButton::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompButton B;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "button.font", new UIValueFont(UI_MEMBER(B, font), s));
    R::Append(list, "button.text", new UIValueString(UI_MEMBER(B, text), s | UIVALUE_NEEDS_REFRESH | UIVALUE_DYNAMIC));
    R::Append(list, "button.text_shader_effect", new UIValueShaderEffect(UI_MEMBER(B, text_shader_effect), s));
    R::Append(list, "button.textbox_width", new UIValueFloat(UI_MEMBER(B, textbox_width), s));
    R::Append(list, "button.text_color_idle", new UIValueColor(UI_MEMBER(B, text_color_idle), s));
    R::Append(list, "button.text_color_over", new UIValueColor(UI_MEMBER(B, text_color_over), s));
    R::Append(list, "button.text_color_pressed", new UIValueColor(UI_MEMBER(B, text_color_pressed), s));
    R::Append(list, "button.text_color_disabled", new UIValueColor(UI_MEMBER(B, text_color_disabled), s));
    R::Append(list, "button.bitmap_color_idle", new UIValueColor(UI_MEMBER(B, bitmap_color_idle), s));
    R::Append(list, "button.bitmap_color_over", new UIValueColor(UI_MEMBER(B, bitmap_color_over), s));
    R::Append(list, "button.bitmap_color_pressed", new UIValueColor(UI_MEMBER(B, bitmap_color_pressed), s));
    R::Append(list, "button.bitmap_color_disabled", new UIValueColor(UI_MEMBER(B, bitmap_color_disabled), s));
    R::Append(list, "button.scale_idle", new UIValueFloat(UI_MEMBER(B, scale_idle), s));
    R::Append(list, "button.scale_over", new UIValueFloat(UI_MEMBER(B, scale_over), s));
    R::Append(list, "button.scale_pressed", new UIValueFloat(UI_MEMBER(B, scale_pressed), s));
    R::Append(list, "button.scale_disabled", new UIValueFloat(UI_MEMBER(B, scale_disabled), s));
    R::Append(list, "button.text_scale_idle", new UIValueFloat(UI_MEMBER(B, text_scale_idle), s));
    R::Append(list, "button.text_scale_over", new UIValueFloat(UI_MEMBER(B, text_scale_over), s));
    R::Append(list, "button.text_scale_pressed", new UIValueFloat(UI_MEMBER(B, text_scale_pressed), s));
    R::Append(list, "button.text_scale_disabled", new UIValueFloat(UI_MEMBER(B, text_scale_disabled), s));
    R::Append(list, "button.dynamic_text_scale_limits", new UIValueFloat2(UI_MEMBER(B, dynamic_text_scale_limits), s));
    R::Append(list, "button.text_offset", new UIValueFloat2(UI_MEMBER(B, text_offset), s));
    R::Append(list, "button.text_align",
              new UIValueFlags(UI_MEMBER(B, text_align), s, "RIGHT,BOTTOM,VCENTER,HCENTER"));
    R::Append(list, "button.icon_shader_effect", new UIValueShaderEffect(UI_MEMBER(B, icon_shader_effect), s));
    R::Append(list, "button.bm_icon", new UIValueBitmap(UI_MEMBER(B, bm_icon), s | UIVALUE_DYNAMIC));
    R::Append(list, "button.bm_icon_disabled", new UIValueBitmap(UI_MEMBER(B, bm_icon_disabled), s | UIVALUE_DYNAMIC));
    R::Append(list, "button.icon_color", new UIValueColor(UI_MEMBER(B, icon_color), s));
    R::Append(list, "button.icon_offset", new UIValueFloat2(UI_MEMBER(B, icon_offset), s));
    R::Append(list, "button.icon_scale", new UIValueFloat(UI_MEMBER(B, icon_scale), s));
    R::Append(list, "button.bm_idle", new UIValueBitmap(UI_MEMBER(B, bm_idle), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "button.bm_over", new UIValueBitmap(UI_MEMBER(B, bm_over), s));
    R::Append(list, "button.bm_pressed", new UIValueBitmap(UI_MEMBER(B, bm_pressed), s));
    R::Append(list, "button.bm_disabled", new UIValueBitmap(UI_MEMBER(B, bm_disabled), s));
    R::Append(list, "button.draw_mode",
              new UIValueEnumeration(UI_MEMBER(B, button_draw_mode), s, "FIXED_SIZE,NINEPATCH"));
    R::Append(list, "button.ninepatch_width", new UIValueInteger(UI_MEMBER(B, ninepatch_width), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "button.ninepatch_height",
              new UIValueInteger(UI_MEMBER(B, ninepatch_height), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "button.ninepatch_margin", new UIValueInteger(UI_MEMBER(B, ninepatch_margin), s));
    R::Append(list, "button.adjust_ninepatch_width_based_on_text_length",
              new UIValueBoolean(UI_MEMBER(B, adjust_ninepatch_width_based_on_text_length), s));
    R::Append(list, "button.text_padding_horizontal", new UIValueInteger(UI_MEMBER(B, text_padding_horizontal), s));
    R::Append(list, "button.text_padding_vertical", new UIValueInteger(UI_MEMBER(B, text_padding_vertical), s));
    R::Append(list, "button.draw_content_first", new UIValueBoolean(UI_MEMBER(B, draw_content_first), s));
}

bool UICompButton::HasUsableFont() const { return font && font->name && font->name[0] != '!'; }

bool UICompButton::FontHasOwnShader() const { return font && (font->flags & DRI_FONT_DISTANCE_FIELD) != 0; }

// ---- Texts ----

void UICompButton::SetText(const char* format, ...) {
    if (!format) {
        text = String();
        shown_text = String();
        return;
    }
    va_list args;
    va_start(args, format);
    String formatted = UIFormatText(format, args);
    va_end(args);
    // Kept as given: escapes were resolved where the text entered (the UI file reader, the
    // script and designer text form), so a text applied again keeps its backslashes.
    text = static_cast<String&&>(formatted);
    UpdateText();
    UpdateLayout();
    ReportDynamicText(text.c_str());
}

void UICompButton::UpdateText() { shown_text = UIShownText(text, localize); }

// ---- Setters ----

void UICompButton::SetIconBitmap(dr_bitmap_t* bitmap) {
    if (bitmap == bm_icon) return;
    if (bitmap) {
        UIComp::SetBitmap(&bm_icon, bitmap->name);
    } else {
        ReleaseBitmap(bm_icon);
        bm_icon = nullptr;
    }
    UpdateLayout();
}

void UICompButton::SetBitmap(dr_bitmap_t* bitmap) {
    if (bitmap == bm_idle && bitmap) return;
    dr_graphics_api_t* g = ButtonGraphics();
    if (!bitmap && g && g->DR_Graphics_GetBitmap) bitmap = g->DR_Graphics_GetBitmap("!NONE");
    if (bitmap == bm_idle) return;
    UIComp::SetBitmap(&bm_idle, bitmap && bitmap->name ? bitmap->name : "!NONE");
    UpdateLayout();
}

void UICompButton::SetFont(dr_font_t* new_font) {
    font = new_font;
    if (text.IsEmpty()) return;
    relayout = true;
    MarkAncestorsForRelayout();
}

void UICompButton::SetTextAlign(int32_t flags) {
    text_align = flags;
    MarkForRelayout();
}

void UICompButton::SetSize(float new_width, float new_height) {
    if (button_draw_mode != UI_BUTTON_NINEPATCH) return;
    if (new_width > 0.0f) ninepatch_width = UITruncateToInt(new_width);
    if (new_height > 0.0f) ninepatch_height = UITruncateToInt(new_height);
    UpdateLayout();
    MarkForRelayout();
}

// ---- Copies ----

UIComp* UICompButton::Clone(const char* new_name) {
    UICompButton* copy = new UICompButton;
    InitClone(copy, new_name);
    return copy;
}

bool UICompButton::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompButton* t = static_cast<const UICompButton*>(template_comp_in);
    bm_idle = t->bm_idle;
    bm_over = t->bm_over;
    bm_pressed = t->bm_pressed;
    bm_disabled = t->bm_disabled;
    bm_icon = t->bm_icon;
    bm_icon_disabled = t->bm_icon_disabled;
    memcpy(text_color_idle, t->text_color_idle, sizeof text_color_idle);
    memcpy(text_color_over, t->text_color_over, sizeof text_color_over);
    memcpy(text_color_pressed, t->text_color_pressed, sizeof text_color_pressed);
    memcpy(text_color_disabled, t->text_color_disabled, sizeof text_color_disabled);
    memcpy(bitmap_color_idle, t->bitmap_color_idle, sizeof bitmap_color_idle);
    memcpy(bitmap_color_over, t->bitmap_color_over, sizeof bitmap_color_over);
    memcpy(bitmap_color_pressed, t->bitmap_color_pressed, sizeof bitmap_color_pressed);
    memcpy(bitmap_color_disabled, t->bitmap_color_disabled, sizeof bitmap_color_disabled);
    memcpy(icon_color, t->icon_color, sizeof icon_color);
    scale_idle = t->scale_idle;
    scale_over = t->scale_over;
    scale_pressed = t->scale_pressed;
    scale_disabled = t->scale_disabled;
    text_scale_idle = t->text_scale_idle;
    text_scale_over = t->text_scale_over;
    text_scale_pressed = t->text_scale_pressed;
    text_scale_disabled = t->text_scale_disabled;
    dynamic_text_scale_limits[0] = t->dynamic_text_scale_limits[0];
    dynamic_text_scale_limits[1] = t->dynamic_text_scale_limits[1];
    font = t->font;
    text_shader_effect = t->text_shader_effect;
    icon_shader_effect = t->icon_shader_effect;
    textbox_width = t->textbox_width;
    text_align = t->text_align;
    text_offset[0] = t->text_offset[0];
    text_offset[1] = t->text_offset[1];
    icon_offset[0] = t->icon_offset[0];
    icon_offset[1] = t->icon_offset[1];
    icon_scale = t->icon_scale;
    draw_content_first = t->draw_content_first;
    control_mask = t->control_mask;
    button_draw_mode = t->button_draw_mode;
    ninepatch_width = t->ninepatch_width;
    ninepatch_height = t->ninepatch_height;
    ninepatch_margin = t->ninepatch_margin;
    adjust_ninepatch_width_based_on_text_length = t->adjust_ninepatch_width_based_on_text_length;
    text_padding_horizontal = t->text_padding_horizontal;
    text_padding_vertical = t->text_padding_vertical;
    // Copied first: a template copied into itself reads its own text.
    const String kept = t->text.text ? t->text : text;
    if (kept.text) SetText("%s", kept.text);
    UpdateLayout();
    return true;
}

// ---- Layout ----

void UICompButton::UpdateLayout() {
    dr_graphics_api_t* g = ButtonGraphics();
    const bool has_shown = shown_text.text != nullptr;
    float text_width = 0.0f, text_height = 0.0f;
    if (has_shown) {
        PrepareTextRendering();
        if (g && HasUsableFont()) {
            const float zero = 0.0f, one = 1.0f;
            g->DR_Graphics_SetTextTransform(&text_scale_idle, &text_scale_idle, &zero);
            g->DR_Graphics_GetTextSize(font, &text_width, &text_height, "%s", shown_text.text);
            g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        }
    }
    const float horizontal_padding = (float)text_padding_horizontal;
    const float vertical_padding = (float)text_padding_vertical;
    float layout_width = 0.0f, layout_height = 0.0f;
    if (button_draw_mode == UI_BUTTON_NINEPATCH) {
        if (adjust_ninepatch_width_based_on_text_length && HasUsableFont() && has_shown)
            ninepatch_width = UITruncateToInt(text_width + 2.0f * horizontal_padding);
        // Twice a margin near the int range's ends is held there.
        const int32_t least = ClampToInt(2 * static_cast<long long>(ninepatch_margin));
        if (ninepatch_width < least) ninepatch_width = least;
        if (ninepatch_height < least) ninepatch_height = least;
        layout_width = ninepatch_width > 0 ? (float)ninepatch_width : 0.0f;
        layout_height = ninepatch_height > 0 ? (float)ninepatch_height : 0.0f;
    } else {
        if (UIIsRealBitmap(bm_idle)) {
            layout_width = (float)bm_idle->width;
            layout_height = (float)bm_idle->height;
        }
        if (UIIsRealBitmap(bm_icon)) {
            if (layout_width < (float)bm_icon->width) layout_width = (float)bm_icon->width;
            if (layout_height < (float)bm_icon->height) layout_height = (float)bm_icon->height;
        }
    }
    if (has_shown && !UIIsRealBitmap(bm_idle)) {
        if (layout_width < text_width + 2.0f * horizontal_padding) layout_width = text_width + 2.0f * horizontal_padding;
        if (layout_height < text_height + 2.0f * vertical_padding) layout_height = text_height + 2.0f * vertical_padding;
    }
    if (has_shown) {
        dynamic_text_scale = 1.0f;
        if (textbox_width >= 2.0f && text_width > 0.0f) {
            float fitted = (layout_width - 2.0f * horizontal_padding) / text_width;
            if (fitted < dynamic_text_scale_limits[0]) fitted = dynamic_text_scale_limits[0];
            if (fitted > dynamic_text_scale_limits[1]) fitted = dynamic_text_scale_limits[1];
            dynamic_text_scale = fitted;
        }
    }
    width_before_scaling = layout_width;
    height_before_scaling = layout_height;
    width = layout_width;
    height = layout_height;
    const float scale_now = UpdateScale();
    width = layout_width * scale_now;
    height = layout_height * scale_now;
}

// ---- Looks ----

float UICompButton::BlendState(float idle, float over, float pressed, float disabled) const {
    float value = active ? idle : disabled;
    if (hover_value > 0.0f) {
        value = Mix(value, over, hover_value);
        if (press_value > 0.0f) value = Mix(value, pressed, press_value);
    }
    return value;
}

void UICompButton::BlendColor(const float* idle, const float* over, const float* pressed, const float* disabled,
                              float* out) const {
    for (int i = 0; i < 4; i++) out[i] = BlendState(idle[i], over[i], pressed[i], disabled[i]);
}

float UICompButton::GetStateTextScale() {
    const float blended = BlendState(text_scale_idle, text_scale_over, text_scale_pressed, text_scale_disabled);
    dr_graphics_api_t* g = ButtonGraphics();
    float fit = 1.0f;
    if (g && HasUsableFont() && shown_text.text) {
        const float measure_scale = text_scale_idle * dynamic_text_scale;
        const float zero = 0.0f;
        g->DR_Graphics_SetTextTransform(&measure_scale, &measure_scale, &zero);
        const float measured = g->DR_Graphics_GetTextWidth(font, "%s", shown_text.text);
        const float available = width_before_scaling - 2.0f * (float)text_padding_horizontal;
        // A bitmap narrower than both paddings leaves no room: the text shrinks to nothing
        // rather than turning over with a negative scale.
        if (measured > available && measured > 0.0f) fit = available > 0.0f ? available / measured : 0.0f;
    }
    return blended * fit * dynamic_text_scale;
}

// ---- Drawing ----

void UICompButton::DrawStateBitmap(dr_bitmap_t* bitmap, float factor) {
    dr_graphics_api_t* g = ButtonGraphics();
    if (!g || !UIIsRealBitmap(bitmap)) return;
    const float s = BlendState(scale_idle, scale_over, scale_pressed, scale_disabled) * factor;
    if (button_draw_mode == UI_BUTTON_NINEPATCH) {
        const float w = (float)ninepatch_width, h = (float)ninepatch_height;
        DrawNinePatchBitmap(bitmap, (1.0f - s) * w * 0.5f, (1.0f - s) * h * 0.5f, s * w, s * h, ninepatch_margin,
                            ninepatch_margin, ninepatch_margin, ninepatch_margin);
        return;
    }
    const float x = width_before_scaling * 0.5f, y = height_before_scaling * 0.5f, angle = 0.0f;
    g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &s);
}

void UICompButton::DrawContent(float state_scale, float final_alpha, float text_scale, const float* text_color) {
    dr_graphics_api_t* g = ButtonGraphics();
    if (!g) return;
    const float zero = 0.0f, one = 1.0f;
    if (bm_icon || bm_icon_disabled) {
        if (icon_shader_effect) {
            const float phase = UIHost::Instance().phase;
            UIShaderEffects& effects = GetUIShaderEffects();
            effects.SetDrawKeys(icon_shader_effect, screen, phase, this);
            effects.Bind(icon_shader_effect);
        } else {
            g->DR_Graphics_SetShader(nullptr);
        }
        dr_bitmap_t* icon = (!active && bm_icon_disabled) ? bm_icon_disabled : bm_icon;
        if (UIIsRealBitmap(icon)) {
            const float icon_alpha = color[3] * final_alpha * icon_color[3];
            g->DR_Graphics_SetAlpha(&icon_alpha);
            g->DR_Graphics_SetColor(&icon_color[0], &icon_color[1], &icon_color[2]);
            const float x = width_before_scaling * 0.5f + icon_offset[0] * state_scale;
            const float y = height_before_scaling * 0.5f + icon_offset[1] * icon_scale * state_scale;
            const float s = icon_scale * state_scale;
            g->DR_Graphics_DrawBitmapRS(icon, &x, &y, &zero, &s);
        }
        if (icon_shader_effect) g->DR_Graphics_SetShader(nullptr);
    }
    if (!font || !shown_text.text) return;
    PrepareTextRendering();
    g->DR_Graphics_SetShader(nullptr);
    const float text_alpha = color[3] * final_alpha * text_color[3];
    g->DR_Graphics_SetAlpha(&text_alpha);
    g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
    g->DR_Graphics_SetTextAlign(&text_align);
    g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    const float half_width = width_before_scaling * 0.5f, half_height = height_before_scaling * 0.5f;
    float x = half_width + text_offset[0] * state_scale;
    float y = half_height + text_offset[1] * state_scale;
    if (!(text_align & UI_ALIGN_HCENTER)) {
        const float shift = half_width - (float)text_padding_horizontal;
        x += (text_align & UI_ALIGN_RIGHT) ? shift : -shift;
    }
    if (!(text_align & UI_ALIGN_VCENTER)) {
        const float shift = half_height - (float)text_padding_vertical;
        y += (text_align & UI_ALIGN_BOTTOM) ? shift : -shift;
    }
    const bool own_shader = FontHasOwnShader();
    if (text_shader_effect) {
        const float phase = UIHost::Instance().phase;
        UIShaderEffects& effects = GetUIShaderEffects();
        effects.SetDrawKeys(text_shader_effect, screen, phase, nullptr);
        if (own_shader && g->DR_Graphics_SetSecondaryShader)
            g->DR_Graphics_SetSecondaryShader(effects.GetShader(text_shader_effect));
    }
    g->DR_Graphics_DrawText(font, &x, &y, "%s", shown_text.text);
    if (text_shader_effect) {
        if (own_shader && g->DR_Graphics_SetSecondaryShader) g->DR_Graphics_SetSecondaryShader(nullptr);
        else g->DR_Graphics_SetShader(nullptr);
    }
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
}

void UICompButton::DrawEditOutline() const {
    dr_graphics_api_t* g = ButtonGraphics();
    const float yellow = 1.0f, none = 0.0f, one = 1.0f;
    g->DR_Graphics_SetColor(&yellow, &yellow, &none);
    g->DR_Graphics_SetAlpha(&one);
    const float cx = width_before_scaling * 0.5f + text_offset[0];
    const float cy = height_before_scaling * 0.5f + text_offset[1];
    const float x0 = cx - textbox_width * 0.5f, x1 = cx + textbox_width * 0.5f;
    g->DR_Graphics_DrawLine(&x0, &cy, &x1, &cy);
    g->DR_Graphics_DrawLine(&x1, &cy, &x1, &cy);
    g->DR_Graphics_DrawLine(&x1, &cy, &x0, &cy);
    g->DR_Graphics_DrawLine(&x0, &cy, &x0, &cy);
    const float left = cx - 5.0f, top = cy - 5.0f, ten = 10.0f;
    g->DR_Graphics_DrawRect(&left, &cy, &ten, &one);
    g->DR_Graphics_DrawRect(&cx, &top, &one, &ten);
    g->DR_Graphics_SetColor(&one, &one, &one);
}

void UICompButton::Draw() {
    dr_graphics_api_t* g = ButtonGraphics();
    if (!g) return;
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);

    const float state_scale = BlendState(scale_idle, scale_over, scale_pressed, scale_disabled);
    const float text_scale = GetStateTextScale();
    float text_color[4], bitmap_color[4];
    BlendColor(text_color_idle, text_color_over, text_color_pressed, text_color_disabled, text_color);
    BlendColor(bitmap_color_idle, bitmap_color_over, bitmap_color_pressed, bitmap_color_disabled, bitmap_color);
    const float final_alpha = GetFinalAlpha();

    dr_bitmap_t* base = IsActive() ? bm_idle : bm_disabled;
    if (base && base->width <= 0) base = nullptr;

    if (draw_content_first) DrawContent(state_scale, final_alpha, text_scale, text_color);

    const float bitmap_alpha = color[3] * final_alpha * bitmap_color[3];
    if (bitmap_alpha <= 0.0f) return;

    BeginShaderEffect();
    float rgb[3] = {color[0] * bitmap_color[0], color[1] * bitmap_color[1], color[2] * bitmap_color[2]};
    if (UIBlendPremultipliesColor(blend_mode)) {
        for (float& channel : rgb) channel *= bitmap_alpha;
    }
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&bitmap_alpha);
    DrawStateBitmap(base, 1.0f);

    if (hover_value > 0.0f) {
        const float over_alpha = hover_value * color[3] * final_alpha * bitmap_color_over[3];
        g->DR_Graphics_SetAlpha(&over_alpha);
        DrawStateBitmap(bm_over, 1.0f);
        if (press_value > 0.0f) {
            // The pressed overlay fades with the over colour's alpha too.
            const float pressed_alpha = press_value * color[3] * final_alpha * bitmap_color_over[3];
            g->DR_Graphics_SetAlpha(&pressed_alpha);
            DrawStateBitmap(bm_pressed, 1.0f);
        }
    }

    if (!draw_content_first) DrawContent(state_scale, final_alpha, text_scale, text_color);

    if (UIHost::Instance().edit_mode) DrawEditOutline();

    EndShaderEffect();
    const float one = 1.0f;
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
}

// ---- Resources ----

void UICompButton::ChangeResourceState(int32_t mode) {
    dr_bitmap_t** members[] = {&bm_idle, &bm_over, &bm_pressed, &bm_disabled, &bm_icon, &bm_icon_disabled};
    if (mode == UI_RESOURCES_RELEASE) {
        dr_graphics_api_t* g = ButtonGraphics();
        if (!g) return;
        // The handles stay, so that the next load takes the references again by name.
        for (dr_bitmap_t** member : members)
            if (*member) g->DR_Graphics_ReleaseBitmap(*member);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    for (dr_bitmap_t** member : members) UIAcquireComponentBitmap(member);
    UpdateLayout();
}
