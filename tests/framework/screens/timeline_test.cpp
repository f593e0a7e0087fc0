// Timelines and the transition screen: events run to the end with the loader thread and inline,
// the stack after the reload grammar, parameters to the key screen, the next-event walk, refused
// starts, the profile records and EndEvent during a transition.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/features.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/flow/game_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/screens/screen_timeline.h"
#include "framework/screens/timeline.h"
#include "framework/screens/timeline_transition.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/screens/timeline_test_ui.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace timeline_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using timeline_test_ui::kScreenUI;
using timeline_test_ui::kTemplates;
using timeline_test_ui::kTransitionUI;

const char* const kTimeline = PROLOG
    "<root><array id=\"timeline\">"
    "<node id=\"Intro\" type=\"MENU\" screens=\"Game,Hud\" parm_mode=\"story\" parm_lives=\"3\" />"
    "<node id=\"Keep\" type=\"MENU\" screens=\"Game,&amp;Hud\" />"
    "<node id=\"Skip\" type=\"JUMP\" event=\"Reload\" />"
    "<node id=\"Reload\" type=\"MENU\" screens=\"!&amp;Game,Hud\" key_screen=\"Game\" parm_mode=\"again\" />"
    "<node id=\"Broken\" type=\"MENU\" screens=\"Nowhere,AlsoNowhere\" />"
    "<node id=\"Back\" type=\"JUMP\" event=\"Skip\" />"
    "</array></root>";

std::atomic<int> g_acquires_off_main{0};
std::atomic<int> g_acquires_on_main{0};
std::atomic<int> g_enters_off_main{0};
std::vector<std::string> g_thread_names;

// Counts where its resources are acquired.
class ResourceComp : public UIComp {
public:
    ResourceComp() {
        cache_mode = UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
        features_available = true;
    }
    void ChangeResourceState(int32_t mode) override {
        if (mode != UI_RESOURCES_ACQUIRE) return;
        (DR_Threading_IsMainThread() ? g_acquires_on_main : g_acquires_off_main).fetch_add(1);
    }
};

// A screen with a UI file and a resource component; it records enters and screen messages.
class EventScreen : public Screen {
public:
    explicit EventScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override {
        if (!LoadUIFromFile("ui/event_screen.xml")) return false;
        ResourceComp* comp = new ResourceComp;
        comp->name = "resources";
        comp->UpdateNameHash();
        ui_set->AddComponent(comp);
        return true;
    }
    void OnEnter() override {
        enters++;
        if (!DR_Threading_IsMainThread()) g_enters_off_main.fetch_add(1);
    }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + value);
    }
    int enters = 0;
    std::vector<std::string> messages;
};

int RecordingCreateThread(const char* name, dr_thread_function_t function, void* data, int flags) {
    g_thread_names.push_back(name ? name : "");
    return DR_Threading_CreateThread(name, function, data, flags);
}

class TimelineTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        g_acquires_off_main = 0;
        g_acquires_on_main = 0;
        g_thread_names.clear();
        services_.engine->Patch(&dr_api_t::threading)->DR_Threading_CreateThread = RecordingCreateThread;
        ui_test::UIServices::Files()["ui/TimelineTransition.xml"] = kTransitionUI;
        ui_test::UIServices::Files()["ui/event_screen.xml"] = kScreenUI;
        ui_test::UIServices::Files()["timeline.xml"] = kTimeline;
        services_.StartScreenManager(kTemplates);
        for (const char* name : {"Old", "Game", "Hud"}) {
            screens_.push_back(std::make_unique<EventScreen>(name));
            ASSERT_TRUE(Screen::Preload(screens_.back().get()));
        }
        profile_database_ = std::make_unique<DMDatabase>();
        profile_ = std::make_unique<Profile>(profile_database_.get());
        Profile::SetCurrent(profile_.get());
        ASSERT_TRUE(Timeline::SetActiveTimeline("timeline.xml"));
    }

    void TearDown() override {
        // The loader thread is detached: the engine's thread registry must be empty before the
        // services stop.
        for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
        DRI_ReadCommandLineOptions("--features ");
        Timeline::Unload();
        Profile::SetCurrent(nullptr);
        ScreenManager& sm = manager();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        Screen::UnloadAllScreens();
        screens_.clear();
        services_.Stop();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }
    EventScreen* screen(const char* name) {
        return static_cast<EventScreen*>(Screen::FindScreen(name));
    }

    // Frames until the transition screen has left the stack.
    void RunTransition() {
        TimelineTransition* transition = TimelineTransition::Get();
        for (int i = 0; i < 20000 && manager().IsScreenInStack(transition); i++) {
            manager().UpdateScreens(0.1f);
            if (transition->loading.state.load() == 1) DR_Threading_Sleep(1);
        }
        EXPECT_FALSE(manager().IsScreenInStack(transition));
    }

    void Stack(std::initializer_list<const char*> names) {
        for (const char* name : names) manager().PushScreen(screen(name), 0);
        for (int i = 0; i < 20; i++) manager().UpdateScreens(0.1f);
    }

    static std::vector<std::string> StackNames() {
        std::vector<std::string> names;
        for (int i = 0; i < manager().screen_stack.Count(); i++) names.push_back(manager().screen_stack[i]->GetName());
        return names;
    }

    static bool HasPopup(const std::string& text) {
        for (const test_support::RecordedMessage& message : test_support::Messages(test_support::MessageKind::kPopup)) {
            if (message.text == text) return true;
        }
        return false;
    }

    ui_test::UIServices services_;
    std::vector<std::unique_ptr<EventScreen>> screens_;
    std::unique_ptr<DMDatabase> profile_database_;
    std::unique_ptr<Profile> profile_;
};

using Names = std::vector<std::string>;

TEST_F(TimelineTest, AnEventCompletesOnTheLoaderThreadAndInline) {
    struct Case {
        const char* features;
        bool threaded;
    };
    const Case cases[] = {{"--features ", true}, {"--features NO_MULTITHREADED_LOADING", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        DRI_ReadCommandLineOptions(c.features);
        manager().PopAllScreens(false);
        manager().UpdateScreens(0.0f);
        Stack({"Old"});
        g_acquires_off_main = 0;
        g_acquires_on_main = 0;
        g_thread_names.clear();

        ASSERT_TRUE(Timeline::StartEvent("Intro", TimelineEventOptions()));
        EXPECT_EQ(manager().GetScreenFromTop(0), TimelineTransition::Get());
        RunTransition();

        EXPECT_EQ(StackNames(), (Names{"Game", "Hud"}));
        EXPECT_EQ(g_thread_names, c.threaded ? Names{"TimelineLoader"} : Names{});
        // Each new screen's resources are taken once, by the loader; the push does not take them again.
        EXPECT_EQ(g_acquires_off_main.load(), c.threaded ? 2 : 0);
        EXPECT_EQ(g_acquires_on_main.load(), c.threaded ? 0 : 2);
        EXPECT_EQ(manager().loading_request_count.load(), 0);
        EXPECT_EQ(g_enters_off_main.load(), 0);
        EXPECT_TRUE(screen("Game")->entered);
        EXPECT_FALSE(screen("Old")->active);
    }
}

TEST_F(TimelineTest, TheReloadGrammarDecidesWhichStackedScreensStay) {
    struct Case {
        const char* event;
        int game_enters, hud_enters;  // after both were stacked once
        Names loaded;                 // the loader leaves the screens that stay stacked alone
    };
    const Case cases[] = {
        {"Intro", 1, 2, {"Hud"}},            // 'Game,Hud': the first plain entry stays, the later one is reloaded
        {"Keep", 1, 1, {}},                  // 'Game,&Hud': both stay
        {"Reload", 2, 2, {"Game", "Hud"}},  // '!&Game,Hud': both are reloaded
    };
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        manager().PopAllScreens(false);
        manager().UpdateScreens(0.0f);
        Stack({"Old", "Game", "Hud"});
        screen("Game")->enters = screen("Hud")->enters = 1;

        ASSERT_TRUE(Timeline::StartEvent(c.event, TimelineEventOptions()));
        RunTransition();

        EXPECT_EQ(StackNames(), (Names{"Game", "Hud"}));
        EXPECT_EQ(screen("Game")->enters, c.game_enters);
        EXPECT_EQ(screen("Hud")->enters, c.hud_enters);
        const Array<Screen*>& loaded = TimelineTransition::Get()->loading.screens;
        Names loaded_names;
        for (int i = 0; i < loaded.Count(); i++) loaded_names.push_back(loaded[i]->GetName());
        EXPECT_EQ(loaded_names, c.loaded);
    }
}

TEST_F(TimelineTest, ParametersReachTheKeyScreenOnce) {
    struct Case {
        const char* event;
        const char* key_screen;
        Names messages;
    };
    const Case cases[] = {
        {"Intro", "Hud", {"mode=story", "lives=3"}},  // default: the last entry of "screens"
        {"Reload", "Game", {"mode=again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        screen("Game")->messages.clear();
        screen("Hud")->messages.clear();
        ASSERT_TRUE(Timeline::StartEvent(c.event, TimelineEventOptions()));
        RunTransition();
        EXPECT_EQ(screen(c.key_screen)->messages, c.messages);
        const char* other = std::string(c.key_screen) == "Hud" ? "Game" : "Hud";
        EXPECT_TRUE(screen(other)->messages.empty());
        EXPECT_STREQ(Timeline::GetCurrentEventId(), c.event);
    }
}

// A game implementation that records the levels it is asked to start.
class LevelRecordingGame : public GameImplementation {
public:
    const char* GetName() override { return "TimelineTestGame"; }
    bool InitLevel(const char* path) override {
        levels.push_back(path ? path : "(null)");
        return true;
    }
    std::vector<std::string> levels;
};

TEST_F(TimelineTest, AnEventNamingAGameMakesItActiveAndStartsItsLevel) {
    static LevelRecordingGame game;
    static const bool registered = (GameManager::Register(&game), true);
    (void)registered;
    game.levels.clear();
    ui_test::UIServices::Files()["games.xml"] = PROLOG
        "<root><array id=\"timeline\">"
        "<node id=\"Play\" type=\"MENU\" screens=\"Game\" game=\"TimelineTestGame\" level=\"levels/a.xml\" />"
        "<node id=\"levels/b.xml\" type=\"MENU\" screens=\"Game\" game=\"TimelineTestGame\" />"
        "<node id=\"Elsewhere\" type=\"MENU\" screens=\"Game\" game=\"NoSuchGame\" />"
        "</array></root>";
    ASSERT_TRUE(Timeline::SetActiveTimeline("games.xml"));
    struct Case {
        const char* event;
        bool known;
        Names levels;
    } cases[] = {
        {"Play", true, {"levels/a.xml"}},
        {"levels/b.xml", true, {"levels/a.xml", "levels/b.xml"}},  // the event names the level
        {"Elsewhere", false, {"levels/a.xml", "levels/b.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        test_support::ClearMessages();
        EXPECT_TRUE(Timeline::SendEventParametersToKeyScreen(c.event));
        EXPECT_EQ(c.levels, game.levels);
        EXPECT_EQ(c.known ? &game : nullptr, GameManager::Instance().GetActiveGame());
        EXPECT_EQ(!c.known, HasPopup(std::string("Timeline::SendEventParametersToKeyScreen: event referring to "
                                                 "unknown game '") + "NoSuchGame'"));
    }
    GameManager::Instance().Shutdown();
}

TEST_F(TimelineTest, NextEventsRedirectThroughOneJumpAndWrap) {
    struct Case {
        const char* id;
        const char* next;
    };
    const Case cases[] = {
        {"Intro", "Keep"},
        {"Keep", "Reload"},    // the next node jumps
        {"Skip", "Reload"},
        {"Broken", "Skip"},    // "Back" jumps to "Skip", which is not followed again
        {"Back", "Intro"},     // the last wraps to the first
        {"Missing", nullptr},
    };
    for (const Case& c : cases) {
        const char* next = Timeline::GetNextEventId(c.id);
        if (c.next) {
            EXPECT_STREQ(next, c.next) << c.id;
        } else {
            EXPECT_EQ(next, nullptr) << c.id;
        }
    }
}

TEST_F(TimelineTest, StartsThatCannotSwitchAreRefusedAndPushNothing) {
    Stack({"Old"});
    test_support::ClearMessages();
    EXPECT_FALSE(Timeline::StartEvent("Missing", TimelineEventOptions()));
    EXPECT_TRUE(HasPopup("Timeline::StartEvent error: timeline event with id 'Missing' doesn't exist."));
    EXPECT_FALSE(Timeline::StartEvent("Broken", TimelineEventOptions()));
    EXPECT_TRUE(HasPopup("Timeline::StartEvent error: timeline event 'Broken' names no screen that exists."));
    manager().TransitionToScreen("Nowhere");
    for (int i = 0; i < 5; i++) manager().UpdateScreens(0.1f);
    EXPECT_EQ(StackNames(), (Names{"Old"}));
    EXPECT_EQ(profile_->GetValue("!TIMELINES", "timeline.xml", "restart_event"), nullptr);

    // A null id is the first event.
    ASSERT_TRUE(Timeline::StartEvent(nullptr, TimelineEventOptions()));
    EXPECT_STREQ(TimelineTransition::Get()->event_id.c_str(), "Intro");
    RunTransition();
    EXPECT_EQ(StackNames(), (Names{"Game", "Hud"}));
}

TEST_F(TimelineTest, TheProfileRecordsTheTimelineAndTheLastEvent) {
    EXPECT_STREQ(profile_->GetValue("!SAVE_STATE", "timeline", "value"), "timeline.xml");
    ASSERT_TRUE(Timeline::StartEvent("Keep", TimelineEventOptions()));
    EXPECT_STREQ(profile_->GetValue("!TIMELINES", "timeline.xml", "restart_event"), "Keep");
    RunTransition();

    // A restart starts the recorded event again.
    Timeline::RestartEvent();
    EXPECT_STREQ(TimelineTransition::Get()->event_id.c_str(), "Keep");
    EXPECT_EQ(TimelineTransition::Get()->transition_type, TIMELINE_TRANSITION_FADE_BLACK);
    RunTransition();
}

TEST_F(TimelineTest, EndEventWaitsForTheRunningTransition) {
    ASSERT_TRUE(Timeline::StartEvent("Intro", TimelineEventOptions()));
    manager().UpdateScreens(0.1f);
    Timeline::EndEvent();
    EXPECT_STREQ(TimelineTransition::Get()->event_id.c_str(), "Intro");
    RunTransition();

    Timeline::EndEvent();
    EXPECT_STREQ(TimelineTransition::Get()->event_id.c_str(), "Keep");
    RunTransition();
    EXPECT_STREQ(Timeline::GetCurrentEventId(), "Keep");
}

TEST_F(TimelineTest, ADynamicSwitchDrawsNoCover) {
    Stack({"Game"});
    TimelineEventOptions options;
    options.transition_type = TIMELINE_TRANSITION_AUTOMATIC;
    ASSERT_TRUE(Timeline::StartEvent("Intro", options));
    TimelineTransition* transition = TimelineTransition::Get();
    EXPECT_EQ(transition->transition_type, TIMELINE_TRANSITION_DYNAMIC);
    ASSERT_NE(transition->GetComp("fader"), nullptr);
    EXPECT_EQ(transition->GetComp("fader")->color[3], 0.0f);
    RunTransition();
}

TEST_F(TimelineTest, ANewEventDuringATransitionReplacesItsTargets) {
    Stack({"Old"});
    ASSERT_TRUE(Timeline::StartEvent("Intro", TimelineEventOptions()));
    for (int i = 0; i < 12; i++) manager().UpdateScreens(0.1f);  // covered and past the pop
    ASSERT_GE(TimelineTransition::Get()->phase, 1);
    test_support::ClearMessages();
    ASSERT_TRUE(Timeline::StartEvent("Reload", TimelineEventOptions()));
    EXPECT_TRUE(test_support::Messages(test_support::MessageKind::kPopup).empty());
    RunTransition();
    EXPECT_EQ(StackNames(), (Names{"Game", "Hud"}));
    EXPECT_STREQ(Timeline::GetCurrentEventId(), "Reload");
    EXPECT_EQ(screen("Game")->messages, (Names{"mode=again"}));
}

TEST_F(TimelineTest, TheTimelineScreenListsTheEventsAndPlaysTheSelectedOne) {
    ui_test::UIServices::Files()["ui/Timeline.xml"] = PROLOG
        "<root><array id=\"COMPONENTS\"><node name=\"Events\" type=\"LISTBOX\" />"
        "<node name=\"QuestName\" type=\"TEXTBOX\" /><node name=\"QuestDesc\" type=\"TEXTBOX\" /></array></root>";
    ScreenTimeline* timeline_screen = ScreenTimeline::Get();
    ASSERT_TRUE(Screen::Preload(timeline_screen));
    timeline_screen->OnEnter();
    UICompListbox* events = timeline_screen->GetComp<UICompListbox>("Events");
    ASSERT_NE(events, nullptr);
    struct Line {
        const char* id;
        const char* right_text;
    } lines[] = {{"Intro", "MENU"}, {"Keep", "MENU"}, {"Skip", "JUMP"},
                 {"Reload", "MENU"}, {"Broken", "MENU"}, {"Back", "JUMP"}};
    ASSERT_EQ(events->GetLineCount(), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(events->GetLine(i)->id.c_str(), lines[i].id);
        EXPECT_STREQ(events->GetLine(i)->text.c_str(), lines[i].id);
        EXPECT_STREQ(events->GetLine(i)->right_text.c_str(), lines[i].right_text);
    }
    // Entering again lists the events once.
    timeline_screen->OnEnter();
    EXPECT_EQ(events->GetLineCount(), 6);

    UIComp play;
    play.name = "Play";
    // The list box starts on its first line; with nothing selected nothing plays.
    EXPECT_STREQ(timeline_screen->GetSelectedEventId(), "Intro");
    events->ClearSelection();
    EXPECT_EQ(timeline_screen->GetSelectedEventId(), nullptr);
    EXPECT_TRUE(timeline_screen->OnClick(&play));
    EXPECT_FALSE(manager().IsScreenInStack(TimelineTransition::Get()));

    events->SetSelectedIndex(3);
    timeline_screen->OnUpdate(0.0f);
    EXPECT_STREQ(manager().GetCompText(timeline_screen->GetComp("QuestDesc"), "").c_str(), "!&Game,Hud");
    events->SetSelectedIndex(1);
    EXPECT_TRUE(timeline_screen->OnClick(&play));
    EXPECT_STREQ(TimelineTransition::Get()->event_id.c_str(), "Keep");
    RunTransition();
}

TEST_F(TimelineTest, TheProjectTimelineShowsTheMainMenuUnderItsBlackFader) {
    const std::string timeline = ProjectResource("timeline.xml");
    const std::string transition_ui = ProjectResource("ui/TimelineTransition.xml");
    ASSERT_FALSE(timeline.empty());
    ASSERT_FALSE(transition_ui.empty());
    ui_test::UIServices::Files()["project/timeline.xml"] = timeline;
    ui_test::UIServices::Files()["ui/TimelineTransition.xml"] = transition_ui;
    ui_test::UIServices::Files()["ui/MainMenu.xml"] = kScreenUI;
    ScreenTemplate* menu = manager().CreateScreenFromUIFile("MainMenu", "ui/MainMenu.xml");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Screen::Preload(menu));
    ASSERT_TRUE(Timeline::SetActiveTimeline("project/timeline.xml"));
    Stack({"Old"});

    ASSERT_TRUE(Timeline::StartEvent("MainMenu", TimelineEventOptions()));
    const UIComp* fader = TimelineTransition::Get()->GetComp("fader");
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->color[3], 1.0f);
    EXPECT_EQ(fader->color[0], 0.0f);
    RunTransition();
    EXPECT_EQ(StackNames(), (Names{"MainMenu"}));
}

}  // namespace timeline_test
