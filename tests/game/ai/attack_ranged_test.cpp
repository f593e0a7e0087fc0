// The ranged attack: its set-up, the three shooting modes, the slowed turning while it shoots,
// the wind-up and wind-down with the remote switches, and the shot itself; then whole stage
// steps in which an archer's arrow hits a stand-in player, and an arrow the player deflects
// hits the archer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/ai/ai_behavior_attack_ranged.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/ranged_fixture.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

}  // namespace

class AttackRangedTest : public RangedTest {
protected:
    Command command_;

    // A unit that shoots with "AttackRanged": range 200, damage 12, turn speed 5, facing +x.
    SOActor* Archer(const std::string& keys, const std::string& animations = "", bool with_projectile = true,
                    const std::string& projectile_keys = "") {
        std::string custom = keys;
        if (with_projectile) {
            custom += "<node id=\"projectile\" type=\"ACTOR_TYPE\" value=\"" +
                      std::string(ProjectileType(projectile_keys)->file_name.c_str()) + "\"/>";
        }
        ActorType* type = TypeWith("actors/archer" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
                                   Custom(custom) + "<array id=\"AI_BEHAVIORS\"><node id=\"AttackRanged\"/></array>" +
                                       "<array id=\"ANIMATIONS\">" + Animation("attack_ranged", 0.5f, "attack") +
                                       animations + "</array>" + Collider(10),
                                   "<node id=\"range\" value=\"200\"/><node id=\"damage\" value=\"12\"/>"
                                   "<node id=\"damage_type\" value=\"FIRE\"/><node id=\"turn_speed\" value=\"5\"/>"
                                   "<node id=\"friend_group\" value=\"ENEMIES\"/>");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        actor->id = "archer";
        actor->state = ACTOR_STATE_ALIVE;
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    static AIBehaviorAttackRanged* Ranged(SOActor* actor) {
        return static_cast<AIBehaviorAttackRanged*>(ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackRanged"));
    }
    static void SetAttackTime(SOActor* actor, float seconds) {
        SOActor::GetUnitAIState(actor)->time_since_last_attack = seconds;
    }
    static bool Attacking(SOActor* actor) { return SOActor::GetUnitAIState(actor)->flags & UNIT_STATE_ATTACKING; }
    static bool Shooting(SOActor* actor) { return actor->FindPlayingAnimation("attack_ranged") != nullptr; }
    // A command of the word, kept until the next one.
    Command& Word(const char* word) {
        command_.InitWithCommandWord(GetCommandWordId(word));
        return command_;
    }
    void Place(SOActor* actor, float x, float y) { stage_.SetStageObjectPosition(actor, vec3_t{x, y, 0.0f}); }
};

TEST_F(AttackRangedTest, GameStartReadsTheShotAndReportsWhatIsMissing) {
    const struct {
        bool projectile;
        std::string animations;
        std::string interval;
        std::string popup;
        bool pre_attack_played;
        float speed;
    } cases[] = {
        {true, "", Float("shoot_interval", 0.25f), "", true, 2.0f},
        {true, Animation("pre_ranged_attack", 1) + Animation("post_ranged_attack", 1), "", "", false, 1.0f},
        {true, Animation("pre_ranged_attack", 1), "", "1 actor ", true, 1.0f},
        {false, "", "", "1 No projectile defined for ranged unit: ", true, 1.0f},
    };
    for (const auto& c : cases) {
        test_support::ClearMessages();
        SOActor* archer = Archer(c.interval, c.animations, c.projectile);
        const std::vector<std::string> popups = test_support::LeveledTexts(test_support::MessageKind::kPopup);
        if (c.popup.empty()) {
            EXPECT_TRUE(popups.empty()) << c.animations;
        } else {
            ASSERT_EQ(popups.size(), 1u) << c.animations;
            EXPECT_TRUE(StartsWith(popups[0], c.popup)) << popups[0];
        }
        EXPECT_EQ(Ranged(archer)->pre_attack_played, c.pre_attack_played) << c.animations;
        EXPECT_FLOAT_EQ(Ranged(archer)->attack_animation_speed, c.speed) << c.interval;
    }
}

TEST_F(AttackRangedTest, AlwaysShootShootsOnTheRhythmAloneAndLeavesAttackingAlone) {
    const struct {
        float attack_time;
        bool attacking_before;
        bool shot;
    } cases[] = {{0.5f, false, false}, {1.0f, false, true}, {1.5f, true, true}, {0.2f, true, false}};
    for (const auto& c : cases) {
        SOActor* archer = Archer(Boolean("always_shoot", true));
        SetAttackTime(archer, c.attack_time);
        if (c.attacking_before) SOActor::GetUnitAIState(archer)->flags |= UNIT_STATE_ATTACKING;
        Ranged(archer)->Think(archer, 0.02f);
        EXPECT_EQ(Shooting(archer), c.shot) << c.attack_time;
        EXPECT_EQ(Attacking(archer), c.attacking_before) << c.attack_time;
    }
}

TEST_F(AttackRangedTest, MultiTargetShootsTheFirstFacedPlayerInRange) {
    SOActor* archer = Archer(Boolean("multi_target", true));
    SOActor* beside = Kind(ACTOR_KIND_PLAYER, 100, 220, "PLAYERS", "beside");  // in range, not faced
    SOActor* ahead = Kind(ACTOR_KIND_PLAYER, 700, 100, "PLAYERS", "ahead");
    Ranged(archer)->Think(archer, 0.02f);
    EXPECT_FALSE(Shooting(archer));
    EXPECT_TRUE(Attacking(archer));

    Place(ahead, 250, 100);
    Ranged(archer)->Think(archer, 0.02f);
    EXPECT_TRUE(Shooting(archer));

    archer->StopAllAnimations();
    Place(beside, 100, 700);
    Place(ahead, 700, 100);
    Ranged(archer)->Think(archer, 0.02f);
    EXPECT_FALSE(Shooting(archer));
    EXPECT_FALSE(Attacking(archer));
}

TEST_F(AttackRangedTest, ASingleTargetIsShotWhenInRangeFacedAndTheIntervalHasPassed) {
    const struct {
        float x, y;
        float attack_time;
        bool attacking;
        bool shot;
    } cases[] = {{250, 100, 1.0f, true, true},
                 {250, 100, 0.5f, false, false},
                 {100, 250, 1.0f, true, false},
                 {700, 100, 1.0f, false, false}};
    for (const auto& c : cases) {
        SOActor* archer = Archer("");
        SOActor* target = Kind(ACTOR_KIND_PLAYER, c.x, c.y, "PLAYERS", "player");
        SetUnitAttackTarget(archer, target);
        SetAttackTime(archer, c.attack_time);
        Ranged(archer)->Think(archer, 0.02f);
        EXPECT_EQ(Attacking(archer), c.attacking) << c.x << " " << c.y << " " << c.attack_time;
        EXPECT_EQ(Shooting(archer), c.shot) << c.x << " " << c.y << " " << c.attack_time;
        stage_.SetStageObjectPosition(target, vec3_t{5000, 5000, 0});
    }
}

TEST_F(AttackRangedTest, WhileTheShotPlaysTheArcherTurnsAtATenth) {
    SOActor* archer = Archer("");
    SetUnitAttackTarget(archer, Kind(ACTOR_KIND_PLAYER, 250, 100, "PLAYERS", "player"));
    SetAttackTime(archer, 2.0f);
    Ranged(archer)->Think(archer, 0.02f);
    ASSERT_TRUE(Shooting(archer));
    Ranged(archer)->Think(archer, 0.02f);
    EXPECT_FLOAT_EQ(archer->attributes.turn_speed, 0.5f);
    archer->StopAllAnimations();
    SetAttackTime(archer, 0.0f);
    Ranged(archer)->Think(archer, 0.02f);
    EXPECT_FLOAT_EQ(archer->attributes.turn_speed, 5.0f);
}

TEST_F(AttackRangedTest, WindUpShotsWindDownAndTheRemoteSwitch) {
    SOActor* archer = Archer("", Animation("pre_ranged_attack", 1) + Animation("post_ranged_attack", 1));
    AIBehaviorAttackRanged* ranged = Ranged(archer);
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 250, 100, "PLAYERS", "player");
    SetUnitAttackTarget(archer, player);
    SetAttackTime(archer, 2.0f);
    ranged->Think(archer, 0.02f);  // the wind-up first
    EXPECT_TRUE(archer->FindPlayingAnimation("pre_ranged_attack"));
    EXPECT_FALSE(Shooting(archer));
    ranged->Think(archer, 0.02f);  // then the shots
    EXPECT_TRUE(Shooting(archer));
    archer->StopAllAnimations();
    Place(player, 700, 100);  // gone: the wind-down
    ranged->Think(archer, 0.02f);
    EXPECT_TRUE(archer->FindPlayingAnimation("post_ranged_attack"));
    EXPECT_FALSE(ranged->pre_attack_played);

    // Switched off during the wind-up: the wind-down takes over where the wind-up would end.
    archer->StopAllAnimations();
    Place(player, 250, 100);
    ranged->Think(archer, 0.02f);
    archer->UpdateAnimations(0.25f);
    ranged->OnCommand(archer, &Word("remote_deactivate"));
    EXPECT_FALSE(ranged->active);
    ActorAnimationTrack* wind_down = archer->FindPlayingAnimation("post_ranged_attack");
    ASSERT_NE(wind_down, nullptr);
    EXPECT_NEAR(wind_down->position, 0.75f, 1e-4f);
    ActorAnimationTrack* wind_up = archer->FindPlayingAnimation("pre_ranged_attack");
    EXPECT_TRUE(!wind_up || wind_up->stopping);
    archer->StopAllAnimations();
    ranged->Think(archer, 0.02f);
    EXPECT_EQ(archer->animation_tracks.Count(), 0);
    ranged->OnCommand(archer, &Word("remote_activate"));
    EXPECT_TRUE(ranged->active);
}

TEST_F(AttackRangedTest, TheRangedAttackEventFiresAlongTheFacingWithTheShootersDamage) {
    SOActor* archer =
        Archer(StringValue("projectile_status_effect", "SLOW") + Float("projectile_status_effect_duration", 3), "",
               true, Boolean("seeking", true));
    stage_.SetStageObjectAngle(archer, 3.14159265f / 2.0f);
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 100, 250, "PLAYERS", "player");
    SetUnitAttackTarget(archer, player);
    SetAttackTime(archer, 0.7f);
    Ranged(archer)->OnCommand(archer, &Word("ranged_attack"));
    EXPECT_FLOAT_EQ(SOActor::GetUnitAIState(archer)->time_since_last_attack, 0.0f);
    SOActor* shot = nullptr;
    for (int i = 0; i < stage_.GetNumActors(); i++) {
        SOActor* actor = stage_.GetActorByIndex(i);
        if (SOActor::GetActorKind(actor) == ACTOR_KIND_PROJECTILE) shot = actor;
    }
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->owner.Get(), archer);
    EXPECT_EQ(GetUnitAttackTarget(shot), player);
    EXPECT_NEAR(shot->linear_velocity[0], 0.0f, 1e-3f);
    EXPECT_NEAR(shot->linear_velocity[1], shot->attributes.max_move_speed, 1e-3f);
    EXPECT_FLOAT_EQ(shot->attributes.damage, 12.0f);
    EXPECT_EQ(shot->attributes.damage_type, archer->actor_type->attributes.damage_type);
    EXPECT_NE(shot->attributes.damage_type, 0);
    EXPECT_STREQ(shot->attributes.friend_group.group->name.c_str(), "ENEMIES");
    EXPECT_STREQ(shot->key_values.GetKeyValueString("projectile_status_effect", ""), "SLOW");
    EXPECT_FLOAT_EQ(shot->key_values.GetKeyValueFloat("projectile_status_effect_duration", 0.0f), 3.0f);
    EXPECT_EQ(shot->key_values.FindKeyValue("projectile_status_effect_float_value"), nullptr);
    const Array<int32_t>& capabilities = SOActor::GetUnitAIState(archer)->battle_capabilities;
    const int32_t slow = ActorCombat::GetCapabilityOfStatusEffect(STATUS_EFFECT_SLOW);
    EXPECT_TRUE(std::find(capabilities.begin(), capabilities.end(), slow) != capabilities.end());
}

// ---- Whole stage steps. ----

class RangedSceneTest : public AttackRangedTest {
protected:
    void SetUp() override {
        AttackRangedTest::SetUp();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = &collisions_;
        framework.setting_handles[SETTING_enabled_ai] = &ai_;
        collisions_.value = true;
        ai_.value = true;
        FlattenFloor();
        for (const char* name : {"actors/enemies/archer.xml", "actors/projectiles/arrow.xml", "viz-infos.xml"}) {
            ASSERT_FALSE(ProjectResource(name).empty()) << name;
            ProjectFile(name);
        }
        VizInfo::LoadVizInfos();
        stage_.StartGame();
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = nullptr;
        framework.setting_handles[SETTING_enabled_ai] = nullptr;
        AttackRangedTest::TearDown();
    }
    // The archer facing a stand-in player 200 units ahead, both started.
    void SetUpDuel() {
        ActorType* type = ActorType::LoadActorType("actors/enemies/archer.xml");
        ASSERT_NE(type, nullptr);
        archer_ = Spawn(type, ACTOR_FLAG_ALIVE, 100, 300);
        archer_->id = "archer";
        player_ = Kind(ACTOR_KIND_PLAYER, 300, 300, "PLAYERS", "player");
        ASSERT_TRUE(archer_->IsAwake());
    }
    SOActor* FindArrow() {
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (SOActor::GetActorKind(actor) == ACTOR_KIND_PROJECTILE && actor->state != ACTOR_STATE_DYING)
                return actor;
        }
        return nullptr;
    }

    KeyValueBoolean collisions_{"enabled_collisions"};
    KeyValueBoolean ai_{"enabled_ai"};
    SOActor* archer_ = nullptr;
    SOActor* player_ = nullptr;
};

TEST_F(RangedSceneTest, TheArchersArrowHitsAStandInPlayer) {
    SetUpDuel();
    DamageRecorder applied;
    for (int step = 0; step < 250 && player_->attributes.hit_points >= 100.0f; step++) stage_.Step(0.02f);
    EXPECT_FLOAT_EQ(player_->attributes.hit_points, 90.0f);
    // One hit through the damage rules: the arrow's attack on the player, fired by the archer.
    ASSERT_EQ(applied.records.size(), 1u);
    SOActor* dealer = GetActor(applied.records[0].dealer);
    EXPECT_EQ(GetActor(applied.records[0].target), player_);
    EXPECT_EQ(SOActor::GetActorKind(dealer), ACTOR_KIND_PROJECTILE);
    EXPECT_EQ(SOActor::GetRootOwner(dealer), archer_);
    EXPECT_FLOAT_EQ(applied.records[0].amount, 10.0f);
    EXPECT_FLOAT_EQ(archer_->attributes.hit_points, archer_->attributes.max_hit_points);
}

TEST_F(RangedSceneTest, AnArrowThePlayerDeflectsHitsTheArcher) {
    SetUpDuel();
    bool deflected = false;
    const float archer_hit_points = archer_->attributes.hit_points;
    for (int step = 0; step < 300 && archer_->attributes.hit_points >= archer_hit_points; step++) {
        SOActor* arrow = FindArrow();
        // The player's parry: an arrow about to strike is turned back.
        if (!deflected && arrow && std::fabs(arrow->transform.position[0] - player_->transform.position[0]) < 60.0f) {
            Command command;
            command.InitWithCommandWord(GetCommandWordId("deflect_projectile"));
            command.object.Set(player_);
            command.float_value = 2.0f;
            stage_.QueueActorCommand(arrow, &command);
            deflected = true;
        }
        stage_.Step(0.02f);
    }
    EXPECT_TRUE(deflected);
    EXPECT_FLOAT_EQ(player_->attributes.hit_points, 100.0f);
    EXPECT_FLOAT_EQ(archer_->attributes.hit_points, archer_hit_points - 20.0f);
}

}  // namespace actor_test
