// The framework's callers of the news services: the screen manager's frame update runs the
// feed's timer once every screen is preloaded, a regained focus asks for a check, and a timeline
// transition asks whether an item waits and shows it before its event. A recording set of
// services stands in for the game's feed.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_event.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/news_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/screens/timeline_transition.h"
#include "tests/framework/screens/timeline_test_ui.h"
#include "tests/framework/ui/ui_test_services.h"

namespace news_services_wiring_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using timeline_test_ui::kScreenUI;
using timeline_test_ui::kTemplates;
using timeline_test_ui::kTransitionUI;
const char* const kTimeline = PROLOG
    "<root><array id=\"timeline\">"
    "<node id=\"Intro\" type=\"MENU\" screens=\"Game\" />"
    "<node id=\"Outro\" type=\"MENU\" screens=\"Game\" />"
    "</array></root>";

// What reached the services, in order, and what the feed answers.
struct Recorder {
    std::vector<std::string> calls;
    int updates = 0;
    float update_seconds = 0.0f;
    bool ready = false;

    static Recorder& Get() {
        static Recorder recorder;
        return recorder;
    }
    static void Update(float seconds) {
        Get().updates++;
        Get().update_seconds += seconds;
    }
    static void CheckOnActivate() { Get().calls.push_back("check_on_activate"); }
    static bool IsReadyToShow() {
        Get().calls.push_back("is_ready_to_show");
        return Get().ready;
    }
    static void ShowForEvent(const char* event_name) {
        Get().calls.push_back(std::string("show_for_event ") + (event_name ? event_name : "(null)"));
    }
};

class EventScreen : public Screen {
public:
    explicit EventScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return LoadUIFromFile("ui/event_screen.xml"); }
};

class NewsServicesWiringTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["ui/TimelineTransition.xml"] = kTransitionUI;
        ui_test::UIServices::Files()["ui/event_screen.xml"] = kScreenUI;
        ui_test::UIServices::Files()["timeline.xml"] = kTimeline;
        services_.StartScreenManager(kTemplates);
        saved_preloaded_ = manager().all_screens_preloaded.load();
        saved_services_ = GetNewsServices();
        Recorder::Get() = Recorder{};
        GetNewsServices() = NewsServices{Recorder::Update, Recorder::CheckOnActivate, Recorder::IsReadyToShow,
                                         Recorder::ShowForEvent};
    }

    void TearDown() override {
        GetNewsServices() = saved_services_;
        for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
        Timeline::Unload();
        Profile::SetCurrent(nullptr);
        ScreenManager& sm = manager();
        sm.all_screens_preloaded = saved_preloaded_;
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        Screen::UnloadAllScreens();
        screen_.reset();
        profile_.reset();
        profile_database_.reset();
        services_.Stop();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    static int Focus(bool inactive) {
        dr_event_t event = {};
        event.focus.type = 10;
        event.focus.inactive = inactive ? 1 : 0;
        return manager().HandleEvent(&event);
    }

    ui_test::UIServices services_;
    std::unique_ptr<EventScreen> screen_;
    std::unique_ptr<DMDatabase> profile_database_;
    std::unique_ptr<Profile> profile_;
    NewsServices saved_services_{};
    bool saved_preloaded_ = false;
};

// Every frame update hands the feed its step once all screens are preloaded, so a minute and a
// half of frames reaches its minute timer whole; before that the feed hears nothing.
TEST_F(NewsServicesWiringTest, FrameUpdatesRunTheFeedsTimerOnceEveryScreenIsPreloaded) {
    struct Case {
        const char* name;
        bool preloaded;
        int expected_updates;
        float expected_seconds;
    };
    const Case cases[] = {{"preloaded", true, 90, 90.0f}, {"still preloading", false, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder::Get() = Recorder{};
        manager().all_screens_preloaded = c.preloaded;
        for (int i = 0; i < 90; i++) manager().Update(1.0f);
        EXPECT_EQ(Recorder::Get().updates, c.expected_updates);
        EXPECT_FLOAT_EQ(Recorder::Get().update_seconds, c.expected_seconds);
        EXPECT_TRUE(Recorder::Get().calls.empty());
    }
}

// Only a focus event that makes the application active again asks the feed for news.
TEST_F(NewsServicesWiringTest, RegainedFocusChecksForNewsAndLostFocusDoesNot) {
    struct Case {
        const char* name;
        std::vector<bool> inactive;  // the focus events in order
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"regained", {false}, {"check_on_activate"}},
        {"lost", {true}, {}},
        {"lost then regained twice", {true, false, true, false}, {"check_on_activate", "check_on_activate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder::Get() = Recorder{};
        for (bool inactive : c.inactive) Focus(inactive);
        EXPECT_EQ(Recorder::Get().calls, c.expected);
        EXPECT_EQ(Recorder::Get().updates, 0);
    }
    Focus(false);
}

// A timeline transition asks the feed whether an item waits; when one does, the feed is told to
// show it before the event, named "Before_" and the event's name. The transition ends either way.
TEST_F(NewsServicesWiringTest, TimelineTransitionShowsAWaitingItemBeforeItsEvent) {
    profile_database_ = std::make_unique<DMDatabase>();
    profile_ = std::make_unique<Profile>(profile_database_.get());
    Profile::SetCurrent(profile_.get());
    screen_ = std::make_unique<EventScreen>("Game");
    ASSERT_TRUE(Screen::Preload(screen_.get()));
    ASSERT_TRUE(Timeline::SetActiveTimeline("timeline.xml"));
    struct Case {
        const char* event;
        bool ready;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Intro", true, {"is_ready_to_show", "show_for_event Before_Intro"}},
        {"Outro", false, {"is_ready_to_show"}},
        {"Outro", true, {"is_ready_to_show", "show_for_event Before_Outro"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.ready ? " ready" : " not ready"));
        Recorder::Get() = Recorder{};
        Recorder::Get().ready = c.ready;
        ASSERT_TRUE(Timeline::StartEvent(c.event, TimelineEventOptions()));
        TimelineTransition* transition = TimelineTransition::Get();
        for (int i = 0; i < 20000 && manager().IsScreenInStack(transition); i++) {
            manager().UpdateScreens(0.1f);
            if (transition->loading.state.load() == 1) DR_Threading_Sleep(1);
        }
        ASSERT_FALSE(manager().IsScreenInStack(transition));
        EXPECT_EQ(Recorder::Get().calls, c.expected);
        EXPECT_TRUE(manager().IsScreenInStack(screen_.get()));
    }
}

// With the slots empty (no feed), every caller goes on without one.
TEST_F(NewsServicesWiringTest, EmptyServicesLeaveEveryCallerWorking) {
    GetNewsServices() = NewsServices{};
    profile_database_ = std::make_unique<DMDatabase>();
    profile_ = std::make_unique<Profile>(profile_database_.get());
    Profile::SetCurrent(profile_.get());
    screen_ = std::make_unique<EventScreen>("Game");
    ASSERT_TRUE(Screen::Preload(screen_.get()));
    ASSERT_TRUE(Timeline::SetActiveTimeline("timeline.xml"));
    manager().all_screens_preloaded = true;
    for (int i = 0; i < 61; i++) manager().Update(1.0f);
    Focus(true);
    Focus(false);
    ASSERT_TRUE(Timeline::StartEvent("Intro", TimelineEventOptions()));
    TimelineTransition* transition = TimelineTransition::Get();
    for (int i = 0; i < 20000 && manager().IsScreenInStack(transition); i++) {
        manager().UpdateScreens(0.1f);
        if (transition->loading.state.load() == 1) DR_Threading_Sleep(1);
    }
    EXPECT_FALSE(manager().IsScreenInStack(transition));
    EXPECT_TRUE(manager().IsScreenInStack(screen_.get()));
    EXPECT_TRUE(Recorder::Get().calls.empty());
    EXPECT_EQ(Recorder::Get().updates, 0);
}

}  // namespace news_services_wiring_test
