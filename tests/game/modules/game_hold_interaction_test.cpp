// A player's started hold reaches the enemies through the game core: every UNIT actor of the
// player's stage receives the command, carrying the player's position; nothing else does.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/command_words.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_unit.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/modules/cached_actors.h"

namespace actor_test {

class GameHoldInteractionTest : public PlayerAITest {
protected:
    test_support::CachedActors cached_;
};

TEST_F(GameHoldInteractionTest, EveryEnemyHearsTheHoldWithThePlayersPosition) {
    if (!GetCommandWordId("player_started_hold_interaction")) RegisterCommandWord("player_started_hold_interaction", "");
    SOActor* player = SpawnPlayer(120, 80);
    SOActor* first = Spawn(Type("actors/grunt.xml", new ActorAIUnit()), ACTOR_FLAG_ALIVE, 300, 300);
    SOActor* second = Spawn(Type("actors/brute.xml", new ActorAIUnit()), ACTOR_FLAG_ALIVE, 600, 300);
    Spawn(Type("actors/rock.xml"), ACTOR_FLAG_ALIVE, 400, 400);
    // Play starts for the units: the actor cache lists them.
    for (SOActor* unit : {first, second}) cached_.Start(unit);
    const float position[3] = {120.0f, 80.0f, -5.0f};
    const struct {
        bool names_player;  // the command names the player (else the active stage is used)
        bool with_position;
    } rows[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.names_player) + " " + std::to_string(row.with_position));
        stage_.command_queue.Clear();
        Command command;
        command.InitWithCommandWord(GetCommandWordId("player_started_hold_interaction"));
        command.position[0] = command.position[1] = command.position[2] = 1.0f;
        if (row.names_player) command.object.Set(player);
        GloomkinGame::Instance().OnPlayerStartedHoldInteraction(&command, row.with_position ? position : nullptr);
        ASSERT_EQ(stage_.command_queue.Count(), 2);
        EXPECT_EQ(stage_.command_queue[0].target, first);
        EXPECT_EQ(stage_.command_queue[1].target, second);
        for (int i = 0; i < 2; i++) {
            const Command& heard = stage_.command_queue[i].command;
            EXPECT_TRUE(IsCommandWord(&heard, "player_started_hold_interaction"));
            EXPECT_EQ(heard.position[0], row.with_position ? 120.0f : 1.0f);
            EXPECT_EQ(heard.position[2], row.with_position ? -5.0f : 1.0f);
        }
    }
    stage_.command_queue.Clear();
    GloomkinGame::Instance().OnPlayerStartedHoldInteraction(nullptr, position);
    EXPECT_EQ(stage_.command_queue.Count(), 0);
}

}  // namespace actor_test
