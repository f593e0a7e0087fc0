// The light component: a point light placed in a screen's UI. It draws nothing in normal use;
// model components of the same screen gather the visible lights to light themselves. In the
// designer's edit mode it shows a marker in its colour with a circle of its radius.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompLight : public UIComp {
public:
    static const int32_t kType = UICOMP_LIGHT;
    static constexpr const char* kClassName = "UICompLight";

    UICompLight();

    // The edit-mode marker is drawn in screen pixels.
    bool IsDrawnWithTransform() const override { return false; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    // Dragging a size handle sets the radius: 5 x the larger side, when either is above 0.
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override { (void)dt; }
    void Draw() override;
    bool CopyValues(const UIComp* template_comp) override;
    // A 48 x 48 area (times the final scale) for selecting and hit-testing.
    void UpdateLayout() override;

    // The reach in screen pixels: "light.radius" x the final scale.
    float GetScaledRadius() const { return radius * final_scale; }

    // "light.radius".
    static void BuildProperties(UICompPropertyList* list);

    float radius;  // unscaled UI pixels
};
