// The text box component: a label, a paragraph wrapped to a width or one line squeezed into a
// width, localized or looked up by text id, with an optional soft shadow. Takes no input.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_font_t;

class UICompTextbox : public UIComp {
public:
    static const int32_t kType = UICOMP_TEXTBOX;
    static constexpr const char* kClassName = "UICompTextbox";

    UICompTextbox();
    ~UICompTextbox() override;

    void BeginShaderEffect() override;
    void EndShaderEffect() override;
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return false; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void Refresh() override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;
    void UpdateText() override;

    // printf-style; the result is the text as it stands (escapes are resolved where texts
    // enter from files and scripts, not here).
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetTextAlign(int32_t flags);
    void SetTextboxWidth(int32_t new_width);
    void SetFitInsideTextbox(bool on);
    const char* GetShownText() const { return shown_text.c_str(); }

    static void BuildProperties(UICompPropertyList* list);

    dr_font_t* font;
    bool convert_latin1_to_utf8;
    bool fit_inside_textbox;
    int32_t textbox_width;
    float text_horizontal_spacing;
    float text_vertical_spacing;
    String text;                 // "textbox.text"
    bool text_is_mapped;
    int32_t text_align;
    bool text_justify;
    float shadow_alpha;
    float shadow_offset[2];
    String shown_text;
    bool non_ascii;

private:
    // A font that lays out text: set, and not a placeholder (a name starting with '!').
    bool HasUsableFont() const;
    // The font is drawn with a shader of its own (distance field).
    bool FontHasOwnShader() const;
    // The text takes new_text; then the shown text, the layout and the developer report.
    void ApplyText(String new_text);
    // Empty text and shown text, no non-ASCII mark, layout again.
    void ClearText();
    void SetDrawingColor(float drawing_alpha) const;
};
