// The slider component: a horizontal or vertical value control and, linked to a scrolling view
// (list box, code editor, touch field), its scroll bar. Value changes by the user reach the
// screen as a click on the slider.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class ShaderEffect;

// How a slider reads and scrolls a linked list view of a kind other than the touch field (list
// boxes, code editors): the kind registers it once, so the slider needs no view class.
// measure gives, along the slider's axis, the visible and total counts (rows, lines or
// characters) and the first shown one; false when the view cannot tell. scroll sets the first
// shown one.
struct UISliderViewLink {
    bool (*measure)(const UIComp* view, bool horizontal, float* visible, float* total, float* first);
    void (*scroll)(UIComp* view, bool horizontal, float first);
};

class UICompSlider : public UIComp {
public:
    static const int32_t kType = UICOMP_SLIDER;
    static constexpr const char* kClassName = "UICompSlider";

    enum : int32_t { DRAW_FIXED_SIZE = 0, DRAW_NINEPATCH = 1 };

    UICompSlider();

    void OnComponentRemoved(UIComp* removed) override;
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return draw_mode_slider == DRAW_NINEPATCH; }
    bool CanResizeHeight() const override { return draw_mode_slider == DRAW_NINEPATCH; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    bool CopyValues(const UIComp* template_comp) override;
    void OnPointerDown(ScreenPointer* pointer) override;
    void OnPointerUp(ScreenPointer* pointer) override;
    bool OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) override;
    bool OnDrag(ScreenPointer* pointer, float x, float y) override;
    void UpdateLayout() override;

    // NaN or infinite values become 0; then clamped to min..max. No notice is sent.
    void SetValue(float new_value);
    // The marker centre in the slider's own unscaled space.
    void GetMarkerPosition(float* x, float* y) const;
    // The share of the linked view that is visible (0.25 without a view of a known kind).
    float GetMarkerFraction() const;
    bool IsHorizontal() const { return width_before_scaling > height_before_scaling; }

    // Registers how sliders read and scroll linked views of kind (LISTBOX, CODEEDITOR).
    static void SetViewLink(int32_t kind, const UISliderViewLink& link);

    static void BuildProperties(UICompPropertyList* list);

    int32_t draw_mode_slider = DRAW_FIXED_SIZE;   // "slider.draw_mode"
    int32_t marker_draw_mode = DRAW_FIXED_SIZE;
    int32_t ninepatch_width = 0;
    int32_t ninepatch_height = 0;
    int32_t ninepatch_margin = 0;
    float min_value = 0.0f;
    float max_value = 1.0f;
    float value = 0.5f;
    float padding_start = 0.0f;
    float padding_end = 0.0f;
    dr_bitmap_t* bm_panel = nullptr;
    dr_bitmap_t* bm_panel_over = nullptr;
    dr_bitmap_t* bm_full = nullptr;
    ShaderEffect* se_full = nullptr;
    dr_bitmap_t* bm_marker = nullptr;
    UIComp* linked_view = nullptr;
    bool hide_full_scrollbars = false;
    bool held = false;  // a pointer that pressed on the marker drags it

private:
    float Share() const;
    void StoreShare(float share);
    void ScrollLinkedView(float share);
    bool FollowLinkedView(float* share) const;
    void MarkerBox(float* box_width, float* box_height) const;
    void ReportChange(ScreenPointer* pointer);
    void DrawFullBar(float alpha);
};
