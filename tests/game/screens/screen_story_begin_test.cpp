// The opening story's rules in process: which keys turn a page (the back keys skip instead,
// modifiers and sticks do nothing), the pages walked forward to their end, the screen on its
// own UI file turning its pages for keys, controller buttons and clicks (a held key once), and
// the victory screen's sum of what the players brought home.
#include "game/screens/screen_story_begin.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "engine/core/dr_event.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/saves/game_stats.h"
#include "game/screens/screen_quest_complete.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

class StoryBeginScreenTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"StoryBegin"});
        ui_test::UIServices::Files()["ui/StoryBegin.xml"] = ProjectResource("ui/StoryBegin.xml");
        ASSERT_TRUE(Screen::Preload(&story_));
        ScreenManager::Instance().PushScreen(&story_, 0);
        for (int i = 0; i < 100 && story_.transition_phase < 1.0f; i++) Frames(1);
        ASSERT_EQ(1.0f, story_.transition_phase);
    }

    bool Send(int32_t type, int32_t key) {
        dr_event_t event;
        memset(&event, 0, sizeof(event));
        event.type = type;
        if (type == DR_EVENT_POINTER_DOWN || type == DR_EVENT_POINTER_UP) {
            event.pointer.button_key = static_cast<int16_t>(key);
        } else {
            event.key.key = key;
            event.key.changed = 1;
        }
        const bool handled = story_.OnEvent(&event);
        Frames(1);
        return handled;
    }
    void Press(int32_t key) {
        Send(DR_EVENT_KEY_DOWN, key);
        Send(DR_EVENT_KEY_UP, key);
    }

    std::string Shown(const char* name) {
        UIComp* comp = story_.GetComp(name);
        return comp && comp->type == UICOMP_TEXTBOX ? std::string(static_cast<UICompTextbox*>(comp)->text.c_str()) : "";
    }

    ScreenStoryBegin story_;
};

TEST_F(StoryBeginScreenTest, KeysButtonsAndClicksTurnThePages) {
    ASSERT_EQ(4, story_.pages.Count());
    EXPECT_EQ("1 / 4", Shown("page"));
    EXPECT_EQ(std::string(story_.pages.Current()->text.c_str()), Shown("text"));
    EXPECT_NE(std::string::npos, Shown("text").find("lantern"));

    Press(13);
    EXPECT_EQ("2 / 4", Shown("page"));
    // A held key's repeats turn nothing; its release and a new press do.
    Send(DR_EVENT_KEY_DOWN, 'D');
    Send(DR_EVENT_KEY_DOWN, 'D');
    Send(DR_EVENT_KEY_DOWN, 'D');
    EXPECT_EQ("3 / 4", Shown("page"));
    Send(DR_EVENT_KEY_UP, 'D');
    // Modifiers, sticks and Escape (the back action's) turn nothing.
    for (int32_t key : {16, 17, 804, 27}) Press(key);
    EXPECT_EQ("3 / 4", Shown("page"));
    // A click: released where it was pressed.
    Send(DR_EVENT_POINTER_UP, 510);
    EXPECT_EQ("3 / 4", Shown("page")) << "a release without its press";
    Send(DR_EVENT_POINTER_DOWN, 510);
    Send(DR_EVENT_POINTER_UP, 510);
    EXPECT_EQ("4 / 4", Shown("page"));
    EXPECT_NE(std::string::npos, Shown("text").find("portal"));
}

TEST(StoryBeginTest, WhichKeysTurnAPage) {
    struct Case {
        const char* name;
        int32_t key;
        bool turns;
    } cases[] = {
        {"Return", 13, true},
        {"space", 32, true},
        {"a letter", 'D', true},
        {"an arrow", 39, true},
        {"Escape skips", 27, false},
        {"shift", 16, false},
        {"left control", 162, false},
        {"controller A", 826, true},
        {"second controller's A", 826 + 64, true},
        {"controller B skips", 827, false},
        {"fourth controller's B skips", 827 + 3 * 64, false},
        {"d-pad", 811, true},
        {"left stick", 804, false},
        {"right trigger", 802, false},
        {"left mouse button", 510, false},
        {"no key", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.turns, ScreenStoryBegin::IsPageKey(c.key)) << c.name;
    }
}

TEST(StoryBeginTest, PagesTurnForwardToTheirEnd) {
    StoryPages pages;
    EXPECT_TRUE(pages.Finished());
    EXPECT_EQ(nullptr, pages.Current());
    EXPECT_FALSE(pages.Turn()) << "no pages: the story is over at once";

    pages.Add("First text.", "images/story/one.png");
    pages.Add("Second text.", nullptr);
    pages.Add("Third text.", "");
    ASSERT_EQ(3, pages.Count());
    const char* texts[] = {"First text.", "Second text.", "Third text."};
    const char* pictures[] = {"images/story/one.png", "", ""};
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(nullptr, pages.Current());
        EXPECT_EQ(i, pages.CurrentIndex());
        EXPECT_STREQ(texts[i], pages.Current()->text.c_str());
        EXPECT_STREQ(pictures[i], pages.Current()->picture.c_str());
        EXPECT_EQ(i < 2, pages.Turn());
    }
    EXPECT_TRUE(pages.Finished());
    EXPECT_FALSE(pages.Turn()) << "past the end it stays over";
    pages.Restart();
    EXPECT_STREQ("First text.", pages.Current()->text.c_str());
}

TEST(StoryBeginTest, TheVictoryScreenSumsThePlayersGains) {
    GameStats first, second;
    first.coins = 12;
    first.bloodstones = 2;
    first.enemies_killed = 7;
    first.loot_found = 1;
    first.time_spent = 80.0;
    second.coins = 5;
    second.enemies_killed = 3;
    second.loot_found = 2;
    second.time_spent = 95.5;
    Array<GameStats*> players;
    players.Add(&first);
    players.Add(nullptr);
    players.Add(&second);
    QuestGains gains;
    gains.AddPlayers(players);
    EXPECT_EQ(17, gains.coins);
    EXPECT_EQ(2, gains.bloodstones);
    EXPECT_EQ(10, gains.kills);
    EXPECT_EQ(3, gains.loot);
    EXPECT_DOUBLE_EQ(95.5, gains.seconds) << "the players ran together: the longest time";
}

}  // namespace
}  // namespace game_screens_test
