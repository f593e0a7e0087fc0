// The player AI's answers to the game core through its services: a player's birth flag, its
// blocking flag and the charge of its COMPLETE hold, read and set by the core; actors without
// player AI give no answer.
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "game/flow/gloomkin_roadmaps.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

TEST_F(PlayerAITest, TheCoreReadsAPlayersBirthBlockingAndChargeThroughItsServices) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    ASSERT_TRUE(services.get_player_ai_flags && services.set_player_birth_flag && services.set_player_blocking_flag);
    const struct {
        const char* name;
        bool birth_pending;
        bool celebrating;
        float hold_time;
        float charge_fraction;
        bool controllable;
    } rows[] = {
        {"idle", false, false, 0.0f, 0.0f, true},
        {"waits for its birth", true, false, 0.0f, 0.0f, false},
        {"celebrates", false, true, 0.0f, 0.0f, false},
        {"holds COMPLETE", false, false, 0.5f, 0.25f, true},
        {"full hold while celebrating", false, true, 2.0f, 1.0f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* player = SpawnPlayer();
        PState(player)->birth_pending = row.birth_pending;
        PState(player)->celebrating = row.celebrating;
        AI(player)->complete_hold_time = row.hold_time;
        PlayerAIFlags flags;
        ASSERT_TRUE(services.get_player_ai_flags(player, &flags));
        EXPECT_EQ(flags.birth, row.birth_pending);
        EXPECT_EQ(flags.blocking, row.celebrating);
        EXPECT_FLOAT_EQ(flags.charge_fraction, row.charge_fraction);
        EXPECT_EQ(ActorAIPlayer::IsControllable(player), row.controllable);
        // The held test the player manager's controllable test reads agrees with the flags.
        ASSERT_NE(services.is_player_held, nullptr);
        EXPECT_EQ(services.is_player_held(player), row.birth_pending || row.celebrating);
        EXPECT_EQ(PlayerManager::IsControllable(player), row.controllable);
        EXPECT_FALSE(flags.inactive);
        stage_.DeleteStageObject(player);
    }
    // A player of the game's alternative player type is out of play: it has no ground marks.
    SOActor* player = SpawnPlayer();
    GloomkinGame::Instance().alternative_player_type = player->actor_type;
    PlayerAIFlags flags;
    ASSERT_TRUE(services.get_player_ai_flags(player, &flags));
    EXPECT_TRUE(flags.inactive);
    GloomkinGame::Instance().alternative_player_type = nullptr;
    stage_.DeleteStageObject(player);
}

TEST_F(PlayerAITest, TheCoreSetsTheBirthAndBlockingFlagsThatHoldThePlayersInput) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    const struct {
        const char* name;
        void (*set)(SOActor*, bool);
        bool PlayerAIState::*flag;
    } rows[] = {
        {"birth", services.set_player_birth_flag, &PlayerAIState::birth_pending},
        {"blocking", services.set_player_blocking_flag, &PlayerAIState::celebrating},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* player = SpawnPlayer();
        Equip(player);
        ItemCalls().clear();
        ActorAIPlayer* ai = AI(player);
        row.set(player, true);
        EXPECT_TRUE(PState(player)->*row.flag);
        EXPECT_FALSE(ActorAIPlayer::IsControllable(player));
        ai->HandleInputAction(player, g_game_buttons.attack_1);
        EXPECT_TRUE(ItemCalls().empty());
        row.set(player, false);
        EXPECT_FALSE(PState(player)->*row.flag);
        ai->HandleInputAction(player, g_game_buttons.attack_1);
        EXPECT_EQ(ItemCalls(), std::vector<std::string>{"primary attack"});
        stage_.DeleteStageObject(player);
    }
}

TEST_F(PlayerAITest, AnActorWithoutPlayerAIHasNoFlagsAndIgnoresTheSetters) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    SOActor* unit = Spawn(Type("actors/unit.xml", new ActorAIBase("Base")));
    State(unit)->actor_kind = ACTOR_KIND_UNIT;
    for (SOActor* actor : {unit, static_cast<SOActor*>(nullptr)}) {
        PlayerAIFlags flags;
        flags.birth = true;
        flags.charge_fraction = 0.5f;
        EXPECT_FALSE(services.get_player_ai_flags(actor, &flags));
        EXPECT_FALSE(services.is_player_held(actor));
        EXPECT_TRUE(flags.birth);  // untouched
        EXPECT_FLOAT_EQ(flags.charge_fraction, 0.5f);
        services.set_player_birth_flag(actor, true);
        services.set_player_blocking_flag(actor, true);
    }
    EXPECT_EQ(GetPlayerAIState(unit), nullptr);
}

TEST_F(PlayerAITest, TheCoreReadsThePathAPlayerFollowsUntilItsEnd) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    ASSERT_NE(services.get_player_path_points, nullptr);
    SOActor* player = SpawnPlayer();
    ActorAIPlayer* ai = AI(player);
    const vec3_t points[] = {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}};
    ai->path_follower.SetPoints(points, 3, false, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    const struct {
        const char* name;
        bool follow;
        bool finished;
        int count;
    } rows[] = {{"not following", false, false, 0}, {"following", true, false, 3}, {"at its end", true, true, 0}};
    Array<vec3_t> read;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        read.Add(vec3_t{1, 2, 3});  // what the list held before goes
        ai->follow_path = row.follow;
        ai->path_follower.finished = row.finished;
        services.get_player_path_points(player, &read);
        ASSERT_EQ(read.Count(), row.count);
        if (row.count) {
            EXPECT_FLOAT_EQ(read[2].y, 200.0f);
        }
    }
    read.Add(vec3_t{1, 2, 3});
    services.get_player_path_points(nullptr, &read);
    EXPECT_EQ(read.Count(), 0);
    stage_.DeleteStageObject(player);
}

using PlayerAIServicesWiringTest = GameAITest;

TEST_F(PlayerAIServicesWiringTest, TheGameFillsThePlayerAISlotsWhenItInstallsItsServices) {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    const GloomkinGameServices saved = services;
    const ActorMovementServices saved_movement = GetActorMovementServices();
    const RoadmapTrapServices saved_traps = GetRoadmapTrapServices();
    RemovePlayerAIServices(&services);
    InstallGloomkinRoadmapServices();
    EXPECT_TRUE(services.get_player_ai_flags && services.is_player_held && services.set_player_birth_flag &&
                services.set_player_blocking_flag);
    RemoveGloomkinRoadmapServices();
    EXPECT_FALSE(services.get_player_ai_flags || services.is_player_held || services.set_player_birth_flag ||
                 services.set_player_blocking_flag);
    services = saved;
    GetActorMovementServices() = saved_movement;
    GetRoadmapTrapServices() = saved_traps;
}

}  // namespace actor_test
