// The death screen in process: the buttons of the tutorial or of a quest, the endless score used
// by one entry only, the statistics taken again on each "get_stats", and its clicks.
#include "game/screens/screen_death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/quest.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

class DeathScreenTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Fail"});
        ASSERT_TRUE(Screen::Preload(&death_));
    }

    // The screen entered, as the game core pushes it after the failure hooks.
    void Enter() {
        ScreenManager::Instance().PushScreen(&death_, 0);
        Frames(1);
    }

    void Leave() {
        ScreenManager::Instance().PopScreen(&death_, false);
        Frames(1);
    }

    // "retry main_menu menu" as shown ("-" for hidden).
    std::string Buttons() {
        std::string shown;
        for (const char* name : {"retry", "main_menu", "menu"}) {
            UIComp* comp = Comp(&death_, name);
            shown += std::string(shown.empty() ? "" : " ") + (comp && comp->IsVisible() ? name : "-");
        }
        return shown;
    }

    ScreenDeath death_;
};

TEST_F(DeathScreenTest, TheTutorialOffersRetryAndMainMenuAndAQuestTheHub) {
    struct Case {
        const char* name;
        std::vector<const char*> failed_ids;  // in order; null: a null pointer
        const char* buttons;
    } cases[] = {
        {"tutorial", {"TUTORIAL"}, "retry main_menu -"},
        {"quest", {"FOREST_1"}, "- - menu"},
        {"a null quest keeps the tutorial", {"TUTORIAL", nullptr}, "retry main_menu -"},
        {"an empty id keeps the tutorial", {"TUTORIAL", ""}, "retry main_menu -"},
        {"a later quest", {"TUTORIAL", "FOREST_1"}, "- - menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Quest> quests(c.failed_ids.size());
        for (size_t i = 0; i < c.failed_ids.size(); i++) {
            Quest* quest = nullptr;
            if (c.failed_ids[i]) {
                quests[i].id = c.failed_ids[i];
                quest = &quests[i];
            }
            ScreenManager::Instance().SendScreenPointer(&death_, "failed_quest", quest);
        }
        Enter();
        EXPECT_EQ(c.buttons, Buttons());
        // Leaving forgets the tutorial: the next death shows the way to the hub.
        Leave();
        Enter();
        EXPECT_EQ("- - menu", Buttons());
        Leave();
        ScreenManager::Instance().SendScreenPointer(&death_, "failed_quest", nullptr);
    }
}

TEST_F(DeathScreenTest, AnEndlessScoreShowsOnTheNextEntryOnly) {
    const std::string skull = "|img src='ui/gfx/skull.png' scale=0.5|";
    const std::string gained = "0|img src='ui/gfx/bloodstone.png' scale=0.5|";
    struct Case {
        const char* value;
        std::string shown;
    } cases[] = {
        {"7", "7" + skull},
        {"0", "0" + skull},
        {"2147483647", "2147483647" + skull},
        {"", gained},
        {nullptr, gained},
        {"x7", gained},
        {"7x", gained},
        {"99999999999", gained},
    };
    ScopedWorldState world;
    UIComp* line = Comp(&death_, "disp_bloodstones");
    ASSERT_NE(line, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no value)");
        ScreenManager::Instance().SendScreenMessage(&death_, "endless", c.value);
        Enter();
        EXPECT_EQ(c.shown, static_cast<UICompTextbox*>(line)->text.c_str());
        Leave();
        // The next death without "endless" shows the bloodstones gained.
        Enter();
        EXPECT_EQ(gained, static_cast<UICompTextbox*>(line)->text.c_str());
        Leave();
    }
}

TEST_F(DeathScreenTest, EachGetStatsTakesTheStatisticsAgainAndRebuildsTheTable) {
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* aligner = Comp(&death_, "aligner");
    ASSERT_NE(aligner, nullptr);
    UIComp* fields = nullptr;
    for (int i = 0; i < 3; i++) {
        // "reset" rebuilds it too.
        if (i < 2) {
            screens.SendScreenMessage(&death_, "get_stats", "");
        } else {
            EXPECT_FALSE(Click(&death_, "reset"));
        }
        // One table each time: the labels and a column per present player, built anew.
        int players = 0;
        for (GameStats* stats : death_.player_stats) players += stats != nullptr;
        EXPECT_EQ(1 + players, aligner->children.Count());
        UIComp* now = death_.GetComp("fields");
        ASSERT_NE(now, nullptr);
        EXPECT_NE(fields, now);
        fields = now;
    }
}

TEST_F(DeathScreenTest, ClicksAreNotHandledAndRetryNeedsAFailedQuest) {
    Enter();
    const std::vector<std::string> stack = StackNames();
    for (const char* name : {"retry", "reset", "no_such_component", "Title"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Click(&death_, name));
        EXPECT_EQ(stack, StackNames());
    }
    dr_event_t event = {};
    EXPECT_FALSE(death_.OnEvent(&event));
}

TEST_F(DeathScreenTest, MainMenuLeavesWithItsDeveloperLine) {
    Stub("MainMenu");
    Enter();
    test_support::ClearMessages();
    EXPECT_FALSE(Click(&death_, "main_menu"));
    const std::vector<std::string> prints = test_support::Texts(test_support::MessageKind::kDebugPrint);
    EXPECT_NE(prints.end(), std::find(prints.begin(), prints.end(), "Deah screen -> main menu"));
}

}  // namespace
}  // namespace game_screens_test
