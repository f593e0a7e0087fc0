// The shader filter component: filters what lies behind it on the screen (blur, hue,
// saturation and brightness, a fader) from the screen texture the screen manager renders; a
// filter covering the screen can cache its blurred result so the screens below need no draw.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;

class UICompShaderFilter : public UIComp {
public:
    static const int32_t kType = UICOMP_SHADERFILTER;
    static constexpr const char* kClassName = "UICompShaderFilter";

    UICompShaderFilter();

    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    bool CopyValues(const UIComp* template_comp) override;
    void PrepareDraw() override {}
    void UpdateLayout() override;
    bool NeedsScreenTexture() const override;
    bool HasFilterOutput() const override;

    static void BuildProperties(UICompPropertyList* list);

    bool covers_screen;          // "shaderfilter.covers_screen"
    bool cache_results;          // "shaderfilter.cache_results"
    float rectangle_width;       // "shaderfilter.rectangle_width"
    float rectangle_height;      // "shaderfilter.rectangle_height"
    bool fader_enabled;          // "shaderfilter.fader.enabled"
    bool blur_enabled;           // "shaderfilter.blur.enabled"
    float blur_brightness;       // "shaderfilter.blur.brightness"
    float blur_amount;           // "shaderfilter.blur.amount"
    int32_t blur_num_passes;     // "shaderfilter.blur.num_passes"
    bool hsb_enabled;            // "shaderfilter.hsb.enabled"
    float hsb_hue;               // "shaderfilter.hsb.hue"
    float hsb_saturation;        // "shaderfilter.hsb.saturation"
    float hsb_brightness;        // "shaderfilter.hsb.brightness"

    dr_bitmap_t* work_target;    // "MEM_%x", held while the UI set's resources are loaded
    dr_bitmap_t* cache_target;   // "MEM_RT_CACHE_%x", made on the first cached draw
    bool cache_stale;
    float last_drawn_alpha;      // -1 after every resource load or release

private:
    // The screen manager's colour target drawn into the current target so that the screen
    // point (q_x, q_y) lands at its origin, at scale f.
    void CopyScreenTexture(dr_bitmap_t* screen_texture, float q_x, float q_y, float f) const;
    // The eight mirrored neighbours of that copy, so that blurring near the screen's edges
    // samples mirrored pixels instead of black.
    void CopyMirroredTiles(dr_bitmap_t* screen_texture, float q_x, float q_y, float f) const;
    // Colour, blend and filter mode from the component, then colour white.
    void ApplyComponentDrawState() const;
    void DrawBlurPass(dr_bitmap_t* screen_texture, float a, float area_width, float area_height);
    void DrawHueSaturationBrightnessPass(dr_bitmap_t* screen_texture, float a, float area_width,
                                         float area_height);
    void SetScreenOpaque(bool on) const;
};
