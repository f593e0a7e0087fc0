// One pointer slot: the mouse or touch pointer, or one gamepad / keyboard selector cursor, with
// what it hovers, presses, focuses and last clicked. The screen manager holds the slots and
// hands them to the components it tells of pointer input.
#pragma once

#include <cstdint>

class UIComp;

struct ScreenPointer {
    bool active = false;               // the slot takes part this frame
    int32_t designer_drag = 0;         // 0 none, 2 move, 3 scale, 4 tilt, 5 rotate, 6 width, 7 height
    float position[2] = {0.0f, 0.0f};  // window pixels
    UIComp* hovered = nullptr;
    UIComp* previous_hovered = nullptr;  // last component the screen was told of as hovered
    UIComp* pressed = nullptr;
    float press_offset[2] = {0.0f, 0.0f};  // press position minus the component's screen position
    float press_position[2] = {0.0f, 0.0f};
    // The pressed component's values at the press; zeroed (scale 1) when nothing is pressed.
    float snapshot_position[2] = {0.0f, 0.0f};
    float snapshot_scale = 1.0f;
    float snapshot_angle[3] = {0.0f, 0.0f, 0.0f};
    float snapshot_size[2] = {0.0f, 0.0f};  // size before scaling
    float still_time = 96.0f;          // seconds since the last move; 96 = does not hover
    float shown_time = 0.0f;           // seconds since the cursor appeared
    float hold_time = 0.0f;            // seconds held; -10000 after a consumed long press
    UIComp* focus = nullptr;
    float last_click_position[2] = {0.0f, 0.0f};
    UIComp* last_clicked = nullptr;
    int32_t last_click_time = 0;       // milliseconds (DR_GetTime)
    int16_t player = 4;                // 0..3, 4 any player
    bool armed = false;                // may press and hover
    bool button_down = false;          // primary button / confirm input held
    bool selector = false;             // a gamepad / keyboard cursor
    int32_t interface_group = 0;       // control-interface group of the slot
    int32_t source = 1;                // 1 mouse, 2 keyboard, 3..6 gamepad 0..3
    float repeat_timer = 0.3f;         // navigation repeat delay
    float hold_off_timer = 0.0f;       // navigation blocked while positive
    float last_direction[2] = {0.0f, 0.0f};
};
