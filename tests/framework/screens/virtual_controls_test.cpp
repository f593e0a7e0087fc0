// Virtual touch controls driven the way the program gets them: SDL finger and mouse events
// taken by the shell's input, pumped to the program, and handed by the screen manager to the
// controls. Placement, releases, double taps, sticks, editing with saved positions, and the
// touch buttons' commands.
#include "framework/screens/virtual_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/program.h"
#include "engine/data/command_words.h"
#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/startup/program_config.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_set.h"
#include "platform/linux/linux_input.h"
#include "tests/framework/ui/ui_test_services.h"

namespace virtual_controls_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

// On a 1280 x 720 screen at scale 1: MOVE centred at (100, 620), ATTACK_1 at (1220, 660)
// with a double tap reading DASH, USE at (640, 360) with a panel so it can be dragged.
const char* const kControls = PROLOG
    "<root><array id=\"VIRTUAL_CONTROLS\">"
    "<node id=\"MOVE\" position_relative_to_screen_size_y=\"1\" circle_radius_inner=\"50\""
    " circle_radius_outer=\"150\" circle_positioning_radius=\"100\" tags=\"VIRTUAL_STICK\" />"
    "<node id=\"ATTACK_1\" position_relative_to_screen_size_x=\"1\" position_relative_to_screen_size_y=\"1\""
    " circle_radius_inner=\"40\" circle_radius_outer=\"40\" circle_positioning_radius=\"60\" double_click_id=\"DASH\" />"
    "<node id=\"USE\" position_relative_to_screen_size_x=\"0.5\" position_relative_to_screen_size_y=\"0.5\""
    " circle_radius_outer=\"40\" circle_positioning_radius=\"40\" bm_panel=\"use.png\" />"
    "</array></root>";

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

uint32_t g_now = 1000;
uint32_t FakeTime() { return g_now; }

dr_bitmap_t g_bitmap;
dr_bitmap_t* FakeLoadBitmap(const char*, int) { return &g_bitmap; }
void FakeReleaseBitmap(dr_bitmap_t*) {}
void FakeIncreaseReferences(dr_bitmap_t*, const int*) {}

int DeliverToScreens(dr_event_t* event) {
    ScreenManager::Instance().HandleEvent(event);
    ControllerButtons::Global().HandleEvent(event);
    return 0;
}
dr_program_t g_program;

std::vector<std::string> g_commands;
dr_stage_object_t g_actor;
bool g_game_started = false;
void RecordCommand(dr_stage_object_t*, uint16_t word, bool, int32_t value) {
    g_commands.push_back(std::string(GetCommandWordName(word)) + " " + std::to_string(value));
}
bool GameStarted() { return g_game_started; }
int32_t LiveSerial(const dr_stage_object_t*) { return 1; }

class VirtualControlsTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_GetTime, FakeTime);
        services_.graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        services_.graphics->DR_Graphics_IncreaseBitmapReferenceCount = FakeIncreaseReferences;
        services_.StartScreenManager(kTemplates);
        ScreenManager& sm = ScreenManager::Instance();
        sm.reference_width = kWidth;
        sm.reference_height = kHeight;
        sm.x_scale = sm.y_scale = sm.minimum_scale = sm.ui_scale = 1.0f;
        sm.offset_x = sm.offset_y = 0.0f;
        sm.edit_mode = false;
        sm.account_hold = false;
        g_now = 1000;
        ui_test::UIServices::Files()["virtual-controls.xml"] = kControls;
        DRI_ReadCommandLineOptions("--features VIRTUAL_CONTROLS");
        profile_.database = &profile_data_;
        Profile::SetCurrent(&profile_);
        VirtualControls::SetMoveTwinsticks(true);
        VirtualControls::SetEditMode(false);
        VirtualControls::Initialize();
        VirtualControls::SetVisible(true, true);

        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("touch", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        DRI_Program = nullptr;
        DRI_StartLinuxInput(false);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        DRI_SetInputFilter(DRI_HandleInputEvent);
        DRI_PumpEvents();
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        DRI_Engine.running = true;
        DRI_Engine.queue_input = true;
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        g_program = dr_program_t{};
        g_program.HandleEvent = DeliverToScreens;
        DRI_Program = &g_program;
    }

    void TearDown() override {
        DRI_StopLinuxInput();
        DRI_Program = nullptr;
        DRI_PumpEvents();
        DRI_Engine.running = false;
        DRI_Engine.queue_input = false;
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        VirtualControls::Clear();
        VirtualControls::ResetTouches();
        VirtualControls::SetEditMode(false);
        Profile::SetCurrent(nullptr);
        DRI_FreeProductFeatures();
        services_.Stop();
    }

    // Pushes the events into SDL's queue, lets the shell take them and pumps them to the program.
    void Feed(std::vector<SDL_Event> events) {
        for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event event;
        while (SDL_PollEvent(&event)) DRI_HandleLinuxInputEvent(event);
        DRI_PumpEvents();
    }
    SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e = {};
        e.tfinger.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = y / kHeight;
        e.tfinger.windowID = SDL_GetWindowID(window_);
        return e;
    }
    SDL_Event Motion(int x, int y) {
        SDL_Event e = {};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    SDL_Event Button(Uint32 type, int x, int y) {
        SDL_Event e = {};
        e.button.type = type;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    void Tap(SDL_FingerID finger, float x, float y) {
        Feed({Finger(SDL_FINGERDOWN, finger, x, y)});
        Feed({Finger(SDL_FINGERUP, finger, x, y)});
    }

    ui_test::UIServices services_;
    SDL_Window* window_ = nullptr;
    DMDatabase profile_data_;
    Profile profile_;
};

TEST_F(VirtualControlsTest, PlacementFromTheFile) {
    ui_test::UIServices::Files()["virtual-controls.xml"] = PROLOG
        "<root><array id=\"VIRTUAL_CONTROLS\">"
        "<node id=\"PLAIN\" />"
        "<node id=\"CORNER\" position_relative_to_screen_size_x=\"1\" position_relative_to_screen_size_y=\"1\""
        " circle_positioning_radius=\"100\" />"
        "<node id=\"INNER\" circle_radius_inner=\"30\" offset_x=\"5\" offset_y=\"-8\" />"
        "<node id=\"RECT\" type=\"RECTANGLE\" position_relative_to_screen_size_x=\"1\" rectangle_width=\"40\""
        " rectangle_height=\"20\" />"
        "<node id=\"HALF\" type=\"RECTANGLE\" position_relative_to_screen_size_x=\"0.5\""
        " position_relative_to_screen_size_y=\"0.5\" />"
        "</array></root>";
    VirtualControls::Reload();
    const struct {
        const char* name;
        float x, y;
    } expected[] = {
        {"PLAIN", 10.0f, 10.0f},    {"CORNER", 1180.0f, 620.0f}, {"INNER", 35.0f, 22.0f},
        {"RECT", 1260.0f, 10.0f},   {"HALF", 640.0f, 360.0f},
    };
    ASSERT_EQ(VirtualControls::GetControlCount(), 5);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(expected[i].name);
        const dr_vector2_t at = VirtualControls::GetControlPosition(i);
        EXPECT_FLOAT_EQ(at.x, expected[i].x);
        EXPECT_FLOAT_EQ(at.y, expected[i].y);
        EXPECT_EQ(VirtualControls::GetControl(i)->default_x, at.x);
    }
    EXPECT_EQ(VirtualControls::GetControl(0)->positioning_radius, 10.0f);
    EXPECT_EQ(VirtualControls::GetControlPosition(5).x, 0.0f);
}

TEST_F(VirtualControlsTest, AFingerSlidingOutOfAButtonReleasesIt) {
    Feed({Finger(SDL_FINGERDOWN, 1, 1220.0f, 660.0f)});
    EXPECT_TRUE(VirtualControls::IsButtonDown("ATTACK_1"));
    Feed({Finger(SDL_FINGERMOTION, 1, 1230.0f, 670.0f)});
    EXPECT_TRUE(VirtualControls::IsButtonDown("ATTACK_1"));
    Feed({Finger(SDL_FINGERMOTION, 1, 1100.0f, 660.0f)});
    EXPECT_FALSE(VirtualControls::IsButtonDown("ATTACK_1"));
    Feed({Finger(SDL_FINGERUP, 1, 1100.0f, 660.0f)});
    EXPECT_FALSE(VirtualControls::IsButtonDown("ATTACK_1"));
    EXPECT_FALSE(VirtualControls::GetControl(1)->armed);
}

// A reset (a screen change) lets go of every control: lifting the finger afterwards is no tap.
TEST_F(VirtualControlsTest, AReleaseAfterAResetIsNoTap) {
    Feed({Finger(SDL_FINGERDOWN, 1, 1220.0f, 660.0f)});
    VirtualControls::ResetTouches();
    EXPECT_FALSE(VirtualControls::IsButtonDown("ATTACK_1"));
    Feed({Finger(SDL_FINGERUP, 1, 1220.0f, 660.0f)});
    EXPECT_FALSE(VirtualControls::IsButtonDown("ATTACK_1"));
}

TEST_F(VirtualControlsTest, ADoubleTapReadsTrueOnce) {
    Tap(1, 1220.0f, 660.0f);
    // The control reads down through its window after the release.
    EXPECT_TRUE(VirtualControls::IsButtonDown("ATTACK_1"));
    EXPECT_FALSE(VirtualControls::IsButtonDown("DASH"));
    g_now += 150;
    Tap(1, 1225.0f, 655.0f);
    EXPECT_TRUE(VirtualControls::IsButtonDown("DASH"));
    EXPECT_FALSE(VirtualControls::IsButtonDown("DASH"));
    EXPECT_TRUE(VirtualControls::IsButtonDown("ATTACK_1"));
    g_now += 401;
    VirtualControls::Update(0.016f);
    EXPECT_FALSE(VirtualControls::IsButtonDown("ATTACK_1"));
    EXPECT_FALSE(VirtualControls::IsButtonDown("DASH"));
}

TEST_F(VirtualControlsTest, TheStickFollowsTheFingerAndItsVectorIsClamped) {
    Feed({Finger(SDL_FINGERDOWN, 1, 150.0f, 600.0f)});
    // The stick came to the finger: the vector starts at rest.
    const dr_vector2_t at_rest = VirtualControls::GetStickVector("MOVE");
    EXPECT_EQ(at_rest.x, 0.0f);
    EXPECT_EQ(at_rest.y, 0.0f);
    EXPECT_FLOAT_EQ(VirtualControls::GetControlPosition(0).x, 150.0f);
    const struct {
        float x, y;
        float vx, vy;
    } rows[] = {
        {175.0f, 600.0f, 0.5f, 0.0f},     // half the inner radius to the right
        {150.0f, 550.0f, 0.0f, -1.0f},    // up is negative
        {150.0f + 60.0f, 600.0f + 80.0f, 0.6f, 0.8f},  // twice the inner radius, clamped to length 1
    };
    for (const auto& row : rows) {
        Feed({Finger(SDL_FINGERMOTION, 1, row.x, row.y)});
        const dr_vector2_t v = VirtualControls::GetStickVector("MOVE");
        EXPECT_NEAR(v.x, row.vx, 1e-5f);
        EXPECT_NEAR(v.y, row.vy, 1e-5f);
    }
    Feed({Finger(SDL_FINGERUP, 1, 210.0f, 680.0f)});
    EXPECT_FLOAT_EQ(VirtualControls::GetControlPosition(0).x, 100.0f);
    EXPECT_EQ(VirtualControls::GetStickVector("MOVE").x, 0.0f);
    EXPECT_EQ(VirtualControls::GetStickVector("NOT_A_CONTROL").y, 0.0f);
}

TEST_F(VirtualControlsTest, EditedPositionsPersistInTheProfile) {
    VirtualControls::SetEditMode(true);
    EXPECT_FALSE(VirtualControls::IsButtonDown("USE"));
    // The mouse drags USE from the middle to (400, 200); MOVE has no panel and stays.
    Feed({Button(SDL_MOUSEBUTTONDOWN, 640, 360), Motion(500, 300), Motion(400, 200), Button(SDL_MOUSEBUTTONUP, 400, 200)});
    Feed({Button(SDL_MOUSEBUTTONDOWN, 100, 620), Motion(300, 500), Button(SDL_MOUSEBUTTONUP, 300, 500)});
    VirtualControls::SetEditMode(false);
    VirtualControls::SaveCustomPositions();
    EXPECT_STREQ(profile_.GetValue("CUSTOM_CONTROLS", "USE", "pos_x"), "400.00");
    EXPECT_STREQ(profile_.GetValue("CUSTOM_CONTROLS", "USE", "pos_y"), "200.00");
    EXPECT_STREQ(profile_.GetValue("CUSTOM_CONTROLS", "MOVE", "pos_x"), "100.00");

    // A fresh load reads the saved places back.
    VirtualControls::Clear();
    VirtualControls::Initialize();
    ASSERT_EQ(VirtualControls::GetControlCount(), 3);
    EXPECT_FLOAT_EQ(VirtualControls::GetControlPosition(2).x, 400.0f);
    EXPECT_FLOAT_EQ(VirtualControls::GetControl(2)->default_y, 200.0f);
    Feed({Finger(SDL_FINGERDOWN, 1, 400.0f, 200.0f)});
    EXPECT_TRUE(VirtualControls::IsButtonDown("USE"));
}

TEST_F(VirtualControlsTest, TouchedControlsSendTheirButtonsCommandsOnceTheGameRuns) {
    ControllerButtons& buttons = ControllerButtons::Global();
    const controller_buttons_hooks_t saved = buttons.GetHooks();
    const dr_data_exports_t saved_exports = DRI_DataExports;
    DRI_DataExports.GetStageObjectSerial = LiveSerial;
    ClearCommandWords();
    for (const char* word : {"null", "controller_button_down", "controller_button_up", "controller_button_cancel"}) {
        RegisterCommandWord(word, "");
    }
    VirtualControls::InstallControllerButtonHooks();
    controller_buttons_hooks_t hooks = buttons.GetHooks();
    hooks.IsGameStarted = GameStarted;
    hooks.QueueActorCommand = RecordCommand;
    buttons.SetHooks(hooks);
    buttons.Initialize(4);  // the touch controls are player 0's
    buttons.RegisterButton("MOVE", 804, -1);
    buttons.RegisterButton("ATTACK_1", 510, 828);
    buttons.SetPlayerDevices(0, ControllerButtons::TOUCH, 0, ControllerButtons::WASDMOUSE, 0);
    buttons.SetPlayerActor(0, &g_actor);
    g_commands.clear();

    // The left mouse button is ATTACK_1's key too: before the game starts it sends nothing.
    g_game_started = false;
    Feed({Button(SDL_MOUSEBUTTONDOWN, 5, 5), Button(SDL_MOUSEBUTTONUP, 5, 5)});
    buttons.Update(0.016f);
    EXPECT_TRUE(g_commands.empty());

    // Fingers press the left mouse button's code as well: the touch part plays without the
    // keyboard and mouse, as touch devices do.
    g_game_started = true;
    buttons.SetPlayerDevices(0, ControllerButtons::TOUCH, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    Feed({Finger(SDL_FINGERDOWN, 1, 1220.0f, 660.0f)});
    buttons.Update(0.016f);
    Feed({Finger(SDL_FINGERMOTION, 1, 1000.0f, 660.0f)});
    buttons.Update(0.016f);
    EXPECT_EQ(buttons.GetLastControlType(0), ControllerButtons::TOUCH);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"controller_button_down 1", "controller_button_up 1"}));

    buttons.SetHooks(saved);
    buttons.Initialize(4);
    DRI_DataExports = saved_exports;
    ClearCommandWords();
}

TEST_F(VirtualControlsTest, PointersFromTheNinthOnChangeNothing) {
    dr_event_t event = {};
    event.pointer.type = DR_EVENT_POINTER_DOWN;
    event.pointer.pointer_index = 8;
    event.pointer.x = 640;
    event.pointer.y = 360;
    EXPECT_EQ(VirtualControls::HandleEvent(&event), 0);
    EXPECT_FALSE(VirtualControls::IsButtonDown("USE"));
    EXPECT_EQ(VirtualControls::GetTouchSlot(0).x, -1.0f);
}

TEST_F(VirtualControlsTest, AControlBoundToAComponentSurvivesItsScreenFreeingTheUI) {
    ui_test::UIServices::Files()["ui/Pad.xml"] =
        PROLOG "<root><array id=\"COMPONENTS\"><node name=\"fire\" type=\"RECTANGLE\" position.x=\"0.5\""
               " position.y=\"0.5\" /></array></root>";
    ui_test::UIServices::Files()["virtual-controls.xml"] =
        PROLOG "<root><array id=\"VIRTUAL_CONTROLS\"><node id=\"FIRE\" type=\"RECTANGLE\" screen=\"Pad\""
               " uicomp=\"fire\" /></array></root>";
    Screen pad;
    pad.SetName("Pad");
    ASSERT_TRUE(pad.LoadUI("ui"));
    ASSERT_NE(pad.GetComp("fire"), nullptr);
    VirtualControls::Reload();
    ASSERT_EQ(VirtualControls::GetControlCount(), 1);
    EXPECT_EQ(VirtualControls::GetControl(0)->comp, pad.GetComp("fire"));

    // Freeing the screen's UI leaves the control unbound, not pointing at freed memory.
    delete pad.ui_set;
    pad.ui_set = nullptr;
    VirtualControls::Update(0.016f);
    EXPECT_EQ(VirtualControls::GetControl(0)->comp, nullptr);

    // A rebuilt UI binds it again.
    ASSERT_TRUE(pad.LoadUI("ui"));
    VirtualControls::Update(0.016f);
    EXPECT_EQ(VirtualControls::GetControl(0)->comp, pad.GetComp("fire"));
}

}  // namespace virtual_controls_test
