// The player in a running stage, driven by synthetic input through whole stage steps: it
// walks while a move key is held, dashes on the DASH button's command, takes a hit dealt
// through the stage's damage, and collects a coin dropped at its feet.
#include <cmath>

#include "framework/flow/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

namespace {

const int kKeyD = 68;

float Distance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The stage steps only under an active delegate.
class SceneDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Scene"; }
};

class PlayerSceneTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.AddDelegate(new SceneDelegate());
        framework.SetActiveDelegate("Scene");
        framework.setting_handles[SETTING_enabled_collisions] = &collisions_;
        framework.setting_handles[SETTING_enabled_ai] = &ai_;
        framework.setting_handles[SETTING_max_dynamic_lights_per_actor] = &max_lights_;
        collisions_.value = true;
        ai_.value = true;
        max_lights_.value = 8;
        // Flat ground at height 0 under every cell.
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                if (StageCell* cell = stage_.GetCell(x, y)) {
                    cell->tile_type = &floor_;
                    cell->SetHeight(0.0f);
                }
            }
        }
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = nullptr;
        framework.setting_handles[SETTING_enabled_ai] = nullptr;
        framework.setting_handles[SETTING_max_dynamic_lights_per_actor] = nullptr;
        framework.DeleteDelegates();
        PlayerAITest::TearDown();
    }

    GroundTileType floor_;
    KeyValueBoolean collisions_{"enabled_collisions"};
    KeyValueBoolean ai_{"enabled_ai"};
    KeyValueInteger max_lights_{"max_dynamic_lights_per_actor"};
};

}  // namespace

TEST_F(PlayerSceneTest, InARunningStageThePlayerWalksDashesIsHitAndCollectsACoin) {
    stage_.StartGame();
    SOActor* player = SpawnPlayer(300, 300);
    Triggers(player);
    ASSERT_TRUE(player->IsAwake());
    ActorAIPlayer* ai = AI(player);
    PState(player)->dash_charges = 3.0f;
    const auto run = [&](int steps) {
        for (int i = 0; i < steps; i++) stage_.Step(0.02f);
    };

    // Walking while the key is held.
    const float start[2] = {player->transform.position[0], player->transform.position[1]};
    DRI_Engine.key_states[kKeyD] = 1;
    run(50);
    DRI_Engine.key_states[kKeyD] = 0;
    run(25);
    const float walked[2] = {player->transform.position[0], player->transform.position[1]};
    EXPECT_GT(Distance(start, walked), 10.0f);

    // The DASH button's command: one charge spent and the whole dash range covered.
    Command dash;
    dash.InitWithCommandWord(GetCommandWordId("controller_button_down"));
    dash.integer_value = g_game_buttons.dash;
    stage_.QueueActorCommand(player, &dash);
    run(40);
    const float dashed[2] = {player->transform.position[0], player->transform.position[1]};
    EXPECT_NEAR(Distance(walked, dashed), GetPlayerDashRange(), 5.0f);
    EXPECT_LT(PState(player)->dash_charges, 3.0f);
    EXPECT_TRUE(player->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_EQ(Feedback("sound sfx/player/player-dash").size(), 1u);

    // A plain actor hits it through the stage's damage.
    SOActor* attacker = Spawn(Type("actors/attacker.xml", new ActorAIBase("Base")), ACTOR_FLAG_ALIVE, 500, 500);
    EXPECT_TRUE(stage_.DealDamage(attacker, player, 0, 30.0f));
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 70.0f);
    EXPECT_EQ(TriggerKinds(player), (std::vector<int32_t>{kAffixTriggerDash, 2, 3}));
    EXPECT_TRUE(player->FindPlayingAnimation("receive_damage"));

    // A coin dropped at its feet is collected once it is 0.3 seconds old.
    SOActor* coin = Spawn(TypeWith("actors/coin.xml", new ActorAICollectible(),
                                   Custom("<node id=\"auto_collect_radius\" type=\"FLOAT\" value=\"24\"/>")),
                          ACTOR_FLAG_ALIVE, player->transform.position[0] + 5.0f, player->transform.position[1]);
    run(10);
    EXPECT_EQ(ai->player_data.stats.coins, 0);
    run(10);
    EXPECT_EQ(ai->player_data.stats.coins, 1);
    EXPECT_NE(coin->state, ACTOR_STATE_ALIVE);
}

}  // namespace actor_test
