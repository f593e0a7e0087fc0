// The profile settings store the controller bindings use until the profile manager hands
// the registry its own: values of nodes in the "!SETTINGS" array of the current profile.
#pragma once

// The "value" of node key in "!SETTINGS", or null (also without a current profile).
const char* ControllerSettingsGet(const char* key);
// Sets it, creating the array and node; nothing without a current profile or for null text.
void ControllerSettingsSet(const char* key, const char* text);
// Removes the value, so that reading it gives null again.
void ControllerSettingsRemove(const char* key);
