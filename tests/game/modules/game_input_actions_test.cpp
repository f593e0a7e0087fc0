// The game's input actions: button tags shown as the pictures of the player's device, and the
// move direction turned by the camera.
#include "game/modules/game_input_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/engine_state.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "game/modules/game_camera_core.h"
#include "tests/support/test_engine.h"

namespace game_input_actions_test {

std::set<std::string> features;
bool FeatureExists(const char* token) { return token && features.count(token) > 0; }

// Every picture loads, named after its file.
std::map<std::string, dr_bitmap_t> pictures;
dr_bitmap_t* FakeGetBitmap(const char* name) {
    dr_bitmap_t& bitmap = pictures[name];
    bitmap.name = const_cast<char*>(pictures.find(name)->first.c_str());
    bitmap.height = 0;
    return &bitmap;
}
dr_bitmap_t* TouchTooltip(const char* control) { return strcmp(control, "DASH") == 0 ? FakeGetBitmap("dash-tip.png") : nullptr; }

std::string Img(const char* file) { return std::string("|img src='controller-art/") + file + "'|"; }

class GameInputActionsTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        engine_.Fake(&dr_api_t::graphics)->DR_Graphics_GetBitmap = FakeGetBitmap;
        features.clear();
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        ControllerButtons& buttons = ControllerButtons::Global();
        saved_hooks_ = buttons.GetHooks();
        controller_buttons_hooks_t hooks{};
        hooks.GetControlTooltipBitmap = TouchTooltip;
        buttons.SetHooks(hooks);
        buttons.Initialize(4);
        RegisterGameControllerButtons();
        buttons.ResetAllBindings();  // the buttons may be registered by an earlier test already
        ResetCamera();
    }
    void TearDown() override {
        ControllerButtons::Global().SetHooks(saved_hooks_);
        CobaltfernFramework::Instance().settings.Clear();
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        ResetCamera();
    }
    static void ResetCamera() {
        GameCamera& camera = GameCameraCore::Instance().camera;
        camera.mode = GAME_CAMERA_DEFAULT;
        camera.angles = vec3_t{0, 0, 0};
    }
    static void Use(int type) {
        ControllerButtons::Global().SetPlayerDevices(0, type, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    }

    test_support::TestEngine engine_;
    controller_buttons_hooks_t saved_hooks_{};
};

TEST_F(GameInputActionsTest, TagsShowThePicturesOfThePlayersDevice) {
    const struct {
        int type;
        const char* text;
        std::string expected;
    } rows[] = {
        {ControllerButtons::WASDMOUSE, "Press {DASH}!", "Press " + Img("wasdmouse/button-space.png") + "!"},
        {ControllerButtons::GAMEPAD, "Press {DASH}!", "Press " + Img("gamepad/button-a.png") + "!"},
        {ControllerButtons::TOUCH, "Press {DASH}!", "Press |img scale=0.5 src='dash-tip.png'|!"},
        {ControllerButtons::TOUCH, "{USE}", "?"},  // no control named USE
        {ControllerButtons::WASDMOUSE, "{MOVE}",
         Img("wasdmouse/button-w.png") + "," + Img("wasdmouse/button-s.png") + "," + Img("wasdmouse/button-a.png") +
             "," + Img("wasdmouse/button-d.png")},
        {ControllerButtons::GAMEPAD, "{MOVE}", Img("gamepad/left-stick.png")},
        {ControllerButtons::WASDMOUSE, "{PAUSE} {REPORT_ISSUE}", "{PAUSE} {REPORT_ISSUE}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Use(row.type);
        EXPECT_EQ(std::string(ReplaceControllerButtonTags(row.text, 0, 1.0f).c_str()), row.expected);
    }
}

TEST_F(GameInputActionsTest, TheMoveDirectionFollowsTheCameraYaw) {
    Use(ControllerButtons::GAMEPAD);
    DRI_Engine.key_values[804] = 1.0f;  // pad 0's left stick fully right
    const struct {
        float yaw;
        bool relative_to_target;
        float x, y;
    } rows[] = {
        {0.0f, false, 0.0f, 1.0f},             // a quarter turn
        {1.5707963f, false, -1.0f, 0.0f},
        {3.1415927f, false, 0.0f, -1.0f},
        {1.5707963f, true, 1.0f, 0.0f},        // relative to the target: unturned
    };
    for (const auto& row : rows) {
        GameCamera& camera = GameCameraCore::Instance().camera;
        camera.angles.z = row.yaw;
        camera.mode = row.relative_to_target ? GAME_CAMERA_RELATIVE_TO_TARGET : GAME_CAMERA_DEFAULT;
        const dr_vector2_t v = GetPlayerMoveDirection(0);
        EXPECT_NEAR(v.x, row.x, 1e-5f) << row.yaw;
        EXPECT_NEAR(v.y, row.y, 1e-5f) << row.yaw;
    }
    DRI_Engine.key_values[804] = 0.0f;
    const dr_vector2_t still = GetPlayerMoveDirection(0);
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.y, 0.0f);
}

TEST_F(GameInputActionsTest, MoveDirectionFromTheMouseNeedsUpHeld) {
    Use(ControllerButtons::WASDMOUSE);
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("movedir_from_mouse", true);
    DRI_Engine.key_states[68] = 1;  // D held, but not W
    const dr_vector2_t v = GetPlayerMoveDirection(0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

TEST_F(GameInputActionsTest, AutomaticPlayerActions) {
    const GameControllerButtons& b = g_game_buttons;
    EXPECT_EQ(GetAIPlayerActionIndex(b.move), 0);
    EXPECT_EQ(GetAIPlayerActionIndex(b.attack_3), 5);
    EXPECT_EQ(GetAIPlayerActionIndex(b.overlay_map), 9);
    EXPECT_EQ(GetAIPlayerActionIndex(b.inventory), -1);
    EXPECT_EQ(GetAIPlayerActionIndex(-1), -1);
}

}  // namespace game_input_actions_test
