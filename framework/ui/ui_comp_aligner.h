// The aligner component: an invisible container that places its visible children in a grid of
// equal cells or one after another in a row or column, every update and every draw.
#pragma once

#include "engine/core/array.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompAligner : public UIComp {
public:
    static const int32_t kType = UICOMP_ALIGNER;
    static constexpr const char* kClassName = "UICompAligner";

    enum : int32_t { LAYOUT_GRID = 0, LAYOUT_STACK = 1 };

    UICompAligner();
    ~UICompAligner() override;

    bool IsDrawnWithTransform() const override { return false; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return !automatic_area_width; }
    bool CanResizeHeight() const override { return !automatic_area_height; }
    void SetSize(float new_width, float new_height) override;
    // Runs the arrangement.
    void Update(float dt) override;
    // Draws nothing; arranges once more just before the children are drawn.
    void Draw() override { Update(0.0f); }
    void ResizeToDesignerPointer(float dt) override;
    bool CopyValues(const UIComp* template_comp) override;
    // Computes the area and the aligner's size.
    void UpdateLayout() override;

    static void BuildProperties(UICompPropertyList* list);

    int32_t layout = LAYOUT_GRID;
    float area_width = 64.0f;
    float area_height = 64.0f;
    bool automatic_area_width = false;
    bool automatic_area_height = false;
    int32_t fixed_num_rows = 0;
    int32_t fixed_num_columns = 0;
    bool center_last_row_in_grid_layout = true;
    float min_padding = 0.2f;
    bool align_x_axis = true;
    bool align_y_axis = true;

private:
    void CollectVisibleChildren();
    void ArrangeGrid();
    void ArrangeStack(bool vertical);

    Array<UIComp*> work;  // the visible children, in child order
};
