// The game's automatic player in menus, in process with a seeded generator: the picks of each
// screen rule, the generic pick (which ends even when every component is a developer's), no
// pick while a screen is unsettled or a timeline transition runs, the hand-over between menus
// and play, and the start on the profile marked for the automatic player.
#include "game/ai/gx_ai_player.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace gx_ai_player_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kEmptyUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const int kDraws = 400;

std::vector<std::string>& Keys() {
    static std::vector<std::string> keys;
    return keys;
}

bool DeveloperMode() { return true; }

// A button of 40 x 40 pixels at (x, y).
class Button : public UIComp {
public:
    Button(const char* comp_name, float x, float y, const char* features) : left(x), top(y) {
        type = UICOMP_BUTTON;
        name = comp_name;
        UpdateNameHash();
        width = height = 40.0f;
        required_features = features;
    }
    void GetScreenPosition(float* x, float* y) const override { *x = left, *y = top; }
    float left, top;
};

// A screen of that name that notes the keys it is sent.
class MenuScreen : public Screen {
public:
    explicit MenuScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return LoadUIFromFile("ui/gxaimenu.xml"); }
    bool OnEvent(const dr_event_t* event) override {
        if (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_KEY_UP) {
            Keys().push_back((event->type == DR_EVENT_KEY_DOWN ? "down " : "up ") + std::to_string(event->key.key));
        }
        return false;
    }
};

class GXAIPlayerMenuTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start(DeveloperMode);
        ui_test::UIServices::Files()["ui/gxaimenu.xml"] = kEmptyUI;
        services_.StartScreenManager(kEmptyUI);
        ScreenManager& sm = ScreenManager::Instance();
        sm.edit_mode = false;
        sm.all_screens_preloaded = true;
        player_.Seed(1234);
        Keys().clear();
        test_support::ClearMessages();
    }
    void TearDown() override {
        ScreenManager& sm = ScreenManager::Instance();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        sm.all_screens_preloaded = false;
        Screen::UnloadAllScreens();
        screens_.clear();
        services_.Stop();
    }

    // A settled screen of that name on top, with the components (name, required features).
    MenuScreen* Show(const char* name, const std::vector<std::pair<std::string, std::string>>& comps = {}) {
        screens_.push_back(std::make_unique<MenuScreen>(name));
        MenuScreen* screen = screens_.back().get();
        EXPECT_TRUE(Screen::Preload(screen));
        float x = 10.0f;
        for (const auto& comp : comps) {
            Button* button = new Button(comp.first.c_str(), x, 100.0f, comp.second.c_str());
            screen->ui_set->AddComponent(button);
            button->screen = screen;
            x += 50.0f;
        }
        ScreenManager::Instance().PushScreen(screen);
        screen->transition_phase = 1.0f;
        return screen;
    }

    // How often each name came out of kDraws choices.
    std::map<std::string, int> Choices(Screen* screen) {
        std::map<std::string, int> counts;
        for (int i = 0; i < kDraws; i++) counts[player_.ChooseComponent(screen).c_str()]++;
        return counts;
    }

    static std::set<std::string> Names(const std::map<std::string, int>& counts) {
        std::set<std::string> names;
        for (const auto& entry : counts) names.insert(entry.first);
        return names;
    }

    ui_test::UIServices services_;
    std::vector<std::unique_ptr<MenuScreen>> screens_;
    GXAIPlayer player_;
};

TEST_F(GXAIPlayerMenuTest, ScreenRulesPickTheirButtons) {
    struct Case {
        const char* screen;
        std::vector<std::pair<std::string, std::string>> comps;
        std::set<std::string> names;  // every pick is one of these, and each one comes up
        const char* frequent;         // a pick made in the share of the draws below (or null)
        float low, high;
    } cases[] = {
        {"MainMenu", {{"play", ""}, {"credits", ""}}, {"play"}, "play", 1.0f, 1.0f},
        {"ItemPicker", {}, {"old", "new"}, "old", 0.2f, 0.4f},
        {"PerkPicker", {}, {"perk_0", "perk_1", "perk_2", "perk_3"}, nullptr, 0.0f, 0.0f},
        {"QuestDetails", {{"close", ""}}, {"close"}, "close", 1.0f, 1.0f},
        {"QuestDetails", {{"play", ""}, {"close", ""}}, {"play", "loadout_0", "loadout_1", "loadout_2", "loadout_3"},
         "play", 0.12f, 0.28f},
        {"Loadout", {}, {"close", "item_WEAPON", "item_TORSO", "item_HEAD", "item_BOOTS"}, "close", 0.7f, 0.9f},
        {"ItemInfo", {}, {"close", "upgrade"}, "close", 0.7f, 0.9f},
        {"PurchasePrompt", {}, {"buy", "close"}, "buy", 0.7f, 0.9f},
        {"PauseMenu", {}, {"Resume", "exit"}, "exit", 0.4f, 0.6f},
        {"Stash", {{"a", ""}, {"b", ""}}, {"close", "a", "b"}, "close", 0.2f, 0.4f},
        {"Bestiary", {{"a", ""}, {"b", ""}}, {"close", "a", "b"}, "close", 0.8f, 0.97f},
        {"WorldMap", {{"quest_1", ""}, {"close", ""}, {"quest_2", ""}}, {"quest_1", "quest_2"}, nullptr, 0.0f, 0.0f},
        {"WorldMap", {{"a", ""}, {"b", ""}}, {"a", "b"}, nullptr, 0.0f, 0.0f},
        {"SomeOtherScreen", {{"a", ""}, {"b", ""}, {"c", ""}}, {"a", "b", "c"}, nullptr, 0.0f, 0.0f},
        // A popup's only button, else any of its components, a developer's too.
        {"PopupMessage", {{"Button_0", ""}}, {"Button_0"}, nullptr, 0.0f, 0.0f},
        {"PopupMessage", {{"Button_0", ""}, {"Button_1", "DEVELOPER"}}, {"Button_0", "Button_1"}, nullptr, 0.0f, 0.0f},
        {"PopupMessage", {}, {""}, nullptr, 0.0f, 0.0f},
        // Without coins for an upgrade the shop is left.
        {"Upgrades", {{"a", ""}, {"b", ""}}, {"button_1"}, nullptr, 0.0f, 0.0f},
        {"Loading", {{"a", ""}, {"b", ""}}, {"a", "b"}, nullptr, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const std::map<std::string, int> counts = Choices(Show(c.screen, c.comps));
        EXPECT_EQ(Names(counts), c.names);
        if (c.frequent) {
            const float share = static_cast<float>(counts.count(c.frequent) ? counts.at(c.frequent) : 0) / kDraws;
            EXPECT_GE(share, c.low);
            EXPECT_LE(share, c.high);
        }
        ScreenManager::Instance().PopAllScreens(false);
        ScreenManager::Instance().screen_stack.Clear();
    }
}

TEST_F(GXAIPlayerMenuTest, TheWorldIsResetFromTheWorldMapOnlyAboveDifficulty25) {
    GloomkinGame& game = GloomkinGame::Instance();
    // The test's own world state, which the reset may change at will.
    ASSERT_EQ(game.world_state, nullptr);
    GloomkinModuleWorldState* world = new GloomkinModuleWorldState;
    game.SetWorldState(world);
    Screen* map = Show("WorldMap", {{"quest_1", ""}, {"quest_2", ""}});
    const char* const reset = "Starting GloomkinModuleWorldGen::Reset...";
    world->data.max_difficulty = 25;
    for (int i = 0; i < 300; i++) EXPECT_EQ(strncmp(player_.ChooseComponent(map).c_str(), "quest_", 6), 0);
    EXPECT_EQ(test_support::CountMessages(test_support::MessageKind::kDebugPrint, 0, reset), 0);
    // Above 25 about one action in ten resets the world and goes back to the main menu.
    world->data.max_difficulty = 26;
    int actions = 0;
    while (actions < 200 && !player_.ChooseComponent(map).IsEmpty()) actions++;
    EXPECT_LT(actions, 100);
    EXPECT_EQ(test_support::CountMessages(test_support::MessageKind::kDebugPrint, 0, reset), 1);
    game.SetWorldState(nullptr);
}

TEST_F(GXAIPlayerMenuTest, SomeRulesPressTheirGamepadButtons) {
    // "close" on the loadout comes with a B press, down and up in the same frame.
    Screen* loadout = Show("Loadout");
    for (int i = 0; i < 50; i++) {
        Keys().clear();
        const String name = player_.ChooseComponent(loadout);
        if (strcmp(name.c_str(), "close") == 0) {
            EXPECT_EQ(Keys(), (std::vector<std::string>{"down 827", "up 827"}));
        } else {
            EXPECT_TRUE(Keys().empty());
        }
    }
    // The quest details now and then tap BUTTON_Y of a random pad; the release comes with the
    // player's next update.
    Screen* details = Show("QuestDetails", {{"play", ""}});
    std::set<int> pads;
    for (int i = 0; i < 300; i++) {
        player_.ChooseComponent(details);
        for (dr_event_t* event : player_.pending_key_releases) pads.insert((event->key.key - 829) / 64);
        player_.Update(0.0f);
        EXPECT_EQ(player_.pending_key_releases.Count(), 0);
    }
    EXPECT_EQ(pads, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(GXAIPlayerMenuTest, LeavingFromThePauseMenuIsLoggedAsAnError) {
    Screen* pause = Show("PauseMenu");
    player_.level_source_name = "procedural";
    player_.level_seed = 77;
    int exits = 0;
    for (int i = 0; i < 100; i++) exits += strcmp(player_.ChooseComponent(pause).c_str(), "exit") == 0;
    EXPECT_GT(exits, 0);
    EXPECT_EQ(test_support::CountMessages(test_support::MessageKind::kLog, 1,
                                          "autoplayer exiting via pause menu from level: procedural, seed: 77 "
                                          "(might have been stuck)"),
              exits);
}

TEST_F(GXAIPlayerMenuTest, GenericPickEndsAndLeavesDeveloperComponentsAlone) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> comps;
        std::set<std::string> names;
    } cases[] = {
        {"every component a developer's", {{"a", "DEVELOPER"}, {"b", "DEVELOPER,IOS"}, {"c", "DEVELOPER"}}, {""}},
        {"developer components are never picked", {{"a", "DEVELOPER"}, {"b", ""}, {"c", "IOS"}}, {"b", "c"}},
        {"one component is not enough", {{"Ok", ""}}, {""}},
        {"no component", {}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(Choices(Show("", c.comps))), c.names);
        ScreenManager::Instance().PopAllScreens(false);
        ScreenManager::Instance().screen_stack.Clear();
    }
}

TEST_F(GXAIPlayerMenuTest, NothingIsChosenWhileAScreenIsUnsettledOrATransitionRuns) {
    Screen* menu = Show("MainMenu", {{"play", ""}});
    struct Case {
        const char* name;
        bool leaving;
        float phase;
        bool chosen;
    } cases[] = {
        {"fading in", false, 0.5f, false}, {"shown", false, 1.0f, true},
        {"fading out", true, 0.5f, false}, {"faded out", true, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->leaving = c.leaving;
        menu->transition_phase = c.phase;
        EXPECT_EQ(player_.ChooseComponent(menu).IsEmpty(), !c.chosen);
    }
    menu->leaving = false;
    menu->transition_phase = 1.0f;
    Show("TimelineTransition");
    EXPECT_TRUE(player_.ChooseComponent(menu).IsEmpty());
}

TEST_F(GXAIPlayerMenuTest, OffTheStageTheSticksAreReleasedAndTheLevelStateClearedOnceItLeaves) {
    ControllerButtons& buttons = ControllerButtons::Global();
    const controller_buttons_hooks_t saved = buttons.GetHooks();
    buttons.SetHooks(controller_buttons_hooks_t{});
    buttons.Initialize(4);
    RegisterGameControllerButtons();
    buttons.ResetAllBindings();
    buttons.SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    const int left = buttons.GetButtonKey(0, ControllerButtons::WASDMOUSE, g_game_buttons.left);
    ASSERT_GT(left, 0);
    // The player used the keyboard last.
    dr->DR_SetKeyStatei(left, 1);
    buttons.IsButtonDown(0, g_game_buttons.left);

    EXPECT_FALSE(player_.IsInGame());
    // The program's own "Stage" screen, stacked as it is without entering it.
    Screen* stage = Screen::FindScreen("Stage");
    ASSERT_NE(stage, nullptr);
    ScreenManager::Instance().screen_stack.Add(stage);
    EXPECT_TRUE(player_.IsInGame());
    EXPECT_TRUE(player_.on_stage);
    player_.level_set_up = true;
    player_.exiting = true;
    dr->DR_SetKeyStatei(left, 1);
    // A menu over the stage: the sticks are released, the level stays.
    screens_.push_back(std::make_unique<MenuScreen>("PauseMenu"));
    ScreenManager::Instance().screen_stack.Add(screens_.back().get());
    EXPECT_FALSE(player_.IsInGame());
    EXPECT_EQ(dr->DR_GetKeyStatei(left), 0);
    EXPECT_TRUE(player_.level_set_up);
    EXPECT_TRUE(player_.exiting);
    // Once no "Stage" screen is in the stack the next level is set up afresh.
    ScreenManager::Instance().screen_stack.Clear();
    Show("MainMenu");
    EXPECT_FALSE(player_.IsInGame());
    EXPECT_FALSE(player_.level_set_up);
    EXPECT_FALSE(player_.exiting);
    EXPECT_TRUE(player_.on_stage);
    buttons.SetHooks(saved);
}

// ---- The start on the automatic player's profile. ----

struct FakeProfiles {
    std::set<int> occupied;
    std::set<int> marked;
    int current = -1;
    std::vector<std::string> calls;
};
FakeProfiles g_profiles;

class CountingPlayer : public AIPlayer {
public:
    void OnStart() override { g_profiles.calls.push_back("start"); }
};

AIPlayerProfileHooks FakeHooks() {
    AIPlayerProfileHooks hooks;
    hooks.is_current_profile_marked = []() { return g_profiles.marked.count(g_profiles.current) > 0; };
    hooks.has_profile_in_slot = [](int slot) { return g_profiles.occupied.count(slot) > 0; };
    hooks.select_profile = [](int slot) {
        g_profiles.calls.push_back("select " + std::to_string(slot));
        if (!g_profiles.occupied.count(slot)) return false;
        g_profiles.current = slot;
        return true;
    };
    hooks.create_profile_in_slot = [](int slot) {
        if (g_profiles.occupied.count(slot)) return;
        g_profiles.calls.push_back("create " + std::to_string(slot));
        g_profiles.occupied.insert(slot);
        g_profiles.current = slot;
    };
    hooks.save_profiles = []() { g_profiles.calls.push_back("save"); };
    return hooks;
}

TEST(GXAIPlayerProfileTest, StartsOnTheMarkedProfileOrInSlotThree) {
    struct Case {
        const char* name;
        std::set<int> occupied, marked;
        int current;
        int played;
        std::vector<std::string> calls;
    } cases[] = {
        {"the current profile is marked", {0, 1}, {1}, 1, 1, {"start", "save"}},
        {"the first marked slot", {0, 2, 3}, {2, 3}, 0, 2, {"select 0", "select 2", "start", "save"}},
        {"none marked, slot 3 taken: the last selected", {1, 3}, {}, 1, 3, {"select 1", "select 3", "start", "save"}},
        {"none marked, slot 3 free: a new one there", {0}, {}, 0, 3, {"select 0", "create 3", "start", "save"}},
    };
    AIPlayerManager& manager = AIPlayerManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_profiles = FakeProfiles{c.occupied, c.marked, c.current, {}};
        manager.Register(new CountingPlayer);
        manager.SetProfileHooks(FakeHooks());
        manager.StartOnProfile();
        EXPECT_EQ(g_profiles.current, c.played);
        EXPECT_EQ(g_profiles.calls, c.calls);
        manager.Clear();
    }
    manager.SetProfileHooks(AIPlayerProfileHooks());
}

}  // namespace gx_ai_player_test
