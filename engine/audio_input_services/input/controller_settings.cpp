// The controller bindings' settings store on the current profile.
#include "engine/audio_input_services/input/controller_settings.h"

#include "engine/data/profile.h"

// Without setting hooks (the program gives the registry the profile manager's global
// settings), the bindings live in the current profile's "!SETTINGS" array, under the same
// node names and "value" key.
namespace {

constexpr const char* kSettingsArray = "!SETTINGS";
constexpr const char* kValueKey = "value";

}  // namespace

const char* ControllerSettingsGet(const char* key) {
    const Profile* profile = Profile::GetCurrent();
    return profile && key ? profile->GetValue(kSettingsArray, key, kValueKey) : nullptr;
}

void ControllerSettingsSet(const char* key, const char* text) {
    Profile* profile = Profile::GetCurrent();
    if (profile && key && text) profile->SetValue(kSettingsArray, key, kValueKey, text);
}

void ControllerSettingsRemove(const char* key) {
    Profile* profile = Profile::GetCurrent();
    if (profile && key) profile->SetValue(kSettingsArray, key, kValueKey, nullptr);
}
