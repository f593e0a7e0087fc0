// The developer screen "EditorFlyMode": the stage camera flies freely through the stage over the
// stage editor or the running game, and is handed back when the screen is left. A short message
// shows for a moment; keys open the engine settings and the selection filters, switch the game's
// update behind the flight on and off, and roll the camera about its forward axis.
#pragma once

#include "framework/editor/editor_fly_camera.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// UI file "editor/ui/EditorFlyMode.xml": the text "MessageText".
class ScreenEditorFlyMode : public Screen {
public:
    static constexpr const char* kName = "EditorFlyMode";

    ScreenEditorFlyMode();
    ~ScreenEditorFlyMode() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The default mouse cursor, then the components.
    void OnDraw() override;
    // The message fades (fully shown for a second, gone half a second later) and is hidden while
    // the game updates; then one frame of flight, with mouse look only while this screen is on top.
    void OnUpdate(float dt) override;
    // The game's update behind the flight goes off and flying starts from the stage camera.
    void OnEnter() override;
    // Hands the camera back (HandBackCamera).
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // R and the wheel roll the camera (not while the developer console is open); SPACE switches
    // the game's update, O opens the engine settings, F the selection filters, H fades the
    // message out. Every event is consumed.
    bool OnEvent(const dr_event_t* event) override;

    // The active delegate decides whether the camera returns to where it was before flying
    // (its fly-mode answer; true for the framework's base delegate). With the stage editor in the
    // stack the camera keeps the flight's final position and orientation and the editor's camera
    // controller goes on from there.
    void HandBackCamera();

    EditorFlyCamera fly_camera;
    float time_shown = 0.0f;  // seconds since the screen was entered
};
