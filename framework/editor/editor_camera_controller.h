// The editor's control of the stage camera: eased travel toward a target, panning with the
// arrow keys and middle-button drags, wheel zoom, SHIFT + middle-button orbit and a top-down reset.
#pragma once

#include "engine/core/geometry.h"

class SOCamera;
class Stage;
struct dr_event_t;

// The engine key codes the editor cameras read.
enum EditorCameraKey {
    EDITOR_KEY_SHIFT = 16,
    EDITOR_KEY_CONTROL = 17,
    EDITOR_KEY_SPACE = 32,
    EDITOR_KEY_PAGE_UP = 33,
    EDITOR_KEY_PAGE_DOWN = 34,
    EDITOR_KEY_LEFT = 37,
    EDITOR_KEY_UP = 38,
    EDITOR_KEY_RIGHT = 39,
    EDITOR_KEY_DOWN = 40,
    EDITOR_KEY_MOUSE_DELTA_X = 508,  // filled by the engine command "ReadMouseDelta"
    EDITOR_KEY_MOUSE_DELTA_Y = 509,
    EDITOR_KEY_MOUSE_MIDDLE = 512,
};

// ---- What both editor cameras share. ----
// The framework stage's active camera, or null.
SOCamera* GetEditorStageCamera();
bool IsEditorKeyHeld(int key);
// "ReadMouseDelta", then the mouse motion since the last read from inputs 508 and 509.
void ReadEditorMouseDelta(float* dx, float* dy);
// "ReadMouseDelta" and both delta inputs cleared, so the next read turns nothing.
void ClearEditorMouseDelta();
// angle + delta x 0.002, or angle unchanged when the delta exceeds 500 pixels either way (a
// jump, as after the window regains the focus).
float AddEditorMouseTurn(float angle, float delta);
// Pitch held a thousandth of a radian short of straight up or down.
float ClampEditorPitch(float pitch);
// Turns the camera to look straight down (a thousandth of a radian off, so its up stays
// defined), its stored angles following.
void TurnEditorCameraStraightDown(SOCamera* camera);

struct EditorCameraController {
    // Target at the stage camera's stage position.
    EditorCameraController() { TargetStageCamera(); }

    // Per-frame travel toward the target; the keys, the orbit and the drag only when active.
    void Update(bool active, float dt);
    // Wheel zoom and the middle-button drag; true when the event is consumed.
    bool HandleEvent(const dr_event_t* event, bool ignore_wheel);
    // Top-down view over the stage; the camera travels there through Update.
    void ResetView();
    // The SHIFT + middle-button orbit part of the update.
    void UpdateOrbit(float dt);
    // Target := the stage camera's stage position, (0, 0, 0) without a stage camera; for screens
    // entered again, so the camera does not jump.
    void TargetStageCamera();

    bool dragging = false;
    float press_pointer[2] = {0.0f, 0.0f};    // pixels, at the drag's start
    float current_pointer[2] = {0.0f, 0.0f};  // latest pointer position of the drag
    vec3_t camera_at_press{};
    // The point under the pointer on z = 0 at the press, re-anchored while dragging; all zero
    // when the press missed the plane.
    vec3_t ground_at_press{};
    bool orbiting = false;
    vec3_t orbit_pivot{};
    vec3_t camera_at_orbit_start{};
    float yaw = 0.0f, pitch = 0.0f;  // radians, accumulated from mouse motion
    float roll = 0.0f;
    vec3_t target{};
};
