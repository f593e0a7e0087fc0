// Tests of the controller button registry: registration, players and devices, button reads
// and the move axis from keys and sticks.
#include "engine/audio_input_services/input/controller_buttons.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::LogCapture;

int primary_interface = 0;

int PrimaryInterface() { return primary_interface; }
bool HasKeyboardAndMouse(int kind) {
    return kind == ControllerButtons::INTERFACE_KEYBOARD || kind == ControllerButtons::INTERFACE_MOUSE;
}

// Every other call: gamepad 2's A button confirmed the last selection (source 3 + 2).
std::atomic<int> confirm_calls{0};
bool PadTwoConfirmsEveryOtherCall(int* source) {
    if (confirm_calls.fetch_add(1) % 2 != 0) return false;
    *source = 5;
    return true;
}

class ControllerButtonsTest : public testing::Test {
protected:
    void SetUp() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        primary_interface = 0;
        controller_buttons_hooks_t hooks{};
        hooks.GetPrimaryControlInterface = PrimaryInterface;
        hooks.HasControlInterface = HasKeyboardAndMouse;
        buttons_.SetHooks(hooks);
        buttons_.Initialize(4);
    }
    void TearDown() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
    }

    // The game's first buttons: the move directions first, then an action.
    void RegisterGameButtons() {
        buttons_.RegisterButton("MOVE", 804, -1);
        buttons_.RegisterButton("UP", 87, -1);
        buttons_.RegisterButton("DOWN", 83, -1);
        buttons_.RegisterButton("LEFT", 65, -1);
        buttons_.RegisterButton("RIGHT", 68, -1);
        buttons_.RegisterButton("DASH", 32, 826);
    }

    test_support::TestEngine engine_;
    ControllerButtons buttons_;
};

TEST_F(ControllerButtonsTest, DuplicateRegistrationKeepsItsIndexAndDefaults) {
    LogCapture log;
    RegisterGameButtons();
    const int dash = buttons_.GetButtonIndex("DASH");
    EXPECT_EQ(dash, 5);
    EXPECT_EQ(buttons_.RegisterButton("DASH", 13, 827), dash);
    EXPECT_EQ(buttons_.GetButtonCount(), 6);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::WASDMOUSE, dash, 0), 32);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::GAMEPAD, dash, 0), 826);
    EXPECT_EQ(log.CountContaining("Controller button 'DASH' already registered. Not registering again or binding new keys."), 1);
}

// The binding table has 32 rows: the 33rd button is refused with an error, nothing overflows,
// and the 32 registered ones keep working.
TEST_F(ControllerButtonsTest, TheThirtyThirdButtonIsRefused) {
    LogCapture log;
    for (int i = 0; i < 32; i++) {
        const std::string name = "BUTTON_" + std::to_string(i);
        ASSERT_EQ(buttons_.RegisterButton(name.c_str(), 65 + i % 26, 826), i);
    }
    EXPECT_EQ(buttons_.RegisterButton("ONE_TOO_MANY", 32, 827), -1);
    EXPECT_EQ(buttons_.RegisterButton("ONE_TOO_MANY", 32, 827), -1);
    EXPECT_EQ(buttons_.GetButtonCount(), 32);
    EXPECT_EQ(buttons_.GetButtonIndex("ONE_TOO_MANY"), -1);
    EXPECT_EQ(log.CountContaining("Controller button 'ONE_TOO_MANY' not registered: at most 32 controller buttons can be "
                        "registered."),
              2);
    // A duplicate of a registered name still finds it when the table is full.
    EXPECT_EQ(buttons_.RegisterButton("BUTTON_31", 32, 827), 31);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::GAMEPAD, 31, 3), 826 + 3 * 64);
}

TEST_F(ControllerButtonsTest, ButtonNamesAndIndices) {
    RegisterGameButtons();
    struct Row {
        const char* name;
        int index;
    };
    const Row rows[] = {{"MOVE", 0}, {"DASH", 5}, {"dash", -1}, {"", -1}, {nullptr, -1}};
    for (const Row& row : rows) EXPECT_EQ(buttons_.GetButtonIndex(row.name), row.index) << (row.name ? row.name : "null");
    EXPECT_STREQ(buttons_.GetButtonName(1), "UP");
    EXPECT_EQ(buttons_.GetButtonName(6), nullptr);
    EXPECT_EQ(buttons_.GetButtonName(-1), nullptr);
}

TEST_F(ControllerButtonsTest, ControlTypeNamesAndGamepadCodes) {
    struct NameRow {
        const char* name;
        int type;
    };
    const NameRow names[] = {{"WASDMOUSE", 0}, {"GAMEPAD", 1}, {"TOUCH", 2}, {"gamepad", 4}, {"", 4}, {nullptr, 4}};
    for (const NameRow& row : names) {
        EXPECT_EQ(ControllerButtons::GetControlTypeByName(row.name), row.type) << (row.name ? row.name : "null");
    }
    struct CodeRow {
        int code;
        int normalized;
    };
    const CodeRow codes[] = {{799, 799}, {800, 800}, {826, 826}, {890, 826}, {954, 826},
                             {1018, 826}, {1055, 863}, {1056, 1056}, {1057, 1057}, {65, 65}};
    for (const CodeRow& row : codes) EXPECT_EQ(ControllerButtons::NormalizeGamepadKey(row.code), row.normalized) << row.code;
}

TEST_F(ControllerButtonsTest, DefaultDevicesAndLastDeviceChoice) {
    const ControllerButtons::Player* first = buttons_.GetPlayer(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->devices.Count(), 5);
    EXPECT_EQ(first->devices[0].type, ControllerButtons::WASDMOUSE);
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(first->devices[1 + slot].type, ControllerButtons::GAMEPAD);
        EXPECT_EQ(first->devices[1 + slot].slot, slot);
    }
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::WASDMOUSE);
    for (int player = 1; player < 4; player++) {
        EXPECT_EQ(buttons_.GetLastControlType(player), ControllerButtons::CONTROL_TYPE_NONE);
        EXPECT_EQ(buttons_.GetLastDeviceSlot(player), -1);
    }
    EXPECT_EQ(buttons_.GetLastControlType(4), ControllerButtons::CONTROL_TYPE_NONE);
    EXPECT_EQ(buttons_.GetLastDeviceSlot(-1), -1);

    buttons_.SetPlayerDevices(1, ControllerButtons::GAMEPAD, 2, ControllerButtons::CONTROL_TYPE_NONE, 0);
    EXPECT_EQ(buttons_.GetLastControlType(1), ControllerButtons::GAMEPAD);
    EXPECT_EQ(buttons_.GetLastDeviceSlot(1), 2);

    // A gamepad-first program prefers pad 0 when the player has it.
    primary_interface = ControllerButtons::INTERFACE_GAMEPAD;
    buttons_.AssignDefaultDevices(0);
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::GAMEPAD);
    EXPECT_EQ(buttons_.GetLastDeviceSlot(0), 0);
    EXPECT_EQ(buttons_.GetPlayer(1)->devices.Count(), 0);  // every other player lost its devices
}

// A level's start binds the players' actors on the loading thread, which chooses their last
// devices again while the main thread goes on reading them: every read gets a type and a slot
// that were chosen, and the last choice holds once the loading thread is done.
TEST_F(ControllerButtonsTest, ALastDeviceChosenOnTheLoadingThreadIsReadWhole) {
    controller_buttons_hooks_t hooks = buttons_.GetHooks();
    hooks.GetActivePointerLastConfirm = PadTwoConfirmsEveryOtherCall;
    buttons_.SetHooks(hooks);
    confirm_calls = 0;
    const int kChoices = 2001;  // odd: gamepad 2 is chosen last
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < kChoices; i++) buttons_.SetPlayerActor(0, nullptr);
        done = true;
    });
    int reads = 0;
    int strange_reads = 0;
    do {
        const int type = buttons_.GetLastControlType(0);
        const int slot = buttons_.GetLastDeviceSlot(0);
        const bool chosen_type = type == ControllerButtons::WASDMOUSE || type == ControllerButtons::GAMEPAD;
        if (!chosen_type || (slot != 0 && slot != 2)) strange_reads++;
        reads++;
    } while (!done);
    loader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(strange_reads, 0);
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::GAMEPAD);
    EXPECT_EQ(buttons_.GetLastDeviceSlot(0), 2);
}

TEST_F(ControllerButtonsTest, ButtonDownOnAnyDeviceRecordsThatDevice) {
    RegisterGameButtons();
    const int dash = buttons_.GetButtonIndex("DASH");
    EXPECT_FALSE(buttons_.IsButtonDown(0, dash));

    DRI_Engine.key_states[826 + 2 * 64] = 3;  // pad 2's A
    EXPECT_TRUE(buttons_.IsButtonDown(0, dash));
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::GAMEPAD);
    EXPECT_EQ(buttons_.GetLastDeviceSlot(0), 2);
    EXPECT_FALSE(buttons_.IsButtonDown(1, dash));  // player 1 has no devices
    EXPECT_FALSE(buttons_.IsButtonDown(0, 17));    // never registered
    EXPECT_FALSE(buttons_.IsButtonDown(0, -1));

    DRI_Engine.key_states[826 + 2 * 64] = 0;
    DRI_Engine.key_states[32] = 3;
    EXPECT_TRUE(buttons_.IsButtonDown(0, dash));
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::WASDMOUSE);
    EXPECT_TRUE(buttons_.IsKeyBoundToButton(32, 0, ControllerButtons::WASDMOUSE, dash));
    EXPECT_TRUE(buttons_.IsKeyBoundToButton(890, 0, ControllerButtons::GAMEPAD, dash));
    EXPECT_FALSE(buttons_.IsKeyBoundToButton(32, 0, ControllerButtons::GAMEPAD, dash));
    EXPECT_EQ(buttons_.GetButtonKey(0, ControllerButtons::GAMEPAD, dash), 826);
    EXPECT_EQ(buttons_.GetButtonKey(2, ControllerButtons::GAMEPAD, dash), -1);
}

// Keys bound to the directions give a unit vector; opposite keys cancel out and leave the
// last device alone.
TEST_F(ControllerButtonsTest, MoveAxisFromHeldKeys) {
    RegisterGameButtons();
    primary_interface = ControllerButtons::INTERFACE_GAMEPAD;  // devices choose pad 0 first
    buttons_.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 0, ControllerButtons::WASDMOUSE, 0);
    struct Row {
        const char* name;
        std::vector<int> held;
        float x, y;
        int last_type;
    };
    const float d = std::sqrt(0.5f);
    const Row rows[] = {
        {"nothing", {}, 0.0f, 0.0f, ControllerButtons::GAMEPAD},
        {"W and D", {87, 68}, d, -d, ControllerButtons::WASDMOUSE},
        {"W and S", {87, 83}, 0.0f, 0.0f, ControllerButtons::GAMEPAD},
        {"A", {65}, -1.0f, 0.0f, ControllerButtons::WASDMOUSE},
        {"S and A and D", {83, 65, 68}, 0.0f, 1.0f, ControllerButtons::WASDMOUSE},
    };
    for (const Row& row : rows) {
        buttons_.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 0, ControllerButtons::WASDMOUSE, 0);
        ASSERT_EQ(buttons_.GetLastControlType(0), ControllerButtons::GAMEPAD);
        for (int key : row.held) DRI_Engine.key_states[key] = 1;
        const dr_vector2_t axis = buttons_.GetMoveAxis(0);
        EXPECT_NEAR(axis.x, row.x, 1e-4) << row.name;
        EXPECT_NEAR(axis.y, row.y, 1e-4) << row.name;
        EXPECT_EQ(buttons_.GetLastControlType(0), row.last_type) << row.name;
        for (int key : row.held) DRI_Engine.key_states[key] = 0;
    }
}

// A stick counts once its length passes the dead zone, unchanged; a key and a stick add up.
TEST_F(ControllerButtonsTest, MoveAxisFromSticksHonoursTheDeadZone) {
    RegisterGameButtons();
    struct Row {
        const char* name;
        int pad;
        float stick_x, stick_y;
        float dead_zone;
        float x, y;
        int last_slot;  // -1: the last device stays keyboard and mouse
    };
    const Row rows[] = {
        {"inside the dead zone", 0, 0.3f, 0.1f, 0.33f, 0.0f, 0.0f, -1},
        {"past the dead zone", 0, 0.3f, 0.2f, 0.33f, 0.3f, 0.2f, 0},
        {"pad 2", 2, -0.9f, 0.0f, 0.33f, -0.9f, 0.0f, 2},
        {"a larger dead zone", 1, 0.4f, 0.3f, 0.6f, 0.0f, 0.0f, -1},
    };
    for (const Row& row : rows) {
        buttons_.AssignDefaultDevices(0);
        buttons_.SetGamepadDeadZone(row.dead_zone);
        DRI_Engine.key_values[804 + 64 * row.pad] = row.stick_x;
        DRI_Engine.key_values[805 + 64 * row.pad] = row.stick_y;
        const dr_vector2_t axis = buttons_.GetMoveAxis(0);
        EXPECT_NEAR(axis.x, row.x, 1e-6) << row.name;
        EXPECT_NEAR(axis.y, row.y, 1e-6) << row.name;
        if (row.last_slot < 0) {
            EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::WASDMOUSE) << row.name;
        } else {
            EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::GAMEPAD) << row.name;
            EXPECT_EQ(buttons_.GetLastDeviceSlot(0), row.last_slot) << row.name;
        }
        DRI_Engine.key_values[804 + 64 * row.pad] = 0.0f;
        DRI_Engine.key_values[805 + 64 * row.pad] = 0.0f;
    }

    buttons_.SetGamepadDeadZone(0.33f);
    DRI_Engine.key_values[804] = 0.8f;
    DRI_Engine.key_states[68] = 1;
    const dr_vector2_t sum = buttons_.GetMoveAxis(0);
    EXPECT_NEAR(sum.x, 1.8f, 1e-6);  // not normalised
    EXPECT_NEAR(buttons_.GetMoveAxis(1).x, 0.0f, 1e-6);
}

// The virtual touch controls as a touch-first program has them.
int virtual_controls_started = 0;
void StartVirtualControls() { virtual_controls_started++; }
bool DashTouched(const char* name) { return strcmp(name, "DASH") == 0; }
dr_vector2_t touch_stick{0.0f, 0.0f};
dr_vector2_t TouchStick(const char* name) { return strcmp(name, "MOVE") == 0 ? touch_stick : dr_vector2_t{0.0f, 0.0f}; }

TEST_F(ControllerButtonsTest, TouchFirstProgramGivesPlayerZeroTheTouchControls) {
    char feature[] = "VIRTUAL_CONTROLS";
    char* const saved_features = DRI_ProductFeatures.program;
    DRI_ProductFeatures.program = feature;
    primary_interface = ControllerButtons::INTERFACE_TOUCH;
    virtual_controls_started = 0;
    controller_buttons_hooks_t hooks{};
    hooks.GetPrimaryControlInterface = PrimaryInterface;
    hooks.HasControlInterface = HasKeyboardAndMouse;
    hooks.InitializeVirtualControls = StartVirtualControls;
    hooks.IsVirtualButtonDown = DashTouched;
    hooks.GetVirtualStickVector = TouchStick;
    buttons_.SetHooks(hooks);
    buttons_.Initialize(4);
    DRI_ProductFeatures.program = saved_features;

    EXPECT_EQ(virtual_controls_started, 1);
    const ControllerButtons::Player* first = buttons_.GetPlayer(0);
    ASSERT_EQ(first->devices.Count(), 5);
    EXPECT_EQ(first->devices[0].type, ControllerButtons::TOUCH);
    EXPECT_EQ(first->devices[1].type, ControllerButtons::GAMEPAD);
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::TOUCH);
    EXPECT_EQ(buttons_.GetTouchPlayer(), 0);
    EXPECT_TRUE(buttons_.IsTouchInUse());
    for (int player = 1; player < 4; player++) EXPECT_EQ(buttons_.GetLastControlType(player), 4);

    RegisterGameButtons();
    EXPECT_TRUE(buttons_.IsButtonDown(0, buttons_.GetButtonIndex("DASH")));
    EXPECT_FALSE(buttons_.IsButtonDown(0, buttons_.GetButtonIndex("UP")));

    touch_stick = dr_vector2_t{0.05f, 0.05f};  // inside the touch dead zone of 0.1
    EXPECT_EQ(buttons_.GetMoveAxis(0).x, 0.0f);
    touch_stick = dr_vector2_t{0.5f, -0.25f};
    const dr_vector2_t axis = buttons_.GetMoveAxis(0);
    EXPECT_FLOAT_EQ(axis.x, 0.5f);
    EXPECT_FLOAT_EQ(axis.y, -0.25f);
}

}  // namespace
