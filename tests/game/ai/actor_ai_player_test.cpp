// The player's AI: walking from the move keys, the eased dash with its charges and their
// sounds and control pictures, the one pending action, damage reactions with the affix
// triggers, the low-health flashes, the COMPLETE hold, the play_on_create checks and the
// player's command words.
#include <cmath>

#include "game/items/upgrades.h"
#include "game/levelgen/prefab_placer.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace actor_test {

namespace {

const int kKeyD = 68;
const int kKeyR = 82;
const char kCylinder[] =
    "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"16\"/>"
    "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";

}  // namespace

TEST_F(PlayerAITest, WalksWhereTheMoveKeysPointWhileItsWalkAnimationPlays) {
    SOActor* player = SpawnPlayer();
    ASSERT_TRUE(PState(player));
    ASSERT_TRUE(player->FindPlayingAnimationByCategory("walk"));
    DRI_Engine.key_states[kKeyD] = 1;
    const dr_vector2_t move = GetPlayerMoveDirection(0);
    ASSERT_NEAR(move.x * move.x + move.y * move.y, 1.0f, 1e-5f);
    Think(player, 0.02f);
    EXPECT_FLOAT_EQ(player->intent.direction[0], move.x);
    EXPECT_FLOAT_EQ(player->intent.direction[1], move.y);

    player->PlayAnimation("receive_damage");  // a stagger halves the walk
    Think(player, 0.02f);
    EXPECT_FLOAT_EQ(player->intent.direction[1], 0.5f * move.y);

    player->PlayAnimation("attack");  // no walking during an attack
    Think(player, 0.02f);
    EXPECT_FLOAT_EQ(player->intent.direction[1], 0.0f);
    player->StopAllAnimations();

    PState(player)->status_effects.Apply(player, "PREVENT_ACTION", nullptr, 5.0f, 0.0f);
    player->PlayAnimation("walk");
    Think(player, 0.02f);
    EXPECT_FLOAT_EQ(player->intent.direction[1], 0.0f);
}

TEST_F(PlayerAITest, DashChargesRechargeToTheCapAndSignalANewWholeCharge) {
    SOActor* player = SpawnPlayer();
    PlayerAIState* state = PState(player);
    // The first recharge cuts the starting 100 to the maximum, silently.
    state->RechargeDash(player, 0.01f);
    EXPECT_FLOAT_EQ(state->dash_charges, 3.0f);
    EXPECT_TRUE(Feedback("sound").empty());

    const struct {
        float from;
        float add;
        int extra;
        std::vector<std::string> expected;
    } rows[] = {
        {0.9f, 0.2f, 0, {"sound sfx/player/dash_available 1", "control DASH virtual_controls/dash_3.png"}},
        {1.9f, 0.2f, 0, {"sound sfx/player/dash_added 1"}},
        {0.5f, 1.0f, 2, {"sound sfx/player/dash_available 1", "control DASH virtual_controls/dash_4.png"}},
        {1.2f, 0.5f, 0, {}},
        {2.5f, 5.0f, 0, {"sound sfx/player/dash_added 1"}},  // capped at 3
    };
    for (const auto& row : rows) {
        GetPlayerFeedback().clear();
        AI(player)->player_data.stat_modifiers.SetKeyValueInteger("extra_dash_charges", row.extra);
        state->dash_charges = row.from;
        state->AddDashCharges(player, row.add);
        EXPECT_EQ(GetPlayerFeedback(), row.expected) << row.from << " + " << row.add;
        EXPECT_LE(state->dash_charges, 3.0f + row.extra);
    }
    // The DASH status effect recharges four times as fast; the stats speed scales it.
    AI(player)->player_data.stat_modifiers.SetKeyValueFloat("dash_recharge_speed", 0.5f);
    state->dash_charges = 0.0f;
    state->RechargeDash(player, 0.1f);
    EXPECT_FLOAT_EQ(state->dash_charges, 0.05f);
    state->status_effects.Apply(player, "DASH", player, 1.0f, 0.0f);
    state->RechargeDash(player, 0.1f);
    EXPECT_FLOAT_EQ(state->dash_charges, 0.25f);
}

TEST_F(PlayerAITest, ADashFollowsItsEasedPathAndIsRefusedWithoutACharge) {
    SOActor* player = SpawnPlayer(100, 100);
    trigger_test::TriggerRecorder& triggers = Triggers(player);
    PlayerAIState* state = PState(player);
    state->dash_charges = 1.5f;
    AI(player)->HandleInputAction(player, g_game_buttons.dash);  // no input: along the facing (+x)
    EXPECT_FLOAT_EQ(state->dash_progress, 1.0f);
    EXPECT_FALSE(player->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_TRUE(player->FindPlayingAnimation("dash"));
    EXPECT_EQ(Feedback("sound"), std::vector<std::string>{"sound sfx/player/player-dash 1.25"});
    ASSERT_EQ(triggers.events.size(), 1u);
    const trigger_test::RecordedEvent& dash = triggers.events[0];
    EXPECT_EQ(dash.kind, kAffixTriggerDash);
    EXPECT_EQ(dash.actor, player);
    EXPECT_FLOAT_EQ(dash.position.x, 145.0f);
    EXPECT_FLOAT_EQ(dash.radius, 2.0f * player->collider_bounds.radius_xy + 45.0f);

    // Each step places it at end + (start - end) x (1 - cos(progress x pi / 2)).
    const float expected_x[] = {190.0f - 90.0f * (1.0f - std::cos(0.75f * 1.5707963f)),
                                190.0f - 90.0f * (1.0f - std::cos(0.5f * 1.5707963f)),
                                190.0f - 90.0f * (1.0f - std::cos(0.25f * 1.5707963f)), 190.0f};
    for (float x : expected_x) {
        Think(player, 0.15f);
        EXPECT_NEAR(player->transform.position[0], x, 0.01f);
        EXPECT_FLOAT_EQ(player->transform.position[1], 100.0f);
    }
    EXPECT_FLOAT_EQ(state->dash_progress, 0.0f);
    EXPECT_TRUE(player->HasActorFlag(ACTOR_FLAG_SOLID));

    // Half a charge left: only the refusal sound.
    GetPlayerFeedback().clear();
    AI(player)->HandleInputAction(player, g_game_buttons.dash);
    EXPECT_EQ(Feedback("sound"), std::vector<std::string>{"sound sfx/player/dash_no_charges 1"});
    EXPECT_FLOAT_EQ(state->dash_progress, 0.0f);
    EXPECT_FLOAT_EQ(player->transform.position[0], 190.0f);
}

TEST_F(PlayerAITest, ADashNeverLandsOnASolidActorButLandsOnABreakable) {
    // The dash target along the facing (+x) from (100, 100) is (190, 100); an actor stands there.
    for (const bool breakable : {false, true}) {
        SOActor* player = SpawnPlayer(100, 100);
        const std::string name = breakable ? "actors/pot.xml" : "actors/wall.xml";
        File(name, "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/>" +
                       std::string(breakable ? "<node id=\"tags\" value=\"BREAK_ON_WALK_OVER\"/>" : "") +
                       "</array><array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"SOLID\"/></array>"
                       "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array><array id=\"RENDERER_PARAMETERS\">"
                       "<node id=\"renderer\" value=\"Null\"/></array><array id=\"COLLIDER\">"
                       "<node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"16\"/>"
                       "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array></root>");
        SOActor* obstacle = Spawn(ActorType::LoadActorType(name.c_str()), ACTOR_FLAG_ALIVE, 190, 100);
        obstacle->id = "obstacle";
        ASSERT_FLOAT_EQ(obstacle->collider_bounds.radius_xy, 16.0f);
        const float reach = 16.0f + player->collider_bounds.radius_xy;
        PState(player)->dash_charges = 3.0f;
        AI(player)->HandleInputAction(player, g_game_buttons.dash);
        for (int i = 0; i < 4; i++) Think(player, 0.15f);
        const float x = player->transform.position[0], y = player->transform.position[1];
        if (breakable) {
            EXPECT_NEAR(x, 190.0f, 0.01f);
            EXPECT_NEAR(y, 100.0f, 0.01f);
        } else {
            EXPECT_GE(std::hypot(x - 190.0f, y - 100.0f), reach - 0.01f) << x << " " << y;
            EXPECT_GT(x, 100.0f) << x;  // it still went forward
        }
        stage_.DeleteStageObject(obstacle);
        stage_.DeleteStageObject(player);
    }
}

TEST_F(PlayerAITest, OnePendingActionWaitsAndTheNewestReplacesIt) {
    SOActor* player = SpawnPlayer();
    Equip(player);
    ActorAIPlayer* ai = AI(player);
    const GameControllerButtons& b = g_game_buttons;
    PState(player)->dash_charges = 3.0f;
    ai->HandleInputAction(player, b.dash);
    ai->HandleInputAction(player, b.attack_1);
    ai->HandleInputAction(player, b.attack_2);
    EXPECT_EQ(ai->pending_action, b.attack_2);
    EXPECT_TRUE(ItemCalls().empty());
    for (int i = 0; i < 4; i++) Think(player, 0.15f);  // the dash ends and runs the pending action
    EXPECT_EQ(ItemCalls(), std::vector<std::string>{"secondary attack"});
    EXPECT_EQ(ai->pending_action, -1);
    EXPECT_FALSE(player->FindPlayingAnimation("dash"));
}

TEST_F(PlayerAITest, AnAttackPressAt30PercentIsPressedAndWaitsOnlyWhenTheTrackQueues) {
    const GameControllerButtons& b = g_game_buttons;
    const struct {
        bool queue_allowed;
        bool busy;
        bool pending;
    } rows[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const auto& row : rows) {
        SOActor* player = SpawnPlayer();
        RecordingItemFunction* weapon = Equip(player).primary;
        ItemCalls().clear();
        ActorAIPlayer* ai = AI(player);
        ActorAnimationTrack* attack = player->PlayAnimation("attack");
        ASSERT_TRUE(attack);
        attack->position = 0.3f * attack->GetLength();
        attack->queue_allowed = row.queue_allowed;
        weapon->busy = row.busy;
        ai->HandleInputAction(player, b.attack_1);
        EXPECT_EQ(ItemCalls(), std::vector<std::string>{"primary attack"}) << row.queue_allowed << row.busy;
        EXPECT_EQ(ai->pending_action, row.pending ? b.attack_1 : -1) << row.queue_allowed << row.busy;

        // Pressed again once no attack plays and no item is busy.
        Think(player, 0.02f);
        EXPECT_EQ(ItemCalls().size(), 1u);
        player->StopAllAnimations();
        weapon->busy = false;
        Think(player, 0.02f);
        EXPECT_EQ(ItemCalls().size(), row.pending ? 2u : 1u);
        stage_.DeleteStageObject(player);
    }
}

TEST_F(PlayerAITest, ActionsAreRefusedWhileBlockedAndPauseAndInventoryGoToTheGame) {
    SOActor* player = SpawnPlayer();
    Equip(player);
    ActorAIPlayer* ai = AI(player);
    const GameControllerButtons& b = g_game_buttons;
    GloomkinGame& game = GloomkinGame::Instance();
    ai->HandleInputAction(player, b.pause);
    ai->HandleInputAction(player, b.inventory);
    EXPECT_TRUE(game.pause_requested);
    EXPECT_EQ(game.loadout_request, 0);
    // The loadout asked for is the one of the player's slot.
    SOActor* second = SpawnPlayer(200, 100);
    AI(second)->HandleInputAction(second, b.inventory);
    EXPECT_EQ(game.loadout_request, 1);
    PState(player)->birth_pending = true;
    EXPECT_FALSE(ActorAIPlayer::IsControllable(player));
    ai->HandleInputAction(player, b.attack_1);
    EXPECT_TRUE(ItemCalls().empty());
    PState(player)->birth_pending = false;
    game.skull_throw_enabled = false;
    ai->HandleInputAction(player, b.attack_3);
    EXPECT_TRUE(ItemCalls().empty());
    ai->HandleInputAction(player, b.attack_1);
    EXPECT_EQ(ItemCalls(), std::vector<std::string>{"primary attack"});
    // With the skull throw on, ATTACK_3 reaches the hat.
    game.skull_throw_enabled = true;
    ItemCalls().clear();
    ai->HandleInputAction(player, b.attack_3);
    EXPECT_EQ(ItemCalls(), std::vector<std::string>{"skull attack"});
    // A player of the game's alternative player type ignores every action; another type acts.
    ItemCalls().clear();
    game.alternative_player_type = player->actor_type;
    ai->HandleInputAction(player, b.attack_1);
    ai->HandleInputAction(player, b.attack_3);
    EXPECT_TRUE(ItemCalls().empty());
    game.alternative_player_type = ActorType::GetActorType("actors/test/other-player.xml");
    ai->HandleInputAction(player, b.attack_1);
    EXPECT_EQ(ItemCalls(), std::vector<std::string>{"primary attack"});
}

TEST_F(PlayerAITest, DamageTriggersTheAffixesAndTheHitReaction) {
    const struct {
        const char* name;
        bool invulnerable;
        float shield;
        int32_t source_word;
        bool no_dodge;
        float amount;
        float hit_points_after;
        std::vector<int32_t> kinds;
    } rows[] = {
        {"plain", false, 0, 0, false, 30, 70, {2, 3}},
        {"shield", false, 10, 0, false, 30, 80, {2, 4, 3}},
        {"shield holds", false, 50, 0, false, 30, 100, {2, 4}},
        {"invulnerable", false, 0, 0, false, 0, 100, {2}},
        {"invulnerable setting", true, 0, 0, false, 30, 100, {2}},
        {"own source", false, 0, 1, false, 30, 70, {}},
        {"no dodge soon after", false, 0, 0, true, 30, 70, {}},
    };
    SOActor* dealer = Spawn(Type("actors/dealer.xml", new ActorAIBase("Base")));
    dealer->id = "dealer";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* player = SpawnPlayer();
        Triggers(player);
        Equip(player);
        ItemCalls().clear();
        PlayerCheats::Get().invulnerable = row.invulnerable;
        PState(player)->shield_points = row.shield;
        AI(player)->damage_trigger_time = 0.1f;
        DamageInfo damage;
        damage.time = 0;
        damage.amount = row.amount;
        damage.source_word = row.source_word;
        damage.no_dodge = row.no_dodge;
        damage.target.Set(player);
        damage.dealer.Set(dealer);
        stage_.ApplyDamage(&damage);
        EXPECT_FLOAT_EQ(player->attributes.hit_points, row.hit_points_after);
        EXPECT_EQ(TriggerKinds(player), row.kinds);
        const bool staggered = row.hit_points_after < 100.0f && PState(player)->shield_points <= 0.0f;
        EXPECT_EQ(player->FindPlayingAnimation("receive_damage") != nullptr, staggered);
        // A stagger ends what the items were doing and forgets their pending actions.
        const std::vector<std::string> interrupted = {"primary reset", "secondary reset", "skull reset",
                                                      "primary clear", "secondary clear", "skull clear"};
        EXPECT_EQ(ItemCalls(), staggered ? interrupted : std::vector<std::string>{});
        if (row.no_dodge) {
            EXPECT_FLOAT_EQ(AI(player)->damage_trigger_time, 0.0f);
        }
        RemovePlayer(player);
        PlayerCheats::Get().invulnerable = false;
    }
}

TEST_F(PlayerAITest, ALethalHitTellsTheLastLivingFriendOnly) {
    const struct {
        int friends;
        bool last_friend_event;
    } rows[] = {{1, true}, {2, false}};
    ActorType* type = PlayerType();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.friends);
        SOActor* victim = SpawnPlayer(100, 100, type);
        Triggers(victim);
        Equip(victim);
        ItemCalls().clear();
        std::vector<SOActor*> friends;
        for (int i = 0; i < row.friends; i++) {
            friends.push_back(SpawnPlayer(200 + 50 * i, 100, type));
            Triggers(friends.back());
        }
        DamageInfo damage;
        damage.time = 0;
        damage.amount = 150;
        damage.target.Set(victim);
        stage_.ApplyDamage(&damage);
        EXPECT_EQ(TriggerKinds(victim), (std::vector<int32_t>{2, 3, 9}));
        EXPECT_EQ(ItemCalls(), (std::vector<std::string>{"primary reset", "secondary reset", "skull reset"}));
        for (SOActor* other : friends) {
            EXPECT_EQ(TriggerKinds(other), row.last_friend_event ? std::vector<int32_t>{kAffixTriggerLastFriendDied}
                                                                 : std::vector<int32_t>{});
        }
        RemovePlayer(victim);
        for (SOActor* other : friends) RemovePlayer(other);
    }
}

TEST_F(PlayerAITest, LowHealthFlashesFasterAndStrongerTheLessIsLeft) {
    const struct {
        float hit_points;
        const char* picture;
        float period;
    } rows[] = {{40, "ui/gfx/overlay_lowhealth.png", 40.0f / 100.0f / 0.44f * 1.6f},
                {20, "ui/gfx/overlay_lowhealth_intense.png", 20.0f / 100.0f / 0.44f * 1.6f},
                {10, "ui/gfx/overlay_lowhealth_intense.png", 0.6f},
                {60, nullptr, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hit_points);
        SOActor* player = SpawnPlayer();
        player->attributes.hit_points = row.hit_points;
        GetPlayerFeedback().clear();
        float elapsed = 0.0f, first = -1.0f, second = -1.0f;
        for (int i = 0; i < 320; i++) {
            const size_t before = Feedback("overlay").size();
            Think(player, 0.01f);
            elapsed += 0.01f;
            if (Feedback("overlay").size() > before) {
                if (first < 0.0f) first = elapsed;
                else if (second < 0.0f) second = elapsed;
            }
        }
        if (!row.picture) {
            EXPECT_TRUE(Feedback("overlay").empty());
        } else {
            const float l = row.hit_points / 100.0f / 0.44f;
            EXPECT_NEAR(second - first, row.period, 0.015f);
            char expected[128];
            snprintf(expected, sizeof expected, "overlay %s %g %g", row.picture, row.period, (1.0f - l) * 0.7f);
            ASSERT_FALSE(Feedback("overlay").empty());
            EXPECT_EQ(Feedback("overlay")[0], expected);
        }
        stage_.DeleteStageObject(player);
    }
    // The setting turns the warning off.
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("low_hp_warn", false);
    SOActor* player = SpawnPlayer();
    player->attributes.hit_points = 10;
    GetPlayerFeedback().clear();
    for (int i = 0; i < 100; i++) Think(player, 0.02f);
    EXPECT_TRUE(Feedback("overlay").empty());
}

TEST_F(PlayerAITest, HoldingCompleteRunsTheVictoryLoopAndAFullHoldFinishesTheVictory) {
    SOActor* player = SpawnPlayer();
    ActorAIPlayer* ai = AI(player);
    GloomkinGame& game = GloomkinGame::Instance();
    DRI_Engine.key_states[kKeyR] = 1;
    Think(player, 0.5f);
    EXPECT_FLOAT_EQ(ai->complete_hold_time, 0.0f);  // no victory armed: no hold
    EXPECT_EQ(game.victory_loop_count, 0);

    game.victory_armed = true;
    for (int i = 0; i < 3; i++) Think(player, 0.5f);
    EXPECT_FLOAT_EQ(ai->complete_hold_time, 1.5f);
    EXPECT_EQ(game.victory_loop_count, 1);  // one start for the whole hold
    EXPECT_TRUE(PState(player)->celebrating);
    DRI_Engine.key_states[kKeyD] = 1;
    Think(player, 0.02f);
    EXPECT_FLOAT_EQ(player->intent.direction[0], 0.0f);  // no walking while holding
    DRI_Engine.key_states[kKeyD] = 0;

    // Letting go ends the loop; the first living player is reminded every 4 seconds.
    DRI_Engine.key_states[kKeyR] = 0;
    Tick(12000);  // past a 4-second mark
    Think(player, 0.02f);
    EXPECT_FLOAT_EQ(ai->complete_hold_time, 0.0f);
    EXPECT_EQ(game.victory_loop_count, 0);
    EXPECT_FALSE(PState(player)->celebrating);
    const Array<Announcements::Banner>& reminders = game.announcements.queued;
    ASSERT_EQ(reminders.Count(), 1);
    EXPECT_EQ(reminders[0].kind, 2);
    EXPECT_STREQ(reminders[0].title.c_str(), "ANNOUNCE_QUEST_COMPLETE");
    EXPECT_STREQ(reminders[0].text.c_str(), "ANNOUNCE_QUEST_COMPLETE_SUB");
    EXPECT_EQ(reminders[0].player, 0);
    // On a level whose quest features hold a boss the reminder names the boss.
    LevelGenerator::Get().current.placed_features.Add(TIP_TYPE_BOSS);
    Tick(16000);
    Think(player, 0.02f);
    ASSERT_EQ(reminders.Count(), 2);
    EXPECT_STREQ(reminders[1].title.c_str(), "ANNOUNCE_QUEST_COMPLETE_BOSS");

    // A full hold finishes the victory: the level is signalled complete without an exit.
    DRI_Engine.key_states[kKeyR] = 1;
    for (int i = 0; i < 4; i++) Think(player, 0.5f);
    EXPECT_FLOAT_EQ(ai->complete_hold_time, 2.0f);
    EXPECT_FALSE(game.victory_armed);
    EXPECT_TRUE(game.exit_running);
    EXPECT_TRUE(game.level_flow.completion_pending);
    EXPECT_EQ(game.level_flow.completion_value, 0);
}

TEST_F(PlayerAITest, EnteringAnExitSignalsTheLevelCompleteThroughThatExit) {
    SOActor* player = SpawnPlayer();
    SOActor* exit = Spawn(Type("actors/exit.xml"));
    exit->key_values.SetKeyValueInteger("next_level_id", 3);
    Send(player, "exit_marker_reached", [&](Command* c) { c->object.Set(exit); });
    const LevelFlow& flow = GloomkinGame::Instance().level_flow;
    EXPECT_TRUE(flow.completion_pending);
    EXPECT_EQ(flow.next_level, 3);
    EXPECT_EQ(flow.completion_value, 0);
}

TEST_F(PlayerAITest, TheLevelClearedSprintWaitsForTheVictoryTheExitAndAChallengeAltar) {
    const struct {
        const char* name;
        bool cleared;
        int victory_loops;
        bool exit_running;
        bool altar;
        bool hub;
        bool sprints;
    } rows[] = {
        {"cleared", true, 0, false, false, false, true},
        {"not cleared", false, 0, false, false, false, false},
        {"celebrating a victory", true, 1, false, false, false, false},
        {"leaving", true, 0, true, false, false, false},
        {"challenge altar", true, 0, false, true, false, false},
        {"hub", true, 0, false, false, true, false},
    };
    GloomkinGame& game = GloomkinGame::Instance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* player = SpawnPlayer();
        game.level_cleared = row.cleared;
        game.victory_loop_count = row.victory_loops;
        game.exit_running = row.exit_running;
        // The challenge module found the stage's altar and its challenge was started.
        SOActor* altar = row.altar ? Spawn(PlayerType(), 0, 400, 400) : nullptr;
        game.challenge->altar.Set(altar);
        game.challenge->active = row.altar;
        stage_.key_values.SetKeyValueBoolean("is_hub", row.hub);
        Tick(1000);  // past a 0.2-second mark
        Think(player, 0.02f);
        EXPECT_EQ(PState(player)->status_effects.Has(STATUS_EFFECT_SPEED), row.sprints);
        EXPECT_EQ(PState(player)->status_effects.Has(STATUS_EFFECT_DASH), row.sprints);
        stage_.DeleteStageObject(player);
        if (altar) stage_.DeleteStageObject(altar);
    }
    // A running challenge whose altar is gone no longer holds the sprint back.
    SOActor* player = SpawnPlayer();
    game.level_cleared = true;
    game.victory_loop_count = 0;
    game.exit_running = false;
    game.challenge->active = true;
    game.challenge->altar.Set(nullptr);
    stage_.key_values.SetKeyValueBoolean("is_hub", false);
    Tick(1000);
    Think(player, 0.02f);
    EXPECT_TRUE(PState(player)->status_effects.Has(STATUS_EFFECT_SPEED));
    stage_.DeleteStageObject(player);
    game.challenge->active = false;
    stage_.key_values.SetKeyValueBoolean("is_hub", false);
}

TEST_F(PlayerAITest, DeveloperModeChecksThePlayOnCreateAnimations) {
    DeveloperMode() = true;
    const struct {
        const char* extra;
        const char* message;
    } rows[] = {
        {"", nullptr},
        {"<node id=\"idle2\" category=\"idle\" play_on_create=\"true\"/>",
         "More than one play_on_create 'idle' anim found on player actor.\n"
         "Remove all but one play_on_create attributes in 'idle' category."},
        {"<node id=\"walk2\" category=\"walk\" play_on_create=\"true\"/>",
         "More than one play_on_create 'walk' anim found on player actor.\n"
         "Remove all but one play_on_create attributes in 'walk' category."},
        {"<node id=\"spin\" category=\"ATTACK\" play_on_create=\"true\"/>",
         "play_on_create attribute found on player actor animation spin, which is not 'idle' or 'walk' category"},
    };
    int index = 0;
    for (const auto& row : rows) {
        test_support::ClearMessages();
        SpawnPlayer(100, 100, PlayerType(row.extra, "actors/player" + std::to_string(index++) + ".xml"));
        if (row.message) {
            EXPECT_EQ(LogCount(row.message), 1) << row.message;
        }
        EXPECT_EQ(LogCount("play_on_create"), row.message ? 1 : 0);
    }
    test_support::ClearMessages();
    Spawn(TypeWith("actors/bare-player.xml", new ActorAIPlayer(), ""));
    EXPECT_EQ(LogCount("No play_on_create 'idle' category animation found on player actor"), 1);
    EXPECT_EQ(LogCount("No play_on_create 'walk' category animation found on player actor"), 1);
}

TEST_F(PlayerAITest, CommandWordsOfThePlayer) {
    SOActor* player = SpawnPlayer();
    Equip(player);
    ActorAIPlayer* ai = AI(player);
    GloomkinGame::Instance().players.huds[0].SetPlayer(&ai->player_data);
    Send(player, "add_coin", [](Command* c) { c->integer_value = 3; });
    Send(player, "add_coin", [](Command* c) { c->integer_value = -5; });
    Send(player, "add_bloodstone", [](Command* c) { c->integer_value = 2; });
    EXPECT_EQ(ai->player_data.stats.coins, 3);
    EXPECT_EQ(ai->player_data.stats.bloodstones, 2);

    PState(player)->dash_charges = 0.5f;
    Send(player, "add_dash_charge", [](Command* c) { c->float_value = 1.0f; });
    EXPECT_FLOAT_EQ(PState(player)->dash_charges, 1.5f);

    Send(player, "controller_button_down", [](Command* c) { c->integer_value = g_game_buttons.attack_1; });
    Send(player, "controller_button_up", [](Command* c) {
        c->parameters->SetKeyValueInteger("button", g_game_buttons.attack_1);
    });
    EXPECT_EQ(ItemCalls(), (std::vector<std::string>{"primary attack", "primary release"}));
    // A press that names a target aims every item function at it.
    ItemCalls().clear();
    SOActor* target = Spawn(Type("actors/target.xml"), ACTOR_FLAG_ALIVE, 10, 20);
    Send(player, "controller_button_down", [&](Command* c) {
        c->integer_value = g_game_buttons.attack_2;
        c->object.Set(target);
    });
    EXPECT_EQ(ItemCalls(), (std::vector<std::string>{"secondary attack", "primary aim 10 20", "secondary aim 10 20",
                                                     "skull aim 10 20"}));

    PState(player)->birth_pending = true;
    Send(player, "ack_birth_anim");
    EXPECT_FALSE(PState(player)->birth_pending);

    // An interactive's "remote_%d" objects until the first missing one; the entry lives 1 s.
    SOActor* lever = Spawn(Type("actors/lever.xml"));
    SOActor* door = Spawn(Type("actors/door.xml"));
    lever->key_values.SetKeyValueStageObjectReference("remote_1", door);
    lever->key_values.SetKeyValueStageObjectReference("remote_2", lever);
    lever->key_values.SetKeyValueStageObjectReference("remote_4", door);
    Send(player, "interactive_info", [&](Command* c) { c->object.Set(lever); });
    ASSERT_EQ(PState(player)->remote_infos.Count(), 1);
    EXPECT_EQ(PState(player)->remote_infos[0].objects.Count(), 2);
    Think(player, 0.6f);
    EXPECT_EQ(PState(player)->remote_infos.Count(), 1);
    Think(player, 0.6f);
    EXPECT_EQ(PState(player)->remote_infos.Count(), 0);

    // A word the player does not know itself reaches the equipped items.
    ItemCalls().clear();
    Send(player, "some_item_word");
    EXPECT_EQ(ItemCalls(), (std::vector<std::string>{"primary message some_item_word", "secondary message some_item_word",
                                                     "skull message some_item_word"}));

    // A dead player takes only the first words: a rebirth brings it back.
    player->attributes.hit_points = 0.0f;
    Send(player, "add_coin", [](Command* c) { c->integer_value = 1; });
    EXPECT_EQ(ai->player_data.stats.coins, 3);
    Send(player, "rebirth", [](Command* c) { c->float_value = 0.5f; });
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 50.0f);
    Send(player, "rebirth", [](Command* c) {
        c->float_value = 20.0f;
        c->boolean_value = 1;
    });
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 20.0f);
    // Each rebirth refreshes the player's bar in its slot's HUD record.
    const PlayerHud& hud = GloomkinGame::Instance().players.huds[0];
    EXPECT_FLOAT_EQ(hud.hit_point_bar.target, 20.0f);
}

TEST_F(PlayerAITest, UpgradeSkillBuysALevelOfTheWorldsUpgradeAndAnnouncesItsName) {
    ScopedWorldState world;
    File(Upgrades::kFile, "<root><array id=\"upgrades\"><node id=\"fireball\" display_name=\"UPGRADE_FIREBALL\" "
                          "max_levels=\"3\"/></array></root>");
    world->upgrades.Load();
    SOActor* player = SpawnPlayer();
    Send(player, "upgrade_skill", [](Command* c) { c->parameters->SetKeyValueString("id", "fireball"); });
    EXPECT_EQ(world->upgrades.GetBoughtLevel("fireball"), 1);
    const Array<Announcements::Banner>& banners = GloomkinGame::Instance().announcements.queued;
    ASSERT_EQ(banners.Count(), 1);
    EXPECT_EQ(banners[0].kind, 7);
    EXPECT_STREQ(banners[0].title.c_str(), "UPGRADE_FIREBALL ANNOUNCE_SKILL_UPGRADE");
}

TEST_F(PlayerAITest, AFreedPlayerIsNoLongerTheActorOfItsControllerPlayer) {
    SOActor* player = SpawnPlayer();
    SOActor* other = SpawnPlayer(200, 100);
    ControllerButtons& buttons = ControllerButtons::Global();
    buttons.SetPlayerActor(1, player);
    buttons.SetPlayerActor(2, other);
    stage_.DeleteStageObject(player);
    EXPECT_EQ(buttons.GetPlayerActor(1), nullptr);
    EXPECT_EQ(buttons.GetPlayerActor(2), other);
    buttons.SetPlayerActor(2, nullptr);
}

TEST_F(PlayerAITest, AreaDamageOfThePlayerHitsUnitsAndBreakablesInReach) {
    SOActor* player = SpawnPlayer(100, 100);
    const struct {
        const char* id;
        int32_t kind;
        float x;
    } others[] = {{"near_unit", ACTOR_KIND_UNIT, 130}, {"far_unit", ACTOR_KIND_UNIT, 300},
                  {"near_player", ACTOR_KIND_PLAYER, 120}};
    int index = 0;
    std::vector<SOActor*> actors;
    for (const auto& o : others) {
        SOActor* actor = Spawn(TypeWith("actors/other" + std::to_string(index++) + ".xml", new ActorAIBase("Base"),
                                        kCylinder,
                                        "<node id=\"actor_flags\" value=\"SOLID\"/>"
                                        "<node id=\"max_hit_points\" value=\"100\"/>"),
                               ACTOR_FLAG_ALIVE, o.x, 100);
        actor->id = o.id;
        actor->attributes.hit_points = 100.0f;
        State(actor)->actor_kind = o.kind;
        actors.push_back(actor);
    }
    DamageRecorder applied;
    Send(player, "general_player_aoe_damage", [](Command* c) {
        c->parameters->SetKeyValueFloat("radius", 60.0f);
        c->parameters->SetKeyValueFloat("damage", 25.0f);
        c->parameters->SetKeyValueString("damage_type", "FIRE");
    });
    // Only the unit in reach takes the FIRE hit, through the damage rules, from the player.
    EXPECT_EQ(applied.lines, std::vector<std::string>{"player near_unit 1 25"});
    EXPECT_EQ(actors[0]->attributes.hit_points, 75.0f);
    EXPECT_EQ(actors[1]->attributes.hit_points, 100.0f);
    EXPECT_EQ(actors[2]->attributes.hit_points, 100.0f);
}

TEST_F(PlayerAITest, TheThrownSkullHandleSwitchesTheSkullControl) {
    SOActor* player = SpawnPlayer();
    SOActor* skull = Spawn(Type("actors/skull.xml", new ActorAIThrownSkull()));
    SetPlayerThrownSkull(player, skull);
    EXPECT_EQ(GetPlayerThrownSkull(player), skull);
    SetPlayerThrownSkull(player, nullptr);
    EXPECT_EQ(GetPlayerThrownSkull(player), nullptr);
    EXPECT_EQ(PState(player)->skull_throw_count, 1);
    EXPECT_EQ(Feedback("control ATTACK_3"),
              (std::vector<std::string>{"control ATTACK_3 virtual_controls/skull_return.png",
                                        "control ATTACK_3 virtual_controls/skull.png"}));
    EXPECT_EQ(GetPlayerThrownSkull(skull), nullptr);  // no player
}

}  // namespace actor_test
