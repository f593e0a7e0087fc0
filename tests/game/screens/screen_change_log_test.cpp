// The change log: each release becomes a heading (id and title, later ones on a new line) and its
// trimmed notes, shown literally; entering again shows the list once; the project's own log; and
// the logging checkbox starts from the stored permission and writes it back on leaving.
#include "game/screens/screen_change_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/project_resources.h"

namespace game_screens_test {
namespace {

// One shown entry text: its text, scale and alpha.
struct Shown {
    std::string text;
    float scale;
    float alpha;
    bool operator==(const Shown& o) const { return text == o.text && scale == o.scale && alpha == o.alpha; }
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{\"" << s.text << "\", " << s.scale << ", " << s.alpha << "}";
}

class ChangeLogTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"ChangeLog"});
        UseProfileIndex();
    }

    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        // The global values are saved on the saver's thread.
        ProfileManager::Instance().saver.WaitForThread();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ScreenChangeLog::kLogFile);
        GameScreenTest::TearDown();
    }

    void LogFile(const std::string& nodes) {
        const std::string file = "<root><array id=\"log\">" + nodes + "</array></root>";
        ui_test::UIServices::Files()[ScreenChangeLog::kLogFile] = file;
    }

    void Open() {
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }

    void Close() {
        ScreenManager::Instance().PopScreen(&screen_, false);
        Frames(1);
    }

    // The textboxes under "stack_align", in order.
    std::vector<Shown> Entries() {
        std::vector<Shown> shown;
        UIComp* stack = Comp(&screen_, "stack_align");
        for (int i = 0; stack && i < stack->children.Count(); i++) {
            const UIComp* child = stack->children[i];
            if (child->type != UICOMP_TEXTBOX) continue;
            const UICompTextbox* box = static_cast<const UICompTextbox*>(child);
            shown.push_back({box->text.c_str(), box->scale, box->color[3]});
        }
        return shown;
    }

    UICompCheckbox* Logging() { return screen_.GetComp<UICompCheckbox>("logging"); }

    static std::string Stored() {
        const char* value = ProfileManager::Instance().GetGlobalValue(ScreenChangeLog::kPermissionValue);
        return value ? value : "(missing)";
    }

    ScreenChangeLog screen_;
};

TEST_F(ChangeLogTest, EachEntryIsAHeadingAndItsTrimmedNotesShownLiterally) {
    LogFile("<node id=\"1.1\" title=\"Fixes\" changes=\" \n\t- 100% of the crashes fixed\r\n\"/>"
            "<node id=\"1.0\" title=\"\" changes=\"- %s %d %n stay as they are\"/>"
            "<node id=\"0.9\"/>");
    ASSERT_TRUE(Screen::Preload(&screen_));
    Open();
    const std::vector<Shown> expected = {
        {"1.1: Fixes", 1.0f, 1.0f},
        {"- 100% of the crashes fixed", 0.72f, 0.8f},
        {"\n1.0", 1.0f, 1.0f},
        {"- %s %d %n stay as they are", 0.72f, 0.8f},
        {"\n0.9", 1.0f, 1.0f},
        {"", 0.72f, 0.8f},
    };
    EXPECT_EQ(expected, Entries());
    // The entries are made by the screen: not written into the UI file, not translated.
    UIComp* stack = Comp(&screen_, "stack_align");
    ASSERT_NE(nullptr, stack);
    for (int i = 0; i < stack->children.Count(); i++) {
        EXPECT_FALSE(stack->children[i]->save_to_ui_xml) << i;
        EXPECT_FALSE(static_cast<UICompTextbox*>(stack->children[i])->localize) << i;
    }
}

TEST_F(ChangeLogTest, EnteringAgainShowsTheProjectsTwoEntriesOnce) {
    ui_test::UIServices::Files()[ScreenChangeLog::kLogFile] = ProjectResource(ScreenChangeLog::kLogFile);
    ASSERT_FALSE(ui_test::UIServices::Files()[ScreenChangeLog::kLogFile].empty());
    ASSERT_TRUE(Screen::Preload(&screen_));
    for (int visit = 1; visit <= 2; visit++) {
        SCOPED_TRACE(visit);
        Open();
        const std::vector<Shown> shown = Entries();
        ASSERT_EQ(4u, shown.size());
        EXPECT_EQ("0.2: The bestiary", shown[0].text);
        EXPECT_EQ("\n0.1", shown[2].text);
        // The notes keep their percent sign and lose the blank lines around them.
        EXPECT_NE(std::string::npos, shown[1].text.find("4% per level"));
        EXPECT_EQ('-', shown[1].text.front());
        EXPECT_EQ('.', shown[3].text.back());
        Close();
    }
}

TEST_F(ChangeLogTest, WithoutTheFileTheListIsEmpty) {
    ASSERT_TRUE(Screen::Preload(&screen_));
    Open();
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ChangeLogTest, TheCheckboxStartsFromThePermissionAndIsStoredOnLeaving) {
    struct Case {
        const char* name;
        const char* stored;  // before loading; null: missing
        bool ticked;         // at load
        bool click;          // the player changes it
        const char* after;
    } cases[] = {
        {"missing counts as permitted", nullptr, true, false, "1"},
        {"permitted", "1", true, false, "1"},
        {"refused", "0", false, false, "0"},
        {"any other value is not a permission", "yes", false, false, "0"},
        {"permission taken back", "1", true, true, "0"},
        {"permission given", "0", false, true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        index_.DeleteArrays();
        if (c.stored) ProfileManager::Instance().SetGlobalValue(ScreenChangeLog::kPermissionValue, c.stored);
        Screen::UnloadAllScreens();
        ASSERT_TRUE(Screen::Preload(&screen_));
        UICompCheckbox* logging = Logging();
        ASSERT_NE(nullptr, logging);
        EXPECT_EQ(c.ticked, logging->state != 0);
        Open();
        if (c.click) ScreenManager::Instance().SetCheckboxValue(logging, !c.ticked);
        Close();
        EXPECT_EQ(c.after, Stored());
    }
}

TEST_F(ChangeLogTest, BackClosesTheScreenAndClicksAndEventsAreNotTaken) {
    ASSERT_TRUE(Screen::Preload(&screen_));
    Open();
    EXPECT_FALSE(Click(&screen_, "logging"));
    dr_event_t event = {};
    event.type = DR_EVENT_KEY_DOWN;
    EXPECT_FALSE(screen_.OnEvent(&event));
    screen_.OnBackAction();
    Frames(40);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
    EXPECT_EQ("1", Stored());
}

}  // namespace
}  // namespace game_screens_test
