// Tests of the controller button commands: key and touch presses become down, up and cancel
// commands for the owning player's actor, in button order, and nothing before the game starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/data/command_words.h"
#include "engine/data/data_exports.h"
#include "tests/support/test_engine.h"

namespace {

using Lines = std::vector<std::string>;

Lines sent;
bool game_started = true;
dr_stage_object_t actors[4];
std::vector<std::string> touch_down;  // names of the touch controls held

int ActorIndex(const dr_stage_object_t* actor) { return static_cast<int>(actor - actors); }

// "down 5 @0": the word without its prefix, the button and the actor's player.
void RecordCommand(dr_stage_object_t* actor, uint16_t word, bool value_set, int32_t value) {
    std::string name = GetCommandWordName(word);
    name = name.substr(name.rfind('_') + 1);
    sent.push_back(name + (value_set ? " " + std::to_string(value) : "") + " @" + std::to_string(ActorIndex(actor)));
}
void RecordDelegateCommand(uint16_t word) { sent.push_back(std::string("delegate ") + GetCommandWordName(word)); }
bool GameStarted() { return game_started; }
bool KeyboardAndMouse(int kind) { return kind == 7 || kind == ControllerButtons::INTERFACE_KEYBOARD; }
bool TouchDown(const char* name) {
    for (const std::string& held : touch_down) {
        if (held == name) return true;
    }
    return false;
}
int32_t LiveSerial(const dr_stage_object_t*) { return 1; }

class ControllerButtonCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        saved_exports_ = DRI_DataExports;
        DRI_DataExports.GetStageObjectSerial = LiveSerial;
        ClearCommandWords();
        RegisterCommandWord("null", "");
        for (const char* word : {"controller_button_down", "controller_button_up", "controller_button_cancel",
                                 "controller_disconnected"}) {
            RegisterCommandWord(word, "");
        }
        sent.clear();
        touch_down.clear();
        game_started = true;
        controller_buttons_hooks_t hooks{};
        hooks.HasControlInterface = KeyboardAndMouse;
        hooks.IsGameStarted = GameStarted;
        hooks.QueueActorCommand = RecordCommand;
        hooks.OnDelegateCommand = RecordDelegateCommand;
        hooks.IsVirtualButtonDown = TouchDown;
        buttons_.SetHooks(hooks);
        buttons_.Initialize(4);
        buttons_.RegisterButton("MOVE", 804, -1);      // 0
        buttons_.RegisterButton("DASH", 32, 826);      // 1
        buttons_.RegisterButton("ATTACK_1", 510, 828); // 2
        buttons_.RegisterButton("USE", 69, 825);       // 3
        for (int p = 0; p < 4; p++) buttons_.SetPlayerActor(p, &actors[p]);
    }
    void TearDown() override {
        DRI_DataExports = saved_exports_;
        ClearCommandWords();
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
    }

    int Key(int type, int key) {
        dr_event_t event = {};
        event.key.type = type;
        event.key.key = key;
        return buttons_.HandleEvent(&event);
    }
    int Mouse(int type, int button_key) {
        dr_event_t event = {};
        event.pointer.type = type;
        event.pointer.button_key = static_cast<int16_t>(button_key);
        return buttons_.HandleEvent(&event);
    }
    Lines Take() {
        Lines out = sent;
        sent.clear();
        return out;
    }

    test_support::TestEngine engine_;
    ControllerButtons buttons_;
    dr_data_exports_t saved_exports_{};
};

TEST_F(ControllerButtonCommandsTest, KeySequencesGiveTheirCommands) {
    // Player 0 has keyboard and mouse and the four pads after Initialize with that interface.
    buttons_.SetBinding(ControllerButtons::WASDMOUSE, 3, 510);  // USE shares the left mouse button
    struct Row {
        const char* what;
        std::vector<std::pair<int, int>> events;  // (type, code); codes 510+ are pointer buttons
        bool cancel_after_first;
        Lines expected;
        int end_state;  // of the last code
    };
    const Row rows[] = {
        {"a key bound to two buttons: both, in button order",
         {{DR_EVENT_POINTER_DOWN, 510}, {DR_EVENT_POINTER_UP, 510}},
         false,
         {"down 2 @0", "down 3 @0", "up 2 @0", "up 3 @0"},
         0},
        {"a repeat sends nothing",
         {{DR_EVENT_KEY_DOWN, 32}, {DR_EVENT_KEY_DOWN, 32}, {DR_EVENT_KEY_UP, 32}},
         false,
         {"down 1 @0", "up 1 @0"},
         0},
        {"a cancel replaces the up",
         {{DR_EVENT_KEY_DOWN, 32}, {DR_EVENT_KEY_UP, 32}},
         true,
         {"down 1 @0", "cancel 1 @0"},
         0},
        {"a gamepad button of pad 1 goes to pad 1's owner",
         {{DR_EVENT_KEY_DOWN, 826 + 64}, {DR_EVENT_KEY_UP, 826 + 64}},
         false,
         {"down 1 @0", "up 1 @0"},
         0},
        {"an unbound key sends nothing but is handled", {{DR_EVENT_KEY_DOWN, 90}}, false, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        buttons_.ClearKeyStates();
        int code = 0;
        for (size_t i = 0; i < row.events.size(); i++) {
            const auto& [type, c] = row.events[i];
            code = c;
            const int handled = type == DR_EVENT_POINTER_DOWN || type == DR_EVENT_POINTER_UP ? Mouse(type, c) : Key(type, c);
            EXPECT_EQ(handled, 1);
            if (i == 0 && row.cancel_after_first) buttons_.SendButtonEvents();
        }
        EXPECT_EQ(Take(), row.expected);
        if (row.events.back().first != DR_EVENT_KEY_DOWN) {
            EXPECT_EQ(buttons_.GetKeyState(code), row.end_state);
        }
    }
}

TEST_F(ControllerButtonCommandsTest, NothingIsSentBeforeTheGameStarts) {
    buttons_.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 0, ControllerButtons::WASDMOUSE, 0);
    game_started = false;
    EXPECT_EQ(Key(DR_EVENT_KEY_DOWN, 32), 0);
    // The device still becomes the player's last one.
    EXPECT_EQ(buttons_.GetLastControlType(0), ControllerButtons::WASDMOUSE);
    EXPECT_EQ(buttons_.GetKeyState(32), 0);
    game_started = true;
    EXPECT_EQ(Key(DR_EVENT_KEY_UP, 32), 1);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(ControllerButtonCommandsTest, TouchButtonsFollowTheControlsAndCancelWithoutUp) {
    ASSERT_EQ(buttons_.GetTouchPlayer(), -1);
    buttons_.SetPlayerDevices(1, ControllerButtons::TOUCH, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    touch_down = {"DASH"};
    buttons_.Update(0.016f);
    buttons_.Update(0.016f);
    EXPECT_EQ(buttons_.GetLastControlType(1), ControllerButtons::TOUCH);
    touch_down.clear();
    buttons_.Update(0.016f);
    EXPECT_EQ(Take(), (Lines{"down 1 @1", "up 1 @1"}));

    touch_down = {"ATTACK_1"};
    buttons_.Update(0.016f);
    buttons_.SendButtonEvents();
    buttons_.Update(0.016f);  // still held: cancelled, nothing new
    touch_down.clear();
    buttons_.Update(0.016f);
    EXPECT_EQ(Take(), (Lines{"down 2 @1", "cancel 2 @1"}));
    EXPECT_EQ(buttons_.GetTouchButtonState(2), 0);
}

TEST_F(ControllerButtonCommandsTest, UnpluggingTheLastUsedPadCancelsAllThenTellsThePlayer) {
    buttons_.SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0, ControllerButtons::GAMEPAD, 0);
    buttons_.SetPlayerDevices(1, ControllerButtons::GAMEPAD, 1, ControllerButtons::CONTROL_TYPE_NONE, 0);
    DRI_Engine.key_states[800 + 64] = 1;  // pad 1 connected
    buttons_.Update(0.016f);
    EXPECT_EQ(Key(DR_EVENT_KEY_DOWN, 32), 1);         // player 0 holds DASH on the keyboard
    EXPECT_EQ(Key(DR_EVENT_KEY_DOWN, 828 + 64), 1);   // player 1 holds ATTACK_1 on pad 1
    Take();
    DRI_Engine.key_states[800 + 64] = 0;
    buttons_.Update(0.016f);
    EXPECT_EQ(Take(), (Lines{"cancel 1 @0", "cancel 2 @1", "disconnected @1", "delegate controller_disconnected"}));
    buttons_.Update(0.016f);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(ControllerButtonCommandsTest, DisablingCancelsAndStopsListening) {
    EXPECT_EQ(Key(DR_EVENT_KEY_DOWN, 69), 1);
    buttons_.SetEnabled(false);
    EXPECT_EQ(Key(DR_EVENT_KEY_UP, 69), 0);
    buttons_.SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"down 3 @0", "cancel 3 @0"}));
}

}  // namespace
