// Tests of button pictures in text: the image markup of keys and buttons, its scaling to the
// art target height and the key names shown without a picture.
#include "engine/audio_input_services/input/controller_buttons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/support/test_engine.h"

namespace {

// The pictures that load, by name, with their heights; any other name does not load.
std::map<std::string, int> picture_heights;
std::map<std::string, dr_bitmap_t> pictures;

dr_bitmap_t* FakeGetBitmap(const char* name) {
    auto height = picture_heights.find(name);
    if (height == picture_heights.end()) return nullptr;
    dr_bitmap_t& bitmap = pictures[name];
    bitmap.name = const_cast<char*>(height->first.c_str());
    bitmap.height = height->second;
    return &bitmap;
}

bool KeyboardOnly(int kind) { return kind == ControllerButtons::INTERFACE_KEYBOARD; }

class ButtonMarkupTest : public testing::Test {
protected:
    void SetUp() override {
        pictures.clear();
        picture_heights = {
            {"controller-art/wasdmouse/button-a.png", 64},
            {"controller-art/wasdmouse/button-space.png", 100},
            {"controller-art/wasdmouse/button-wasd.png", 25},
            {"controller-art/gamepad/button-b.png", 100},
            {"controller-art/gamepad/left-stick.png", 0},
        };
        engine_.Fake(&dr_api_t::graphics)->DR_Graphics_GetBitmap = FakeGetBitmap;
        controller_buttons_hooks_t hooks{};
        hooks.HasControlInterface = KeyboardOnly;
        buttons_.SetHooks(hooks);
        buttons_.Initialize(4);
        buttons_.RegisterButton("MOVE", 804, -1);
        buttons_.RegisterButton("DASH", 32, 826);
    }

    test_support::TestEngine engine_;
    ControllerButtons buttons_;
};

TEST_F(ButtonMarkupTest, KeyMarkup) {
    struct Row {
        int key;
        float target_height;
        float scale;
        const char* markup;
    };
    const Row rows[] = {
        {65, -1.0f, 1.0f, "|img src='controller-art/wasdmouse/button-a.png'|"},
        {65, -1.0f, 2.0f, "|img scale=2 src='controller-art/wasdmouse/button-a.png'|"},
        {32, 50.0f, 1.0f, "|img scale=0.5 src='controller-art/wasdmouse/button-space.png'|"},
        {32, 50.0f, 3.0f, "|img scale=1.5 src='controller-art/wasdmouse/button-space.png'|"},
        {891, 100.0f, 1.0f, "|img src='controller-art/gamepad/button-b.png'|"},  // pad 1's B
        {804, 50.0f, 1.0f, "|img src='controller-art/gamepad/left-stick.png'|"},  // no height: kept
        {66, -1.0f, 1.0f, "B"},                      // its picture does not load
        {12, -1.0f, 1.0f, "CLEAR"},                  // no picture
        {511, -1.0f, 1.0f, "MOUSE_RIGHT"},
        {517, -1.0f, 1.0f, "MOUSE_7"},
        {890, -1.0f, 1.0f, "GAMEPAD_0_BUTTON_A"},    // named as pad 0's
        {2000, -1.0f, 1.0f, ""},
        {-1, -1.0f, 1.0f, ""},
    };
    for (const Row& row : rows) {
        buttons_.SetArtTargetHeight(row.target_height);
        EXPECT_STREQ(buttons_.GetKeyMarkup(row.key, row.scale).c_str(), row.markup) << row.key;
    }
    EXPECT_STREQ(buttons_.GetBitmapMarkup(nullptr, 1.0f).c_str(), "?");
}

// Without a services table or graphics sub-table there are no pictures, only names.
TEST_F(ButtonMarkupTest, WithoutGraphicsKeysShowTheirNames) {
    dr->graphics = nullptr;
    EXPECT_STREQ(buttons_.GetKeyMarkup(65, 1.0f).c_str(), "A");
    EXPECT_STREQ(buttons_.GetKeyMarkup(510, 1.0f).c_str(), "MOUSE_LEFT");
}

TEST_F(ButtonMarkupTest, ButtonMarkupFollowsTheLastDevice) {
    const int move = buttons_.GetButtonIndex("MOVE");
    const int dash = buttons_.GetButtonIndex("DASH");
    buttons_.SetArtTargetHeight(50.0f);
    EXPECT_STREQ(buttons_.GetButtonMarkup(0, move).c_str(), "|img scale=2 src='controller-art/wasdmouse/button-wasd.png'|");
    EXPECT_STREQ(buttons_.GetButtonMarkup(0, dash).c_str(),
                 "|img scale=0.5 src='controller-art/wasdmouse/button-space.png'|");

    buttons_.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 1, ControllerButtons::CONTROL_TYPE_NONE, 0);
    EXPECT_STREQ(buttons_.GetButtonMarkup(0, dash).c_str(), "GAMEPAD_0_BUTTON_A");  // its picture does not load
    picture_heights["controller-art/gamepad/button-a.png"] = 100;
    EXPECT_STREQ(buttons_.GetButtonMarkup(0, dash).c_str(), "|img scale=0.5 src='controller-art/gamepad/button-a.png'|");
    EXPECT_STREQ(buttons_.GetButtonMarkup(0, move).c_str(), "|img src='controller-art/gamepad/left-stick.png'|");

    // Players without devices or out of range show nothing.
    EXPECT_STREQ(buttons_.GetButtonMarkup(1, dash).c_str(), "");
    EXPECT_STREQ(buttons_.GetButtonMarkup(4, dash).c_str(), "");
    EXPECT_STREQ(buttons_.GetButtonMarkup(-1, dash).c_str(), "");
}

TEST_F(ButtonMarkupTest, KeyNamesByCode) {
    struct Row {
        int code;
        const char* name;
    };
    const Row rows[] = {
        {8, "BACKSPACE"},     {13, "RETURN"},        {65, "A"},
        {48, "0"},            {160, "LEFT_SHIFT"},   {300, "MENU"},
        {19, "PAUSE"},        {510, "MOUSE_BUTTON_0"}, {507, "MOUSE_WHEEL"},
        {1633, "VOLUME_DOWN"}, {826, "GAMEPAD_0_BUTTON_A"}, {940, "GAMEPAD_2_DPAD_LEFT"},
        {1021, "GAMEPAD_3_BUTTON_Y"}, {912, "GAMEPAD_1_BUTTON_TOUCHPAD"},
        {800, "UNKNOWN"},     {0, "UNKNOWN"},        {-1, "UNKNOWN"},
        {97, "NUMPAD1"},      {2047, "UNKNOWN"},
    };
    for (const Row& row : rows) EXPECT_STREQ(GetKeyNameByCode(row.code), row.name) << row.code;
    // Every name the table reads back to its own code.
    for (int code = 1; code < 2048; code++) {
        const char* name = GetKeyNameByCode(code);
        if (strcmp(name, "UNKNOWN") == 0 || strcmp(name, "PAUSE") == 0 || strcmp(name, "CAPITAL") == 0 ||
            strcmp(name, "PRINT") == 0 || strcmp(name, "EXECUTE") == 0 || strcmp(name, "SNAPSHOT") == 0) {
            continue;
        }
        EXPECT_EQ(GetKeyCodeByName(name), code) << name;
    }
}

}  // namespace
