// The nine-patch component: a frame or panel background of any size from one bitmap, whose
// corners keep their pixel size (or shrink together when the rectangle is smaller than them);
// its size is set or follows the extent of its children.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompNinePatch : public UIComp {
public:
    static const int32_t kType = UICOMP_NINEPATCH;
    static constexpr const char* kClassName = "UICompNinePatch";

    UICompNinePatch();

    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return !automatic_content_width; }
    bool CanResizeHeight() const override { return !automatic_content_height; }
    void SetSize(float new_width, float new_height) override;
    void Update(float) override {}
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void ResizeToDesignerPointer(float dt) override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;

    static void BuildProperties(UICompPropertyList* list);

    dr_bitmap_t* bitmap = nullptr;
    int32_t rectangle_width = 50;
    int32_t rectangle_height = 50;
    bool automatic_content_width = false;
    bool automatic_content_height = false;
    int32_t automatic_content_padding = 14;
    float upper_left_corner[2] = {10.0f, 10.0f};   // inner corner of the top-left patch, bitmap pixels
    float lower_right_corner[2] = {90.0f, 90.0f};  // inner corner of the bottom-right patch
};
