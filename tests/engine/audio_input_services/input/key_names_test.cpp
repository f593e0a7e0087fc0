// Tests of the key-name table shared by the settings and the scripts.
#include "engine/audio_input_services/input/key_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"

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

// One name per code; codes outside the table, function keys and the accelerometer among them,
// are "UNKNOWN"; of two names for one code the code gives one.
TEST(KeyNamesTest, CodesGiveTheirNames) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {8, "BACKSPACE"},  {19, "PAUSE"},      {20, "CAPITAL"},   {27, "ESCAPE"},    {42, "PRINT"},
        {43, "EXECUTE"},   {44, "UNKNOWN"},    {48, "0"},         {57, "9"},         {58, "UNKNOWN"},
        {64, "UNKNOWN"},   {65, "A"},          {90, "Z"},         {91, "UNKNOWN"},   {112, "UNKNOWN"},
        {162, "LEFT_CONTROL"}, {300, "MENU"},  {504, "MOUSE_X"},  {508, "UNKNOWN"},  {510, "MOUSE_BUTTON_0"},
        {511, "MOUSE_BUTTON_1"}, {517, "MOUSE_BUTTON_7"}, {518, "UNKNOWN"}, {800, "UNKNOWN"},
        {826, "GAMEPAD_0_BUTTON_A"}, {864, "UNKNOWN"}, {909, "GAMEPAD_1_TOUCHPAD"},
        {954, "GAMEPAD_2_BUTTON_A"}, {1037, "GAMEPAD_3_TOUCHPAD"}, {1040, "GAMEPAD_3_BUTTON_TOUCHPAD"},
        {1056, "UNKNOWN"}, {1120, "UNKNOWN"},  {1610, "UNKNOWN"}, {1632, "VOLUME_UP"}, {1633, "VOLUME_DOWN"},
        {0, "UNKNOWN"},    {-1, "UNKNOWN"},    {2048, "UNKNOWN"}, {1 << 30, "UNKNOWN"},
    };
    for (const Case& c : cases) EXPECT_STREQ(GetKeyNameByCode(c.code), c.name) << c.code;
}

// The four gamepad blocks name the same inputs at the same offsets, each with its own number.
TEST(KeyNamesTest, GamepadBlocksRepeatPadZero) {
    int named_in_pad_zero = 0;
    for (int offset = 0; offset < 64; offset++) {
        const std::string pad_zero = GetKeyNameByCode(800 + offset);
        if (pad_zero != "UNKNOWN") named_in_pad_zero++;
        for (int pad = 1; pad < 4; pad++) {
            std::string expected = pad_zero;
            if (pad_zero != "UNKNOWN") expected[8] = static_cast<char>('0' + pad);
            EXPECT_EQ(GetKeyNameByCode(800 + 64 * pad + offset), expected) << pad << " " << offset;
        }
    }
    EXPECT_EQ(named_in_pad_zero, 22);
}

// The control type names are the ones the controller-button registry stores bindings under.
TEST(KeyNamesTest, ControlTypeNamesAreTheRegistrys) {
    for (int type = 0; type < kControlTypeNameCount; type++) {
        EXPECT_EQ(ControllerButtons::GetControlTypeByName(ControlTypeNames[type]), type);
        EXPECT_STREQ(ControllerButtons::GetControlTypeName(type), ControlTypeNames[type]);
    }
}

}  // namespace
