// The pause menu in process: the exit button's text and where it leads (saving in the hub,
// completing the level once the quest's target is dead), the loadout screen's messages in
// order, the hub switch and the issue tip.
#include "game/screens/screen_pause_menu.h"

#include <gtest/gtest.h>

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/timeline_transition.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

class PauseMenuTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"PauseMenu"});
        // The project's text ids and English texts, and a program of version 1.2.3.
        for (const char* file : {"localization-mappings.xml", "localizations/en/language.xml"}) {
            ui_test::UIServices::Files()[file] = ProjectResource(file);
        }
        program_.parameters.locale = "en";
        memcpy(program_.version, "1.2.3", 6);
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        world_.emplace();
        GloomkinGame& game = GloomkinGame::Instance();
        saved_count_ = game.players.count;
        game.players.SetCount(0);
        game.victory_armed = false;
        saved_next_level_ = game.level_flow.next_level;
        game.level_flow.current_quest = &quest_;
        ASSERT_TRUE(Screen::Preload(&menu_));
    }
    void TearDown() override {
        GloomkinGame& game = GloomkinGame::Instance();
        game.level_flow.current_quest = nullptr;
        game.level_flow.completion_pending = false;
        game.level_flow.completion_delay = 0.0f;
        game.level_flow.completion_value = 0;
        game.level_flow.next_level = saved_next_level_;
        game.victory_armed = false;
        game.exit_running = false;
        game.exit_time = 0.0f;
        game.players.count = saved_count_;
        world_.reset();
        TimelineTransition::Get()->ClearTargets();
        // The menu registered itself as an owner of player previews when it loaded.
        PlayerPreviewStage::ForgetOwnerScreen(&menu_);
        LocalizationManager::Instance().Shutdown();
        for (const char* file : {"localization-mappings.xml", "localizations/en/language.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
            ui_test::UIServices::Files().erase(file);
        }
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        GameScreenTest::TearDown();
    }

    // The game core's pause: "in_hub", then the push.
    void Open(const char* in_hub) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenMessageByName("PauseMenu", "in_hub", in_hub);
        screens.PushScreen(&menu_, 0);
        Frames(1);
    }

    std::string ExitText() {
        UICompButton* exit = menu_.GetComp<UICompButton>("exit");
        return exit ? exit->text.c_str() : "(none)";
    }

    // Whether the world state was saved since the messages were cleared.
    static bool WorldSaved() { return Recorded(test_support::MessageKind::kLog, "calling GloomkinModuleWorldState::SaveWorldState"); }

    static std::vector<std::string> TransitionTargets() {
        std::vector<std::string> names;
        const Array<TimelineTransition::Target>& targets = TimelineTransition::Get()->targets;
        for (int i = 0; i < targets.Count(); i++) names.push_back(targets[i].screen ? targets[i].screen->GetName() : "");
        return names;
    }

    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    ScreenPauseMenu menu_;
    Quest quest_;
    std::optional<ScopedWorldState> world_;
    int32_t saved_count_ = 1;
    int32_t saved_next_level_ = 0;
};

TEST_F(PauseMenuTest, ExitTextAndPathFollowTheLevelTheHubAndTheTarget) {
    struct Case {
        const char* name;
        const char* in_hub;
        int32_t level;
        bool target_killed;
        const char* text;
        bool saves;
        bool to_main_menu;
    } cases[] = {
        {"first level", "0", 1, false, "Exit", false, true},
        {"a later level", "0", 3, false, "Save & Exit", false, true},
        {"the hub", "1", 1, false, "Save & Exit", true, true},
        {"the hub at level 0", "1", 0, false, "Save & Exit", true, true},
        {"target killed", "0", 2, true, "Save & Exit", false, false},
    };
    Stub("MainMenu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GloomkinGame& game = GloomkinGame::Instance();
        quest_.current_level = c.level;
        game.victory_armed = c.target_killed;
        Open(c.in_hub);
        EXPECT_EQ(c.text, ExitText());
        EXPECT_FALSE(Comp(&menu_, "menu")->IsVisible());
        test_support::ClearMessages();
        TimelineTransition::Get()->ClearTargets();
        EXPECT_TRUE(Click(&menu_, "exit"));
        EXPECT_TRUE(menu_.leaving);
        EXPECT_FLOAT_EQ(c.to_main_menu ? 5.0f : 3.0f, menu_.leave_speed);
        EXPECT_EQ(c.saves, WorldSaved());
        EXPECT_EQ(c.to_main_menu ? std::vector<std::string>{"MainMenu"} : std::vector<std::string>{},
                  TransitionTargets());
        // A completed level teleports the players away, the level flow goes on to the next level
        // and the victory is used up.
        EXPECT_EQ(c.target_killed, game.exit_running);
        EXPECT_EQ(c.target_killed, game.level_flow.completion_pending);
        EXPECT_FALSE(game.victory_armed);
        game.exit_running = false;
        game.level_flow.completion_pending = false;
        ScreenManager::Instance().PopScreen(&menu_, false);
        Frames(1);
    }
}

TEST_F(PauseMenuTest, AClickOnMenuActsAsExitAndOtherNamesAreNotHandled) {
    Stub("MainMenu");
    Open("0");
    for (const char* name : {"resume", "version", "", "Exit", "loadout"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Click(&menu_, name));
        EXPECT_FALSE(menu_.leaving);
    }
    EXPECT_TRUE(Click(&menu_, "menu"));
    EXPECT_TRUE(menu_.leaving);
    EXPECT_EQ(std::vector<std::string>{"MainMenu"}, TransitionTargets());
}

TEST_F(PauseMenuTest, LoadoutGetsItsMessagesInOrderAndIsPushed) {
    StubScreen* loadout = Stub("Loadout");
    Open("0");
    const char* biome = BiomeDatabase::GetCurrentBiomeId();
    const std::string biome_id = biome ? biome : "dungeon";
    EXPECT_TRUE(Click(&menu_, "loadout_1"));
    const std::vector<std::string> expected = {"biome=" + biome_id, "modify=false", "in_game=true",
                                               "set_player_index=1"};
    EXPECT_EQ(expected, loadout->messages);
    EXPECT_EQ((std::vector<std::string>{"PauseMenu", "Loadout"}), StackNames());
    EXPECT_EQ(1, loadout->entries);
    // The number is the text up to the next underscore.
    loadout->messages.clear();
    ScreenManager::Instance().PopScreen(loadout, false);
    EXPECT_TRUE(Click(&menu_, "loadout_3_extra"));
    ASSERT_EQ(4u, loadout->messages.size());
    EXPECT_EQ("set_player_index=3", loadout->messages[3]);
}

TEST_F(PauseMenuTest, InHubTakesOnlyOneTrueAndTrueInCapitals) {
    const struct {
        const char* value;
        bool hub;
    } cases[] = {{"1", true}, {"true", true}, {"TRUE", true}, {"yes", false}, {"True", false},
                 {"0", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        ScreenManager::Instance().SendScreenMessage(&menu_, "in_hub", c.value);
        EXPECT_EQ(c.hub, menu_.in_hub);
    }
}

TEST_F(PauseMenuTest, TheHubHidesThePreviewAndALevelShowsIt) {
    quest_.current_level = 2;
    Open("1");
    EXPECT_FALSE(Comp(&menu_, "Preview")->IsVisible());
    // The hub shows a loadout button per present player too: none without players.
    for (const char* name : {"loadout_0", "loadout_1", "loadout_2", "loadout_3"}) {
        EXPECT_FALSE(Comp(&menu_, name)->IsVisible()) << name;
    }
    ScreenManager::Instance().PopScreen(&menu_, false);
    Frames(1);
    Open("0");
    EXPECT_TRUE(Comp(&menu_, "Preview")->IsVisible());
    // Without players every loadout button is hidden.
    for (const char* name : {"loadout_0", "loadout_1", "loadout_2", "loadout_3"}) {
        EXPECT_FALSE(Comp(&menu_, name)->IsVisible()) << name;
    }
}

TEST_F(PauseMenuTest, EscapeAndAControllersBGoBackToPlayAndOtherKeysDoNot) {
    const struct {
        int32_t key;
        bool closes;
    } cases[] = {{27, true}, {827, true}, {891, true}, {13, false}, {69, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Open("0");
        menu_.transition_phase = 1.0f;
        dr_event_t event;
        memset(&event, 0, sizeof(event));
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = c.key;
        ScreenManager::Instance().DeliverEventToScreen(&event, &menu_);
        Frames(60);
        EXPECT_EQ(!c.closes, ScreenManager::Instance().IsScreenInStack(&menu_));
        // Back to play, not out to the main menu.
        EXPECT_TRUE(TransitionTargets().empty());
        if (ScreenManager::Instance().IsScreenInStack(&menu_)) ScreenManager::Instance().PopScreen(&menu_, false);
        Frames(1);
    }
}

TEST_F(PauseMenuTest, TheIssueTipShowsOnlyWithTheIssueReporter) {
    Open("0");
    UICompTextbox* tip = menu_.GetComp<UICompTextbox>("issue_tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->IsVisible());
    Features().insert("ISSUE_REPORTER");
    // Each time the menu is the top screen again, as after the loadout screen above it closed.
    StubScreen* loadout = Stub("Loadout");
    ScreenManager::Instance().PushScreen(loadout, 0);
    ScreenManager::Instance().PopScreen(loadout, true);
    Frames(40);
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_NE(std::string::npos, std::string(tip->text.c_str()).find("to report an issue")) << tip->text.c_str();
}

TEST_F(PauseMenuTest, TheVersionLineNamesTheVersion) {
    UICompTextbox* version = menu_.GetComp<UICompTextbox>("version");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ("Version 1.2.3", version->text.c_str());
}

}  // namespace
}  // namespace game_screens_test
