// The text box component: its properties, how its shown text is derived from the text, how
// the text is measured into a size and how it is drawn with an optional shadow.
#include "framework/ui/ui_comp_textbox.h"

#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/fonts/font.h"
#include "framework/ui/ui_shader_effects.h"
#include "framework/ui/ui_texts.h"

namespace {

// Shadow copies of texts shorter than this use a stack buffer.
enum { kShadowBufferSize = 2048 };

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

bool HasHighBytes(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; c++)
        if (*c >= 128) return true;
    return false;
}

// The second byte of the UTF-8 form of the six ISO-8859-1 letters Ä, Å, Ö, ä, å, ö (the first
// is 0xC3); 0 for every other byte.
unsigned char Latin1LetterTail(unsigned char c) {
    switch (c) {
        case 0xC4: return 0x84;
        case 0xC5: return 0x85;
        case 0xD6: return 0x96;
        case 0xE4: return 0xA4;
        case 0xE5: return 0xA5;
        case 0xF6: return 0xB6;
        default: return 0;
    }
}

String ConvertLatin1Letters(const char* text) {
    const size_t length = strlen(text);
    char* converted = static_cast<char*>(malloc(length * 2 + 1));
    if (!converted) return String(text);
    size_t out = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) {
        const unsigned char tail = Latin1LetterTail(*c);
        if (tail) {
            converted[out++] = (char)0xC3;
            converted[out++] = (char)tail;
        } else {
            converted[out++] = (char)*c;
        }
    }
    converted[out] = '\0';
    String result(converted);
    free(converted);
    return result;
}

// Copies text without its colour runs: each "|#" up to and including the next '|'. A run that
// is never closed ends the copy there, as the text renderer ends the drawn text there.
void StripColorRuns(const char* text, char* out) {
    size_t n = 0;
    for (const char* c = text; *c;) {
        if (c[0] == '|' && c[1] == '#') {
            const char* close = strchr(c + 2, '|');
            if (!close) break;
            c = close + 1;
            continue;
        }
        out[n++] = *c++;
    }
    out[n] = '\0';
}

}  // namespace

UICompTextbox::UICompTextbox()
    : font(nullptr),
      convert_latin1_to_utf8(false),
      fit_inside_textbox(false),
      textbox_width(0),
      text_horizontal_spacing(0.0f),
      text_vertical_spacing(0.0f),
      text_is_mapped(false),
      text_align(0),
      text_justify(false),
      shadow_alpha(1.0f),
      shadow_offset{0.0f, 0.0f},
      non_ascii(false) {
    type = kType;
    interactive = false;
    active = false;
}

// The texts free themselves; the font is the graphics service's and is not released here.
UICompTextbox::~UICompTextbox() = default;

void UICompTextbox::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    R::Append(list, "textbox.font", new UIValueFont(UI_MEMBER(UICompTextbox, font), UIVALUE_SAVED));
    R::Append(list, "textbox.convert_latin1_to_utf8",
              new UIValueBoolean(UI_MEMBER(UICompTextbox, convert_latin1_to_utf8), UIVALUE_SAVED));
    R::Append(list, "textbox.fit_inside_textbox",
              new UIValueBoolean(UI_MEMBER(UICompTextbox, fit_inside_textbox), UIVALUE_SAVED));
    R::Append(list, "textbox.textbox_width",
              new UIValueInteger(UI_MEMBER(UICompTextbox, textbox_width), UIVALUE_SAVED));
    R::Append(list, "textbox.text_horizontal_spacing",
              new UIValueFloat(UI_MEMBER(UICompTextbox, text_horizontal_spacing), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "textbox.text_vertical_spacing",
              new UIValueFloat(UI_MEMBER(UICompTextbox, text_vertical_spacing), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "textbox.text",
              new UIValueString(UI_MEMBER(UICompTextbox, text), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH | UIVALUE_DYNAMIC));
    R::Append(list, "textbox.text_is_mapped",
              new UIValueBoolean(UI_MEMBER(UICompTextbox, text_is_mapped), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "textbox.text_align",
              new UIValueFlags(UI_MEMBER(UICompTextbox, text_align), UIVALUE_SAVED, "RIGHT,BOTTOM,VCENTER,HCENTER"));
    R::Append(list, "textbox.text_justify",
              new UIValueBoolean(UI_MEMBER(UICompTextbox, text_justify), UIVALUE_SAVED));
    R::Append(list, "textbox.shadow_alpha", new UIValueFloat(UI_MEMBER(UICompTextbox, shadow_alpha), UIVALUE_SAVED));
    R::Append(list, "textbox.shadow_offset",
              new UIValueFloat2(UI_MEMBER(UICompTextbox, shadow_offset), UIVALUE_SAVED));
}

bool UICompTextbox::HasUsableFont() const { return font && font->name && font->name[0] != '!'; }

bool UICompTextbox::FontHasOwnShader() const { return font && (font->flags & DRI_FONT_DISTANCE_FIELD) != 0; }

void UICompTextbox::BeginShaderEffect() {
    if (!shader_effect) return;
    UIComp::BeginShaderEffect();
    if (!FontHasOwnShader()) return;
    // The base has set the effect's parameters and bound it; a font with a shader of its own
    // draws through the renderer's second slot, so the effect goes there and the first slot
    // goes back to the default.
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    if (g->DR_Graphics_SetShader) g->DR_Graphics_SetShader(nullptr);
    if (g->DR_Graphics_SetSecondaryShader) g->DR_Graphics_SetSecondaryShader(GetUIShaderEffects().GetShader(shader_effect));
}

void UICompTextbox::EndShaderEffect() {
    if (!shader_effect) return;
    if (!FontHasOwnShader()) {
        UIComp::EndShaderEffect();
        return;
    }
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetSecondaryShader) g->DR_Graphics_SetSecondaryShader(nullptr);
}

void UICompTextbox::ApplyText(String new_text) {
    text = static_cast<String&&>(new_text);
    UpdateText();
    if (!HasUsableFont()) return;
    UpdateLayout();
    ReportDynamicText(text.c_str());
}

void UICompTextbox::ClearText() {
    text = String();
    shown_text = String();
    non_ascii = false;
    UpdateLayout();
}

void UICompTextbox::SetText(const char* format, ...) {
    if (!format) {
        ClearText();
        return;
    }
    va_list args;
    va_start(args, format);
    String formatted = UIFormatText(format, args);
    va_end(args);
    // The text is kept as given: escapes were resolved where it entered (the UI file reader or
    // the script and designer text form), so a text applied again keeps its backslashes.
    ApplyText(static_cast<String&&>(formatted));
}

void UICompTextbox::AppendText(const char* format, ...) {
    if (!format) return;
    // Appended texts are cut at 4095 characters.
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return;
    if (text.IsEmpty()) SetText("%s", buffer);
    else SetText("%s%s", text.c_str(), buffer);
}

void UICompTextbox::SetTextAlign(int32_t flags) {
    text_align = flags;
    MarkForRelayout();
}

void UICompTextbox::SetTextboxWidth(int32_t new_width) {
    textbox_width = new_width;
    MarkForRelayout();
}

void UICompTextbox::SetFitInsideTextbox(bool on) {
    fit_inside_textbox = on;
    MarkForRelayout();
}

void UICompTextbox::UpdateText() {
    if (text_is_mapped) {
        shown_text = UITextById(text.c_str());
        save_dynamic_content_to_ui_xml = false;
    } else if (localize) {
        shown_text = UILocalize(text.c_str());
    } else {
        shown_text = text;
    }
    if (!HasHighBytes(text.c_str())) {
        non_ascii = false;
        return;
    }
    non_ascii = true;
    if (localize) {
        ReportProblem("Non ascii characters in reference text! Do not use them if you localize the string.");
    } else if (font && font->utf8 && convert_latin1_to_utf8) {
        shown_text = ConvertLatin1Letters(shown_text.c_str());
    }
}

void UICompTextbox::SetSize(float new_width, float new_height) {
    (void)new_height;
    if (new_width > 0.0f) {
        const int32_t whole = UITruncateToInt(new_width);
        textbox_width = whole < 10 ? 10 : whole;
    }
    // The text is applied again as it stands (a copy keeps an unset text unset).
    ApplyText(String(text));
    UpdateLayout();
    MarkForRelayout();
}

void UICompTextbox::Update(float dt) {
    (void)dt;
    if (inherit_angle) UpdateScale();
}

void UICompTextbox::Refresh() { UIComp::Refresh(); }

UIComp* UICompTextbox::Clone(const char* new_name) {
    UICompTextbox* copy = new UICompTextbox;
    InitClone(copy, new_name);
    return copy;
}

bool UICompTextbox::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompTextbox* source = static_cast<const UICompTextbox*>(template_comp_in);
    font = source->font;
    if (!text.IsEmpty()) {
        UpdateText();
        UpdateLayout();
        relayout = true;
        MarkAncestorsForRelayout();
    }
    if (!source->text.IsEmpty()) {
        // Copied first: a template copied into itself reads its own text.
        String source_text = source->text;
        SetText("%s", source_text.c_str());
    } else {
        ClearText();
    }
    textbox_width = source->textbox_width;
    text_align = source->text_align;
    shadow_offset[0] = source->shadow_offset[0];
    shadow_offset[1] = source->shadow_offset[1];
    shadow_alpha = source->shadow_alpha;
    fit_inside_textbox = source->fit_inside_textbox;
    text_horizontal_spacing = source->text_horizontal_spacing;
    text_vertical_spacing = source->text_vertical_spacing;
    UpdateLayout();
    return true;
}

void UICompTextbox::UpdateLayout() {
    float layout_width = 0.0f, layout_height = 0.0f;
    dr_graphics_api_t* g = Graphics();
    if (g && HasUsableFont() && !shown_text.IsEmpty()) {
        PrepareTextRendering();
        const float zero = 0.0f, one = 1.0f;
        g->DR_Graphics_SetTextLineSpacing(&text_vertical_spacing);
        g->DR_Graphics_SetTextCharacterSpacing(&text_horizontal_spacing);
        float measured_width = 0.0f, measured_height = 0.0f;
        if (fit_inside_textbox) {
            g->DR_Graphics_SetTextWrapWidth(&zero);
            g->DR_Graphics_SetTextTransform(&one, &one, &zero);
            g->DR_Graphics_GetTextSize(font, &measured_width, &measured_height, "%s", shown_text.c_str());
            layout_width = (float)textbox_width;
        } else {
            const float wrap = (float)textbox_width < 0.1f ? 0.0f : (float)textbox_width;
            g->DR_Graphics_SetTextWrapWidth(&wrap);
            g->DR_Graphics_SetTextTransform(&one, &one, &angle_z);
            g->DR_Graphics_GetTextSize(font, &measured_width, &measured_height, "%s", shown_text.c_str());
            g->DR_Graphics_SetTextTransform(&one, &one, &zero);
            g->DR_Graphics_SetTextWrapWidth(&zero);
            layout_width = textbox_width > 0 ? (float)textbox_width : measured_width;
        }
        layout_height = measured_height;
        g->DR_Graphics_SetTextLineSpacing(&zero);
        g->DR_Graphics_SetTextCharacterSpacing(&zero);
    }
    if (layout_width == 0.0f) layout_width = 16.0f;
    if (layout_height == 0.0f) layout_height = 16.0f;
    width_before_scaling = layout_width;
    height_before_scaling = layout_height;
    const float scale_now = UpdateScale();
    width = layout_width * scale_now;
    height = layout_height * scale_now;
}

void UICompTextbox::SetDrawingColor(float drawing_alpha) const {
    dr_graphics_api_t* g = Graphics();
    float rgb[3] = {color[0], color[1], color[2]};
    if (UIBlendPremultipliesColor(blend_mode)) {
        for (float& channel : rgb) channel *= drawing_alpha;
    }
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&drawing_alpha);
}

void UICompTextbox::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g || !font || shown_text.IsEmpty()) return;
    PrepareTextRendering();
    const float drawing_alpha = color[3] * GetFinalAlpha();
    if (drawing_alpha <= 0.0f) return;
    BeginShaderEffect();
    SetDrawingColor(drawing_alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    g->DR_Graphics_SetTextLineSpacing(&text_vertical_spacing);
    g->DR_Graphics_SetTextCharacterSpacing(&text_horizontal_spacing);

    // The anchor the renderer aligns the text at; HCENTER and RIGHT add up (one and a half
    // widths), as do VCENTER and BOTTOM.
    float x = 0.0f, y = 0.0f;
    if (text_align & UI_ALIGN_HCENTER) x += width_before_scaling * 0.5f;
    if (text_align & UI_ALIGN_RIGHT) x += width_before_scaling;
    if (text_align & UI_ALIGN_VCENTER) y += height_before_scaling * 0.5f;
    if (text_align & UI_ALIGN_BOTTOM) y += height_before_scaling;
    g->DR_Graphics_SetTextAlign(&text_align);
    g->DR_Graphics_SetTextJustified(text_justify);

    const float zero = 0.0f, one = 1.0f;
    if (fit_inside_textbox) {
        g->DR_Graphics_SetTextWrapWidth(&zero);
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        const float text_width = g->DR_Graphics_GetTextWidth(font, "%s", shown_text.c_str());
        float fit = 1.0f;
        if (text_width > 0.0f && width_before_scaling / text_width < 1.0f) fit = width_before_scaling / text_width;
        g->DR_Graphics_SetTextTransform(&fit, &fit, &zero);
    } else {
        const float wrap = (float)textbox_width;
        g->DR_Graphics_SetTextWrapWidth(&wrap);
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    }

    if (std::sqrt(shadow_offset[0] * shadow_offset[0] + shadow_offset[1] * shadow_offset[1]) > 0.001f) {
        const float black = 0.0f;
        const float shadow = drawing_alpha * shadow_alpha;
        g->DR_Graphics_SetColor(&black, &black, &black);
        g->DR_Graphics_SetAlpha(&shadow);
        char small[kShadowBufferSize];
        char* stripped = small;
        const int length = shown_text.Length();
        if (length >= kShadowBufferSize) stripped = static_cast<char*>(malloc((size_t)length + 1));
        if (stripped) {
            StripColorRuns(shown_text.c_str(), stripped);
            const float shadow_x = x + shadow_offset[0], shadow_y = y + shadow_offset[1];
            g->DR_Graphics_DrawText(font, &shadow_x, &shadow_y, "%s", stripped);
            if (stripped != small) free(stripped);
        }
        SetDrawingColor(drawing_alpha);
    }

    g->DR_Graphics_DrawText(font, &x, &y, "%s", shown_text.c_str());

    const int32_t no_align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&no_align);
    g->DR_Graphics_SetTextWrapWidth(&zero);
    g->DR_Graphics_SetTextLineSpacing(&zero);
    g->DR_Graphics_SetTextCharacterSpacing(&zero);
    EndShaderEffect();
}
