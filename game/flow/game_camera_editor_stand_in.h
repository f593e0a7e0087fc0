// stand-in(editor): the game camera's stage-editor side (its camera-mode counter, the editor's
// play mode and fly-mode input) comes with the stage editor's game view; the game core's camera
// has none of it. What the game hands it is kept here, so the
// camera can take it over once it exists; nothing moves the view meanwhile.
#pragma once

#include <stdint.h>

struct dr_event_t;

struct GameCameraEditorStandIn {
    int32_t mode_counter = 0;  // camera-mode switches seen; at least 1 once play mode changed
    bool playing = false;      // the editor's last play mode
    int32_t fly_inputs = 0;    // fly-mode input events handed to the camera
};

// The one record the game's delegate writes.
GameCameraEditorStandIn& GetGameCameraEditorStandIn();
