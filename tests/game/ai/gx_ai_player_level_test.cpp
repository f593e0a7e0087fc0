// The game's automatic player on a level, in process on a small stage with a controllable
// clock (the screen manager's UI time and the stage's clock are stepped by the test) and a
// seeded generator: healing every 5 s, boosts, combat taps, targets, button holds, paths, the
// exit check, level skipping, Ctrl and Alt, and taps on the virtual controls.
#include "game/ai/gx_ai_player.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/key_value_path.h"
#include "framework/actors/actor_interaction.h"
#include "engine/data/tags.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/game_settings.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {
namespace {

class GXAIPlayerLevelTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        for (const char* word : {"generate_affix_for_player", "follow_path", "exit_marker_reached"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        ScreenManager& screens = ScreenManager::Instance();
        screens.previous_ui_time = screens.ui_time = 0;
        player_.Seed(42);
        test_support::ClearMessages();
    }
    void TearDown() override {
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        if (GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache) {
            cache->boss.Set(nullptr);
            cache->units.Clear();
            cache->traps.Clear();
        }
        DeveloperMode() = false;
        LevelGenerator::Get().ResetInstructions();
        PlayerAITest::TearDown();
    }

    // The clock moves on by dt: the UI time and the stage's.
    void Advance(float dt) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.previous_ui_time = screens.ui_time;
        screens.ui_time += static_cast<int64_t>(dt * 1000.0f + 0.5f);
        Tick(static_cast<uint32_t>(dt * 1000.0f + 0.5f));
    }
    // The level's own clock moves on too, as a level frame moves it: the player's timed rules
    // (healing) run on level time.
    void AdvanceLevel(float dt) {
        Advance(dt);
        player_.level_time += dt;
        player_.level_dt = dt;
    }
    // The player used its keyboard last, so buttons go to its keys.
    static void UseKeyboard(int slot) {
        ControllerButtons& buttons = ControllerButtons::Global();
        const int key = Key(g_game_buttons.use);
        dr->DR_SetKeyStatei(key, 1);
        buttons.IsButtonDown(slot, g_game_buttons.use);
        dr->DR_SetKeyStatei(key, 0);
    }
    static int Key(int button) {
        return ControllerButtons::Global().GetButtonKey(0, ControllerButtons::WASDMOUSE, button);
    }
    // The keys tapped in the frame (waiting for their release).
    std::set<int> Tapped() const {
        std::set<int> keys;
        for (dr_event_t* event : player_.pending_key_releases) keys.insert(event->key.key);
        return keys;
    }
    // The queued commands of that word for the actor, emptying the queue.
    std::vector<Command> Commands(SOActor* actor, const char* word) {
        std::vector<Command> found;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == actor && IsCommandWord(&entry.command, word)) found.push_back(entry.command);
        }
        stage_.command_queue.Clear();
        return found;
    }
    void LoadSettings(const std::string& nodes) {
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\">" + nodes + "</array></root>");
        GameSettings::Instance().Load(new GloomkinSettingsCache);
    }
    ActorType* PropType(const std::string& name) { return Type(name); }

    GXAIPlayer player_;
};

TEST_F(GXAIPlayerLevelTest, SetUpListsTheLevelsExitInteractivesBossesAndPointsOfInterest) {
    SOActor* player = SpawnPlayer(100, 100);
    ActorType* type = PropType("actors/thing.xml");
    const auto with_interaction = [&](float x, int trigger, const char* word) {
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, 300);
        ActorInteraction* interaction = new ActorInteraction;
        interaction->trigger = trigger;
        if (word) interaction->command_to_send_to_activator_actor.InitWithCommandWord(GetCommandWordId(word));
        actor->AddInteraction(interaction);
        return actor;
    };
    SOActor* exit = with_interaction(400, INTERACTION_TRIGGER_ENTER_RADIUS, "exit_marker_reached");
    SOActor* lever = with_interaction(500, INTERACTION_TRIGGER_HOLD_DOWN_BUTTON, nullptr);
    SOActor* listener = with_interaction(600, INTERACTION_TRIGGER_ON_COMMAND_WORD, nullptr);
    SOActor* boss = Spawn(type, ACTOR_FLAG_ALIVE, 700, 300);
    boss->tags.AddTag("REVENGE_TARGET");
    StageObjectCreateInfo info;
    info.type = SO_TYPE_MARKER;
    info.position[0] = 300.0f;
    info.position[1] = 200.0f;
    StageObject* marker = stage_.CreateStageObject(info);
    ASSERT_NE(marker, nullptr);
    marker->SetId("autoplayer_poi");
    stage_.FinishStageObjectCreation(marker, true);

    player_.SetUpLevel();
    EXPECT_TRUE(player_.level_set_up);
    EXPECT_EQ(player_.level_time, 0.0f);
    EXPECT_EQ(GetActor(player_.exit), exit);
    std::set<SOActor*> interactives, bosses;
    for (const StageObjectHandle& handle : player_.interactives) interactives.insert(GetActor(handle));
    for (const StageObjectHandle& handle : player_.bosses) bosses.insert(GetActor(handle));
    EXPECT_EQ(interactives, (std::set<SOActor*>{exit, lever}));
    EXPECT_EQ(bosses, (std::set<SOActor*>{boss}));
    ASSERT_EQ(player_.points_of_interest.Count(), 1);
    EXPECT_EQ(GetStageObject(player_.points_of_interest[0]), marker);
    (void)listener;
    (void)player;
}

TEST_F(GXAIPlayerLevelTest, APlayerWithoutBodyArmourIsSometimesOfferedSome) {
    // The content here has no such item type: the drop is skipped with a line, without a popup.
    SOActor* player = SpawnPlayer(100, 100);
    int offers = 0;
    for (int i = 0; i < 200; i++) {
        test_support::ClearMessages();
        player_.SetUpLevel();
        offers += test_support::CountMessages(test_support::MessageKind::kDebugPrint, 0,
                                              "autoplayer has no item type BRIGANDINE to drop");
        EXPECT_EQ(test_support::CountMessagesOfKind(test_support::MessageKind::kPopup), 0);
    }
    EXPECT_GT(offers, 50);
    EXPECT_LT(offers, 110);
    (void)player;
}

TEST_F(GXAIPlayerLevelTest, HealsEveryFiveSecondsByAQuarterAtMost) {
    struct Case {
        float max_hit_points;
        int low, high;
    } cases[] = {{100.0f, 1, 25}, {4.0f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_hit_points);
        SOActor* player = SpawnPlayer(100, 100);
        UseKeyboard(0);
        player->attributes.max_hit_points = c.max_hit_points;
        std::vector<int> heal_times;
        for (int step = 1; step <= 200; step++) {
            player->attributes.hit_points = 1.0f;
            AdvanceLevel(0.1f);
            player_.UpdatePlayer(player, 0, 0.1f);
            const float healed = player->attributes.hit_points - 1.0f;
            if (healed == 0.0f) continue;
            heal_times.push_back(step);
            EXPECT_GE(healed, c.low);
            EXPECT_LE(healed, c.high);
        }
        EXPECT_EQ(heal_times, (std::vector<int>{50, 100, 150, 200}));
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

TEST_F(GXAIPlayerLevelTest, PlayerWithoutArmourGetsNoBoost) {
    SOActor* player = SpawnPlayer(100, 100);
    stage_.command_queue.Clear();
    player_.BoostPlayer(player);
    EXPECT_TRUE(Commands(player, "generate_affix_for_player").empty());
}

TEST_F(GXAIPlayerLevelTest, CombatTapsDashOrUseAndAttacksOnlyWithTargets) {
    SOActor* player = SpawnPlayer(100, 100);
    UseKeyboard(0);
    const std::set<int> moves = {Key(g_game_buttons.dash), Key(g_game_buttons.use)};
    const std::set<int> attacks = {Key(g_game_buttons.attack_1), Key(g_game_buttons.attack_2),
                                   Key(g_game_buttons.attack_3)};
    std::set<int> seen;
    for (int i = 0; i < 200; i++) {
        player_.ActInCombat(player, 0);
        for (int key : Tapped()) {
            EXPECT_TRUE(moves.count(key)) << key;
            seen.insert(key);
        }
        player_.Update(0.0f);
    }
    EXPECT_EQ(seen, moves);
    // With a target the attacks come too.
    SOActor* target = Spawn(PropType("actors/target.xml"), ACTOR_FLAG_ALIVE, 150, 100);
    StageObjectHandle handle;
    handle.Set(target);
    player_.targets[0].Add(handle);
    seen.clear();
    for (int i = 0; i < 300; i++) {
        player_.ActInCombat(player, 0);
        for (int key : Tapped()) seen.insert(key);
        player_.Update(0.0f);
    }
    for (int key : attacks) EXPECT_TRUE(seen.count(key)) << key;
}

TEST_F(GXAIPlayerLevelTest, ReachableActorsToDestroyNearThePlayerBecomeTargets) {
    SOActor* player = SpawnPlayer(100, 100);
    ActorType* type = PropType("actors/crate.xml");
    SOActor* near = Spawn(type, ACTOR_FLAG_ALIVE, 250, 120);
    SOActor* far = Spawn(type, ACTOR_FLAG_ALIVE, 900, 500);
    SOActor* untagged = Spawn(type, ACTOR_FLAG_ALIVE, 200, 200);
    for (SOActor* actor : {near, far}) actor->tags.AddTag("AUTOPLAYER_DESTROY");
    player_.ChooseTargets(player, 0);
    std::set<SOActor*> found;
    for (const StageObjectHandle& handle : player_.targets[0]) found.insert(GetActor(handle));
    EXPECT_EQ(found, (std::set<SOActor*>{near}));
    (void)untagged;
    // Having targets stops the path being followed.
    EXPECT_EQ(Commands(player, "follow_path").size(), 1u);
}

TEST_F(GXAIPlayerLevelTest, TheLevelCompletionIsHeldForFiveSecondsThenPausesFive) {
    SOActor* player = SpawnPlayer(100, 100);
    UseKeyboard(0);
    GloomkinGame::Instance().level_cleared = true;
    const int complete = Key(g_game_buttons.complete);
    ASSERT_GT(complete, 0);
    player_.button_timer[0] = -1.0f;
    std::vector<std::pair<int, bool>> changes;  // step, held
    bool held = false;
    for (int step = 1; step <= 250; step++) {
        Advance(0.1f);
        player_.UpdatePlayer(player, 0, 0.1f);
        const bool now = dr->DR_GetKeyStatei(complete) != 0;
        if (now != held) changes.push_back({step, now});
        held = now;
    }
    GloomkinGame::Instance().level_cleared = false;
    // Held for 5.1 s (the hold time and a tenth), let go for 5 s, then held again.
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[0], std::make_pair(1, true));
    EXPECT_FALSE(changes[1].second);
    EXPECT_NEAR((changes[1].first - changes[0].first) * 0.1f, 5.1f, 0.15f);
    EXPECT_TRUE(changes[2].second);
    EXPECT_NEAR((changes[2].first - changes[1].first) * 0.1f, 5.0f, 0.15f);
}

TEST_F(GXAIPlayerLevelTest, PathsAreFollowedAsCentripetalSplinesAtSpeed120) {
    SOActor* player = SpawnPlayer(100, 100);
    SOActor* marker_owner = Spawn(PropType("actors/poi.xml"), ACTOR_FLAG_ALIVE, 600, 400);
    StageObjectHandle handle;
    handle.Set(marker_owner);
    player_.points_of_interest.Add(handle);
    int paths = 0;
    for (int i = 0; i < 60 && paths == 0; i++) {
        player_.GoToDestination(player, 0);
        for (const Command& command : Commands(player, "follow_path")) {
            ASSERT_TRUE(command.boolean_value);
            KeyValuePath* path = dynamic_cast<KeyValuePath*>(command.parameters->FindKeyValuePath("path"));
            ASSERT_NE(path, nullptr);
            EXPECT_GT(path->path.nodes.Count(), 0);
            EXPECT_EQ(path->path.spline_type, PATH_SPLINE_CENTRIPETAL);
            EXPECT_EQ(path->path.playback_speed, 120.0f);
            EXPECT_EQ(path->path.tension, 1.0f);
            EXPECT_FALSE(path->path.looping);
            EXPECT_FALSE(path->path.relative_coordinates);
            EXPECT_GE(player_.move_timer[0], 10.0f);
            EXPECT_LE(player_.move_timer[0], 20.0f);
            EXPECT_FALSE(player_.path_target[0][0] == 0.0f && player_.path_target[0][1] == 0.0f);
            paths++;
        }
    }
    EXPECT_EQ(paths, 1);
    // Stopping sends follow_path off, with an empty path the player's AI takes.
    player_.StopFollowingPath(player, 0);
    const std::vector<Command> stops = Commands(player, "follow_path");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FALSE(stops[0].boolean_value);
    EXPECT_NE(stops[0].parameters->FindKeyValuePath("path"), nullptr);
    EXPECT_EQ(player_.move_timer[0], 0.0f);
}

TEST_F(GXAIPlayerLevelTest, DestinationsComeWithoutUnitsOrMarkers) {
    SOActor* player = SpawnPlayer(100, 100);
    ASSERT_TRUE(GloomkinGame::Instance().actor_cache);
    GloomkinGame::Instance().actor_cache->units.Clear();
    int found = 0;
    for (int i = 0; i < 200; i++) {
        const vec3_t at = player_.ChooseDestination(player);
        if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) continue;
        found++;
        // Only the stage's random points are left.
        EXPECT_GE(at.x, 0.0f);
        EXPECT_LT(at.x, stage_.width * 60.0f);
        EXPECT_GE(at.y, 0.0f);
        EXPECT_LT(at.y, stage_.height * 60.0f);
    }
    EXPECT_GT(found, 5);
}

TEST_F(GXAIPlayerLevelTest, TheExitCheckLogsAnUnreachableExit) {
    DeveloperMode() = true;
    SOActor* player = SpawnPlayer(100, 100);
    ActorType* type = PropType("actors/exit.xml");
    SOActor* exit = Spawn(type, ACTOR_FLAG_ALIVE, 500, 300);
    exit->tags.AddTag("EXIT");
    StageObjectHandle handle;
    handle.Set(exit);
    player_.interactives.Add(handle);
    const char* const no_generation =
        "autoplayer detected exit unreachable. something wrong with level, but no gen instructions found.";
    // Without the validity roadmap no path is found.
    player_.CheckExitReachable();
    EXPECT_EQ(test_support::CountMessages(test_support::MessageKind::kLog, 1, no_generation), 1);
    // A generated level names its biome, seed and features.
    Biome biome;
    biome.id = "crypt";
    LevelInstructions& generated = LevelGenerator::Get().current;
    generated.biome = &biome;
    generated.seed = 9;
    generated.required_features.Add(TIP_TYPE_EXIT);
    player_.CheckExitReachable();
    const std::string named = std::string("autoplayer detected exit unreachable. something wrong with level. biome ") +
                              "crypt, seed 9, features " + GetPrefabTypeName(TIP_TYPE_EXIT) + " ";
    EXPECT_EQ(test_support::CountMessages(test_support::MessageKind::kLog, 1, named), 1);
    LevelGenerator::Get().ResetInstructions();

    // On the roadmap the exit is reached: nothing is logged, and the player stays where it is.
    RoadmapLevelValidity* validity = new RoadmapLevelValidity(&stage_, "level_validity", 16.0f, -25.0f);
    ASSERT_TRUE(stage_.roadmaps->RegisterRoadmap(validity));
    for (int i = 0; i < 5000 && !stage_.roadmaps->IsRoadmapReady("level_validity"); i++) stage_.roadmaps->Update();
    ASSERT_TRUE(stage_.roadmaps->IsRoadmapReady("level_validity"));
    test_support::ClearMessages();
    player->creation_position[0] = 100.0f;
    player->creation_position[1] = 100.0f;
    stage_.SetStageObjectPosition(player, vec3_t{140.0f, 120.0f, 0.0f});
    player_.CheckExitReachable();
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        EXPECT_EQ(message.text.find("exit unreachable"), std::string::npos) << message.text;
    }
    EXPECT_EQ(player->transform.stage_position[0], 140.0f);
    EXPECT_EQ(player->transform.stage_position[1], 120.0f);
}

TEST_F(GXAIPlayerLevelTest, SkippingKillsTheBossAfterThirtySecondsThenPressesC) {
    LoadSettings("<node id=\"AUTO_PLAYER_SKIP_LEVELS\" value=\"true\"/>");
    SOActor* player = SpawnPlayer(100, 100);
    // Within the meeting distance: the boss is met at once, and fought thirty seconds.
    SOActor* boss = Spawn(PropType("actors/boss.xml"), ACTOR_FLAG_ALIVE, 300, 300);
    boss->state = ACTOR_STATE_ALIVE;
    GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    ASSERT_TRUE(cache);
    cache->boss.Set(boss);
    float killed_at = -1.0f;
    for (int step = 1; step <= 320 && killed_at < 0.0f; step++) {
        Advance(0.1f);
        EXPECT_TRUE(player_.UpdateGame(0.1f));
        if (!PlayerManager::IsLiving(boss)) killed_at = player_.level_time;
    }
    EXPECT_GT(killed_at, 30.0f);
    EXPECT_LT(killed_at, 30.2f);
    EXPECT_FALSE(player_.exiting);
    EXPECT_EQ(dr->DR_GetKeyStatei(67), 0);
    // With the boss dead (its body still on the stage) the developer key C ends the level, and
    // the player gives up.
    ASSERT_EQ(cache->GetBoss(), boss);
    Advance(0.1f);
    EXPECT_TRUE(player_.UpdateGame(0.1f));
    EXPECT_TRUE(player_.exiting);
    EXPECT_EQ(dr->DR_GetKeyStatei(67), 3);
    EXPECT_FALSE(player_.UpdateGame(0.1f));
    dr->DR_SetKeyStatei(67, 0);
    (void)player;
}

TEST_F(GXAIPlayerLevelTest, NoSkipInAHubOrWithoutTheSetting) {
    struct Case {
        const char* name;
        bool setting;
        bool hub;
    } cases[] = {{"in a hub", true, true}, {"without the setting", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSettings(c.setting ? "<node id=\"AUTO_PLAYER_SKIP_LEVELS\" value=\"true\"/>" : "");
        stage_.key_values.SetKeyValueBoolean("is_hub", c.hub);
        SOActor* player = SpawnPlayer(100, 100);
        player_.level_set_up = false;
        for (int step = 0; step < 400; step++) {
            Advance(0.1f);
            player_.UpdateGame(0.1f);
        }
        EXPECT_FALSE(player_.exiting);
        EXPECT_EQ(dr->DR_GetKeyStatei(67), 0);
        RemovePlayer(player);
        PlayerSlots::Clear();
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
    }
    stage_.key_values.SetKeyValueBoolean("is_hub", false);
}

TEST_F(GXAIPlayerLevelTest, CtrlOrAltStopsMovementAndCombatButNotHealing) {
    SOActor* player = SpawnPlayer(100, 100);
    UseKeyboard(0);
    const int direction_keys[] = {Key(g_game_buttons.left), Key(g_game_buttons.up), Key(g_game_buttons.right),
                                  Key(g_game_buttons.down)};
    for (int held : {17, 18}) {
        SCOPED_TRACE(held);
        dr->DR_SetKeyStatei(held, 1);
        player->attributes.hit_points = 1.0f;
        player_.stick[0][0] = 1.0f;
        player_.move_timer[0] = 1.0f;
        for (int step = 0; step < 60; step++) {
            AdvanceLevel(0.1f);
            player_.UpdatePlayer(player, 0, 0.1f);
            EXPECT_TRUE(Tapped().empty());
            player_.Update(0.0f);
            for (int key : direction_keys) EXPECT_EQ(dr->DR_GetKeyStatei(key), 0);
        }
        EXPECT_GT(player->attributes.hit_points, 1.0f);
        dr->DR_SetKeyStatei(held, 0);
    }
    // Without them the stick moves the player.
    player_.stick[0][0] = 1.0f;
    player_.stick[0][1] = 0.0f;
    player_.move_timer[0] = 1.0f;
    player_.path_target[0][0] = player_.path_target[0][1] = 0.0f;
    player_.Move(player, 0, 0.1f);
    EXPECT_EQ(dr->DR_GetKeyStatei(Key(g_game_buttons.right)), 1);
}

TEST_F(GXAIPlayerLevelTest, WithVirtualControlsShownTapsAreShortTouchDrags) {
    // The controls in the order of the player's actions: MOVE, USE, DASH.
    File("virtual-controls.xml",
         "<root><array id=\"VIRTUAL_CONTROLS\">"
         "<node id=\"MOVE\" offset_x=\"100\" offset_y=\"500\" circle_radius_outer=\"80\" />"
         "<node id=\"USE\" offset_x=\"600\" offset_y=\"400\" circle_radius_outer=\"40\" />"
         "<node id=\"DASH\" offset_x=\"700\" offset_y=\"300\" circle_radius_outer=\"40\" />"
         "</array></root>");
    VirtualControls::LoadFile();
    ASSERT_EQ(VirtualControls::GetControlCount(), 3);
    VirtualControls::SetVisible(true, true);
    ScreenManager& screens = ScreenManager::Instance();
    screens.x_scale = screens.y_scale = 2.0f;
    screens.offset_x = 10.0f;
    screens.offset_y = 20.0f;
    const dr_vector2_t use = VirtualControls::GetControlPosition(1);
    const float x = 10.0f + use.x * 2.0f, y = 20.0f + use.y * 2.0f;

    player_.TapButton(g_game_buttons.use, 0);
    EXPECT_TRUE(player_.drag_active);
    EXPECT_FALSE(player_.drag_keeps_pointer);
    EXPECT_EQ(player_.drag_start[0], x);
    EXPECT_EQ(player_.drag_start[1], y);
    EXPECT_EQ(player_.drag_end[0], x + 1.0f);
    EXPECT_EQ(player_.drag_end[1], y + 1.0f);
    EXPECT_NEAR(player_.drag_speed, 100.0f, 0.01f);
    EXPECT_TRUE(player_.pending_key_releases.Count() == 0);
    player_.Update(0.02f);
    EXPECT_FALSE(player_.drag_active);

    // The stick presses the MOVE control off its centre by 30 units of the smaller scale.
    const dr_vector2_t move = VirtualControls::GetControlPosition(0);
    screens.y_scale = 1.5f;
    player_.SetMoveDirection(0, 1.0f, 0.0f);
    EXPECT_EQ(dr->DR_GetKeyStatef(504), 10.0f + move.x * 2.0f + 30.0f * 1.5f);
    EXPECT_EQ(dr->DR_GetKeyStatef(505), 20.0f + move.y * 1.5f);
    // A button without a control does nothing.
    player_.TapButton(g_game_buttons.attack_3, 0);
    EXPECT_FALSE(player_.drag_active);

    VirtualControls::SetVisible(false, true);
    VirtualControls::Clear();
    screens.x_scale = screens.y_scale = 1.0f;
    screens.offset_x = screens.offset_y = 0.0f;
}

}  // namespace
}  // namespace actor_test
