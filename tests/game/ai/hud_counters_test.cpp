// What the HUD's counters read through the game core's services from the players' AI and saves:
// the coins of every player plus the world's "COIN" currency, the first player's run time, and
// a player's dash charges with how many are ready.
#include "game/saves/save_services.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace actor_test {

class HudCountersTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        InstallSaveServices(&GloomkinGame::Instance().services);
    }
};

TEST_F(HudCountersTest, TheCoinCounterAddsEveryPlayersCoinsToTheWorldsAndTheTimeIsTheFirstPlayers) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    ASSERT_TRUE(services.get_coin_total && services.get_play_seconds);
    ScopedWorldState world;
    EXPECT_EQ(services.get_coin_total(), 0);
    EXPECT_FLOAT_EQ(services.get_play_seconds(), 0.0f);

    SOActor* first = SpawnPlayer(100, 100);
    SOActor* second = SpawnPlayer(200, 100);
    AI(first)->player_data.stats.coins = 1200000;
    AI(second)->player_data.stats.coins = 34;
    AI(first)->player_data.stats.time_spent = 75.5;
    AI(second)->player_data.stats.time_spent = 3.0;
    world->currencies.SetCurrencyToValue("COIN", 1000);
    EXPECT_EQ(services.get_coin_total(), 1200000 + 34 + 1000);
    EXPECT_FLOAT_EQ(services.get_play_seconds(), 75.5f);
    RemovePlayer(second);
    EXPECT_EQ(services.get_coin_total(), 1200000 + 1000);
}

TEST_F(HudCountersTest, ADashPipRowCountsThePlayersChargesAndTheReadyOnesWithinThem) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    ASSERT_TRUE(services.get_dash_charges);
    SOActor* player = SpawnPlayer();
    const int32_t max = PState(player)->GetMaxDashCharges(player);
    ASSERT_GT(max, 0);
    const struct {
        float charges;
        int32_t ready;
    } rows[] = {{0.0f, 0}, {1.5f, 1}, {static_cast<float>(max), max}, {max + 2.0f, max}, {-1.0f, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charges);
        PState(player)->dash_charges = row.charges;
        int32_t count = -1, available = -1;
        EXPECT_TRUE(services.get_dash_charges(player, &count, &available));
        EXPECT_EQ(count, max);
        EXPECT_EQ(available, row.ready);
    }
    // An actor without player AI has no pips.
    SOActor* other = Spawn(Type("actors/other.xml", new ActorAIBase("Base")), ACTOR_FLAG_ALIVE, 300, 300);
    int32_t count = 0, available = 0;
    EXPECT_FALSE(services.get_dash_charges(other, &count, &available));
}

}  // namespace actor_test
