// Tests of the shell's input: SDL events pushed into SDL's queue, taken by the shell's
// handler, and what the program's HandleEvent and the engine's key tables get from them.
#include "platform/linux/linux_input.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/threading.h"
#include "engine/startup/program_config.h"
#include "tests/support/test_engine.h"

namespace {

std::vector<dr_event_t> delivered;
// The paths of dropped files as delivered (the pump frees the event's text afterwards).
std::vector<std::string> dropped_paths;

int RecordEvent(dr_event_t* event) {
    delivered.push_back(*event);
    if (event->type == DR_EVENT_FILE_DROPPED) dropped_paths.push_back(event->file_dropped.path ? event->file_dropped.path : "");
    return 0;
}

dr_program_t test_program;

// One line per event the program got: "char 97", "down 65", "up 65",
// "pdown 0 320,120 510", "pmove 0 320,120", "pup 0 320,120 510", "wheel 0 120".
std::string Describe(const dr_event_t& event) {
    const dr_pointer_event_t& p = event.pointer;
    const std::string at = std::to_string(p.pointer_index) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    switch (event.type) {
        case DR_EVENT_CHARACTER: return "char " + std::to_string(event.character.character);
        case DR_EVENT_KEY_DOWN: return "down " + std::to_string(event.key.key);
        case DR_EVENT_KEY_UP: return "up " + std::to_string(event.key.key);
        case DR_EVENT_POINTER_DOWN: return "pdown " + at + " " + std::to_string(p.button_key);
        case DR_EVENT_POINTER_UP: return "pup " + at + " " + std::to_string(p.button_key);
        case DR_EVENT_POINTER_MOVE: return "pmove " + at;
        case DR_EVENT_FILE_DROPPED:
            return "drop " + std::to_string(event.file_dropped.x) + "," + std::to_string(event.file_dropped.y);
        case DR_EVENT_MOUSE_WHEEL:
            return "wheel " + std::to_string(p.pointer_index) + " " + std::to_string(p.wheel_delta);
        default: return "type " + std::to_string(event.type);
    }
}

// What the program got since the last call, as lines.
std::vector<std::string> Take() {
    std::vector<std::string> lines;
    for (const dr_event_t& event : delivered) lines.push_back(Describe(event));
    delivered.clear();
    return lines;
}

using Lines = std::vector<std::string>;

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;

class LinuxInputTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    static void TearDownTestSuite() {
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
    }

    void SetUp() override {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("input", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        Start(false);

        DRI_Program = nullptr;
        DRI_SetInputFilter(DRI_HandleInputEvent);  // as the services table installs it
        DRI_PumpEvents();
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        DRI_Engine.running = true;
        DRI_Engine.queue_input = true;
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_ProgramConfig.control_interfaces = "TOUCH,GAMEPAD";
        test_program = dr_program_t{};
        test_program.HandleEvent = RecordEvent;
        DRI_Program = &test_program;
        delivered.clear();
    }

    void TearDown() override {
        DRI_StopLinuxInput();
        DRI_Program = nullptr;
        DRI_PumpEvents();
        DRI_Engine.running = false;
        DRI_Engine.queue_input = false;
        DRI_ProgramConfig.control_interfaces = "";
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Restarts the input in the mode and drops what SDL queued so far (window events).
    void Start(bool touch_mode) {
        DRI_StopLinuxInput();
        DRI_StartLinuxInput(touch_mode);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Pushes the events into SDL's queue and lets the shell's handler take them as the
    // shell's loop does.
    void Feed(std::vector<SDL_Event> events) {
        for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event event;
        while (SDL_PollEvent(&event)) DRI_HandleLinuxInputEvent(event);
    }

    // The engine's frame: the queued events reach the program.
    Lines Frame() {
        DRI_PumpEvents();
        return Take();
    }

    Uint32 WindowId() const { return SDL_GetWindowID(window_); }

    SDL_Event Key(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event e = {};
        e.key.type = type;
        e.key.windowID = WindowId();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        return e;
    }

    SDL_Event Text(const char* text) {
        SDL_Event e = {};
        e.text.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        strncpy(e.text.text, text, sizeof e.text.text - 1);
        return e;
    }

    SDL_Event Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e = {};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = WindowId();
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e = {};
        e.button.type = type;
        e.button.windowID = WindowId();
        e.button.which = which;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event Wheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
        SDL_Event e = {};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowId();
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    }

    // A finger of touch device 7 at a place given from 0 to 1 across the window.
    SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e = {};
        e.tfinger.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = WindowId();
        return e;
    }

    SDL_Event PadButton(Uint32 type, SDL_JoystickID id, SDL_GameControllerButton button) {
        SDL_Event e = {};
        e.cbutton.type = type;
        e.cbutton.which = id;
        e.cbutton.button = (Uint8)button;
        e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }

    SDL_Event PadAxis(SDL_JoystickID id, SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e = {};
        e.caxis.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = id;
        e.caxis.axis = (Uint8)axis;
        e.caxis.value = value;
        return e;
    }

    SDL_Event PadRemoved(SDL_JoystickID id) {
        SDL_Event e = {};
        e.cdevice.type = SDL_CONTROLLERDEVICEREMOVED;
        e.cdevice.which = id;
        return e;
    }

    SDL_Event Focus(Uint8 what) {
        SDL_Event e = {};
        e.window.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId();
        e.window.event = what;
        return e;
    }

    SDL_Window* window_ = nullptr;
};

// Fake joystick instance ids; no real device has them.
constexpr SDL_JoystickID kPadA = 1001;
constexpr SDL_JoystickID kPadB = 1002;

TEST_F(LinuxInputTest, KeysByPositionBecomeEngineKeys) {
    struct Case {
        SDL_Scancode scancode;
        Lines press_and_release;
    } cases[] = {
        {SDL_SCANCODE_A, {"down 65", "up 65"}},
        {SDL_SCANCODE_Z, {"down 90", "up 90"}},
        {SDL_SCANCODE_1, {"down 49", "up 49"}},
        {SDL_SCANCODE_0, {"down 48", "up 48"}},
        {SDL_SCANCODE_KP_0, {"down 96", "up 96"}},
        {SDL_SCANCODE_KP_9, {"down 105", "up 105"}},
        {SDL_SCANCODE_KP_DIVIDE, {"down 111", "up 111"}},
        {SDL_SCANCODE_SPACE, {"down 32", "up 32"}},
        {SDL_SCANCODE_LEFT, {"down 37", "up 37"}},
        {SDL_SCANCODE_DOWN, {"down 40", "up 40"}},
        {SDL_SCANCODE_DELETE, {"down 46", "up 46"}},
        {SDL_SCANCODE_F1, {"down 112", "up 112"}},
        {SDL_SCANCODE_TAB, {"down 9", "up 9"}},
        {SDL_SCANCODE_APPLICATION, {"down 300", "up 300"}},
        {SDL_SCANCODE_LSHIFT, {"down 16", "down 160", "up 160", "up 16"}},
        {SDL_SCANCODE_RCTRL, {"down 17", "down 163", "up 163", "up 17"}},
        {SDL_SCANCODE_LALT, {"down 18", "down 164", "up 164", "up 18"}},
        // Editing keys are characters too: backspace 8, return and enter 10.
        {SDL_SCANCODE_BACKSPACE, {"char 8", "down 8", "up 8"}},
        {SDL_SCANCODE_RETURN, {"char 10", "down 13", "up 13"}},
        {SDL_SCANCODE_KP_ENTER, {"char 10", "down 13", "up 13"}},
        {SDL_SCANCODE_MUTE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        Feed({Key(SDL_KEYDOWN, c.scancode), Key(SDL_KEYUP, c.scancode)});
        EXPECT_EQ(Frame(), c.press_and_release);
    }
}

TEST_F(LinuxInputTest, RepeatsAndTheOtherSideKeepKeysDown) {
    Feed({Key(SDL_KEYDOWN, SDL_SCANCODE_A), Key(SDL_KEYDOWN, SDL_SCANCODE_A, true)});
    ASSERT_EQ(Frame(), (Lines{"down 65", "down 65"}));
    EXPECT_EQ(DRI_Engine.key_states[65], 3);

    Feed({Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT),
          Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT)});
    EXPECT_EQ(Frame(), (Lines{"down 16", "down 160", "down 161", "up 160"}));
    EXPECT_NE(DRI_Engine.key_states[16], 0);
    Feed({Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT)});
    EXPECT_EQ(Frame(), (Lines{"up 161", "up 16"}));
    // A key-up for a key never reported down is not passed on.
    Feed({Key(SDL_KEYUP, SDL_SCANCODE_B)});
    EXPECT_EQ(Frame(), Lines{});
}

TEST_F(LinuxInputTest, RepeatedKeyDownReportsNoChange) {
    Feed({Key(SDL_KEYDOWN, SDL_SCANCODE_A), Key(SDL_KEYDOWN, SDL_SCANCODE_A, true), Key(SDL_KEYUP, SDL_SCANCODE_A)});
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].key.changed, 1);
    EXPECT_EQ(delivered[1].key.changed, 0);
    EXPECT_EQ(delivered[2].key.changed, 1);
}

TEST_F(LinuxInputTest, TextBytesFrom32To127AreCharacters) {
    struct Case {
        const char* text;
        Lines characters;
    } cases[] = {
        {"a", {"char 97"}},
        {"Hi!", {"char 72", "char 105", "char 33"}},
        {"\xc3\xa9", {}},                               // e with acute: two bytes above 127
        {"a\xe2\x82\xac\x62", {"char 97", "char 98"}},  // the euro sign between a and b
        {"~\x7f", {"char 126", "char 127"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Feed({Text(c.text)});
        EXPECT_EQ(Frame(), c.characters);
    }
}

TEST_F(LinuxInputTest, DesktopMouseIsPointerZeroWithItsButtonCodes) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        Lines lines;
    } cases[] = {
        {"move", {Motion(100, 50)}, {"pmove 0 100,50"}},
        {"left",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21)},
         {"pdown 0 10,20 510", "pup 0 11,21 510"}},
        {"right", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2)}, {"pdown 0 1,2 511"}},
        {"right again", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2)}, {}},
        {"middle", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2)}, {"pdown 0 1,2 512"}},
        {"x1", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 2)}, {"pdown 0 1,2 513"}},
        {"x2", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 1, 2)}, {"pdown 0 1,2 514"}},
        {"button 8", {Button(SDL_MOUSEBUTTONDOWN, 8, 1, 2)}, {"pdown 0 1,2 517"}},
        {"button 9", {Button(SDL_MOUSEBUTTONDOWN, 9, 1, 2)}, {}},
        {"wheel forward", {Wheel(1)}, {"wheel 0 120"}},
        {"wheel flipped", {Wheel(2, SDL_MOUSEWHEEL_FLIPPED)}, {"wheel 0 -240"}},
        {"touch copies",
         {Motion(5, 5, SDL_TOUCH_MOUSEID), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.events);
        EXPECT_EQ(Frame(), c.lines);
    }
    EXPECT_EQ(DRI_Engine.key_states[511], 3);
    EXPECT_EQ(DRI_Engine.key_states[510], 0);
}

TEST_F(LinuxInputTest, InTouchModeTheLeftButtonIsAFinger) {
    Start(true);
    Feed({Motion(3, 4), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4), Wheel(1)});
    EXPECT_EQ(Frame(), Lines{});

    Feed({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20)});
    EXPECT_EQ(DRI_Engine.key_states[530], 2);
    Feed({Motion(30, 40), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41)});
    EXPECT_EQ(DRI_Engine.key_states[530], 0);
    EXPECT_EQ(Frame(), (Lines{"pdown 0 10,20 510", "pmove 0 30,40", "pup 0 31,41 510"}));
}

TEST_F(LinuxInputTest, FingersTakeTheFirstFreeSlots) {
    struct Case {
        const char* name;
        std::vector<SDL_FingerID> held;   // fingers down first, in order (slots 0, 1, ...)
        std::vector<SDL_FingerID> ended;  // then these end
        std::vector<SDL_FingerID> added;  // then these begin together
        Lines added_lines;
    } cases[] = {
        {"slot 0 taken", {1}, {}, {2, 3}, {"pdown 1 320,120 510", "pdown 2 320,120 510"}},
        {"slots 0 and 2 taken",
         {1, 2, 3},
         {2},
         {4, 5, 6},
         {"pdown 1 320,120 510", "pdown 3 320,120 510", "pdown 4 320,120 510"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(false);
        std::vector<SDL_Event> events;
        for (SDL_FingerID f : c.held) events.push_back(Finger(SDL_FINGERDOWN, f, 0.5f, 0.25f));
        for (SDL_FingerID f : c.ended) events.push_back(Finger(SDL_FINGERUP, f, 0.5f, 0.25f));
        Feed(events);
        Frame();
        events.clear();
        for (SDL_FingerID f : c.added) events.push_back(Finger(SDL_FINGERDOWN, f, 0.5f, 0.25f));
        Feed(events);
        EXPECT_EQ(Frame(), c.added_lines);
    }
}

TEST_F(LinuxInputTest, HighSlotsLeaveTheControllerKeysAlone) {
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    Feed({PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_DPAD_UP)});
    EXPECT_EQ(Frame(), Lines{"down 810"});
    ASSERT_EQ(DRI_Engine.key_states[810], 3);

    // Seventeen fingers: slots 0 to 15 are taken, the last finger gets none.
    std::vector<SDL_Event> down, up;
    for (SDL_FingerID f = 0; f < 17; f++) {
        down.push_back(Finger(SDL_FINGERDOWN, f, 0.0f, 1.0f));
        up.push_back(Finger(SDL_FINGERUP, f, 0.0f, 1.0f));
    }
    Feed(down);
    for (int slot = 0; slot < 10; slot++) EXPECT_EQ(DRI_Engine.key_states[530 + 20 * slot], 2) << slot;
    EXPECT_EQ(DRI_Engine.key_states[810], 3);  // slot 14's key would be 810
    EXPECT_EQ(DRI_Engine.key_states[830], 0);  // slot 15's key would be 830
    Lines lines = Frame();
    ASSERT_EQ(lines.size(), 10u);  // the engine drops pointers 10 to 15
    EXPECT_EQ(lines[9], "pdown 9 0,480 510");

    Feed(up);
    EXPECT_EQ(DRI_Engine.key_states[810], 3);
    for (int slot = 0; slot < 10; slot++) EXPECT_EQ(DRI_Engine.key_states[530 + 20 * slot], 0) << slot;
    lines = Frame();
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_EQ(DRI_Engine.key_states[810], 3);
}

TEST_F(LinuxInputTest, PressAndReleaseWithinOneFrameBothArrive) {
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        Lines lines;
        int key;
    } cases[] = {
        {"pad button A",
         {PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_A),
          PadButton(SDL_CONTROLLERBUTTONUP, kPadA, SDL_CONTROLLER_BUTTON_A)},
         {"down 826", "up 826"},
         826},
        {"pad twice",
         {PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_X),
          PadButton(SDL_CONTROLLERBUTTONUP, kPadA, SDL_CONTROLLER_BUTTON_X),
          PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_X),
          PadButton(SDL_CONTROLLERBUTTONUP, kPadA, SDL_CONTROLLER_BUTTON_X)},
         {"down 828", "up 828", "down 828", "up 828"},
         828},
        {"key", {Key(SDL_KEYDOWN, SDL_SCANCODE_W), Key(SDL_KEYUP, SDL_SCANCODE_W)}, {"down 87", "up 87"}, 87},
        {"mouse",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1)},
         {"pdown 0 1,1 510", "pup 0 1,1 510"},
         510},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.events);
        DRI_PollLinuxGameControllers();
        EXPECT_EQ(Frame(), c.lines);
        EXPECT_EQ(DRI_Engine.key_states[c.key], 0);
    }
}

TEST_F(LinuxInputTest, ControllerButtonsFollowTheLayout) {
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadB, nullptr), 1);
    struct Case {
        SDL_GameControllerButton button;
        int key;  // controller 1's, 0 for none
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 890},
        {SDL_CONTROLLER_BUTTON_B, 891},
        {SDL_CONTROLLER_BUTTON_X, 892},
        {SDL_CONTROLLER_BUTTON_Y, 893},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 888},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 889},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 874},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 875},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 876},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 877},
        {SDL_CONTROLLER_BUTTON_START, 884},
        {SDL_CONTROLLER_BUTTON_BACK, 885},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 886},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 887},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, 912},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Feed({PadButton(SDL_CONTROLLERBUTTONDOWN, kPadB, c.button)});
        DRI_PollLinuxGameControllers();
        if (c.key) {
            EXPECT_EQ(Frame(), Lines{"down " + std::to_string(c.key)});
            EXPECT_EQ(DRI_Engine.key_values[c.key], 1.0f);
        } else {
            EXPECT_EQ(Frame(), Lines{});
        }
        Feed({PadButton(SDL_CONTROLLERBUTTONUP, kPadB, c.button)});
        DRI_PollLinuxGameControllers();
        EXPECT_EQ(Frame(), c.key ? Lines{"up " + std::to_string(c.key)} : Lines{});
        if (c.key) {
            EXPECT_EQ(DRI_Engine.key_values[c.key], 0.0f);
        }
    }
    // A controller the shell does not know changes nothing.
    Feed({PadButton(SDL_CONTROLLERBUTTONDOWN, 4242, SDL_CONTROLLER_BUTTON_A)});
    EXPECT_EQ(Frame(), Lines{});
}

TEST_F(LinuxInputTest, SticksAndTriggersAreValuesWithEdgesAboveOneHalf) {
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(DRI_Engine.key_states[800], 1);
    for (int key : {864, 928, 992}) EXPECT_EQ(DRI_Engine.key_states[key], 0) << key;

    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::pair<int, float>> values;
        Lines lines;
    } cases[] = {
        {"stick to the upper right corner",
         {PadAxis(kPadA, SDL_CONTROLLER_AXIS_LEFTX, 32767), PadAxis(kPadA, SDL_CONTROLLER_AXIS_LEFTY, -32768)},
         {{804, 0.70710677f}, {805, -0.70710677f}},
         {"down 804", "down 805"}},
        {"stick back to the middle",
         {PadAxis(kPadA, SDL_CONTROLLER_AXIS_LEFTX, 0), PadAxis(kPadA, SDL_CONTROLLER_AXIS_LEFTY, 0)},
         {{804, 0.0f}, {805, 0.0f}},
         {"up 804", "up 805"}},
        {"right stick down a little",
         {PadAxis(kPadA, SDL_CONTROLLER_AXIS_RIGHTY, 16000)},
         {{807, 16000.0f / 32767.0f}},
         {}},
        {"right stick down",
         {PadAxis(kPadA, SDL_CONTROLLER_AXIS_RIGHTY, 20000)},
         {{807, 20000.0f / 32767.0f}},
         {"down 807"}},
        {"right trigger", {PadAxis(kPadA, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)}, {{802, 1.0f}}, {"down 802"}},
        {"left trigger light",
         {PadAxis(kPadA, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8000)},
         {{801, 8000.0f / 32767.0f}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.events);
        DRI_PollLinuxGameControllers();
        for (const auto& value : c.values)
            EXPECT_NEAR(DRI_Engine.key_values[value.first], value.second, 1e-5f) << value.first;
        EXPECT_EQ(Frame(), c.lines);
    }
}

TEST_F(LinuxInputTest, ARemovedControllerReleasesItsKeysAndFreesItsSlot) {
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadB, nullptr), 1);
    EXPECT_EQ(DRI_AttachLinuxGameController(kPadB, nullptr), 1);
    EXPECT_EQ(DRI_AttachLinuxGameController(2001, nullptr), 2);
    EXPECT_EQ(DRI_AttachLinuxGameController(2002, nullptr), 3);
    EXPECT_EQ(DRI_AttachLinuxGameController(2003, nullptr), -1);
    DRI_PollLinuxGameControllers();
    for (int key : {800, 864, 928, 992}) EXPECT_EQ(DRI_Engine.key_states[key], 1) << key;

    Feed({PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_A),
          PadAxis(kPadA, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)});
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(Frame(), (Lines{"down 826", "down 801"}));

    Feed({PadRemoved(kPadA)});
    EXPECT_EQ(DRI_Engine.key_states[800], 0);
    EXPECT_EQ(DRI_Engine.key_values[801], 0.0f);
    EXPECT_EQ(Frame(), (Lines{"up 801", "up 826"}));
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(DRI_Engine.key_states[800], 0);
    EXPECT_EQ(DRI_Engine.key_states[864], 1);
    EXPECT_EQ(DRI_AttachLinuxGameController(2003, nullptr), 0);
}

TEST_F(LinuxInputTest, FocusLossReleasesEverythingTheShellReportedHeld) {
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    Feed({Key(SDL_KEYDOWN, SDL_SCANCODE_A), Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 30), Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f),
          PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_B),
          PadAxis(kPadA, SDL_CONTROLLER_AXIS_LEFTX, -32768)});
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(Frame().size(), 7u);

    Feed({Focus(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ(DRI_Engine.key_states[530], 0);
    EXPECT_EQ(DRI_Engine.key_values[804], 0.0f);
    EXPECT_EQ(Frame(), (Lines{"pup 0 320,240 510", "pup 0 40,30 511", "up 804", "up 827", "up 17", "up 65", "up 162"}));
    for (int key : {17, 65, 162, 511, 530, 804, 827}) EXPECT_EQ(DRI_Engine.key_states[key], 0) << key;

    // Nothing is held any more: the real releases that follow are not passed on, and the
    // stick, still pushed, is not pressed again while the window has no focus.
    Feed({Key(SDL_KEYUP, SDL_SCANCODE_A), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 40, 30),
          Finger(SDL_FINGERUP, 1, 0.5f, 0.5f), PadButton(SDL_CONTROLLERBUTTONUP, kPadA, SDL_CONTROLLER_BUTTON_B)});
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(Frame(), Lines{});
    EXPECT_EQ(DRI_Engine.key_states[800], 1);

    Feed({Focus(SDL_WINDOWEVENT_FOCUS_GAINED)});
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(Frame(), Lines{"down 804"});
}

// SDL's virtual joysticks stand in for real controllers: they arrive through the same
// added and removed events and are opened and closed by the shell.
int AttachVirtualPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    return SDL_JoystickAttachVirtualEx(&desc);
}

int DeviceIndexOf(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    }
    return -1;
}

TEST_F(LinuxInputTest, PluggedControllersTakeSlotsAndAFifthWaitsForOne) {
    // The hidden test window never has the focus, without which SDL holds controller input back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::vector<SDL_JoystickID> ids;
    for (int i = 0; i < 5; i++) {
        const int index = AttachVirtualPad();
        ASSERT_GE(index, 0) << SDL_GetError();
        ids.push_back(SDL_JoystickGetDeviceInstanceID(index));
    }
    Feed({});
    DRI_PollLinuxGameControllers();
    for (int key : {800, 864, 928, 992}) EXPECT_EQ(DRI_Engine.key_states[key], 1) << key;
    for (int n = 0; n < 4; n++) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(ids[n]);
        ASSERT_NE(pad, nullptr) << n;
        EXPECT_EQ(SDL_GameControllerGetPlayerIndex(pad), n);
    }
    EXPECT_EQ(SDL_GameControllerFromInstanceID(ids[4]), nullptr);  // not opened: no slot

    // The second pad's A button, pressed on the device.
    SDL_Joystick* second = SDL_GameControllerGetJoystick(SDL_GameControllerFromInstanceID(ids[1]));
    ASSERT_EQ(SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1), 0) << SDL_GetError();
    Feed({});
    EXPECT_EQ(Frame(), Lines{"down 890"});

    // Unplugged: its key is released and the waiting fifth pad takes its slot.
    ASSERT_EQ(SDL_JoystickDetachVirtual(DeviceIndexOf(ids[1])), 0) << SDL_GetError();
    Feed({});
    EXPECT_EQ(Frame(), Lines{"up 890"});
    SDL_GameController* fifth = SDL_GameControllerFromInstanceID(ids[4]);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(SDL_GameControllerGetPlayerIndex(fifth), 1);
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(DRI_Engine.key_states[864], 1);

    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    Feed({});
    DRI_PollLinuxGameControllers();
    for (int key : {800, 864, 928, 992}) EXPECT_EQ(DRI_Engine.key_states[key], 0) << key;
}

bool HasGamepads(const char* token) { return strcmp(token, "GAMEPADS") == 0; }
bool HasNothing(const char*) { return false; }

TEST_F(LinuxInputTest, ControllersArePolledWhenTheProgramUsesThem) {
    struct Case {
        const char* interfaces;
        bool (*feature)(const char*);
        bool polled;
    } cases[] = {
        {"TOUCH,GAMEPAD,KEYBOARD", HasNothing, true},
        {"TOUCH,KEYBOARD", HasNothing, false},
        {"TOUCH,KEYBOARD", HasGamepads, true},
        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interfaces);
        test_support::TestEngine engine;
        engine.Set(&dr_api_t::DR_ProductFeatureExists, c.feature);
        DRI_ProgramConfig.control_interfaces = c.interfaces;
        EXPECT_EQ(DRI_LinuxGameControllerPollingEnabled(), c.polled);
    }
    // Without polling the buttons post nothing either.
    test_support::TestEngine engine;
    engine.Set(&dr_api_t::DR_ProductFeatureExists, HasNothing);
    DRI_ProgramConfig.control_interfaces = "TOUCH";
    ASSERT_EQ(DRI_AttachLinuxGameController(kPadA, nullptr), 0);
    Feed({PadButton(SDL_CONTROLLERBUTTONDOWN, kPadA, SDL_CONTROLLER_BUTTON_A)});
    EXPECT_EQ(Frame(), Lines{});
}

TEST_F(LinuxInputTest, ADroppedFileReachesTheProgramWithItsPathAtTheMouse) {
    dropped_paths.clear();
    SDL_Event drop = {};
    drop.drop.type = SDL_DROPFILE;
    drop.drop.windowID = WindowId();
    drop.drop.file = SDL_strdup("/home/dev/project/data/ui/gfx/icon.png");
    Feed({Motion(100, 50), drop});
    EXPECT_EQ(Frame(), (Lines{"pmove 0 100,50", "drop 100,50"}));
    EXPECT_EQ(dropped_paths, std::vector<std::string>{"/home/dev/project/data/ui/gfx/icon.png"});
}

// A virtual pad's motors as SDL last set them, and how often it was asked.
struct PadRumble {
    Uint16 low, high;
    int asks;
};

int RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    PadRumble* rumble = static_cast<PadRumble*>(userdata);
    rumble->low = low;
    rumble->high = high;
    rumble->asks++;
    return 0;
}

TEST_F(LinuxInputTest, MotorKeysRumbleTheirControllers) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    PadRumble pads[DRI_LINUX_MAX_CONTROLLERS] = {};
    for (PadRumble& pad : pads) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad with motors";
        desc.userdata = &pad;
        desc.Rumble = RecordRumble;
        ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
    }
    Feed({});  // plugged in the order of the slots 0 to 3
    // Controller n's weak motor is key 840 + 64 n (SDL's high frequency), its strong motor the
    // key after it (the low frequency). Each row sets one key and sees which pad changes.
    const struct {
        int key;
        float value;
        int pad;  // -1: none
        Uint16 low, high;
    } kRows[] = {
        {840, 1.0f, 0, 0, 0xFFFF},     {841, 1.0f, 0, 0xFFFF, 0xFFFF}, {840, 0.0f, 0, 0xFFFF, 0},
        {841, 0.0f, 0, 0, 0},          {904, 1.0f, 1, 0, 0xFFFF},      {969, 0.5f, 2, 0x8000, 0},
        {1033, 2.0f, 3, 0xFFFF, 0},    {1033, 1.0f, -1, 0, 0},  // held to 1: no change
        {842, 1.0f, -1, 0, 0},         {839, 1.0f, -1, 0, 0},          {1097, 1.0f, -1, 0, 0},
        {968, -1.0f, -1, 0, 0},  // below 0 is off
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.key);
        int asks[DRI_LINUX_MAX_CONTROLLERS];
        for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) asks[n] = pads[n].asks;
        DR_SetKeyStatef(row.key, row.value);
        DRI_DriveLinuxControllerMotors();
        for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) {
            EXPECT_EQ(pads[n].asks, asks[n] + (n == row.pad ? 1 : 0)) << n;
            if (n != row.pad) continue;
            EXPECT_EQ(pads[n].low, row.low);
            EXPECT_EQ(pads[n].high, row.high);
        }
    }
    // The frame's poll drives the motors.
    DR_SetKeyStatef(904, 0.0f);
    DRI_PollLinuxGameControllers();
    EXPECT_EQ(pads[1].high, 0);
    // Without the focus every motor stops and stays still; with it back they follow the keys.
    Feed({Focus(SDL_WINDOWEVENT_FOCUS_LOST)});
    DR_SetKeyStatef(1033, 1.0f);
    DRI_DriveLinuxControllerMotors();
    for (const PadRumble& pad : pads) EXPECT_EQ(pad.low + pad.high, 0);
    Feed({Focus(SDL_WINDOWEVENT_FOCUS_GAINED)});
    DRI_DriveLinuxControllerMotors();
    EXPECT_EQ(pads[3].low, 0xFFFF);

    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    Feed({});
}

}  // namespace
