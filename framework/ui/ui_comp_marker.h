// The marker component: draws nothing of its own; a sizable area its children are placed
// against, which can open or close a scissor rectangle in the drawing order.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompMarker : public UIComp {
public:
    static const int32_t kType = UICOMP_MARKER;
    static constexpr const char* kClassName = "UICompMarker";

    UICompMarker();

    bool IsDrawnWithTransform() const override { return false; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Draw() override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;

    // "marker.area_width", "marker.area_height", "marker.enables_scissor_rectangle",
    // "marker.disables_scissor_rectangle".
    static void BuildProperties(UICompPropertyList* list);

    bool enables_scissor;
    bool disables_scissor;
    float area_width;
    float area_height;
};
