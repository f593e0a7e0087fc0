// The game core's run on a stage: the level-start step resets the run flags, counts a level
// without units as cleared and queues the level banner of a quest's later level or challenge;
// the kill wave grows to its full radius and kills the units and breakables inside it; looping
// sounds pause under other screens and stop when the stage is left; the crash context follows
// the run; the pause command asks for the pause menu; a boosted ambient keeps black black.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tools/debug/crash_info.h"

namespace game_run_test {

std::vector<std::string> g_audio;  // "pause <channel> <0|1>", "stop <channel>"
void RecordPause(uint64_t channel, bool paused) {
    g_audio.push_back("pause " + std::to_string(channel) + " " + (paused ? "1" : "0"));
}
void RecordStop(uint64_t channel) { g_audio.push_back("stop " + std::to_string(channel)); }

class GameRunTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
        audio->DR_Audio_SetChannelPaused = RecordPause;
        audio->DR_Audio_StopChannel = RecordStop;
        g_audio.clear();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
    }
    void TearDown() override {
        LevelGenerator::Get().ResetInstructions();
        for (SOActor* actor : actors_) {
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        stage_.Free();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }
    // An actor of the game kind at (x, y) with the hit points.
    SOActor* Actor(int32_t kind, float x, float y, float hit_points = 10.0f) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x, info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.hit_points = hit_points;
        actors_.push_back(actor);
        // Play starts for it: the game core's actor cache lists it by its kind.
        game_.actor_cache->OnActorGameStart(actor);
        return actor;
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    std::vector<SOActor*> actors_;
    GloomkinGame game_;
};

TEST_F(GameRunTest, TheLevelStartResetsTheRunAndALevelWithoutUnitsStartsCleared) {
    game_.hazards_active = false;
    game_.victory_armed = true;
    game_.exit_running = true;
    game_.exit_time = 3.0f;
    game_.wave_time = 2.0f;
    game_.announcements.Add(2, "old", "", nullptr, nullptr, 1.0f);
    Actor(ACTOR_KIND_BREAKABLE, 0, 0);
    game_.OnAfterStartGame(&stage_);
    EXPECT_TRUE(game_.hazards_active);
    EXPECT_FALSE(game_.victory_armed);
    EXPECT_FALSE(game_.exit_running);
    EXPECT_EQ(0.0f, game_.exit_time);
    EXPECT_EQ(-1.0f, game_.wave_time);
    EXPECT_EQ(0, game_.announcements.queued.Count());
    EXPECT_TRUE(game_.level_cleared);  // a breakable is no unit

    Actor(ACTOR_KIND_UNIT, 100, 0);
    game_.OnAfterStartGame(&stage_);
    EXPECT_FALSE(game_.level_cleared);
}

TEST_F(GameRunTest, AQuestsLaterLevelOrChallengeGetsTheLevelBanner) {
    Quest* quest = reinterpret_cast<Quest*>(0x100);
    const struct {
        const char* name;
        Quest* quest;
        bool hub;
        int32_t level, challenges;
        const char* title;  // null: no banner
        const char* text;
    } kCases[] = {
        {"no quest", nullptr, false, 3, 1, nullptr, nullptr},
        {"the hub", quest, true, 3, 1, nullptr, nullptr},
        {"a quest's first level", quest, false, 0, 0, nullptr, nullptr},
        {"a quest's later level", quest, false, 2, 0, "ANNOUNCE_LEVEL_START", ""},
        {"a first level with a challenge", quest, false, 0, 1, "ANNOUNCE_CHALLENGE", "ANNOUNCE_LEVEL_START"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        game_.level_flow.current_quest = c.quest;
        game_.is_hub = c.hub;
        LevelInstructions& level = LevelGenerator::Get().current;
        level = LevelInstructions();
        level.node_index = c.level;
        for (int32_t i = 0; i < c.challenges; i++) level.placed_features.Add(TIP_TYPE_CHALLENGE_LEVEL);
        game_.OnAfterStartGame(&stage_);
        if (!c.title) {
            EXPECT_EQ(0, game_.announcements.queued.Count());
            continue;
        }
        ASSERT_EQ(1, game_.announcements.queued.Count());
        const Announcements::Banner& banner = game_.announcements.queued[0];
        EXPECT_EQ(1, banner.kind);
        EXPECT_EQ(4.0f, banner.duration);
        EXPECT_STREQ(c.title, banner.title.c_str());
        EXPECT_STREQ(c.text, banner.text.c_str());
    }
}

TEST_F(GameRunTest, TheKillWaveGrowsToItsFullRadiusAndKillsWhatItReaches) {
    SOActor* player = Actor(ACTOR_KIND_PLAYER, 0, 0, 50.0f);
    game_.players.players[0].Set(player);
    SOActor* near_unit = Actor(ACTOR_KIND_UNIT, 1000, 0);
    SOActor* breakable = Actor(ACTOR_KIND_BREAKABLE, 0, 3000);
    SOActor* far_unit = Actor(ACTOR_KIND_UNIT, 7900, 0);
    SOActor* collectible = Actor(ACTOR_KIND_COLLECTIBLE, 10, 10);
    game_.wave_time = 0.0f;
    game_.wave_centre[0] = game_.wave_centre[1] = 0.0f;
    // A second of steps: the wave has grown to 0.7 x 2000 = 1400 and holds the near unit.
    for (int step = 0; step < 50; step++) game_.OnStageUpdate(&stage_, 0.02f);
    EXPECT_NEAR(1400.0f, game_.GetWaveRadius(), 1.0f);
    EXPECT_EQ(ACTOR_STATE_DYING, near_unit->state);
    // Without a dealer of its own the wave credits the first living player.
    EXPECT_EQ(static_cast<dr_stage_object_t*>(player), near_unit->last_damage.dealer.Get());
    EXPECT_EQ(ACTOR_STATE_ALIVE, breakable->state);
    EXPECT_EQ(ACTOR_STATE_ALIVE, far_unit->state);
    // The full radius of 8000 after about 5.7 seconds; everything inside is dying by then.
    for (int step = 50; step < 290; step++) game_.OnStageUpdate(&stage_, 0.02f);
    EXPECT_EQ(8000.0f, game_.GetWaveRadius());
    EXPECT_EQ(ACTOR_STATE_DYING, breakable->state);
    EXPECT_EQ(ACTOR_STATE_DYING, far_unit->state);
    // Players and collectibles are not the wave's.
    EXPECT_EQ(ACTOR_STATE_ALIVE, player->state);
    EXPECT_EQ(ACTOR_STATE_ALIVE, collectible->state);
    // A unit that enters the full wave later dies too, credited to the wave's own dealer.
    SOActor* late = Actor(ACTOR_KIND_UNIT, -500, 500);
    game_.wave_dealer.Set(collectible);
    game_.OnStageUpdate(&stage_, 0.02f);
    EXPECT_EQ(ACTOR_STATE_DYING, late->state);
    EXPECT_EQ(static_cast<dr_stage_object_t*>(collectible), late->last_damage.dealer.Get());
}

TEST_F(GameRunTest, LoopingSoundsPauseUnderOtherScreensAndStopWhenTheStageIsLeft) {
    services_.StartScreenManager("<?xml version=\"1.0\"?>\n<root/>");
    ScreenManager& screens = ScreenManager::Instance();
    Screen stage_screen, pause_screen;
    stage_screen.SetName("Stage");
    pause_screen.SetName("PauseMenu");
    game_.AddLoopingSound(7);
    game_.AddLoopingSound(9);
    game_.AddLoopingSound(11);
    game_.RemoveLoopingSound(9);
    float dt = 0.02f;
    screens.screen_stack.Add(&stage_screen);
    game_.Update(&dt);
    screens.screen_stack.Add(&pause_screen);
    game_.Update(&dt);
    screens.screen_stack.Clear();
    game_.Update(&dt);  // no screen: nothing changes
    game_.OnStageScreenLeft(&stage_screen, &stage_);
    EXPECT_EQ(std::vector<std::string>({"pause 7 0", "pause 11 0", "pause 7 1", "pause 11 1", "stop 7", "stop 11"}),
              g_audio);
    EXPECT_EQ(0, game_.looping_sounds.Count());
    EXPECT_FALSE(stage_.initialised);  // the stage is freed as it is left
}

TEST_F(GameRunTest, TheCrashContextFollowsTheRun) {
    CrashInfo& crash = CrashInfo::Instance();
    const CrashInfo saved = crash;
    crash.enabled = crash.tracking = true;  // as after a clean previous session
    game_.StartGame(&stage_);
    EXPECT_STREQ("playing", crash.context.c_str());
    game_.OnStageScreenLeft(nullptr, &stage_);
    EXPECT_STREQ("", crash.context.c_str());
    // Play started inside the stage-loading task: the record takes the text in the next frame.
    std::thread loader([&] { game_.StartGame(&stage_); });
    loader.join();
    EXPECT_STREQ("", crash.context.c_str());
    float dt = 0.02f;
    game_.Update(&dt);
    EXPECT_STREQ("playing", crash.context.c_str());
    crash = saved;
}

TEST_F(GameRunTest, ThePauseCommandAsksForThePauseMenuOnce) {
    game_.pause_command_word = 42;
    game_.loadout_request = 2;
    Command other, pause;
    other.command_word = 41;
    pause.command_word = 42;
    game_.OnStageCommand(&other);
    EXPECT_FALSE(game_.pause_requested);
    game_.OnStageCommand(&pause);
    EXPECT_TRUE(game_.pause_requested);
    game_.OnStageScreenUpdated(&stage_, 0.02f);
    EXPECT_FALSE(game_.pause_requested);
    EXPECT_EQ(-1, game_.loadout_request);
}

TEST_F(GameRunTest, ABoostedAmbientAddsUpToOneAndBlackStaysBlack) {
    const struct {
        float r, g, b;
        float expected[3];
    } kCases[] = {
        {0.1f, 0.2f, 0.1f, {0.25f, 0.5f, 0.25f}},
        {0.5f, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f}},  // already adds up to more than 1
        {0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        stage_.SetAmbientLight(c.r, c.g, c.b);
        GloomkinGame::BoostAmbientLight(&stage_);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(c.expected[i], stage_.ambient_light[i]) << i;
    }
}

TEST_F(GameRunTest, TheStageRunsAtTheCurvesTimeScaleOrStandsWithFreezeTime) {
    const struct {
        const char* graph;  // null: none
        bool freeze;
        float expected;
    } kCases[] = {{nullptr, false, 1.0f}, {nullptr, true, 0.0f}, {"0,0.5,1,0.5", false, 0.5f}, {"0,0.5,1,0.5", true, 0.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.graph ? c.graph : "no graph") << " freeze " << c.freeze);
        stage_.key_values.Clear();
        if (c.graph) stage_.key_values.SetKeyValueString("tdelta_graph", c.graph);
        game_.ReadTimeScaleGraph(&stage_);
        game_.freeze_time = c.freeze;
        game_.OnStageScreenUpdate(&stage_, nullptr, 0.02f);
        EXPECT_EQ(c.expected, stage_.time_scale);
    }
}

TEST_F(GameRunTest, TheLevelCountsAsClearedOutsideTheHubOnly) {
    Stage::SetActive(&stage_);
    const struct {
        bool cleared, hub, expected;
    } kCases[] = {{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const auto& c : kCases) {
        game_.level_cleared = c.cleared;
        stage_.key_values.SetKeyValueBoolean("is_hub", c.hub);
        EXPECT_EQ(c.expected, game_.IsLevelClearedOutsideHub()) << c.cleared << c.hub;
    }
    Stage::SetActive(nullptr);
}

}  // namespace game_run_test
