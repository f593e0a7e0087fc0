// Key bindings of the controller buttons: defaults, editing, the configurable list and the
// bindings stored as profile settings ("KEYS_<button>_<type>_<slot>", "GAMEPAD_DEADZONE").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/audio_input_services/input/controller_settings.h"

namespace {

constexpr float kDefaultGamepadDeadZone = 0.33f;
constexpr int kLongestStoredKey = 63;  // longer pieces of a stored list are skipped
constexpr const char* kDeadZoneSetting = "GAMEPAD_DEADZONE";

// The code a key has on gamepad slot s: gamepad keys move to that pad, others stay.
int KeyForSlot(int key, int slot) {
    if (!ControllerButtons::IsGamepadKey(key)) return key;
    return ControllerButtons::NormalizeGamepadKey(key) + ControllerButtons::GAMEPAD_STRIDE * slot;
}

// A default gamepad code on pad s; "none" (-1) stays none on every pad, where adding the
// pad's offset would bind an unrelated keyboard code.
int DefaultGamepadCode(int code, int slot) { return code < 0 ? code : code + ControllerButtons::GAMEPAD_STRIDE * slot; }

String SettingName(const char* button, int type, int slot) {
    return String::Format("KEYS_%s_%s_%d", button, ControllerButtons::GetControlTypeName(type), slot);
}

}  // namespace

const Array<int32_t>* ControllerButtons::GetBinding(int button, int type, int slot) const {
    if (button < 0 || button >= MAX_BUTTONS) return nullptr;
    const int column = SlotColumn(type, slot);
    return column < 0 ? nullptr : &bindings_[button][column];
}

Array<int32_t>* ControllerButtons::MutableBinding(int button, int type, int slot) {
    return const_cast<Array<int32_t>*>(GetBinding(button, type, slot));
}

void ControllerButtons::CopyDefaults(int button, int type, int slot, Array<int32_t>* keys) const {
    keys->Clear();
    if (!IsValidButtonIndex(button)) return;
    const Button& b = buttons_[button];
    if (type == WASDMOUSE) {
        keys->Assign(b.default_keys);
    } else if (type == GAMEPAD) {
        for (int32_t code : b.default_gamepad_codes) keys->Add(DefaultGamepadCode(code, slot));
    }
}

void ControllerButtons::ResetButtonBindings(int button) {
    if (!IsValidButtonIndex(button)) return;
    CopyDefaults(button, WASDMOUSE, 0, MutableBinding(button, WASDMOUSE, 0));
    for (int slot = 0; slot < GAMEPAD_SLOTS; slot++) CopyDefaults(button, GAMEPAD, slot, MutableBinding(button, GAMEPAD, slot));
}

void ControllerButtons::ResetAllBindings() {
    for (int button = 0; button < MAX_BUTTONS; button++) ResetButtonBindings(button);
}

void ControllerButtons::SetBinding(int type, int button, int key) {
    for (int slot = 0; slot < GetSlotCount(type); slot++) SetSlotBinding(type, button, slot, key);
}

void ControllerButtons::SetSlotBinding(int type, int button, int slot, int key) {
    Array<int32_t>* keys = MutableBinding(button, type, slot);
    if (!keys) return;
    keys->Clear();
    keys->Add(KeyForSlot(key, slot));
}

void ControllerButtons::ReplaceKey(int type, int old_key, int new_key, bool configurable_only) {
    for (int slot = 0; slot < GetSlotCount(type); slot++) ReplaceKeyInSlot(type, slot, old_key, new_key, configurable_only);
}

void ControllerButtons::ReplaceKeyInSlot(int type, int slot, int old_key, int new_key, bool configurable_only) {
    if (configurable_only && type == TOUCH) return;
    const int old_code = KeyForSlot(old_key, slot);
    const int new_code = KeyForSlot(new_key, slot);
    for (int button = 0; button < buttons_.Count(); button++) {
        if (configurable_only && !IsButtonConfigurable(type, button)) continue;
        Array<int32_t>* keys = MutableBinding(button, type, slot);
        if (!keys) continue;
        for (int32_t& key : *keys) {
            if (key == old_code) key = new_code;
        }
    }
}

int ControllerButtons::GetBindingKey(int type, int button, int slot) const {
    const Array<int32_t>* keys = GetBinding(button, type, slot);
    return keys && keys->Count() > 0 ? (*keys)[0] : -1;
}

void ControllerButtons::AddConfigurableEntry(int type, int button, const char* label) {
    configurable_.Add(ConfigurableEntry{button, type, String(label)});
}

void ControllerButtons::AddConfigurableButton(int button, const char* label) {
    AddConfigurableEntry(WASDMOUSE, button, label);
    AddConfigurableEntry(GAMEPAD, button, label);
}

bool ControllerButtons::IsButtonConfigurable(int type, int button) const {
    return type != TOUCH && GetButtonLabel(type, button) != nullptr;
}

const char* ControllerButtons::GetButtonLabel(int type, int button) const {
    for (const ConfigurableEntry& entry : configurable_) {
        if (entry.type == type && entry.button == button) return entry.label.c_str();
    }
    return nullptr;
}

const char* ControllerButtons::GetSetting(const char* key) const {
    return hooks_.GetSetting ? hooks_.GetSetting(key) : ControllerSettingsGet(key);
}

void ControllerButtons::SetSetting(const char* key, const char* text) const {
    if (hooks_.SetSetting) {
        hooks_.SetSetting(key, text);
    } else {
        ControllerSettingsSet(key, text);
    }
}

void ControllerButtons::RemoveSetting(const char* key) const {
    if (hooks_.RemoveSetting) {
        hooks_.RemoveSetting(key);
    } else {
        ControllerSettingsRemove(key);
    }
}

void ControllerButtons::SaveBindings() {
    SetSetting(kDeadZoneSetting, String::Format("%g", static_cast<double>(gamepad_dead_zone_)).c_str());
    for (int button = 0; button < buttons_.Count(); button++) {
        for (int type : {WASDMOUSE, GAMEPAD, TOUCH}) SaveButtonBindings(button, type);
    }
}

void ControllerButtons::SaveButtonBindings(int button, int type) {
    if (!IsValidButtonIndex(button)) return;
    const Button& b = buttons_[button];
    for (int slot = 0; slot < GetSlotCount(type); slot++) {
        const String name = SettingName(b.name.c_str(), type, slot);
        RemoveSetting(name.c_str());
        const Array<int32_t>* keys = GetBinding(button, type, slot);
        if (type == TOUCH || !IsButtonConfigurable(type, button) || !keys || keys->Count() == 0) continue;

        // A single default key is not stored, so that a changed default reaches the user.
        // The pad-0 defaults count for every pad, so pads 1 to 3 are always stored.
        if (keys->Count() == 1) {
            const Array<int32_t>& defaults = type == WASDMOUSE ? b.default_keys : b.default_gamepad_codes;
            bool is_default = false;
            for (int32_t key : defaults) is_default = is_default || key == (*keys)[0];
            if (is_default) continue;
        }
        String text;
        for (int i = 0; i < keys->Count(); i++) text.AppendFormat(i == 0 ? "%d" : ",%d", (*keys)[i]);
        SetSetting(name.c_str(), text.c_str());
    }
}

void ControllerButtons::LoadBindings() {
    const char* dead_zone = GetSetting(kDeadZoneSetting);
    gamepad_dead_zone_ = dead_zone ? static_cast<float>(atof(dead_zone)) : kDefaultGamepadDeadZone;
    for (int button = 0; button < buttons_.Count(); button++) {
        for (int type : {WASDMOUSE, GAMEPAD, TOUCH}) LoadButtonBindings(button, type);
    }
}

void ControllerButtons::LoadButtonBindings(int button, int type) {
    if (!IsValidButtonIndex(button)) return;
    const Button& b = buttons_[button];
    // Read through sticks and pointers, or never bound on a gamepad: no default binding.
    const bool no_defaults = type == TOUCH || button == move_button_ || button == aim_button_ ||
                             (type == GAMEPAD && (button == up_button_ || button == down_button_ ||
                                                  button == left_button_ || button == right_button_));
    for (int slot = 0; slot < GetSlotCount(type); slot++) {
        const String name = SettingName(b.name.c_str(), type, slot);
        const char* stored = GetSetting(name.c_str());
        if (slot > 0 && !stored) continue;
        Array<int32_t>* keys = MutableBinding(button, type, slot);
        keys->Clear();
        if (stored) {
            const char* piece = stored;
            while (true) {
                const char* comma = strchr(piece, ',');
                const size_t length = comma ? static_cast<size_t>(comma - piece) : strlen(piece);
                if (length <= kLongestStoredKey) {
                    char digits[kLongestStoredKey + 1];
                    memcpy(digits, piece, length);
                    digits[length] = '\0';
                    const int key = atoi(digits);
                    if (key != 0) keys->Add(key);
                }
                if (!comma) break;
                piece = comma + 1;
            }
            if (keys->Count() > 0) continue;
        }
        if (!no_defaults) CopyDefaults(button, type, slot, keys);
    }
}

void ControllerButtons::CollectButtonLabels() {
    const controller_buttons_hooks_t& h = hooks_;
    if (!h.GetNewStringsEntryCount || !h.AppendNewStringsBlankLine || !h.AppendNewStringsComment || !h.Localize ||
        !h.RemoveTrailingNewStringsEntries) {
        return;
    }
    h.AppendNewStringsBlankLine();
    h.AppendNewStringsComment("Controller buttons");
    const int section_start = h.GetNewStringsEntryCount();
    for (const ConfigurableEntry& entry : configurable_) h.Localize(entry.label.c_str());
    if (h.GetNewStringsEntryCount() == section_start) {
        h.RemoveTrailingNewStringsEntries(2);
    } else {
        h.AppendNewStringsBlankLine();
    }
}
