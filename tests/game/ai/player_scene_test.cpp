// The player in a running stage, driven by synthetic input through whole stage steps: it
// walks while a move key is held, dashes on the DASH button's command, takes a hit dealt
// through the stage's damage, collects a coin dropped at its feet, and picks up a key lying
// within reach onto the key ring.
#include <cmath>

#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"
#include "framework/actors/actor_interaction.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/saves/key_ring.h"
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
        framework.setting_handles[SETTING_update_interactions] = &interactions_;
        framework.setting_handles[SETTING_enabled_update] = &update_;
        collisions_.value = true;
        interactions_.value = true;
        update_.value = true;
        ai_.value = true;
        max_lights_.value = 8;
        // Flat ground at height 0 under every cell.
        FlattenFloor();
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = nullptr;
        framework.setting_handles[SETTING_enabled_ai] = nullptr;
        framework.setting_handles[SETTING_max_dynamic_lights_per_actor] = nullptr;
        framework.setting_handles[SETTING_update_interactions] = nullptr;
        framework.setting_handles[SETTING_enabled_update] = nullptr;
        framework.DeleteDelegates();
        PlayerAITest::TearDown();
    }

    KeyValueBoolean collisions_{"enabled_collisions"};
    KeyValueBoolean ai_{"enabled_ai"};
    KeyValueInteger max_lights_{"max_dynamic_lights_per_actor"};
    KeyValueBoolean interactions_{"update_interactions"};
    KeyValueBoolean update_{"enabled_update"};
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

// The key's "pickup" interaction fires when the player comes within reach; the player's
// inventory takes the key onto the ring, tells the player's affixes and lets the key die.
TEST_F(PlayerSceneTest, APlayerWithinReachPicksAKeyUpOntoTheKeyRing) {
    RegisterGameCommandWordTable();  // the pick-up word the interaction sends
    GXItem::Services().take_collectible_content = TakeCollectibleContent;
    stage_.StartGame();
    SOActor* player = SpawnPlayer(300, 300);
    Triggers(player);
    // Interactions are offered to the actors of the controller players.
    ControllerButtons::Global().SetPlayerActor(0, player);
    const std::string pickup =
        "<array id=\"INTERACTIONS\"><node interaction_0_id=\"pickup\" interaction_0_trigger=\"ENTER_RADIUS\" "
        "interaction_0_radius=\"24\" interaction_0_localize=\"0\" interaction_0_text=\"Key\" "
        "interaction_0_command_to_send_to_activator_actor=\"interaction_pick_up\"/></array>";
    SOActor* key = Spawn(TypeWith("actors/keys/key-test.xml", new ActorAICollectible(),
                                  Custom(StringValue("key_id", "gate")) + pickup),
                         ACTOR_FLAG_ALIVE, 380, 300);
    // Whole frames: the interactions are scanned around the players once per update.
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; i++) stage_.Update(0.02f);
    };
    run(20);
    EXPECT_FALSE(KeyRing::Instance().HasKey("gate"));
    EXPECT_EQ(key->state, ACTOR_STATE_ALIVE);

    stage_.SetStageObjectPosition(key, vec3_t{310, 300, 0});
    run(10);
    EXPECT_TRUE(KeyRing::Instance().HasKey("gate"));
    EXPECT_EQ(KeyRing::Instance().GetKeyCount("gate"), 1);
    EXPECT_NE(key->state, ACTOR_STATE_ALIVE);
    EXPECT_EQ(TriggerKinds(player), (std::vector<int32_t>{TRIGGER_KEY_PICKED}));
    ControllerButtons::Global().SetPlayerActor(0, nullptr);
    KeyRing::Instance().Clear();
    GXItem::Services().take_collectible_content = nullptr;
}

}  // namespace actor_test
