// A script brush: a script that edits the stage where the user paints, driven by pointer, wheel
// and key input in stage ground coordinates. It depends on no screen, so level generation
// stamps with the same brushes.
//
// The script protocol (every function optional, looked up before each call):
//   OnInitialize(store)                              once, when a brush with its own VM loads
//   OnKeyDown(key)                                   a key went down
//   OnMouseDownAtGroundPosition(x, y)                pointer down, then
//   OnMouseButtonDownAtGroundPosition(button, x, y)
//   OnMouseMoveAtGroundPosition(x, y)                pointer moved with the left button held
//   OnMouseMoveWithButtonDownAtGroundPosition(button, x, y)  moved with a button held (510, then 511)
//   OnMouseUpAtGroundPosition(x, y)                  pointer up, then
//   OnMouseButtonUpAtGroundPosition(button, x, y)
//   OnDraw(x, y)                                     the editor's preview, every frame
// Buttons are key codes: 510 the left button (or a touch), 511 the right one. The integer
// "BRUSH_RADIUS" in the VM's root table is the radius the owner set last.
#pragma once

#include <squirrel.h>

#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

struct dr_event_t;

class EditorScriptBrush {
public:
    static constexpr int kButtonLeft = 510;
    static constexpr int kButtonRight = 511;

    EditorScriptBrush() = default;
    // Destroys the VM unless it is borrowed, then clears the key values.
    ~EditorScriptBrush();
    EditorScriptBrush(const EditorScriptBrush&) = delete;
    EditorScriptBrush& operator=(const EditorScriptBrush&) = delete;

    // (Re)loads the brush from the script: an owned VM is destroyed first; unless the VM is
    // borrowed a new VM "EditorScriptBrush" runs the file (a missing one only logs) and gets
    // "OnInitialize" with the brush's key values. The key constants are added in every case.
    void Load(const char* path);
    // The radius the owner chose, also written as "BRUSH_RADIUS" into the VM (whole units).
    void SetRadius(float new_radius);
    // One input event (pointer move, up and down, key down) to the script at the ground point
    // under the event's screen point; false, doing nothing, without a VM.
    bool HandleInputEvent(const dr_event_t* event);
    // The pointer phases at a ground point: the plain function (x, y), then the one with the
    // button; a move calls the plain one only for the left button.
    void SendPointerDown(const vec3_t& ground, int button);
    void SendPointerMove(const vec3_t& ground, int button);
    void SendPointerUp(const vec3_t& ground, int button);
    // Calls the root-table function with (value, x, y) and restores the VM's stack top.
    static void CallWithButtonAndPosition(HSQUIRRELVM vm, const char* function, SQInteger value, float x, float y);
    // Calls the root-table function with (x, y) and restores the VM's stack top.
    static void CallWithPosition(HSQUIRRELVM vm, const char* function, float x, float y);

    // First member: the brush stands for its store; "OnInitialize" gets the store's handle.
    KeyValueStore key_values;
    HSQUIRRELVM vm = nullptr;
    // The VM belongs to someone else (a palette entry): never created, initialised or destroyed here.
    bool borrowed = false;
    float radius = 120.0f;
    String script_path;

private:
    void CallIfDefined(const char* function, float x, float y);
    void CallIfDefined(const char* function, int button, float x, float y);
};
