// The editor's free-fly camera: it takes the stage camera for mouse look, W/A/S/D and PAGEUP /
// PAGEDOWN flight with optional smoothed turns, and keeps a complete copy to hand back.
#pragma once

#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_transform.h"

class EditorFlyCamera {
public:
    EditorFlyCamera() = default;
    EditorFlyCamera(const EditorFlyCamera&) = delete;
    EditorFlyCamera& operator=(const EditorFlyCamera&) = delete;

    // Starts flying from the stage camera: the mouse motion so far is dropped, a complete copy
    // of the camera is kept, its angles become the wanted orientation and the camera itself is
    // turned to (0, 0, 0). Nothing without a stage camera.
    void Enter();
    // One frame of flying; nothing while inactive. Mouse look only while the application is
    // active and is_top is set.
    void Update(bool is_top, float dt);
    // The owner's leave: the stage camera becomes the copy kept at Enter again, moved through
    // the stage so it is filed where it stands. Flying stops.
    void RestoreStageCamera();

    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;  // wanted: about z, about y, about x (radians)
    float smoothed_yaw = 0.0f, smoothed_pitch = 0.0f, smoothed_roll = 0.0f;  // applied
    SOCamera saved_camera;                  // the stage camera as Enter found it
    StageObjectTransform fly_transform;     // the flight's local position and angles
    bool active = false;
};
