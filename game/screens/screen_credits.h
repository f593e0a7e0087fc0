// The credits screen "Credits": scrolls the UI file's touch field "TF" with the credit entries
// upwards at a steady speed; leaving returns to the previous screen, or to the hub at the game's end.
#pragma once

#include "framework/screens/screen.h"

class ScreenCredits : public Screen {
public:
    static constexpr const char* kName = "Credits";
    // The roll's speed in touch-field units per second.
    static constexpr float kScrollSpeed = 100.0f;

    // Named "Credits"; the UI is loaded from "ui/Credits.xml" when the screen is preloaded.
    ScreenCredits();

    bool OnLoad() override;
    // Opaque (screens below are not drawn) once fully shown and while not leaving.
    void OnDraw() override;
    // The roll: "TF" shows the scroll position (held at the end of the field's content), which
    // then grows by the speed; in the UI edit
    // mode the field stays draggable and the position follows it.
    void OnUpdate(float dt) override;
    // The roll starts at the top.
    void OnEnter() override;
    // A later visit starts in the menu mode.
    void OnLeave() override;
    // In the end-of-game mode the game returns to the hub; otherwise the screen closes.
    void OnBackAction() override;
    // "Back": as the back action.
    bool OnClick(UIComp* comp) override;
    // "mode": the end-of-game mode exactly when the value is "endgame".
    void OnScreenMessage(const char* key, const char* value) override;

    float scroll_position = 0.0f;
    bool endgame_mode = false;
};
