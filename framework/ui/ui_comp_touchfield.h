// The touch field component: a scrolling and zooming viewport for its children. Drags carry on
// with inertia and spring back past the edges; the wheel, a two-finger pinch, the gamepads'
// right thumbsticks and scroll requests move it too. It can clip its children to what it shows.
#pragma once

#include "engine/core/array.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompTouchField : public UIComp {
public:
    static const int32_t kType = UICOMP_TOUCHFIELD;
    static constexpr const char* kClassName = "UICompTouchField";

    // One scrolling axis.
    struct Axis {
        bool enabled = false;
        float hold_off_timer = 0.0f;  // seconds; while above 0 a release starts no fling
        float value = 0.0f;
        float limits[2] = {0.0f, 500.0f};
        float target = 0.0f;
        float velocity = 0.0f;        // content units per second
        float drag_accumulator = 0.0f;
        bool animating = false;
        float progress = 0.0f;
        float start = 0.0f;
        Array<float> samples;         // the last five values, oldest first
        bool moved = false;
        bool held = false;
        float last_step = 0.0f;
        bool target_applied = true;
        float animation_speed = 0.0f;
        bool ease_in = true, ease_out = true;
    };

    UICompTouchField();
    ~UICompTouchField() override;

    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void ResizeToDesignerPointer(float dt) override;
    void Refresh() override;
    bool CopyValues(const UIComp* template_comp) override;
    bool OnMouseWheel(float x, float y, int32_t delta) override;
    bool HandleEvent(const dr_event_t* event) override;
    void OnScreenEnter(Screen* entered) override;
    void OnScreenLeave(Screen* left) override;
    void UpdateLayout() override;
    bool DrawsOnTop() const override { return bm_scroll_indicator != nullptr; }

    // Finite numbers become the axis's value and target; nothing is clamped.
    void SetValueX(float x);
    void SetValueY(float y);
    float GetValueX() const { return axis[0].value; }
    float GetValueY() const { return axis[1].value; }
    void SetContentHeight(float new_height);
    // Scrolls the vertical axis smoothly by the amount (content units, down positive), held
    // to its limits; nothing while a pointer holds the field. The wheel scrolls by 100 a notch.
    void ScrollYBy(float amount);
    // Scrolls so that the screen point comes to the centre of the visible area.
    void ScrollToScreenPosition(float x, float y, float duration);
    // Ends a pointer drag, settling the fling velocity.
    void EndDrag();
    // The scissor of this field and of its clipping touch-field ancestors; pops as many.
    void PushClipRectangles() const;
    void PopClipRectangles() const;
    // Whether a screen point lies inside the visible area.
    bool ContainsVisiblePoint(float x, float y) const;

    void UpdateAxis(Axis* a, float dt);
    void DragAxis(Axis* a, float offset);
    void UpdateScrollTo(float dt);

    static void BuildProperties(UICompPropertyList* list);

    dr_bitmap_t* bm_scroll_indicator = nullptr;
    bool clip_children = false;
    float content_size[2] = {100.0f, 100.0f};
    float visible_size[2] = {100.0f, 100.0f};
    float area_size[2] = {100.0f, 100.0f};
    Axis axis[2];                    // horizontal, vertical
    bool automatic_content[2] = {false, false};
    float zoom = 1.0f;
    float zoom_target = 1.0f;
    float min_zoom = 1.0f, max_zoom = 1.0f;
    float zoom_pivot[2] = {0.0f, 0.0f};
    float zoom_overtime = 2.0f;
    bool dragging = false;
    float drag_threshold = 10.0f;
    float gamepad_scroll_speed = 0.0f;
    bool only_drag_noninteractives = false;
    float finger_position[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    bool finger_down[2] = {false, false};
    bool pressed = false;
    float press_point[2] = {0.0f, 0.0f};
    float current_point[2] = {0.0f, 0.0f};
    float drag_reference[2] = {0.0f, 0.0f};
    bool pinching = false;
    float pinch_start_distance = 0.0f;
    float pinch_start_zoom = 1.0f;
    bool scroll_to_animating = false;
    float scroll_to_start[2] = {0.0f, 0.0f};
    float scroll_to_target[2] = {0.0f, 0.0f};
    float scroll_to_progress = 0.0f;
    float scroll_to_duration = 0.3f;

private:
    bool ZoomPossible() const;
    void KeepZoomPositive();
    void SetAxisFromCenter(int index, float center);
    void EndAxisHold(Axis* a);
    void StartPress(float x, float y);
};

// The extent of a component's visible descendants from origin (screen pixels), at least (4, 4):
// the largest child top-left - origin + child size, recursively.
void MeasureChildrenExtent(const UIComp* comp, float origin_x, float origin_y, float* extent_x, float* extent_y);
