// Tests of the key-name table shared by the settings and the scripts.
#include "engine/audio_input_services/input/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyNamesTest, NamesGiveTheirCodes) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"a", 65},
        {"A", 65},
        {"5", 53},
        {"MENU", 300},
        {"BACK", 8},
        {"BACKSPACE", 8},
        {"DIVIDE", 111},
        {"RIGHT_ALT", 165},
        {"MOUSE_BUTTON_LEFT", 510},
        {"MOUSE_BUTTON_7", 517},
        {"VOLUME_DOWN", 1633},
        {"GAMEPAD_0_BUTTON_A", 826},
        {"GAMEPAD_2_DPAD_LEFT", 940},
        {"GAMEPAD_3_BUTTON_Y", 1021},
        {"GAMEPAD_4_BUTTON_Y", 0},
        {"GAMEPAD_01_BUTTON_A", 0},
        {"GAMEPAD_1_TOUCHPAD", 909},
        {"GAMEPAD_1_BUTTON_TOUCHPAD", 912},
        {"GAMEPAD_1_", 0},
        {"GAMEPAD_1_NOPE", 0},
        {"mouse_x", 0},
        {"", 0},
        {"?", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetKeyCodeByName(c.name), c.code) << (c.name ? c.name : "null");
    const std::string longPad = "GAMEPAD_" + std::string(200, '1') + "_BUTTON_A";
    EXPECT_EQ(GetKeyCodeByName(longPad.c_str()), 0);
}

// The console toggle key takes keyboard keys only: other inputs give 0.
TEST(KeyNamesTest, KeyboardKeysOnly) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"TAB", 9},          {"t", 84},       {"7", 55},          {"LEFT_SHIFT", 160}, {"RIGHT_ALT", 165},
        {"MENU", 0},         {"MOUSE_X", 0},  {"VOLUME_UP", 0},   {"GAMEPAD_0_BUTTON_A", 0},
        {"tab", 0},          {"", 0},         {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetKeyboardKeyCode(c.name), c.code) << (c.name ? c.name : "null");
}

}  // namespace
