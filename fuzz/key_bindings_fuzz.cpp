// Fuzz target for the stored controller bindings and key names: any text as a stored binding
// list, a stored dead zone or a key name must load without touching memory outside it, bind
// only non-zero keys and give key codes inside the key tables.
//
// The first byte chooses what the rest is: 0 the dead zone, 1 keyboard slot 0 of "DASH",
// 2 gamepad slot 1 of "DASH", 3 a key name. Seeds: small lists in fuzz/key_bindings_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/engine_state.h"

namespace {

std::string stored_name;
std::string stored_text;

const char* GetSetting(const char* key) { return stored_name == key ? stored_text.c_str() : nullptr; }
void SetSetting(const char*, const char*) {}
void RemoveSetting(const char*) {}

}  // namespace

// Runs once before the first input: the engine's own log stays quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    stored_text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    stored_text = stored_text.c_str();  // settings are texts: up to the first zero byte

    if (data[0] % 4 == 3) {
        const int code = GetKeyCodeByName(stored_text.c_str());
        if (code < 0 || code > 2047) abort();
        if (code != 0 && !GetKeyNameByCode(code)) abort();
        return 0;
    }

    static const char* const kSettings[] = {"GAMEPAD_DEADZONE", "KEYS_DASH_WASDMOUSE_0", "KEYS_DASH_GAMEPAD_1"};
    stored_name = kSettings[data[0] % 4];
    controller_buttons_hooks_t hooks{};
    hooks.GetSetting = GetSetting;
    hooks.SetSetting = SetSetting;
    hooks.RemoveSetting = RemoveSetting;
    ControllerButtons buttons;
    buttons.SetHooks(hooks);
    buttons.Initialize(1);
    const int dash = buttons.RegisterButton("DASH", 32, 826);
    buttons.AddConfigurableButton(dash, "Dash");
    buttons.LoadBindings();
    for (int type : {ControllerButtons::WASDMOUSE, ControllerButtons::GAMEPAD}) {
        for (int slot = 0; slot < ControllerButtons::GetSlotCount(type); slot++) {
            const Array<int32_t>* keys = buttons.GetBinding(dash, type, slot);
            if (!keys || keys->Count() == 0) abort();  // a stored list never leaves a slot empty
            for (int32_t key : *keys) {
                if (key == 0) abort();
            }
        }
    }
    buttons.SaveBindings();
    (void)buttons.GetButtonMarkup(0, dash);
    return 0;
}
