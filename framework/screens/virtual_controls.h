// Virtual touch controls: the on-screen sticks, buttons and touch areas of "virtual-controls.xml",
// held by fingers, answering the controller buttons' questions and moved by the player.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"

struct dr_bitmap_t;
struct dr_event_t;
class DMNode;
class Screen;
class UIComp;

struct VirtualControl {
    enum Kind { CIRCLE = 0, RECTANGLE = 1 };

    int32_t kind = CIRCLE;
    String name;
    String tags;
    uint8_t touched = 0;
    uint8_t key_pressed = 0;
    float touch_x = 0.0f, touch_y = 0.0f;          // pixels
    float x = 0.0f, y = 0.0f;                      // reference units, the centre
    float default_x = 0.0f, default_y = 0.0f;
    float inner_radius = 10.0f;
    float outer_radius = 10.0f;
    float positioning_radius = 10.0f;
    float half_width = 5.0f, half_height = 5.0f;
    float dead_zone_margin = 0.0f;
    float control_scale = 1.0f;
    float draw_scale = 1.0f;
    float rectangle_scale_x = 1.0f, rectangle_scale_y = 1.0f;
    int32_t touch_pointer = -1;
    int32_t key_code = 0;
    dr_bitmap_t* panel = nullptr;
    dr_bitmap_t* dot = nullptr;
    dr_bitmap_t* tooltip = nullptr;
    uint8_t allow_touch_to_leave = 0;
    uint8_t allow_touch_start_outside = 0;
    uint8_t exclusive = 1;
    uint8_t stick_move_in_margin = 0;
    uint8_t enabled = 1;
    uint8_t visible = 1;
    uint8_t has_double_tap = 0;
    String double_tap_id;
    uint8_t armed = 0;
    int32_t armed_time = 0;
    uint8_t double_tapped = 0;
    uint8_t stick = 0;       // tag VIRTUAL_STICK
    uint8_t scaleable = 0;   // tag SCALEABLE
    uint8_t immovable = 0;   // tag IMMOVABLE
    Screen* screen = nullptr;
    UIComp* comp = nullptr;
    String screen_name;  // the screen and component are found again by name at each layout
    String comp_name;

    ~VirtualControl();

    // Whether the pixel point lies in the control (the dead-zone margin added with margin).
    static bool HitTest(const VirtualControl* control, bool with_margin, float x, float y);
    // Scales from the screen, or position, size and scales from the bound component.
    static void UpdateLayout(VirtualControl* control);
    static void Draw(const VirtualControl* control, float fade);
    // The control's centre in pixels.
    void GetCentre(float* px, float* py) const;
};

class VirtualControls {
public:
    enum { TOUCH_SLOTS = 8, DOUBLE_TAP_MS = 400 };

    struct TouchSlot {
        uint8_t down = 0;
        uint8_t released_near_edge = 0;
        float x = -1.0f, y = -1.0f;
        uint8_t over_control = 0;
        uint8_t over_non_stick_control = 0;
    };

    static void Initialize();
    static void Reload();
    static void LoadFile();
    static void AddControl(const DMNode* node);
    static void LoadCustomPositions();
    static void SaveCustomPositions();
    static void SaveCustomPosition(const VirtualControl* control);
    static int HandleEvent(const dr_event_t* event);
    static void Update(float dt);
    static void DrawAll();
    static void AttachScreenControls(Screen* screen);
    static void ResetTouches();
    static void SetEditMode(bool on);
    static bool IsEditMode() { return edit_mode; }
    static void SetVisible(bool visible, bool snap);
    static void SetControlEnabled(const char* name, bool enabled);
    static void SetMoveTwinsticks(bool on);
    static bool GetMoveTwinsticks() { return move_twinsticks; }
    static void SetControlBitmaps(const char* name, dr_bitmap_t* panel, dr_bitmap_t* dot, dr_bitmap_t* tooltip);
    static bool IsButtonDown(const char* name);
    static dr_vector2_t GetStickVector(const char* name);
    static dr_bitmap_t* GetControlTooltipBitmap(const char* name);
    static dr_vector2_t GetControlPosition(int index);
    // The nearest untouched control carrying the tag, by the distance of its default position
    // to the point (reference units); null when none has it.
    static VirtualControl* FindNearestControlWithTag(float x, float y, const char* tag);
    // Gives the global controller buttons the virtual controls' answers (start-up, before the
    // buttons are initialised).
    static void InstallControllerButtonHooks();
    // Deletes every control (shutdown and tests).
    static void Clear();

    // The SCALEABLE factor: (0.75 on screens narrower than 1.55 : 1, else 1) times
    // (option x 0.35 + 0.825); the game sets it when its options are applied.
    static float ComputeScaleableFactor(float screen_width, float screen_height, float option);
    static void SetScaleableFactor(float factor) { scaleable_factor = factor; }
    static float GetScaleableFactor() { return scaleable_factor; }

    static int GetControlCount() { return controls.Count(); }
    static VirtualControl* GetControl(int index) { return index >= 0 && index < controls.Count() ? controls[index] : nullptr; }
    static const TouchSlot& GetTouchSlot(int index) { return touch_slots[index]; }
    static bool IsEnabled() { return enabled; }
    static bool IsVisible() { return visible; }
    static float GetFade() { return fade; }
    static VirtualControl* GetDraggedControl() { return dragged; }

private:
    static void HandleEditEvent(const dr_event_t* event, float px, float py, float dx, float dy);
    static bool IsLive(const VirtualControl* control);
    static bool InOtherControl(const VirtualControl* control, float px, float py);

    static TouchSlot touch_slots[TOUCH_SLOTS];
    static Array<VirtualControl*> controls;
    static bool enabled;
    static bool edit_mode;
    static VirtualControl* dragged;
    static bool move_twinsticks;
    static bool visible;
    static float fade;
    static float scaleable_factor;
};
