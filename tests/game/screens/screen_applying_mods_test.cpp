// The reload screen in process: the steps in order, one every 0.3 s once fully shown, the
// engine's resource reload, the UIs of the other screens read again, then "Reloaded" with the
// return message to the screen below and the enabled mods' start scripts; Escape and "Back"
// end a run without its remaining steps and without the scripts.
#include "game/screens/screen_applying_mods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "game/screens/screen_modding_tools.h"
#include "tests/game/screens/mod_screens_test_support.h"

namespace game_screens_test {
namespace {

class ApplyingModsTest : public ModScreenTest {
protected:
    void SetUp() override {
        StartModScreens();
        ASSERT_TRUE(Screen::Preload(&screen_));
        ASSERT_TRUE(Screen::Preload(&tools_));
        below_ = Stub("Below");
        ScreenManager::Instance().PushScreen(below_, 0);
        // One enabled mod with a start script, mounted but not yet applied.
        WriteMod(Mod("scripted", "Scripted", "", "1.0.0", "", true));
        Manager().Initialize();
        Manager().RefreshModList();
        Manager().SetModEnabled(ModFolder("scripted").c_str(), true);
        Manager().ApplyMods();
        ASSERT_TRUE(Manager().HaveEnabledModsChanged());
    }

    void Open(const char* return_message) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PushScreen(&screen_, 0);
        screens.SendScreenMessage(&screen_, "ReturnMessage", return_message);
    }
    std::string Text() {
        UIComp* text = Comp(&screen_, "Text");
        return text ? ScreenManager::Instance().GetCompText(text, "").c_str() : "";
    }
    // The texts shown, each once in the order they appeared, over frames of 0.05 s.
    std::vector<std::string> RunFrames(int count) {
        std::vector<std::string> shown;
        for (int i = 0; i < count; i++) {
            const std::string text = Text();
            if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
            Frames(1);
        }
        return shown;
    }
    void KeyDown(int key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        EXPECT_TRUE(screen_.OnEvent(&event));
    }
    int BitmapReloads() {
        int count = 0;
        for (const std::string& command : EngineCommands()) count += command == "Cache ReloadResources";
        return count;
    }
    bool ScriptRan() { return Printed(AutoexecMark("Scripted")); }

    ScreenApplyingMods screen_;
    ScreenModdingTools tools_;
    StubScreen* below_ = nullptr;
};

TEST_F(ApplyingModsTest, TheStepsRunInOrderThenTheScreenBelowHearsReloadedAndTheScriptsRun) {
    ScreenManager& screens = ScreenManager::Instance();
    // Another screen's UI is read again from its file.
    UIComp* title = Comp(&tools_, "Title");
    ASSERT_NE(nullptr, title);
    screens.SetCompText(title, "%s", "changed");
    Open("Leave");
    const std::vector<std::string> shown = RunFrames(200);
    const std::vector<std::string> expected = {
        "Applying mods...",       "Applying mods....",        "Reloading databases...",
        "Reloading models...",    "Reloading actor types...", "Reloading bitmaps...",
        "Reloading shaders...",   "Reloading Miscellaneous...", "Reloading UIs...",
        "Done.",
    };
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(1, BitmapReloads());
    EXPECT_EQ("Modding tools", std::string(screens.GetCompText(Comp(&tools_, "Title"), "").c_str()));
    EXPECT_EQ(std::vector<std::string>{"Reloaded=Leave"}, below_->messages);
    EXPECT_FALSE(screens.IsScreenInStack(&screen_));
    EXPECT_FALSE(screen_.running);
    EXPECT_TRUE(ScriptRan());
    EXPECT_FALSE(Manager().HaveEnabledModsChanged());
}

TEST_F(ApplyingModsTest, EscapeStopsTheStepsSkipsTheScriptsAndStillSendsReloaded) {
    struct Case {
        const char* name;
        int reloads_before;  // Escape once the bitmap reload ran this often
        int step_after;      // the step index the run stopped at
    } cases[] = {{"before the first step", 0, 0}, {"after the bitmaps", 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineCommands().clear();
        below_->messages.clear();
        Open("Play");
        Frames(1);
        EXPECT_EQ("Applying mods...", Text()) << "each run starts anew";
        for (int i = 0; i < 200 && BitmapReloads() < c.reloads_before; i++) Frames(1);
        KeyDown(27);
        EXPECT_EQ("Cancelled before started!", Text());
        EXPECT_FALSE(screen_.running);
        Frames(200);
        EXPECT_EQ(c.step_after, screen_.step_index);
        EXPECT_EQ(c.reloads_before, BitmapReloads());
        EXPECT_EQ(std::vector<std::string>{"Reloaded=Play"}, below_->messages);
        EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
        EXPECT_FALSE(ScriptRan());
        EXPECT_TRUE(Manager().HaveEnabledModsChanged());
    }
}

TEST_F(ApplyingModsTest, BackClosesWithoutReloadedAndTheNextRunStartsAnew) {
    Open("Leave");
    Frames(30);
    ASSERT_GT(screen_.step_index, 0);
    Click(&screen_, "Back");
    Frames(200);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
    EXPECT_TRUE(below_->messages.empty());
    EXPECT_FALSE(ScriptRan());
    Open("Leave");
    Frames(1);
    EXPECT_EQ(0, screen_.step_index);
    EXPECT_EQ("Applying mods...", Text());
}

}  // namespace
}  // namespace game_screens_test
