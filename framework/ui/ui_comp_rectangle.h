// The rectangle component: a filled rectangle in the component's colour, alpha, blend mode
// and filter; with STRETCH_TO_COVER_SCREEN it covers the whole screen.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompRectangle : public UIComp {
public:
    static const int32_t kType = UICOMP_RECTANGLE;
    static constexpr const char* kClassName = "UICompRectangle";

    UICompRectangle();

    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Draw() override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;

    // "rectangle.width", "rectangle.height".
    static void BuildProperties(UICompPropertyList* list);

    float rectangle_width;
    float rectangle_height;
};
