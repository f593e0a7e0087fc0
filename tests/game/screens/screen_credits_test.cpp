// The credits: the touch field "TF" rolls by itself at 100 units a second from the top of every
// visit, follows the field while the UI is edited, the screen is opaque once fully shown, and
// leaving goes back to the menu or, at the end of the game, to the hub; the main menu and the
// last quest's end open it.
#include "game/screens/screen_credits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/ui_comp_touchfield.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/screen_main_menu.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

const char kHubLoad[] = "Stage=stages/handmade/hub.xml";

class CreditsTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Credits", "MainMenu"});
        UseProfileIndex();
        ASSERT_TRUE(Screen::Preload(&screen_));
        loading_ = Stub("LoadingStage");
        menu_ = Stub("MenuBelow");
        ScreenManager::Instance().PushScreen(menu_, 0);
    }

    void TearDown() override {
        ScreenManager::Instance().edit_mode = false;
        GameScreenTest::TearDown();
    }

    void Open() {
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1, 0.0f);
    }

    UICompTouchField* Field() { return screen_.GetComp<UICompTouchField>("TF"); }

    bool HubLoaded() const {
        for (const std::string& message : loading_->messages) {
            if (message == kHubLoad) return true;
        }
        return false;
    }

    ScreenCredits screen_;
    StubScreen* loading_ = nullptr;
    StubScreen* menu_ = nullptr;
};

TEST_F(CreditsTest, TheRollMovesAHundredUnitsASecondFromTheTopOfEveryVisit) {
    UICompTouchField* field = Field();
    ASSERT_NE(nullptr, field);
    struct Case {
        const char* name;
        std::vector<float> steps;
        float shown;  // the field's value after the steps: the position before the last step
    } cases[] = {
        {"one frame shows the top", {0.25f}, 0.0f},
        {"even frames", {0.1f, 0.1f, 0.1f, 0.1f}, 30.0f},
        {"uneven frames", {0.5f, 0.02f, 1.5f, 0.0f}, 202.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        for (float dt : c.steps) screen_.OnUpdate(dt);
        EXPECT_NEAR(c.shown, field->GetValueY(), 1e-3f);
        // The player cannot drag the roll.
        EXPECT_FALSE(field->active);
        ScreenManager::Instance().PopScreen(&screen_, false);
        Frames(1, 0.0f);
    }
}

TEST_F(CreditsTest, ALongVisitEndsWithTheFieldsLastContentStandingInView) {
    UICompTouchField* field = Field();
    ASSERT_NE(nullptr, field);
    const float end = field->content_size[1] - field->area_size[1];
    ASSERT_GT(end, 300.0f) << "the credits' content is hardly longer than their field";
    Open();
    for (int second = 0; second < 30; second++) screen_.OnUpdate(1.0f);
    EXPECT_FLOAT_EQ(end, field->GetValueY());
    screen_.OnUpdate(1.0f);
    EXPECT_FLOAT_EQ(end, field->GetValueY()) << "the roll went on past its content";
    ScreenManager::Instance().PopScreen(&screen_, false);
    Frames(1, 0.0f);
}

TEST_F(CreditsTest, WhileTheUIIsEditedTheFieldCanBeDraggedAndTheRollGoesOnFromThere) {
    UICompTouchField* field = Field();
    ASSERT_NE(nullptr, field);
    Open();
    screen_.OnUpdate(1.0f);
    ScreenManager::Instance().edit_mode = true;
    field->SetValueY(500.0f);  // the designer drags the field
    screen_.OnUpdate(0.5f);
    EXPECT_TRUE(field->active);
    EXPECT_FLOAT_EQ(500.0f, field->GetValueY());
    ScreenManager::Instance().edit_mode = false;
    screen_.OnUpdate(0.0f);
    EXPECT_FLOAT_EQ(550.0f, field->GetValueY());
    EXPECT_FALSE(field->active);
}

TEST_F(CreditsTest, TheScreenIsOpaqueOnlyWhenFullyShownAndNotLeaving) {
    struct Case {
        const char* name;
        float phase;
        bool leaving;
        bool opaque;
    } cases[] = {
        {"fully shown", 1.0f, false, true},
        {"fading in", 0.5f, false, false},
        {"fading out", 1.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.transition_phase = c.phase;
        screen_.leaving = c.leaving;
        screen_.OnDraw();
        EXPECT_EQ(c.opaque, screen_.opaque);
    }
    screen_.leaving = false;
}

TEST_F(CreditsTest, TheEndOfTheGameLeavesForTheHubAndALaterVisitFromTheMenuCloses) {
    struct Case {
        const char* name;
        const char* mode;  // the "mode" message before the push; null: none
        bool by_button;
        bool to_hub;
    } cases[] = {
        {"end of the game, back", "endgame", false, true},
        {"end of the game, the Back button", "endgame", true, true},
        {"from the menu", nullptr, false, false},
        {"another mode", "menu", true, false},
        {"a mode without a value", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loading_->messages.clear();
        if (c.mode) ScreenManager::Instance().SendScreenMessage(&screen_, "mode", c.mode);
        Open();
        if (c.by_button) {
            EXPECT_TRUE(Click(&screen_, "Back"));
        } else {
            screen_.OnBackAction();
        }
        Frames(40);
        EXPECT_EQ(c.to_hub, HubLoaded());
        if (!c.to_hub) {
            EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
        }
        // Whatever happened, the next visit starts in the menu mode.
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        EXPECT_FALSE(screen_.endgame_mode);
    }
}

TEST_F(CreditsTest, WithoutTheRollTheScreenOnlyHandlesBack) {
    ui_test::UIServices::Files()["ui/Credits.xml"] = "<root><array id=\"COMPONENTS\"></array></root>";
    ScreenManager::Instance().PopAllScreens(false);
    Frames(1);
    Screen::UnloadAllScreens();
    ASSERT_TRUE(Screen::Preload(&screen_));
    ASSERT_TRUE(Screen::Preload(menu_));
    ScreenManager::Instance().PushScreen(menu_, 0);
    Open();
    screen_.OnUpdate(1.0f);
    screen_.OnBackAction();
    Frames(40);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
}

TEST_F(CreditsTest, TheMainMenuButtonOpensTheCreditsAsAMenuVisit) {
    ScreenMainMenu menu;
    ASSERT_TRUE(Screen::Preload(&menu));
    ASSERT_NE(nullptr, menu.GetComp("credits"));
    EXPECT_TRUE(Click(&menu, "credits"));
    Frames(1);
    ASSERT_FALSE(StackNames().empty());
    EXPECT_EQ("Credits", StackNames().back());
    EXPECT_FALSE(screen_.endgame_mode);
}

TEST_F(CreditsTest, AQuestEndingInTheCreditsRollsThemInTheEndOfGameMode) {
    GloomkinGame game;
    Quest quest;
    quest.complete_screen = ScreenCredits::kName;
    game.CompleteQuest(&quest, 0);
    Frames(1);
    ASSERT_FALSE(StackNames().empty());
    EXPECT_EQ("Credits", StackNames().back());
    EXPECT_TRUE(screen_.endgame_mode);
}

}  // namespace
}  // namespace game_screens_test
