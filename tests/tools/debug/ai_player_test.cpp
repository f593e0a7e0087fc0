// The automatic player in process: menu clicks on the UI clock, the developer toggle, the
// configuration's draws and where it is read from, key taps, the press-button step, drags and
// the pointer marker.
#include "tools/debug/ai_player.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace ai_player_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kEmptyUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kConfigurationFile = "res://ai-player.xml";

using Lines = std::vector<std::string>;

Lines& Log() {
    static Lines log;
    return log;
}

bool g_developer = true;
bool DeveloperMode() { return g_developer; }
std::set<std::string> g_features;
bool FeatureExists(const char* name) { return name && g_features.count(name) > 0; }

// A component covering a square of window pixels with its top-left corner at (x, y).
class SquareComp : public UIComp {
public:
    SquareComp(const char* comp_name, float x, float y, float size) : left(x), top(y) {
        type = UICOMP_BUTTON;
        name = comp_name;
        UpdateNameHash();
        width = height = size;
    }
    void GetScreenPosition(float* x, float* y) const override { *x = left, *y = top; }
    bool ContainsPoint(float x, float y) const override { return ContainsPointWithRadius(x, y, 0.0f); }
    bool ContainsPointWithRadius(float x, float y, float radius) const override {
        return x >= left - radius && x <= left + width + radius && y >= top - radius && y <= top + height + radius;
    }
    void OnClick(void*) override { Log().push_back("click " + std::string(name.c_str())); }
    float left, top;
};

// Notes the key and pointer events it gets.
class MenuScreen : public Screen {
public:
    explicit MenuScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return LoadUIFromFile("ui/aiplayer.xml"); }
    bool OnEvent(const dr_event_t* event) override {
        const int32_t type = event->type;
        if (type == DR_EVENT_KEY_DOWN || type == DR_EVENT_KEY_UP) {
            Log().push_back((type == DR_EVENT_KEY_DOWN ? "down " : "up ") + std::to_string(event->key.key));
        } else if (type == DR_EVENT_POINTER_DOWN || type == DR_EVENT_POINTER_UP || type == DR_EVENT_POINTER_MOVE) {
            const char* kind = type == DR_EVENT_POINTER_DOWN ? "press " : type == DR_EVENT_POINTER_UP ? "release " : "move ";
            Log().push_back(kind + std::to_string(event->pointer.x) + "," + std::to_string(event->pointer.y));
        }
        return false;
    }
};

// A player that counts its starts and stops.
class CountingPlayer : public AIPlayer {
public:
    const char* GetName() const override { return "Counting"; }
    void OnStart() override { starts++; }
    void OnStop() override { stops++; }
    int starts = 0, stops = 0;
};

const int kWatchedKeys[] = {18, 32, 65, 90, 504, 505, 510, 826, 829};

class AIPlayerTest : public testing::Test {
public:
    void SetUp() override {
        g_developer = true;
        g_features.clear();
        services_.Start(DeveloperMode);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        ui_test::UIServices::Files()["ui/aiplayer.xml"] = kEmptyUI;
        services_.StartScreenManager(kEmptyUI);
        for (int key : kWatchedKeys) dr->DR_SetKeyStatei(key, 0), dr->DR_SetKeyStatef(key, 0.0f);

        ScreenManager& sm = screens();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.edit_mode = false;
        sm.all_screens_preloaded = true;
        screen_ = std::make_unique<MenuScreen>("Menu");
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ok_ = AddSquare("Ok", 180.0f, 80.0f);  // centre (200, 100)
        sm.PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
        Log().clear();
        test_support::ClearMessages();
    }

    void TearDown() override {
        AIPlayerManager& manager = AIPlayerManager::Instance();
        manager.Clear();
        manager.enabled = false;
        DataManager::GetProgramInstance().UnloadDatabaseByName(kConfigurationFile);
        ScreenManager& sm = screens();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.all_screens_preloaded = false;
        Screen::UnloadAllScreens();
        screen_.reset();
        services_.Stop();
    }

    static ScreenManager& screens() { return ScreenManager::Instance(); }
    static AIPlayerManager& manager() { return AIPlayerManager::Instance(); }

    SquareComp* AddSquare(const char* name, float x, float y) {
        SquareComp* comp = new SquareComp(name, x, y, 40.0f);
        screen_->ui_set->AddComponent(comp);
        comp->screen = screen_.get();
        return comp;
    }

    static int KeyDownEvent(int key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        return screens().HandleEvent(&event);
    }

    static int Prints(const std::string& text) {
        return test_support::CountMessages(test_support::MessageKind::kDebugPrint, 0, text);
    }

    ui_test::UIServices services_;
    std::unique_ptr<MenuScreen> screen_;
    SquareComp* ok_ = nullptr;  // owned by the screen's UI set
};

TEST_F(AIPlayerTest, AutoTestingModeClicksOkEveryThreeSecondsOfUITime) {
    g_features = {"AUTO_TESTING_MODE"};
    manager().Init();
    ASSERT_TRUE(manager().enabled);
    ASSERT_EQ(screens().automatic_player, &manager());

    std::vector<int> click_frames;
    for (int frame = 1; frame <= 40; frame++) {
        Log().clear();
        screens().UpdateScreens(0.25f);
        for (const std::string& line : Log()) {
            if (line == "click Ok") click_frames.push_back(frame);
        }
    }
    // The timer must pass 3 s: 13 steps of 0.25 s from each click to the next.
    EXPECT_EQ(click_frames, (std::vector<int>{13, 26, 39}));
    EXPECT_EQ(Prints("AI clicked Ok"), 3);
    ASSERT_NE(manager().FindByName("Generic"), nullptr);
    EXPECT_EQ(manager().active, manager().FindByName("Generic"));
    // The pointer is left on the clicked component's centre.
    EXPECT_EQ(dr->DR_GetKeyStatef(504), 200.0f);
    EXPECT_EQ(dr->DR_GetKeyStatef(505), 100.0f);

    manager().Clear();
    EXPECT_EQ(screens().automatic_player, nullptr);
    EXPECT_EQ(manager().FindByName("Generic"), nullptr);
}

TEST_F(AIPlayerTest, DeveloperToggleSwitchesAndLogsTheState) {
    struct Case {
        const char* name;
        bool developer;
        int held;
        int key;
        bool code_editor_focus;
        bool toggles;
    } cases[] = {
        {"Alt+A", true, 18, 65, false, true},
        {"BUTTON_A with BUTTON_Y", true, 829, 826, false, true},
        {"A alone", true, 0, 65, false, false},
        {"BUTTON_A alone", true, 0, 826, false, false},
        {"outside developer mode", false, 18, 65, false, false},
        {"code editor has the keyboard focus", true, 18, 65, true, false},
    };
    UIComp* editor = new UIComp;
    editor->type = UICOMP_CODEEDITOR;
    editor->name = "editor";
    editor->UpdateNameHash();
    screen_->ui_set->AddComponent(editor);
    editor->screen = screen_.get();
    manager().Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        g_developer = c.developer;
        if (c.held) dr->DR_SetKeyStatei(c.held, 1);
        screens().pointers[0].focus = c.code_editor_focus ? editor : nullptr;
        manager().enabled = false;
        KeyDownEvent(c.key);
        EXPECT_EQ(manager().enabled, c.toggles);
        EXPECT_EQ(Prints("AI Player is now ENABLED"), c.toggles ? 1 : 0);
        KeyDownEvent(c.key);
        EXPECT_FALSE(manager().enabled);
        EXPECT_EQ(Prints("AI Player is now DISABLED"), c.toggles ? 1 : 0);
        if (c.held) dr->DR_SetKeyStatei(c.held, 0);
    }
    screens().pointers[0].focus = nullptr;

    // Switching off stops the player that ran; the first registered one is the one that runs.
    CountingPlayer* counting = new CountingPlayer;
    manager().Register(counting);
    manager().Register(new AIPlayer);
    manager().SetEnabled(true);
    manager().Update(0.0f);
    EXPECT_EQ(manager().active, counting);
    dr->DR_SetKeyStatei(18, 1);
    KeyDownEvent(65);
    EXPECT_FALSE(manager().enabled);
    EXPECT_EQ(counting->stops, 1);
    manager().StartOnProfile();
    EXPECT_EQ(counting->starts, 1);
}

TEST_F(AIPlayerTest, ConfigurationDrawsFollowTheProbabilities) {
    ui_test::UIServices::Files()[kConfigurationFile] =
        PROLOG "<root><array id=\"navigation\">"
        "<node id=\"Menu\" probability=\"0\" forward=\"never\" press_button_MOUSE=\"never\" />"
        "<node id=\"Menu\" forward=\"Ok\" />"
        "<node id=\"Other\" forward=\"other\" />"
        "</array><array id=\"forward\"><node id=\"Missing\" /><node id=\"Ok\" probability=\"0\" /></array></root>";
    g_features = {"AUTO_TESTING_MODE"};
    manager().Init();
    int never = 0, ok = 0;
    for (int i = 0; i < 1000; i++) {
        const char* value = manager().ChooseFromConfig(screen_.get(), "forward");
        never += value && std::string(value) == "never";
        ok += value && std::string(value) == "Ok";
        // A key only the probability-0 node holds is never chosen.
        EXPECT_EQ(manager().ChooseFromConfig(screen_.get(), "press_button_MOUSE"), nullptr);
    }
    EXPECT_EQ(never, 0);
    // Probability 100 (by default) fails one draw in 101.
    EXPECT_GT(ok, 950);
    EXPECT_LT(ok, 1000);
    EXPECT_EQ(manager().ChooseFromConfig(nullptr, "forward"), nullptr);
}

// The configuration steers input, so it comes only from the game's own content and only once
// the player runs.
TEST_F(AIPlayerTest, ConfigurationIsReadFromResourcesOnlyWhenThePlayerRuns) {
    const char* const config = PROLOG "<root><array id=\"forward\"><node id=\"Ok\" /></array></root>";
    ui_test::UIServices::Files()["ai-player.xml"] = config;  // a name the search paths would resolve
    manager().Init();
    manager().SetEnabled(true);
    EXPECT_EQ(manager().ChooseFromConfig(screen_.get(), "forward"), nullptr);
    manager().Clear();

    ui_test::UIServices::Files()[kConfigurationFile] = config;
    manager().enabled = false;
    manager().Init();
    EXPECT_EQ(manager().ChooseFromConfig(screen_.get(), "forward"), nullptr);
    EXPECT_EQ(test_support::MemoryFiles().opens[kConfigurationFile], 0);
    manager().SetEnabled(true);
    int chosen = 0;
    for (int i = 0; i < 20; i++) chosen += manager().ChooseFromConfig(screen_.get(), "forward") != nullptr;
    EXPECT_GT(chosen, 0);
}

// A changed file read again replaces the database's arrays; the player takes the new ones.
TEST_F(AIPlayerTest, ConfigurationReadAgainIsUsed) {
    ui_test::UIServices::Files()[kConfigurationFile] =
        PROLOG "<root><array id=\"navigation\"><node id=\"Menu\" probability=\"101\" key=\"first\" /></array></root>";
    g_features = {"AUTO_TESTING_MODE"};
    manager().Init();
    ASSERT_STREQ(manager().ChooseFromConfig(screen_.get(), "key"), "first");
    ui_test::UIServices::Files()[kConfigurationFile] =
        PROLOG "<root><array id=\"navigation\"><node id=\"Menu\" probability=\"101\" key=\"second\" /></array></root>";
    DataManager::GetProgramInstance().GetDatabase(kConfigurationFile)->Reload();
    EXPECT_STREQ(manager().ChooseFromConfig(screen_.get(), "key"), "second");
}

TEST_F(AIPlayerTest, KeyTapIsReleasedOnTheNextUpdate) {
    AIPlayer player;
    EXPECT_TRUE(player.KeyTap(32));
    EXPECT_EQ(Log(), (Lines{"down 32"}));
    EXPECT_EQ(dr->DR_GetKeyStatei(32), 1);
    player.Update(0.0f);
    EXPECT_EQ(Log(), (Lines{"down 32", "up 32"}));
    EXPECT_EQ(dr->DR_GetKeyStatei(32), 0);
    EXPECT_EQ(player.pending_key_releases.Count(), 0);
}

TEST_F(AIPlayerTest, WithNothingToClickTheConfiguredKeyIsPressedEveryFrame) {
    ui_test::UIServices::Files()[kConfigurationFile] =
        PROLOG "<root><array id=\"navigation\"><node id=\"Menu\" probability=\"101\" press_button_MOUSE=\"Z\" />"
        "</array></root>";
    g_features = {"AUTO_TESTING_MODE"};
    manager().Init();
    ASSERT_STREQ(ProgramInfo::GetPrimaryControlInterfaceName(), "MOUSE");
    ok_->active = false;  // not clickable, and nothing else is
    AIPlayer player;
    player.tap_timer = 3.5f;
    for (int frame = 0; frame < 2; frame++) {
        Log().clear();
        player.Update(0.1f);
        // Pressed and released within the frame.
        EXPECT_EQ(Log(), (Lines{"down 90", "up 90"}));
        EXPECT_EQ(dr->DR_GetKeyStatei(90), 0);
    }
    EXPECT_EQ(Prints("AI clicked Ok"), 0);
}

TEST_F(AIPlayerTest, AScreenFadingInGetsNoClickUntilItsTransitionReachesOne) {
    AIPlayer player;
    player.tap_timer = 3.5f;
    screen_->transition_phase = 0.5f;
    for (int frame = 0; frame < 3; frame++) player.Update(0.1f);
    EXPECT_EQ(Prints("AI clicked Ok"), 0);
    EXPECT_TRUE(Log().empty());
    screen_->transition_phase = 1.0f;
    player.Update(0.1f);
    EXPECT_EQ(Prints("AI clicked Ok"), 1);
    EXPECT_EQ(Log(), (Lines{"click Ok", "move 200,100"}));
    EXPECT_EQ(player.tap_timer, 0.0f);
}

TEST_F(AIPlayerTest, DragRunsForItsDurationAndZeroMeansOneSecond) {
    struct Case {
        float duration;
        bool keep_pointer;
        Lines events;  // in steps of 0.25 s
    } cases[] = {
        {0.0f, false, {"press 100,300", "move 150,300", "move 200,300", "move 250,300", "move 300,300", "release 300,300"}},
        {-1.0f, true, {"move 150,300", "move 200,300", "move 250,300", "move 300,300"}},
        {0.5f, false, {"press 100,300", "move 200,300", "move 300,300", "release 300,300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        Log().clear();
        AIPlayer player;
        player.tap_timer = 1.0f;
        player.StartDrag(c.keep_pointer, 100.0f, 300.0f, 300.0f, 300.0f, c.duration);
        for (int frame = 0; frame < 10 && player.drag_active; frame++) player.Update(0.25f);
        EXPECT_FALSE(player.drag_active);
        EXPECT_EQ(Log(), c.events);
        EXPECT_EQ(player.tap_timer, 0.0f);
        EXPECT_EQ(player.drag_progress, 0.0f);
    }
}

TEST_F(AIPlayerTest, PointerMarkerIsAMagentaCrossAtThePointer) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    manager().Init();
    DRI_ResetRecordingGraphics();
    manager().Draw();  // no active player: nothing
    EXPECT_EQ(DRI_GetRecordedGraphicsCallCount(), 0);
    manager().SetEnabled(true);
    manager().Update(0.0f);
    dr->DR_SetKeyStatef(504, 100.0f);
    dr->DR_SetKeyStatef(505, 50.0f);
    DRI_ResetRecordingGraphics();
    manager().Draw();
    ASSERT_EQ(DRI_GetRecordedGraphicsCallCount(), 4);
    std::vector<std::vector<float>> rects;
    for (int i = 0; i < 4; i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (std::string(call->name) == "DrawRect") rects.push_back({call->values, call->values + 4});
    }
    EXPECT_EQ(rects, (std::vector<std::vector<float>>{{99, 40, 3, 20}, {90, 49, 20, 3}}));
    const dr_color_t color = DRI_GetRecordingGraphicsState()->color;
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(color.a, 1.0f);
}

}  // namespace ai_player_test
