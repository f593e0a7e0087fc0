// The checkbox component: a box bitmap with a marker shown while its value is set and a text
// to the right of the box; a click may flip the value before the screen hears of the click.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;
struct dr_font_t;

class UICompCheckbox : public UIComp {
public:
    static const int32_t kType = UICOMP_CHECKBOX;
    static constexpr const char* kClassName = "UICompCheckbox";

    UICompCheckbox();
    ~UICompCheckbox() override;

    UIComp* Clone(const char* new_name) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void Refresh() override;
    bool CopyValues(const UIComp* template_comp) override;
    // Flips the value when "checkbox.toggle_value_on_click" is on.
    void OnClick(void* release_sound_instance) override;
    void UpdateLayout() override;
    void UpdateText() override;

    // printf-style, the text as it stands (no escape processing); a null format or an empty
    // result clears the text and its translation without a layout.
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetFont(dr_font_t* new_font);

    static void BuildProperties(UICompPropertyList* list);

    int32_t state;                   // "checkbox.value": 0 off, any other value on
    String text;                     // "checkbox.text"
    bool toggle_value_on_click;
    float padding_before_text;
    dr_bitmap_t* bm_idle;
    dr_bitmap_t* bm_over;
    dr_bitmap_t* bm_pressed;
    dr_bitmap_t* bm_disabled;
    dr_bitmap_t* bm_marker;
    dr_font_t* font;
    int32_t textbox_width;
    float text_color[4];
    float text_y_offset;
    float text_scale;

    String shown_text;               // the text or its translation; null when none
    // Whether the last OnClick flipped the value (the click operation itself returns nothing).
    bool toggled_on_last_click = false;
};
