// The throne room in process on a real world state: the levels shown counted from 1, the choice
// held between 0 and the highest level, "ascend" only for another level, and the ascension.
#include "game/screens/screen_throne_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

class ThroneRoomTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"ThroneRoom"});
        ASSERT_TRUE(Screen::Preload(&room_));
    }

    void TearDown() override {
        // The ascension's way back to the hub is the game core's; it is left as it was.
        GloomkinGame& game = GloomkinGame::Instance();
        game.return_to_hub = false;
        game.exit_running = false;
        game.exit_time = 0.0f;
        GameScreenTest::TearDown();
    }

    void Enter(int32_t current, int32_t highest) {
        world_->data.new_game_level = current;
        world_->data.max_new_game_level = highest;
        ScreenManager::Instance().PushScreen(&room_, 0);
    }

    std::string Text(const char* name) {
        UICompTextbox* textbox = room_.GetComp<UICompTextbox>(name);
        return textbox ? textbox->text.c_str() : "(none)";
    }

    ScopedWorldState world_;
    ScreenThroneRoom room_;
};

TEST_F(ThroneRoomTest, TheLevelsShowFromOneAndAscendOnlyForAnotherLevel) {
    struct Case {
        int32_t current, highest;
        std::vector<const char*> clicks;
        const char* level;
        const char* max;
        bool ascend_active;
    } cases[] = {
        {0, 0, {}, "1", "Max 1", false},
        {0, 0, {"ascension_plus"}, "1", "Max 1", false},
        {0, 0, {"ascension_minus"}, "1", "Max 1", false},
        {2, 3, {}, "3", "Max 4", false},
        {2, 3, {"ascension_minus"}, "2", "Max 4", true},
        {2, 3, {"ascension_plus", "ascension_plus"}, "4", "Max 4", true},
        {2, 3, {"ascension_minus", "ascension_plus"}, "3", "Max 4", false},
        {1, 3, {"ascension_minus", "ascension_minus", "ascension_minus"}, "1", "Max 4", true},
        {2147483647, 2147483647, {"ascension_plus"}, "2147483648", "Max 2147483648", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "/" + std::to_string(c.highest) + " after " +
                     std::to_string(c.clicks.size()) + " clicks");
        Enter(c.current, c.highest);
        for (const char* name : c.clicks) EXPECT_FALSE(Click(&room_, name));
        EXPECT_EQ(c.level, Text("ascension_level"));
        EXPECT_EQ(c.max, Text("ascension_level_max"));
        EXPECT_EQ(c.ascend_active, Comp(&room_, "ascend")->active);
        ScreenManager::Instance().PopScreen(&room_, false);
        Frames(1, 0.0f);
    }
}

TEST_F(ThroneRoomTest, EveryClickRefreshesAndEntryStartsAtTheCurrentLevel) {
    Enter(1, 2);
    room_.selected_level = 2;
    Click(&room_, "no_such_component");
    EXPECT_EQ("3", Text("ascension_level"));
    EXPECT_TRUE(Comp(&room_, "ascend")->active);
    ScreenManager::Instance().PopScreen(&room_, false);
    Frames(1, 0.0f);
    Enter(1, 2);
    EXPECT_EQ(1, room_.selected_level);
    EXPECT_EQ("2", Text("ascension_level"));
}

TEST_F(ThroneRoomTest, AscendingToALowerLevelRestartsTheWorldThereAndLeaves) {
    Enter(2, 3);
    Click(&room_, "ascension_minus");
    Click(&room_, "ascend");
    EXPECT_EQ(1, world_->GetNewGameLevel());
    EXPECT_EQ(3, world_->GetMaxNewGameLevel());
    EXPECT_TRUE(room_.leaving);
    // The players leave through the teleport.
    EXPECT_TRUE(GloomkinGame::Instance().return_to_hub);
}

TEST_F(ThroneRoomTest, BackLeavesAndNoInputIsConsumed) {
    Enter(0, 0);
    dr_event_t event = {};
    EXPECT_FALSE(room_.OnEvent(&event));
    room_.OnBackAction();
    EXPECT_TRUE(room_.leaving);
}

}  // namespace
}  // namespace game_screens_test
