// The collectibles' AI: automatic collection after the first 0.3 seconds by type, the spin
// speed, the magnet that never overshoots, and the level-ending magnet that reaches far and
// stops the collectible colliding.
#include <cmath>
#include <vector>

#include "framework/actors/actor_interaction.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

class CollectibleAITest : public PlayerAITest {
protected:
    SOActor* Collectible(const std::string& name, const std::string& keys, float x, float y,
                         const std::string& attributes = "") {
        SOActor* actor = Spawn(TypeWith(name, new ActorAICollectible(), Custom(keys), attributes), ACTOR_FLAG_ALIVE, x, y);
        actor->id = "loot";
        return actor;
    }
    static std::string FloatValue(const char* key, float value) {
        return std::string("<node id=\"") + key + "\" type=\"FLOAT\" value=\"" + std::to_string(value) + "\"/>";
    }
    // The commands queued for the actor this step: "word value".
    std::vector<std::string> QueuedFor(SOActor* actor) const {
        std::vector<std::string> lines;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target != actor) continue;
            lines.push_back(std::string(GetCommandWordName(entry.command.command_word)) + " " +
                            std::to_string(entry.command.integer_value));
        }
        return lines;
    }
};

TEST_F(CollectibleAITest, APlayerCloseByCollectsItAfterItsFirstThreeTenthsBySeconds) {
    const struct {
        const char* type;
        const char* command;
    } rows[] = {{"actors/coin.xml", "add_coin 1"},
                {"actors/coin_10.xml", "add_coin 10"},
                {"actors/blood-crystal.xml", "add_bloodstone 1"},
                {"actors/gem.xml", nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        SOActor* player = SpawnPlayer(100, 100);
        SOActor* loot = Collectible(row.type, FloatValue("auto_collect_radius", 24.0f), 110, 100);
        EXPECT_EQ(SOActor::GetActorKind(loot), ACTOR_KIND_COLLECTIBLE);
        test_support::ClearMessages();
        Tick(250);
        Think(loot, 0.25f);
        EXPECT_TRUE(QueuedFor(player).empty());
        Tick(100);
        Think(loot, 0.1f);
        if (row.command) {
            EXPECT_EQ(QueuedFor(player), std::vector<std::string>{row.command});
            EXPECT_EQ(loot->state, ACTOR_STATE_DYING);
        } else {
            EXPECT_TRUE(QueuedFor(player).empty());
            EXPECT_EQ(LogCount("unkown collectible type with auto collect actors/gem.xml"), 1);
            EXPECT_NE(loot->state, ACTOR_STATE_DYING);
        }
        stage_.command_queue.Clear();
        stage_.DeleteStageObject(loot);
        stage_.DeleteStageObject(player);
    }
}

TEST_F(CollectibleAITest, ItSettlesOnTheGroundAndItsPickupWaitsAThreeTenthsSecond) {
    GroundTileType floor;
    StageCell* cell = stage_.GetCellAtPosition(100, 100);
    ASSERT_TRUE(cell);
    cell->tile_type = &floor;
    File("actors/item.xml", TypeFile("<node id=\"actor_flags\" value=\"AFFECTED_BY_GRAVITY\"/>", "",
                                     "<array id=\"ANIMATIONS\"><node id=\"effect\" "
                                     "forced_animation_length_in_seconds=\"1\"/></array>"
                                     "<array id=\"INTERACTIONS\"><node interaction_0_id=\"pickup\"/></array>"));
    ActorType* type = ActorType::LoadActorType("actors/item.xml");
    delete type->ai;
    type->ai = new ActorAICollectible();
    SOActor* loot = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
    // Its model glows black.
    const float* glow = loot->model_renderable.default_glow;
    EXPECT_EQ(std::vector<float>(glow, glow + 4), std::vector<float>({0, 0, 0, 1}));
    ActorInteraction* pickup = loot->FindInteraction("pickup");
    ASSERT_TRUE(pickup);
    EXPECT_FALSE(pickup->enabled);
    loot->transform.position[2] = -20.0f;  // still falling
    loot->linear_velocity[2] = 50.0f;
    Think(loot, 0.02f);
    EXPECT_TRUE(loot->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY));
    EXPECT_FALSE(loot->FindPlayingAnimation("effect"));
    loot->transform.position[2] = 0.0f;  // resting
    loot->linear_velocity[2] = 0.0f;
    Think(loot, 0.02f);
    EXPECT_FALSE(loot->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY));
    EXPECT_TRUE(loot->FindPlayingAnimation("effect"));
    Tick(400);
    Think(loot, 0.02f);
    EXPECT_TRUE(pickup->enabled);
    cell->tile_type = nullptr;
}

TEST_F(CollectibleAITest, ItSpinsAtOnePointThreeTimesItsRotationSpeed) {
    SOActor* loot = Collectible("actors/spinner.xml", FloatValue("rotation_speed_min", 1.0f), 100, 100);
    EXPECT_FLOAT_EQ(dynamic_cast<ActorAICollectible*>(loot->GetAI())->rotation_speed, 1.3f);
    const float before = loot->transform.GetAngle();
    Think(loot, 0.5f);
    EXPECT_FLOAT_EQ(loot->transform.GetAngle() - before, 0.65f);
}

TEST_F(CollectibleAITest, TheMagnetArrivesInOneStepWithoutOvershooting) {
    SOActor* player = SpawnPlayer(100, 100);
    (void)player;
    SOActor* loot = Collectible("actors/magnet.xml", FloatValue("seek_player_range", 100.0f), 101, 100,
                                "<node id=\"max_move_speed\" value=\"200\"/>");
    Think(loot, 0.016f);
    EXPECT_FLOAT_EQ(loot->linear_velocity[0], -62.5f);
    EXPECT_FLOAT_EQ(loot->linear_velocity[1], 0.0f);
    EXPECT_FLOAT_EQ(loot->linear_velocity[2], 0.0f);

    // Out of reach it stays.
    loot->linear_velocity[0] = 0.0f;
    stage_.SetStageObjectPosition(loot, vec3_t{300, 100, 0});
    Think(loot, 0.016f);
    EXPECT_FLOAT_EQ(loot->linear_velocity[0], 0.0f);
}

TEST_F(CollectibleAITest, WhenTheLevelEndsFarCollectiblesFlyToThePlayerAndStopColliding) {
    SOActor* player = SpawnPlayer(100, 100);
    SOActor* loot = Collectible("actors/far.xml", FloatValue("seek_player_range", 100.0f), 3100, 100,
                                "<node id=\"max_move_speed\" value=\"200\"/>");
    ActorAICollectible* ai = dynamic_cast<ActorAICollectible*>(loot->GetAI());
    Think(loot, 0.016f);
    EXPECT_FLOAT_EQ(loot->linear_velocity[0], 0.0f);
    EXPECT_FALSE(ai->magnet_all);

    PState(player)->celebrating = true;
    Think(loot, 0.016f);
    EXPECT_TRUE(ai->magnet_all);
    const float h = (1.0f - 3000.0f / 4000.0f + 0.05f) * 1.5f;
    EXPECT_FLOAT_EQ(loot->linear_velocity[0], -h * 1500.0f);
    EXPECT_EQ(ai->CanCollideWith(loot, player), loot->GetAge() <= 0.5f * loot->random_phase + 1.0f);
    Tick(2000);
    EXPECT_FALSE(ai->CanCollideWith(loot, player));
}

}  // namespace actor_test
