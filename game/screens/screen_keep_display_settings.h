// The confirmation "KeepDisplaySettings" after a display mode change: keep the new mode (stored in
// the settings) or go back to the previous one, also when nobody answers within 13 seconds.
#pragma once

#include "engine/core/program.h"
#include "framework/screens/screen.h"

class ScreenKeepDisplaySettings : public Screen {
public:
    static constexpr const char* kName = "KeepDisplaySettings";
    static constexpr float kCountdownSeconds = 13.0f;

    // Named "KeepDisplaySettings"; the UI is loaded from "ui/KeepDisplaySettings.xml".
    ScreenKeepDisplaySettings();

    bool OnLoad() override;
    // The countdown runs down; at 0 the screen closes and the previous mode is restored. The
    // "Countdown" text shows the whole seconds left and flips once a second.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    // "Keep": store the settings, close, and have "GraphicsResolutions" refresh its list; "Revert":
    // ask the engine for the previous parameters and close.
    bool OnClick(UIComp* comp) override;
    // Takes every event while shown.
    bool OnEvent(const dr_event_t* event) override;

    // The mode in use before the change and the one asked for.
    void SetParameters(const dr_parameters_t& previous, const dr_parameters_t& requested);
    // DISPLAY_WIDTH, DISPLAY_HEIGHT and WINDOWED of the new parameters as global settings, then the
    // global values saved.
    void StoreSettings();

    // The rotation about the x axis of the countdown text for the seconds left: a quarter turn in
    // during the first fifth of each second, a quarter turn out during its last fifth.
    static float FlipAngle(float seconds_left);

    dr_parameters_t previous_parameters{};
    dr_parameters_t new_parameters{};
    float countdown = kCountdownSeconds;

private:
    void Revert();
    void ShowCountdown();
};
