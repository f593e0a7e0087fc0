// The button component: a state bitmap or nine-patch frame with an optional icon and one line
// of text, looking idle, over, pressed or disabled by its hover and press values.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;
struct dr_font_t;

// "button.draw_mode".
enum UIButtonDrawMode : int32_t {
    UI_BUTTON_FIXED_SIZE = 0,
    UI_BUTTON_NINEPATCH = 1
};

class UICompButton : public UIComp {
public:
    static const int32_t kType = UICOMP_BUTTON;
    static constexpr const char* kClassName = "UICompButton";

    UICompButton();
    ~UICompButton() override;

    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return button_draw_mode == UI_BUTTON_NINEPATCH; }
    bool CanResizeHeight() const override { return button_draw_mode == UI_BUTTON_NINEPATCH; }
    void SetSize(float new_width, float new_height) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;
    void PrepareTextRendering() override {}
    void UpdateText() override;

    // printf-style; the result is the text as it stands (escapes are resolved where texts
    // enter from files and scripts, not here). A null format clears the text without a layout.
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetIconBitmap(dr_bitmap_t* bitmap);
    // Null stands for "!NONE".
    void SetBitmap(dr_bitmap_t* bitmap);
    using UIComp::SetBitmap;
    void SetFont(dr_font_t* new_font);
    void SetTextAlign(int32_t flags);
    // Draws bitmap in the button's geometry at the blended state scale times factor.
    void DrawStateBitmap(dr_bitmap_t* bitmap, float factor);
    void DrawContent(float state_scale, float final_alpha, float text_scale, const float* text_color);
    // The blended state text scale times the fit into the padded width and the dynamic scale.
    float GetStateTextScale();
    // One look value blended by the active flag and the hover and press values.
    float BlendState(float idle, float over, float pressed, float disabled) const;
    const char* GetShownText() const { return shown_text.text; }

    static void BuildProperties(UICompPropertyList* list);

    dr_font_t* font;
    String text;                     // "button.text"
    ShaderEffect* text_shader_effect;
    float textbox_width;
    float text_color_idle[4];
    float text_color_over[4];
    float text_color_pressed[4];
    float text_color_disabled[4];
    float bitmap_color_idle[4];
    float bitmap_color_over[4];
    float bitmap_color_pressed[4];
    float bitmap_color_disabled[4];
    float scale_idle, scale_over, scale_pressed, scale_disabled;
    float text_scale_idle, text_scale_over, text_scale_pressed, text_scale_disabled;
    float dynamic_text_scale_limits[2];
    float text_offset[2];
    int32_t text_align;
    ShaderEffect* icon_shader_effect;
    dr_bitmap_t* bm_icon;
    dr_bitmap_t* bm_icon_disabled;
    float icon_color[4];
    float icon_offset[2];
    float icon_scale;
    dr_bitmap_t* bm_idle;
    dr_bitmap_t* bm_over;
    dr_bitmap_t* bm_pressed;
    dr_bitmap_t* bm_disabled;
    int32_t button_draw_mode;        // "button.draw_mode"
    int32_t ninepatch_width;
    int32_t ninepatch_height;
    int32_t ninepatch_margin;
    bool adjust_ninepatch_width_based_on_text_length;
    int32_t text_padding_horizontal;
    int32_t text_padding_vertical;
    bool draw_content_first;

    String shown_text;               // the text or its translation; null when none
    float dynamic_text_scale;

private:
    bool HasUsableFont() const;
    bool FontHasOwnShader() const;
    void BlendColor(const float* idle, const float* over, const float* pressed, const float* disabled,
                    float* out) const;
    void DrawEditOutline() const;
};

// A bitmap that draws and sizes: set, not named with a leading '!', and wider than 0 pixels.
bool UIIsRealBitmap(const dr_bitmap_t* bitmap);
