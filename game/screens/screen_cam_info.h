// The developer camera information "CamInfo": a panel over the stage with the game camera's
// position, target, angles, field of view, distance and clip planes, read again every frame.
// CONTROL+2 (which opens it in developer mode) or the back keys close it.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class GameCamera;
class SOCamera;

class ScreenCamInfo : public Screen {
public:
    static constexpr const char* kName = "CamInfo";

    // Named "CamInfo"; the UI is loaded from "ui/CamInfo.xml" when preloaded.
    ScreenCamInfo();

    bool OnLoad() override;
    // The figures at once, so the first frame drawn already shows them.
    void OnEnter() override;
    // The figures of this frame.
    void OnUpdate(float dt) override;
    // CONTROL+2 closes the panel; every other input is left to the screens' usual handling.
    bool OnEvent(const dr_event_t* event) override;
    void OnBackAction() override;
    // "close" closes the panel.
    bool OnClick(UIComp* comp) override;

    // The panel's text for a stage camera and the game camera driving it (either may be null):
    // one line each for the position, target, angles, field of view, distance, clip planes
    // and mode; angles and the field of view in degrees.
    static String Describe(const SOCamera* camera, const GameCamera* game_camera);

private:
    void Refresh();
};
