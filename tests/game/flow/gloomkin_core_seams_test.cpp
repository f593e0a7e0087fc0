// The framework's and tools' questions about players, answered from the game core once the
// program installs its seams: the combat slots, the game camera's host, the markers' players
// and the crash report's players.
#include <gtest/gtest.h>

#include <string>

#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/flow/gloomkin_core_seams.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tools/debug/crash_info.h"

namespace actor_test {

class GloomkinCoreSeamsTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        saved_combat_ = GetCombatServices();
        InstallGloomkinCoreSeams();
    }
    void TearDown() override {
        RemoveGloomkinCoreSeams();
        GetCombatServices() = saved_combat_;
        GloomkinGame::Instance().auto_path = false;
        PlayerAITest::TearDown();
    }
    CombatServices saved_combat_;
};

TEST_F(GloomkinCoreSeamsTest, InstallFillsEverySeamAndRemoveEmptiesIt) {
    GloomkinGame& core = GloomkinGame::Instance();
    auto filled = [&]() {
        const CombatServices& combat = GetCombatServices();
        return std::string() + (combat.get_auto_path_direction ? "A" : "-") +
               (combat.get_player_aim_direction ? "B" : "-") + (combat.player_count ? "C" : "-") +
               (combat.player_visibility ? "D" : "-") +
               (dynamic_cast<GloomkinCoreCameraHost*>(core.camera.camera.GetHost()) ? "E" : "-") +
               (dynamic_cast<GloomkinMarkerActorSource*>(SOMarker::GetActorSource()) ? "F" : "-");
    };
    EXPECT_EQ(filled(), "ABCDEF");
    RemoveGloomkinCoreSeams();
    EXPECT_EQ(filled(), "------");
    // The camera is back with the core's own host (the settings' blend rate), not without one.
    EXPECT_EQ(core.camera.camera.GetHost(), &core.camera.host);
    InstallGloomkinCoreSeams();
}

TEST_F(GloomkinCoreSeamsTest, PlayerSlotsAnswerTheCountsAndPlayers) {
    SOActor* first = SpawnPlayer(100, 100);
    SOActor* second = SpawnPlayer(300, 200);
    first->transform.stage_position[2] = -7.0f;
    const struct {
        int32_t count;       // the player manager's slots
        bool second_placed;  // slot 1 holds the second player
        int players;         // what every seam answers as the count
        bool second_seen;    // slot 1 answers the second player
    } rows[] = {
        {0, true, 0, false},
        {1, true, 1, false},
        {2, false, 2, false},
        {2, true, 2, true},
        {9, true, 4, true},  // never more slots than the manager holds
    };
    PlayerManager& players = GloomkinGame::Instance().players;
    GloomkinCoreCameraHost camera;
    GloomkinCrashInfoSource crash;
    GloomkinMarkerActorSource markers;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " " + std::to_string(row.second_placed));
        players.players[0].Set(first);
        players.players[1].Set(row.second_placed ? second : nullptr);
        players.count = row.count;
        EXPECT_EQ(GetCombatServices().player_count(), row.players);
        EXPECT_EQ(camera.GetPlayerCount(), row.players);
        EXPECT_EQ(crash.GetPlayerCount(), row.players);
        EXPECT_EQ(camera.GetPlayer(0), row.players > 0 ? first : nullptr);
        EXPECT_EQ(camera.GetLivingPlayer(1), row.second_seen ? second : nullptr);
        EXPECT_EQ(camera.GetPlayer(-1), nullptr);
        EXPECT_EQ(camera.GetPlayer(row.players), nullptr);
        CrashInfoPlayer record;
        EXPECT_EQ(crash.GetPlayer(1, &record), row.second_seen);
        if (row.players > 0) {
            ASSERT_TRUE(crash.GetPlayer(0, &record));
            EXPECT_EQ(record.position[0], 100.0f);
            EXPECT_EQ(record.position[1], 100.0f);
            EXPECT_EQ(record.position[2], -7.0f);
        }
        Array<MarkerActor> found;
        markers.GetPlayerActors(&stage_, &found);
        ASSERT_EQ(found.Count(), row.players == 0 ? 0 : row.second_seen ? 2 : 1);
        if (found.Count() > 0) {
            EXPECT_EQ(found[0].object, first);
        }
        if (found.Count() > 1) {
            EXPECT_EQ(found[1].object, second);
        }
    }
}

TEST_F(GloomkinCoreSeamsTest, AutoPathFollowsThePlayersRouteOnlyInAutoPathMode) {
    SOActor* player = SpawnPlayer(100, 100);
    SOActor* other = Spawn(Type("actors/rock.xml"), ACTOR_FLAG_ALIVE, 200, 200);
    const struct {
        bool mode;
        bool is_player;
        bool answers;
    } rows[] = {
        {false, true, false},
        {true, true, true},
        {true, false, false},
        {false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.is_player));
        GloomkinGame::Instance().auto_path = row.mode;
        vec3_t direction{9, 9, 9};
        EXPECT_EQ(GetCombatServices().get_auto_path_direction(row.is_player ? player : other, &direction),
                  row.answers);
        // Without a path to follow the route gives no direction.
        if (row.answers) {
            EXPECT_EQ(direction.x * direction.x + direction.y * direction.y, 0.0f);
        }
    }
    // Only a player aims; another actor has no input.
    const vec3_t aim = GetCombatServices().get_player_aim_direction(other);
    EXPECT_EQ(aim.x, 0.0f);
    EXPECT_EQ(aim.y, 0.0f);
}

TEST_F(GloomkinCoreSeamsTest, APlayerWaitingForItsBirthIsInvisible) {
    SOActor* player = SpawnPlayer(100, 100);
    PlayerSlots::Put(player);
    EXPECT_EQ(GetCombatServices().player_visibility(player), 1.0f);
    GetPlayerAIState(player)->birth_pending = true;
    EXPECT_EQ(GetCombatServices().player_visibility(player), 0.0f);
}

TEST_F(GloomkinCoreSeamsTest, TheCameraFramesThePlayersInteractionsAndRemoteTargets) {
    SOActor* player = SpawnPlayer(100, 100);
    SOActor* chest = Spawn(Type("actors/chest.xml"), ACTOR_FLAG_ALIVE, 150, 100);
    SOActor* lever = Spawn(Type("actors/lever.xml"), ACTOR_FLAG_ALIVE, 400, 100);
    PlayerSlots::Put(player);
    ActorInteraction open, pull;
    open.id = "open";
    pull.id = "pull";
    ActorInteractionInstanceManager* instances = stage_.GetInteractionInstances();
    ASSERT_NE(instances, nullptr);
    ActorInteractionInstance* opening = instances->FindOrCreate(&open, player, chest);
    instances->FindOrCreate(&pull, player, lever);  // offered, not performed
    opening->active = true;
    GloomkinCoreCameraHost camera;
    Array<GameCameraInteraction> interactions;
    camera.GetInteractions(player, &interactions);
    ASSERT_EQ(interactions.Count(), 1);
    EXPECT_EQ(interactions[0].owner, chest);
    interactions.Clear();
    camera.GetInteractions(chest, &interactions);
    EXPECT_EQ(interactions.Count(), 0);
    instances->Clear();

    PlayerRemoteInfo info;
    StageObjectHandle handle;
    handle.Set(lever);
    info.objects.Add(handle);
    info.age = 0.25f;
    GetPlayerAIState(player)->remote_infos.Add(info);
    Array<GameCameraRemoteTargets> remote;
    camera.GetRemoteTargets(player, &remote);
    ASSERT_EQ(remote.Count(), 1);
    ASSERT_EQ(remote[0].objects.Count(), 1);
    EXPECT_EQ(GetStageObject(remote[0].objects[0]), lever);
    EXPECT_EQ(remote[0].progress, 0.25f);
    remote.Clear();
    camera.GetRemoteTargets(chest, &remote);
    EXPECT_EQ(remote.Count(), 0);
}

}  // namespace actor_test
