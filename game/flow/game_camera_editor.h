// The game camera's stage-editor side: the camera-mode counter, the editor's play mode as the
// game last heard it, and what the editor's fly mode hands the camera. During a flight over the
// running game (ALT+F), C offers the game camera's mode popup from where the flight has taken
// the view, so the developer picks how the game camera goes on from there: the game's own view
// again, or a static, following or turning camera standing at that spot.
#pragma once

#include <stdint.h>

class Stage;
struct dr_event_t;

class GameCameraEditor {
public:
    // The editor switched its play mode (true: it restarted the stage and plays it): the counter
    // is at least 1 from then on, and the restarted stage's camera belongs to the game again,
    // so a mode choice a flight left open no longer holds the camera still.
    void OnEditorPlayModeChanged(bool playing);
    // The fly mode's key presses; a null event is the end of the flight. Over a stage open in
    // the stage editor the editor keeps the view and nothing is offered. Always false: the
    // camera stays where the flight ended.
    bool OnFlyModeInput(Stage* stage, const dr_event_t* event);

    // The key that offers the camera's modes during a flight.
    static const int32_t kModeKey = 'C';

    int32_t mode_counter = 0;  // camera-mode changes this side made: play mode reported, popups offered
    bool playing = false;      // the editor's last play mode
};

// The game's one.
GameCameraEditor& GetGameCameraEditor();
