// The confirmation "KeepDisplaySettings" after a display mode change: keep the new mode (stored in
// the settings) or go back to the previous one, also when nobody answers within 13 seconds.
#include "game/screens/screen_keep_display_settings.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/saves/profile_manager.h"

namespace {

const char kResolutionsScreen[] = "GraphicsResolutions";
const float kPi = 3.14159265358979f;

void Reinitialize(const dr_parameters_t& parameters) {
    if (dr && dr->DR_ReinitializeWithParameters) dr->DR_ReinitializeWithParameters(&parameters);
}

}  // namespace

ScreenKeepDisplaySettings::ScreenKeepDisplaySettings() { SetName(kName); }

bool ScreenKeepDisplaySettings::OnLoad() { return LoadUI("ui"); }

void ScreenKeepDisplaySettings::SetParameters(const dr_parameters_t& previous, const dr_parameters_t& requested) {
    previous_parameters = previous;
    new_parameters = requested;
}

void ScreenKeepDisplaySettings::OnEnter() {
    countdown = kCountdownSeconds;
    ShowCountdown();
}

void ScreenKeepDisplaySettings::OnLeave() {}

void ScreenKeepDisplaySettings::OnUpdate(float dt) {
    countdown -= dt;
    if (countdown <= 0.0f && !leaving) Revert();
    ShowCountdown();
}

float ScreenKeepDisplaySettings::FlipAngle(float seconds_left) {
    const float f = seconds_left < 0.5f ? 0.5f : seconds_left - floorf(seconds_left);
    if (f < 0.2f) return (1.0f - f / 0.2f) * kPi * -0.5f;
    if (f > 0.8f) return (f - 0.8f) / 0.2f * kPi * 0.5f;
    return 0.0f;
}

void ScreenKeepDisplaySettings::ShowCountdown() {
    UIComp* comp = GetComp("Countdown");
    if (!comp) return;
    comp->angle_x = FlipAngle(countdown);
    if (comp->type == UICOMP_TEXTBOX) static_cast<UICompTextbox*>(comp)->SetText("%d", static_cast<int>(countdown));
}

bool ScreenKeepDisplaySettings::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    if (strcmp(name, "Keep") == 0) {
        StoreSettings();
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopScreen(this, true);
        screens.SendScreenMessageByName(kResolutionsScreen, "Refresh", "");
        return true;
    }
    if (strcmp(name, "Revert") == 0) {
        Revert();
        return true;
    }
    return false;
}

void ScreenKeepDisplaySettings::Revert() {
    Reinitialize(previous_parameters);
    ScreenManager::Instance().PopScreen(this, true);
}

bool ScreenKeepDisplaySettings::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenKeepDisplaySettings::StoreSettings() {
    ProfileManager& profiles = ProfileManager::Instance();
    char number[16];
    snprintf(number, sizeof(number), "%d", static_cast<int>(new_parameters.width));
    profiles.SetSetting("DISPLAY_WIDTH", number);
    snprintf(number, sizeof(number), "%d", static_cast<int>(new_parameters.height));
    profiles.SetSetting("DISPLAY_HEIGHT", number);
    profiles.SetSetting("WINDOWED", new_parameters.windowed ? "1" : "0");
    profiles.SaveGlobalValues();
}
