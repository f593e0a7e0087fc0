// The title menu in process: "Background" under the whole stack, the crash report in place of
// the version notes, the one-time change log, the buttons fading with being on top, and clicks
// and input events that change nothing.
#include "game/screens/screen_main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

using Names = std::vector<std::string>;

const char kUncleanExit[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"CRASH_INFO\">\n <node\n"
    "  clean_exit=\"0\"\n  screen=\"Background.MainMenu\"\n />\n</array>\n</root>";

class MainMenuTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"MainMenu"});
        UseProfileIndex();
        ASSERT_TRUE(Screen::Preload(&menu_));
    }

    // The crash record enabled as at start-up, before its check ran; with a crash file of an
    // unclean exit when asked.
    void ArmCrashCheck(bool unclean_exit) {
        CrashInfo& record = CrashInfo::Instance();
        record.enabled = true;
        record.tracking = false;
        if (unclean_exit) ui_test::UIServices::Files()[CrashInfo::kFileName] = kUncleanExit;
    }

    static void Push(Screen* screen) { ScreenManager::Instance().PushScreen(screen, 0); }
    // Every screen off the stack at once (a pop leaves the stack in the next frame).
    static void EmptyStack() {
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1, 0.0f);
    }

    ScreenMainMenu menu_;
};

TEST_F(MainMenuTest, BackgroundIsPushedOnceAndAtTheBottom) {
    struct Case {
        const char* name;
        bool background_first;  // "Background" already in the stack
        bool other_first;       // another screen already in the stack
        Names stack;
    } cases[] = {
        {"empty stack", false, false, {"Background", "MainMenu"}},
        {"below another screen", false, true, {"Background", "Other", "MainMenu"}},
        {"already there", true, false, {"Background", "MainMenu"}},
    };
    StubScreen* background = Stub("Background");
    StubScreen* other = Stub("Other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyStack();
        background->entries = 0;
        if (c.background_first) Push(background);
        if (c.other_first) Push(other);
        Push(&menu_);
        EXPECT_EQ(c.stack, StackNames());
        EXPECT_EQ(1, background->entries);
        // Entering again leaves it where it is.
        ScreenManager::Instance().PopScreen(&menu_, false);
        Frames(1, 0.0f);
        Push(&menu_);
        EXPECT_EQ(c.stack, StackNames());
        EXPECT_EQ(1, background->entries);
    }
}

TEST_F(MainMenuTest, TheCrashReportTakesThePlaceOfTheVersionNotes) {
    struct Case {
        const char* name;
        bool unclean_exit;
        bool version_notes_feature;
        bool version_notes_pushed;
    } cases[] = {
        {"clean exit", false, true, true},
        {"unclean exit", true, true, false},
        {"no version notes", false, false, false},
    };
    Stub("Background");
    StubScreen* notes = Stub("VersionNotes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyStack();
        ui_test::UIServices::Files().erase(CrashInfo::kFileName);
        test_support::ClearMessages();
        Features().clear();
        if (c.version_notes_feature) Features().insert("SHOW_VERSION_NOTES");
        ArmCrashCheck(c.unclean_exit);
        notes->entries = 0;
        Push(&menu_);
        EXPECT_EQ(c.version_notes_pushed ? 1 : 0, notes->entries);
        EXPECT_EQ(c.unclean_exit, Recorded(test_support::MessageKind::kLog, "Previous Session Crashed"));
    }
}

TEST_F(MainMenuTest, TheChangeLogOpensOnlyWhileItsValueIsMissing) {
    struct Case {
        const char* name;
        const char* value;  // "logging_info_shown" before; null: missing
        bool feature;
        bool pushed;
        const char* value_after;  // null: still missing
    } cases[] = {
        {"first run", nullptr, true, true, "1"},
        {"shown before", "1", true, false, "1"},
        {"any value counts", "0", true, false, "0"},
        {"no change log", nullptr, false, false, nullptr},
    };
    Stub("Background");
    StubScreen* change_log = Stub("ChangeLog");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyStack();
        index_.DeleteArrays();
        if (c.value) ProfileManager::Instance().SetGlobalValue("logging_info_shown", c.value);
        Features().clear();
        if (c.feature) Features().insert("CHANGE_LOG");
        change_log->entries = 0;
        Push(&menu_);
        EXPECT_EQ(c.pushed ? 1 : 0, change_log->entries);
        const char* after = ProfileManager::Instance().GetGlobalValue("logging_info_shown");
        EXPECT_EQ(std::string(c.value_after ? c.value_after : "(missing)"), std::string(after ? after : "(missing)"));
    }
}

TEST_F(MainMenuTest, TheButtonsFadeOutWhileCoveredAndBackInOnTop) {
    Stub("Background");
    StubScreen* above = Stub("Above");
    Push(&menu_);
    UIComp* group = Comp(&menu_, "ButtonGroup");
    UIComp* exit = Comp(&menu_, "Exit");
    ASSERT_TRUE(group && exit);
    // Hidden at once on entry, then faded in.
    EXPECT_FLOAT_EQ(0.0f, group->visibility_value);
    EXPECT_FLOAT_EQ(0.0f, exit->visibility_value);
    Frames(40);
    EXPECT_TRUE(group->IsVisible());
    EXPECT_TRUE(exit->IsVisible());
    EXPECT_FLOAT_EQ(1.0f, group->visibility_value);
    EXPECT_FLOAT_EQ(1.0f, Comp(&menu_, "aligner_1")->alpha);

    Push(above);
    Frames(40);
    EXPECT_FALSE(group->IsVisible());
    EXPECT_FALSE(exit->IsVisible());
    ScreenManager::Instance().PopScreen(above, false);
    Frames(40);
    EXPECT_TRUE(group->IsVisible());
    EXPECT_TRUE(exit->IsVisible());
}

TEST_F(MainMenuTest, TheMenuGrowsAtHalfTheRateOfTheUIAndNeverShrinks) {
    Stub("Background");
    Push(&menu_);
    const struct {
        float manager_modifier;
        float own_modifier;
    } cases[] = {{0.0f, 0.5f}, {0.8f, 0.5f}, {-0.6f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manager_modifier);
        ScreenManager::Instance().ui_scale_modifier = c.manager_modifier;
        Frames(1);
        for (const char* name : {"aligner_1", "aligner_2"}) EXPECT_FLOAT_EQ(c.own_modifier, Comp(&menu_, name)->ui_scale_modifier);
    }
    ScreenManager::Instance().ui_scale_modifier = 0.0f;
}

TEST_F(MainMenuTest, OtherClicksAndEveryInputEventAreHandledAndChangeNothing) {
    Stub("Background");
    Push(&menu_);
    Frames(40);
    const Names stack = StackNames();
    for (const char* name : {"title_text", "ButtonGroup", "exit", "no_such_component", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Click(&menu_, name));
        EXPECT_EQ(stack, StackNames());
    }
    EXPECT_TRUE(menu_.OnClick(nullptr));
    for (int32_t type : {int32_t(DR_EVENT_KEY_DOWN), int32_t(DR_EVENT_MOUSE_WHEEL), int32_t(0)}) {
        SCOPED_TRACE(type);
        dr_event_t event = {};
        event.type = type;
        EXPECT_TRUE(menu_.OnEvent(&event));
        EXPECT_EQ(stack, StackNames());
    }
}

TEST_F(MainMenuTest, TheIssueTipShowsOnlyWithTheIssueReporter) {
    Stub("Background");
    Push(&menu_);
    UIComp* tip = Comp(&menu_, "issue_tip");
    ASSERT_NE(tip, nullptr);
    menu_.OnEnterFinished();
    EXPECT_FALSE(tip->visible);
    Features().insert("ISSUE_REPORTER");
    menu_.OnEnterFinished();
    EXPECT_TRUE(tip->visible);
}

}  // namespace
}  // namespace game_screens_test
