// Program information queries the UI needs: product features and the control interfaces the
// program offers, and the requirement texts of components checked against them.
#pragma once

#include <cstdint>

// stand-in(flow): the product information is not read yet; features come from the engine's
// feature list and the program offers the mouse and the keyboard.
class ProgramInfo {
public:
    static bool ProductFeatureExists(const char* feature_name);
    // NULL 0, MOUSE 1, TOUCH 2, GAMEPAD 3, KEYBOARD 4 and the groups 5..8.
    static bool HasControlInterface(int32_t kind);
    // MOUSE and TOUCH are in GROUP_POINTER_BASED, GAMEPAD and KEYBOARD in GROUP_SELECTOR_BASED.
    static bool IsControlInterfaceInGroup(int32_t kind, int32_t group);
    // Up to 32 comma-separated tokens each: every feature token must be a product feature
    // (with a leading '!' it must not be) and every control-interface token ("MOUSE", "TOUCH",
    // "GAMEPAD", "KEYBOARD" or a group name) an offered interface (same '!' rule). Null and
    // empty texts pass.
    static bool AreRequirementsMet(const char* feature_tokens, const char* control_interface_tokens);
    // True when any gamepad (0..3) reads as connected: keys 800, 864, 928 and 992.
    static bool IsGamepadConnected();
    // stand-in(flow): the product values are not read yet; every value is absent (null).
    static const char* GetProductValue(const char* value_name);
    // stand-in(flow): the program's default control interface is the mouse.
    static int32_t GetDefaultControlInterface();
    // stand-in(flow): tests choose the offered interfaces (bit per kind); 0 restores the default.
    static void SetControlInterfacesForTesting(uint32_t kind_bits);
};
