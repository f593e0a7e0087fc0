// The game core's quest outcomes: the first quest prefers the tutorial, the last kill of a level
// gives its banner, urn and portals unless the level ends through a boss, a failed quest shows
// its screen once, the pending start and continue timers, the return to the hub that waits for
// the players' exit animations, the story shown once before the first quest, and what holds the
// players' input back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/screens/screen.h"
#include "framework/services/game_settings.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/achievements_module.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/hub_manager_module.h"
#include "game/modules/minimap_module.h"
#include "game/saves/world_state.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/modules/saved_players_fixture.h"
#include "tests/support/recorded_messages.h"
#include "tests/game/modules/recorded_unlocks.h"

namespace game_quest_flow_test {

// A screen that keeps the messages and pointers it is sent.
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* screen_name) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + (value ? value : ""));
    }
    void OnScreenPointer(const char* key, void* value) override { pointers.push_back({key, value}); }
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, void*>> pointers;
};

// A module that records the quest hooks it receives.
class RecordingModule : public GloomkinModule {
public:
    void OnQuestStarted(Quest* quest) override { started.push_back(quest); }
    void OnQuestFailed() override { failed++; }
    std::vector<Quest*> started;
    int failed = 0;
};

class GameQuestFlowTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        RegisterCommandWord("trap_off", "");
        game_.trap_off_command_word = GetCommandWordId("trap_off");
        module_ = new RecordingModule;
        game_.modules.Add(module_);  // the game core deletes it
        for (const char* name : {"Fail", "SkeletonSelect", "QuestComplete"}) {
            screens_.push_back(std::make_unique<RecordingScreen>(name));
            ASSERT_TRUE(Screen::Preload(screens_.back().get()));
        }
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\"><node id=\"PLAYER_HIT_POINTS\" value=\"250\"/></array></root>");
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        Profile::SetCurrent(&profile_);
        test_support::ClearMessages();
        saves_.Begin(services_.graphics, &game_);
        unlock_test::Start();
    }
    void TearDown() override {
        saves_.End(&game_);
        unlock_test::Stop();
        LevelGenerator::Get().ResetInstructions();
        Profile::SetCurrent(nullptr);
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 16; x++) stage_.GetCell(x, y)->tile_type = nullptr;
        }
        GroundTileType::DeleteAll();
        for (GloomkinAIState* state : states_) state->route_cache = nullptr;
        for (SOActor* actor : kinded_) actor->ai_state = nullptr;
        for (GloomkinAIState* state : states_) delete state;
        screens_.clear();
        ActorStageTest::TearDown();
    }
    // An actor of the game kind at (x, y), with an AI that records its commands.
    SOActor* Kinded(int32_t kind, float x, float y, const char* tag = nullptr) {
        SOActor* actor = Spawn(Type("kind" + std::to_string(kind) + ".xml", new actor_test::RecordingAI), ACTOR_FLAG_ALIVE, x, y);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.hit_points = 10.0f;
        if (tag) actor->tags.SetTag(TagRegistry::GetTagById(tag));
        states_.push_back(state);
        kinded_.push_back(actor);
        // Play starts for it: the game core's actor cache lists it by its kind.
        game_.actor_cache->OnActorGameStart(actor);
        return actor;
    }
    // The actors of the stage of the type.
    std::vector<SOActor*> ActorsOfType(ActorType* type) {
        std::vector<SOActor*> found;
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (actor && actor->GetActorType() == type) found.push_back(actor);
        }
        return found;
    }
    // The unit dies by the player's hand; its death animation has just ended.
    void KillLastUnit(SOActor* unit, SOActor* killer) {
        unit->last_damage.dealer.Set(killer);
        unit->state = ACTOR_STATE_DYING;
        game_.OnActorDeathAnimationFinished(unit);
    }
    int Pushes(const char* name) {
        const std::string line = std::string("PushScreen: '") + name + "'";
        int count = 0;
        for (const std::string& text : test_support::NumberedLines()) count += text.find(line) != std::string::npos;
        return count;
    }
    // The real world state the saves' fixture installed in the game core.
    GloomkinModuleWorldState& World() { return *dynamic_cast<GloomkinModuleWorldState*>(game_.world_state); }
    RecordingScreen* ScreenNamed(const char* name) {
        for (auto& screen : screens_) {
            if (strcmp(screen->GetName(), name) == 0) return screen.get();
        }
        return nullptr;
    }

    GloomkinGame game_;
    player_data_test::SavedPlayers saves_;
    RecordingModule* module_ = nullptr;
    std::vector<std::unique_ptr<RecordingScreen>> screens_;
    std::vector<GloomkinAIState*> states_;
    std::vector<SOActor*> kinded_;
    DMDatabase database_;
    Profile profile_{&database_};
};

TEST_F(GameQuestFlowTest, TheFirstQuestIsTheTutorialElseTheEasiestThenShortestThenEarliest) {
    struct QuestSpec {
        const char* id;
        int32_t difficulty;
        int32_t length;
    };
    // A quest's base difficulty is drawn between the world's bounds for it: both are its own
    // difficulty here. A repeating quest's length is its own, without the story's multiplier.
    auto make = [](Quest* quest, const QuestSpec& spec) {
        quest->id = spec.id;
        quest->difficulty = spec.difficulty;
        quest->length = spec.length;
        quest->repeating = true;
    };
    const QuestWorldServices saved_services = GetQuestWorldServices();
    auto own_difficulty = [](const Biome*, const Quest* quest, int32_t) { return quest->difficulty; };
    GetQuestWorldServices().quest_min_difficulty = own_difficulty;
    GetQuestWorldServices().quest_max_difficulty = own_difficulty;
    const struct {
        const char* name;
        std::vector<QuestSpec> quests;
        int chosen;  // index, -1: none
    } kCases[] = {
        {"the tutorial beats an easier quest", {{"A", 1, 1}, {"TUTORIAL", 5, 9}, {"B", 1, 1}}, 1},
        {"the lowest difficulty", {{"A", 3, 1}, {"B", 1, 5}, {"C", 2, 1}}, 1},
        {"equal difficulty: the shorter", {{"A", 1, 5}, {"B", 1, 3}}, 1},
        {"a full tie: the earlier", {{"A", 1, 3}, {"B", 1, 3}}, 0},
        {"no quests", {}, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Quest>> quests;
        Array<Quest*> list;
        for (const QuestSpec& spec : c.quests) {
            quests.push_back(std::make_unique<Quest>());
            make(quests.back().get(), spec);
            list.Add(quests.back().get());
        }
        EXPECT_EQ(GloomkinGame::ChooseFirstQuest(list), c.chosen < 0 ? nullptr : quests[c.chosen].get());
    }

    // The chosen quest starts with one player and the first character.
    // The world state owns its quests.
    Quest* easy = new Quest();
    Quest* tutorial = new Quest();
    make(easy, {"EASY", 1, 1});
    make(tutorial, {"TUTORIAL", 4, 4});
    World().AddQuest(easy);
    World().AddQuest(tutorial);
    game_.players.count = 3;
    game_.StartFirstQuest();
    EXPECT_TRUE(tutorial->started);
    EXPECT_FALSE(easy->started);
    EXPECT_EQ(game_.players.count, 1);
    EXPECT_EQ(World().GetCharacterSeed(), 0);
    EXPECT_EQ(module_->started, std::vector<Quest*>{tutorial});
    GetQuestWorldServices() = saved_services;
}

TEST_F(GameQuestFlowTest, TheLastKillShowsTheBannerUrnAndPortalsUnlessTheLevelHasABoss) {
    ActorType* urn = Type("urn.xml");
    ActorType* portal = Type("portal.xml");
    game_.resources.actor_type_urn_blue = urn;
    game_.resources.actor_type_level_clear_portal = portal;
    SOActor* player = Kinded(ACTOR_KIND_PLAYER, 400, 300);
    SOActor* trap = Kinded(ACTOR_KIND_TRAP, 500, 500);
    std::vector<SOActor*> exits;
    for (int i = 0; i < 3; i++) exits.push_back(Kinded(ACTOR_KIND_NONE, 700.0f + 30.0f * i, 100, "EXIT"));

    // Flat ground everywhere; the player's route cache reached two nodes, both at cell centres.
    GroundTileType* stone = GroundTileType::Create("stone");
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 16; x++) stage_.GetCell(x, y)->tile_type = stone;
    }
    Roadmap roadmap(&stage_, "wallcull", 16.0f, 0.0f);
    roadmap.section_list.push_back(new RoadmapSection);
    RouteCache cache(nullptr, vec3_t{400, 300, 0}, 140.0f);
    cache.roadmap = &roadmap;
    RouteRecord first, second;
    first.reached = second.reached = true;
    first.position[0] = 90, first.position[1] = 90;
    second.position[0] = 210, second.position[1] = 150;
    cache.records = {{first, second}};
    states_[0]->route_cache = &cache;

    // A boss level ends through its target: the same kill clears nothing.
    LevelGenerator::Get().current.required_features.Add(TIP_TYPE_BOSS);
    SOActor* unit = Kinded(ACTOR_KIND_UNIT, 300, 300);
    KillLastUnit(unit, player);
    EXPECT_TRUE(game_.level_cleared);
    EXPECT_EQ(game_.announcements.queued.Count(), 0);
    EXPECT_TRUE(ActorsOfType(urn).empty());
    EXPECT_TRUE(ActorsOfType(portal).empty());

    // Without a boss: another unit still lives, then its death clears the level.
    LevelGenerator::Get().ResetInstructions();
    game_.level_cleared = false;
    game_.hazards_active = true;
    SOActor* other = Kinded(ACTOR_KIND_UNIT, 320, 300);
    unit = Kinded(ACTOR_KIND_UNIT, 340, 300);
    KillLastUnit(unit, player);
    EXPECT_FALSE(game_.level_cleared);
    EXPECT_FALSE(stage_.IsCommandQueued(trap, game_.trap_off_command_word));
    KillLastUnit(other, player);
    EXPECT_TRUE(game_.level_cleared);
    EXPECT_FALSE(game_.hazards_active);
    ASSERT_EQ(game_.announcements.queued.Count(), 1);
    EXPECT_STREQ(game_.announcements.queued[0].title.c_str(), "ANNOUNCE_LEVEL_CLEAR");
    EXPECT_EQ(game_.announcements.queued[0].kind, 4);
    EXPECT_EQ(game_.announcements.queued[0].duration, 4.0f);
    EXPECT_TRUE(stage_.IsCommandQueued(trap, game_.trap_off_command_word));

    // The urn on one node, the first exit's portal on the other, the other two 10 from the player.
    const std::vector<SOActor*> urns = ActorsOfType(urn), portals = ActorsOfType(portal);
    ASSERT_EQ(urns.size(), 1u);
    ASSERT_EQ(portals.size(), 3u);
    const float* u = urns[0]->transform.stage_position;
    const bool urn_on_first = u[0] == 90.0f && u[1] == 90.0f;
    EXPECT_TRUE(urn_on_first || (u[0] == 210.0f && u[1] == 150.0f)) << u[0] << "," << u[1];
    for (size_t i = 0; i < portals.size(); i++) {
        SCOPED_TRACE(i);
        const KeyValueStageObjectReference* target = portals[i]->key_values.FindKeyValueStageObjectReference("target");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetStageObject(), static_cast<dr_stage_object_t*>(exits[i]));
        const float* p = portals[i]->transform.stage_position;
        if (i == 0) {
            EXPECT_EQ(p[0], urn_on_first ? 210.0f : 90.0f);
            EXPECT_EQ(p[1], urn_on_first ? 150.0f : 90.0f);
        } else {
            EXPECT_NEAR(std::hypot(p[0] - 400.0f, p[1] - 300.0f), 10.0f, 1e-3f);
        }
    }
    // Each portal has its marker on the map.
    const Array<MinimapMarker>& markers = game_.minimap->markers;
    ASSERT_EQ(markers.Count(), 3);
    for (int i = 0; i < markers.Count(); i++) EXPECT_EQ(GetActor(markers[i].object), portals[i]);

    // Once per level: a later death adds nothing.
    KillLastUnit(Kinded(ACTOR_KIND_UNIT, 360, 300), player);
    EXPECT_EQ(ActorsOfType(urn).size(), 1u);
    EXPECT_EQ(game_.announcements.queued.Count(), 1);
}

TEST_F(GameQuestFlowTest, AFailedQuestShowsTheFailScreenOnce) {
    Quest quest;
    game_.level_flow.current_quest = &quest;
    game_.players.count = 2;
    KeyRing& ring = KeyRing::Instance();
    ring.persistent_ids.Add(String("crypt"));
    ring.AddKey("door");
    ring.AddKey("crypt");
    game_.FailQuest();
    game_.level_flow.current_quest = &quest;
    game_.FailQuest();
    EXPECT_EQ(Pushes("Fail"), 1);
    EXPECT_TRUE(ScreenManager::Instance().IsNamedScreenInStack("Fail"));
    EXPECT_EQ(module_->failed, 2);
    EXPECT_EQ(ScreenNamed("SkeletonSelect")->messages, (std::vector<std::string>{"num_players=2", "num_players=2"}));
    ASSERT_FALSE(ScreenNamed("Fail")->pointers.empty());
    EXPECT_EQ(ScreenNamed("Fail")->pointers[0], (std::pair<std::string, void*>{"failed_quest", &quest}));
    // Only the persistent key is kept, and saved.
    EXPECT_FALSE(ring.HasKey("door"));
    EXPECT_EQ(ring.GetKeyCount("crypt"), 1);
    EXPECT_STREQ(profile_.GetValue("key_ring", "keys", "key.INTEGER.crypt"), "1");
    EXPECT_EQ(profile_.GetValue("key_ring", "keys", "key.INTEGER.door"), nullptr);
    for (const std::string& line : test_support::NumberedLines()) EXPECT_EQ(line.find("popup"), std::string::npos) << line;
}

TEST_F(GameQuestFlowTest, ACompletedQuestPushesItsCompleteScreenOnceAndMarksTheVictory) {
    Quest quest;
    quest.complete_screen = "QuestComplete";
    game_.CompleteQuest(&quest, 0);
    game_.CompleteQuest(&quest, 0);
    EXPECT_EQ(Pushes("QuestComplete"), 1);
    EXPECT_STREQ(profile_.GetValue("players", "after_victory", "ack"), "1");
}

TEST_F(GameQuestFlowTest, PendingQuestsStartOrContinueAfterTheirTimer) {
    Quest quest;
    const struct {
        const char* name;
        bool continued;
    } kCases[] = {{"start", false}, {"continue", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        module_->started.clear();
        quest.started = false;
        game_.quest_started_here = false;
        game_.players.count = 1;
        if (c.continued) {
            game_.ContinueQuestDelayed(&quest, 3);
        } else {
            game_.StartQuestDelayed(&quest, 3);
        }
        EXPECT_TRUE(game_.IsPlayerInputBlocked(nullptr));
        // A second in: still pending; pause and loadout requests are dropped meanwhile.
        game_.pause_requested = true;
        game_.loadout_request = 1;
        game_.RunPendingQuestTimers(1.0f);
        EXPECT_EQ(game_.pending_quest, &quest);
        EXPECT_FALSE(game_.pause_requested);
        EXPECT_EQ(game_.loadout_request, -1);
        EXPECT_EQ(game_.players.count, 1);
        // Past 1.5 seconds: the quest goes.
        game_.RunPendingQuestTimers(0.6f);
        EXPECT_EQ(game_.pending_quest, nullptr);
        EXPECT_EQ(game_.players.count, 3);
        EXPECT_FALSE(game_.IsPlayerInputBlocked(nullptr));
        EXPECT_EQ(game_.quest_started_here, c.continued);
        EXPECT_EQ(quest.started, !c.continued);
        EXPECT_EQ(module_->started, c.continued ? std::vector<Quest*>{} : std::vector<Quest*>{&quest});
        // Nothing more happens afterwards.
        game_.RunPendingQuestTimers(2.0f);
        EXPECT_EQ(module_->started.size(), c.continued ? 0u : 1u);
    }
}

TEST_F(GameQuestFlowTest, TheTeleportToTheHubWaitsForTheExitAnimations) {
    SOActor* player = Kinded(ACTOR_KIND_PLAYER, 300, 300);
    game_.players.players[0].Set(player);
    World().SetNewGameLevel(1);
    game_.ReturnToHub(true);
    EXPECT_TRUE(game_.exit_running);
    EXPECT_TRUE(game_.return_to_hub);
    // The player's teleport starts later: a delayed start counts as a running exit animation.
    player->PlayAnimationWithDelayPlaybackSpeedAndPosition("teleport_away", 5.0f, 1.0f, 0.0f);
    game_.pause_requested = true;
    game_.RunPendingQuestTimers(0.1f);
    EXPECT_TRUE(game_.return_to_hub);
    EXPECT_FALSE(game_.pause_requested);
    EXPECT_EQ(unlock_test::Unlocked().Count(), 0);
    // Once no exit animation is left, the hub loads (new game plus: "NG" unlocked).
    for (DelayedCommand* delayed : player->delayed_commands) delete delayed;
    player->delayed_commands.Clear();
    game_.RunPendingQuestTimers(0.1f);
    EXPECT_FALSE(game_.return_to_hub);
    const Array<String>& unlocked = unlock_test::Unlocked();
    ASSERT_EQ(unlocked.Count(), 1);
    EXPECT_STREQ(unlocked[0].c_str(), "NG");
}

}  // namespace game_quest_flow_test

namespace game_quest_flow_test {

PlayerAIFlags g_flags;
bool ReadFlags(SOActor*, PlayerAIFlags* flags) {
    *flags = g_flags;
    return true;
}

TEST_F(GameQuestFlowTest, PlayerInputIsHeldBackByTheGameAndByThePlayersOwnFlags) {
    SOActor* player = Kinded(ACTOR_KIND_PLAYER, 300, 300);
    SOActor* unit = Kinded(ACTOR_KIND_UNIT, 400, 300);
    game_.services.get_player_ai_flags = ReadFlags;
    const struct {
        const char* name;
        bool birth, blocking, big_map, talking;
        bool player_blocked, unit_blocked;
    } kCases[] = {
        {"nothing holds it", false, false, false, false, false, false},
        {"the player waits for its birth", true, false, false, false, true, false},
        {"the player celebrates", false, true, false, false, true, false},
        {"the big map is open", false, false, true, false, true, true},
        {"the hub friend talks", false, false, false, true, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_flags.birth = c.birth;
        g_flags.blocking = c.blocking;
        game_.minimap->map_open = c.big_map;
        game_.hub_manager->talking = c.talking;
        EXPECT_EQ(game_.IsPlayerInputBlocked(player), c.player_blocked);
        EXPECT_EQ(game_.IsPlayerInputBlocked(unit), c.unit_blocked);
    }
    // Without a player AI to ask, a player is free.
    game_.minimap->map_open = false;
    game_.hub_manager->talking = false;
    g_flags.birth = true;
    game_.services.get_player_ai_flags = nullptr;
    EXPECT_FALSE(game_.IsPlayerInputBlocked(player));
}

TEST_F(GameQuestFlowTest, TheStoryIsShownOnceThenPlayStartsWithTheFirstQuest) {
    Quest* tutorial = new Quest();  // owned by the world state
    tutorial->id = "TUTORIAL";
    World().AddQuest(tutorial);
    game_.StartStoryOrHub();
    EXPECT_STREQ(profile_.GetValue("story_seen", "StoryBegin", "ack"), "1");
    EXPECT_TRUE(module_->started.empty());
    // The story was seen and the tutorial is not done: the first quest starts.
    game_.StartStoryOrHub();
    EXPECT_EQ(module_->started, std::vector<Quest*>{tutorial});
    EXPECT_TRUE(tutorial->started);
}

}  // namespace game_quest_flow_test

namespace game_quest_flow_test {

// A slot without a player actor heals in its saved record: a missing value counts as 0, a
// missing record as the game's player hit points (250 here).
TEST_F(GameQuestFlowTest, HealingASlotWithoutAPlayerHealsItsSavedRecord) {
    profile_.SetValue("playerdata_0", "player_data", "key.FLOAT.hit_points", "40");
    profile_.SetValue("playerdata_1", "player_data", "other", "1");
    game_.HealAllPlayers(25.0f);
    const struct {
        const char* array;
        const char* expected;
    } kCases[] = {
        {"playerdata_0", "65"},
        {"playerdata_1", "25"},
        {"playerdata_2", "275"},
        {"playerdata_3", "275"},
    };
    for (const auto& c : kCases) {
        EXPECT_STREQ(profile_.GetValue(c.array, "player_data", "key.FLOAT.hit_points"), c.expected) << c.array;
    }
    for (int32_t stored : World().data.health) EXPECT_EQ(stored, 25);
}

}  // namespace game_quest_flow_test
