// The death screen in process: the buttons of the tutorial or of a quest, the endless score used
// by one entry only, the statistics taken again on each "get_stats", and its clicks.
#include "game/screens/screen_death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/levelgen/quest.h"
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
    struct Case {
        const char* value;
        int32_t mode;
        int32_t score;
    } cases[] = {
        {"7", RunResultsRequests::kEndless, 7},
        {"0", RunResultsRequests::kEndless, 0},
        {"2147483647", RunResultsRequests::kEndless, 2147483647},
        {"", RunResultsRequests::kNormal, -1},
        {nullptr, RunResultsRequests::kNormal, -1},
        {"x7", RunResultsRequests::kNormal, -1},
        {"7x", RunResultsRequests::kNormal, -1},
        {"99999999999", RunResultsRequests::kNormal, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no value)");
        const int shown = death_.run_results.totals_shown;
        ScreenManager::Instance().SendScreenMessage(&death_, "endless", c.value);
        Enter();
        EXPECT_EQ(shown + 1, death_.run_results.totals_shown);
        EXPECT_EQ(c.mode, death_.run_results.mode);
        EXPECT_EQ(c.score, death_.run_results.score);
        Leave();
        // The next death without "endless" shows the normal totals.
        Enter();
        EXPECT_EQ(RunResultsRequests::kNormal, death_.run_results.mode);
        EXPECT_EQ(-1, death_.run_results.score);
        Leave();
    }
}

TEST_F(DeathScreenTest, EachGetStatsTakesTheStatisticsAgainAndRebuildsTheColumns) {
    ScreenManager& screens = ScreenManager::Instance();
    for (int i = 1; i <= 2; i++) {
        screens.SendScreenMessage(&death_, "get_stats", "");
        EXPECT_EQ(i, death_.run_results.player_stats_shown);
        EXPECT_EQ(death_.player_stats.Count(), death_.run_results.player_stats.Count());
    }
    // "reset" rebuilds them too; the totals get the same list.
    EXPECT_FALSE(Click(&death_, "reset"));
    EXPECT_EQ(3, death_.run_results.player_stats_shown);
    Enter();
    EXPECT_EQ(death_.player_stats.Count(), death_.run_results.totals_stats.Count());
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
