// Explosive barrels (their fuse, the three ways to arm them and the blast), the thrown skull
// that sets a barrel off, shooting traps that think only on screen and while switched on, and
// the ballistic throwers: one projectile at the target, several over the players and spread
// points, the count command, and explosives with their own fuses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/services/damage_types.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/gameplay_random.h"
#include "game/ai/actor_ai_explosive.h"
#include "game/ai/actor_ai_shooting_trap.h"
#include "game/ai/ai_behavior_attack_ballistic.h"
#include "game/ai/ai_behavior_explosives.h"
#include "game/ai/blast_stand_ins.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"
#include "game/items/damage_rules.h"
#include "tests/game/ai/ranged_fixture.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

// A throw as the launched actor shows it: where its arc comes down to the ground and the
// speed it was launched with.
struct Throw {
    float x, y, speed;
};

// The arc of a launched actor under the stage's gravity (z grows downwards): z(t) = z0 + vz t +
// g t^2 / 2 reaches the ground (z 0) at the later root.
Throw ArcOf(const SOActor* actor) {
    const float* p = actor->transform.stage_position;
    const float* v = actor->linear_velocity;
    const vec3_t gravity = GetStageGravity(actor->stage);
    const double g = std::sqrt(static_cast<double>(gravity.x) * gravity.x + static_cast<double>(gravity.y) * gravity.y +
                               static_cast<double>(gravity.z) * gravity.z) *
                     actor->attributes.gravity_multiplier;
    const double vz = v[2];
    const double t = g > 0.0 ? (-vz + std::sqrt(vz * vz - 2.0 * g * p[2])) / g : 0.0;
    const double speed = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + vz * vz);
    return Throw{static_cast<float>(p[0] + v[0] * t), static_cast<float>(p[1] + v[1] * t), static_cast<float>(speed)};
}

// A landing point to the nearest whole unit, for comparing sets of points.
std::pair<float, float> Rounded(const Throw& t) {
    return {static_cast<float>(std::lround(t.x)), static_cast<float>(std::lround(t.y))};
}

}  // namespace

class ExplosivesTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        for (const char* word : {"explode", "ballistic_attack", "ballistic_set_num_projectiles",
                                 "trigger_ballistic_projectiles"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        GloomkinGame::Instance().attack_telegraphs.Clear();
        BlastTrapSwitch() = true;
        // Blasts reach their victims through the damage rules, as in the game.
        InstallDamageRulesCombatServices();
    }
    void TearDown() override {
        GloomkinGame::Instance().attack_telegraphs.Clear();
        BlastTrapSwitch() = true;
        RangedTest::TearDown();
    }

    // A barrel type: 50 hit points, "Explode" with the custom keys, range 100 and damage 100 by
    // default.
    ActorType* BarrelType(const std::string& keys = "") {
        return TypeWith("actors/barrel" + std::to_string(types_++) + ".xml", new ActorAIExplosive(),
                        Custom(keys) + "<array id=\"AI_BEHAVIORS\"><node id=\"Explode\"/></array>" +
                            "<array id=\"ANIMATIONS\">" + Animation("about_to_explode", 1) + "</array>" + Collider(12),
                        "<node id=\"max_hit_points\" value=\"50\"/><node id=\"actor_flags\" value=\"SOLID\"/>");
    }
    SOActor* Barrel(ActorType* type, float x = 100, float y = 100) {
        SOActor* barrel = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        barrel->id = "barrel";
        barrel->state = ACTOR_STATE_ALIVE;
        barrel->GetAI()->OnGameStart(barrel);
        return barrel;
    }
    static AIBehaviorExplode* Fuse(SOActor* barrel) {
        return static_cast<AIBehaviorExplode*>(ActorAIBehavioralBase::FindBehaviorByName(barrel, "Explode"));
    }
    void SendFloat(SOActor* actor, const char* word, float value) {
        Send(actor, word, [value](Command* command) { command->float_value = value; });
    }
    static float HitPoints(SOActor* actor) { return actor->attributes.hit_points; }
    void Place(SOActor* actor, float x, float y) { stage_.SetStageObjectPosition(actor, vec3_t{x, y, 0.0f}); }
};

TEST_F(ExplosivesTest, TheFuseBurnsTheMaximumHitPointsOverItsLength) {
    const struct {
        std::string type_keys;
        float instance_fuse;  // 0: none
        float command_fuse;   // 0: the command gives none
        float rate;
    } cases[] = {
        {"", 0, 0, 25},
        {Float("behavior_explode_fuse_length", 5), 0, 0, 10},
        {Float("behavior_explode_fuse_length", 5), 0.5f, 0, 100},
        {"", 0, 0.25f, 200},
    };
    for (const auto& c : cases) {
        ActorType* type = BarrelType(c.type_keys);
        SOActor* barrel = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        barrel->state = ACTOR_STATE_ALIVE;
        if (c.instance_fuse > 0) barrel->key_values.SetKeyValueFloat("behavior_explode_fuse_length", c.instance_fuse);
        barrel->GetAI()->OnGameStart(barrel);
        Think(barrel, 0.1f);
        EXPECT_FLOAT_EQ(HitPoints(barrel), 50.0f) << "unarmed barrels keep their hit points";
        SendFloat(barrel, "explode", c.command_fuse);
        EXPECT_TRUE(Fuse(barrel)->armed);
        EXPECT_NE(barrel->FindPlayingAnimation("about_to_explode"), nullptr);
        Think(barrel, 0.1f);
        EXPECT_NEAR(HitPoints(barrel), 50.0f - 0.1f * c.rate, 1e-3f) << c.type_keys << " " << c.command_fuse;
    }
    // Each arming put a ring of the blast's range around its barrel.
    const Array<AttackVisualizer::Telegraph>& rings = GloomkinGame::Instance().attack_telegraphs.entries;
    ASSERT_EQ(rings.Count(), 4);
    EXPECT_EQ(rings[0].area.mode, AttackVisualizer::kModeFollow);
    EXPECT_FLOAT_EQ(rings[0].area.size, 100.0f);
}

TEST_F(ExplosivesTest, ThePlayersFirstHitOnlyLightsTheFuseAndLaterFramesHitFully) {
    SOActor* barrel = Barrel(BarrelType());
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 300, 300, "PLAYERS", "player");
    stage_.DealDamage(player, barrel, 0, 30);
    EXPECT_FLOAT_EQ(HitPoints(barrel), 49.0f);
    EXPECT_TRUE(Fuse(barrel)->armed);
    stage_.DealDamage(player, barrel, 0, 30);  // the same frame
    EXPECT_FLOAT_EQ(HitPoints(barrel), 48.0f);
    Think(barrel, 0.0f);
    stage_.DealDamage(player, barrel, 0, 30);
    EXPECT_FLOAT_EQ(HitPoints(barrel), 18.0f);

    // A hit of nobody's doing (no player or unit at the root) does full damage at once; a hit of
    // nothing does not arm.
    SOActor* other = Barrel(BarrelType());
    stage_.DealDamage(nullptr, other, 0, 0);
    EXPECT_FALSE(Fuse(other)->armed);
    stage_.DealDamage(nullptr, other, 0, 30);
    EXPECT_FLOAT_EQ(HitPoints(other), 20.0f);
    EXPECT_TRUE(Fuse(other)->armed);
}

TEST_F(ExplosivesTest, APlayerCloseByArmsTheBarrelButNotInItsFirstSecond) {
    SOActor* barrel = Barrel(BarrelType(Float("behavior_explode_player_proximity_trigger", 80)));
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 170, 100, "PLAYERS", "player");
    Think(barrel, 0.5f);
    EXPECT_FALSE(Fuse(barrel)->armed);
    Place(player, 190, 100);
    Think(barrel, 0.6f);
    EXPECT_FALSE(Fuse(barrel)->armed) << "90 units away";
    Place(player, 170, 100);
    Think(barrel, 0.1f);
    EXPECT_TRUE(Fuse(barrel)->armed);
    EXPECT_NE(barrel->FindPlayingAnimation("about_to_explode"), nullptr);
    EXPECT_EQ(GloomkinGame::Instance().attack_telegraphs.entries.Count(), 1);
}

TEST_F(ExplosivesTest, TheBlastSparesTheOwnerAndRootOwnerAndSetsOtherBarrelsOff) {
    SOActor* root = Kind(ACTOR_KIND_UNIT, 180, 100, "ENEMIES", "root");
    SOActor* thrower = Kind(ACTOR_KIND_UNIT, 150, 160, "ENEMIES", "thrower");
    thrower->owner.Set(root);
    SOActor* barrel = Barrel(BarrelType(Float("behavior_explode_damage", 40)));
    barrel->owner.Set(thrower);
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 60, 100, "PLAYERS", "near");
    SOActor* far_player = Kind(ACTOR_KIND_PLAYER, 400, 100, "PLAYERS", "far");
    SOActor* neighbour = Barrel(BarrelType(), 20, 100);
    for (SOActor* actor : {root, thrower, player, far_player}) actor->attributes.hit_points = 100;

    // The barrel's bar shows (as after a first hit) and follows it as it burns down.
    EnemyBarList& bars = GloomkinGame::Instance().enemy_bars;
    bars.Add(barrel);
    const float full = bars.Find(barrel)->hit_points.target;
    SendFloat(barrel, "explode", 0.5f);
    for (int i = 0; i < 4; i++) Think(barrel, 0.1f);
    EXPECT_FLOAT_EQ(HitPoints(player), 100.0f) << "a burning barrel does not blast yet";
    EXPECT_LT(bars.Find(barrel)->hit_points.target, full);
    Think(barrel, 0.15f);
    EXPECT_EQ(barrel->state, ACTOR_STATE_DYING);
    EXPECT_FLOAT_EQ(HitPoints(player), 60.0f);
    EXPECT_FLOAT_EQ(HitPoints(far_player), 100.0f);
    EXPECT_FLOAT_EQ(HitPoints(root), 100.0f);
    EXPECT_FLOAT_EQ(HitPoints(thrower), 100.0f);
    // A blast of a unit's doing only lights the full neighbour's fuse.
    EXPECT_TRUE(Fuse(neighbour)->armed);
    EXPECT_FLOAT_EQ(HitPoints(neighbour), 49.0f);
    EXPECT_EQ(Fuse(barrel)->damage_type, FindDamageType("FIRE"));
}

// A unit that carries a fuse and burns out dies as a killed unit does: it loses its body and
// stops being pushed; a barrel has no such death.
TEST_F(ExplosivesTest, AUnitThatBurnsOutDiesAsAKilledUnit) {
    for (const bool unit : {true, false}) {
        ActorType* type = unit ? TypeWith("actors/burner" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
                                          "<array id=\"AI_BEHAVIORS\"><node id=\"Explode\"/></array>" + Collider(12),
                                          "<node id=\"max_hit_points\" value=\"50\"/>"
                                          "<node id=\"actor_flags\" value=\"SOLID\"/>")
                               : BarrelType();
        SOActor* actor = Barrel(type, 400, 400);
        ASSERT_EQ(SOActor::GetActorKind(actor), unit ? ACTOR_KIND_UNIT : ACTOR_KIND_EXPLOSIVE);
        Command command;
        command.InitWithCommandWord(GetCommandWordId("explode"));
        command.float_value = 0.1f;
        Fuse(actor)->OnCommand(actor, &command);
        Fuse(actor)->Think(actor, 0.2f);
        EXPECT_EQ(actor->state, ACTOR_STATE_DYING) << unit;
        EXPECT_EQ(actor->HasActorFlag(ACTOR_FLAG_SOLID), !unit) << unit;
        EXPECT_EQ(actor->HasActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS), unit) << unit;
    }
}

TEST_F(ExplosivesTest, AThrownSkullSetsTheBarrelOffOnce) {
    SOActor* barrel = Barrel(BarrelType());
    SOActor* skull = Kind(ACTOR_KIND_THROWN_SKULL, 80, 100, "PLAYERS", "skull");
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 80, 100, "PLAYERS", "player");
    const uint16_t explode = GetCommandWordId("explode");
    PhysicsContact contact;
    contact.actor = player;
    contact.other = barrel;
    barrel->GetAI()->OnCollision(barrel, &contact);
    EXPECT_FALSE(stage_.IsCommandQueued(barrel, explode)) << "only a skull sets it off";
    contact.actor = skull;
    barrel->GetAI()->OnCollision(barrel, &contact);
    barrel->GetAI()->OnCollision(barrel, &contact);
    int queued = 0;
    for (const StageCommandQueueEntry& entry : stage_.command_queue) {
        queued += entry.target == barrel && entry.command.command_word == explode;
    }
    EXPECT_EQ(queued, 1);
    stage_.command_queue.Clear();
    barrel->GetAI()->OnCollision(barrel, &contact);
    EXPECT_FALSE(stage_.IsCommandQueued(barrel, explode));
}

// ---- Shooting traps. ----

class ShootingTrapTest : public ExplosivesTest {
protected:
    void SetUp() override {
        ExplosivesTest::SetUp();
        StageObjectCreateInfo info;
        info.type = SO_TYPE_CAMERA;
        camera_ = static_cast<SOCamera*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(camera_, false);
        camera_->SetPerspective(10.0f, 5000.0f, 1.0f, 1.5f);
        stage_.SetActiveCamera(camera_);
    }
    // The camera 1000 units above (x, 100): it sees about 800 units to either side.
    void LookAt(float x) {
        camera_->LookAt(vec3_t{x, 100, -1000}, vec3_t{x, 100, 0}, vec3_t{0, -1, 0});
        camera_->UpdateProjection(0.0f);
    }
    // A trap at (100, 100) facing +x; its projectile flies 4 s at 500 (reach 2000) or is none.
    SOActor* Trap(bool with_projectile) {
        std::string keys;
        if (with_projectile) {
            ActorType* projectile = ProjectileType(Float("max_life", 4), "<node id=\"max_move_speed\" value=\"500\"/>");
            keys = "<node id=\"projectile\" type=\"ACTOR_TYPE\" value=\"" + std::string(projectile->file_name.c_str()) +
                   "\"/>";
        }
        ActorType* type = TypeWith("actors/trap" + std::to_string(types_++) + ".xml", new ActorAIShootingTrap(),
                                   Custom(keys) + Collider(10));
        SOActor* trap = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        trap->state = ACTOR_STATE_ALIVE;
        trap->GetAI()->OnGameStart(trap);
        return trap;
    }
    static float AttackTime(SOActor* trap) {
        return static_cast<AttackingAIState*>(SOActor::GetAttackingAIState(trap))->time_since_last_attack;
    }

    SOCamera* camera_ = nullptr;
};

TEST_F(ShootingTrapTest, ATrapThinksWhileItsBarrelOrFarPointIsOnScreenAndTheSwitchIsOn) {
    const struct {
        bool projectile;
        float camera_x;
        bool switched_on;
        bool thinks;
    } cases[] = {
        {true, 100, true, true},      // the barrel in view
        {true, 3100, true, true},     // only the far point (100 + 1.5 x 2000) in view
        {true, 3100, false, false},   // switched off
        {true, -3000, true, false},   // neither
        {false, 3100, true, false},   // no projectile: no far point
        {false, 100, true, true},
    };
    for (const auto& c : cases) {
        SOActor* trap = Trap(c.projectile);
        EXPECT_EQ(SOActor::GetActorKind(trap), ACTOR_KIND_OBSTACLE);
        EXPECT_FLOAT_EQ(static_cast<ActorAIShootingTrap*>(trap->GetAI())->reach, c.projectile ? 2000.0f : 0.0f);
        EXPECT_FALSE(trap->GetAI()->MayIdle());
        LookAt(c.camera_x);
        BlastTrapSwitch() = c.switched_on;
        Think(trap, 0.25f);
        EXPECT_FLOAT_EQ(AttackTime(trap), c.thinks ? 0.25f : 0.0f)
            << c.projectile << " " << c.camera_x << " " << c.switched_on;
    }
}

// ---- Ballistic throwers. ----

class BallisticTest : public ExplosivesTest {
protected:
    void SetUp() override {
        ExplosivesTest::SetUp();
        // A light gravity: every throw here can reach its point, so its arc shows where it aimed.
        stage_.gravity = vec3_t{0.0f, 0.0f, 100.0f};
    }
    // A thrower unit at (100, 100): range 300, damage 7, "AttackBallistic" with the keys; its
    // projectile moves at 350.
    SOActor* Thrower(const std::string& keys) {
        ActorType* projectile = ProjectileType("", "<node id=\"max_move_speed\" value=\"350\"/>");
        const std::string custom = keys + "<node id=\"ballistic_projectile\" type=\"ACTOR_TYPE\" value=\"" +
                                   std::string(projectile->file_name.c_str()) + "\"/>";
        ActorType* type = TypeWith("actors/thrower" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
                                   Custom(custom) +
                                       "<array id=\"AI_BEHAVIORS\"><node id=\"AttackBallistic\"/></array>" +
                                       "<array id=\"ANIMATIONS\">" + Animation("attack_ballistic", 0.5f, "attack") +
                                       "</array>" + Collider(10),
                                   "<node id=\"range\" value=\"300\"/><node id=\"damage\" value=\"7\"/>"
                                   "<node id=\"friend_group\" value=\"ENEMIES\"/>");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        actor->id = "thrower";
        actor->state = ACTOR_STATE_ALIVE;
        actor->GetAI()->OnGameStart(actor);
        SOActor::GetUnitAIState(actor)->time_since_last_attack = 5.0f;
        return actor;
    }
    static AIBehaviorAttackBallistic* Ballistic(SOActor* actor) {
        return static_cast<AIBehaviorAttackBallistic*>(
            ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackBallistic"));
    }
    // The word straight to the behaviour: the unit passes words only to the behaviours its
    // state allows (this one while aggroed).
    void Tell(SOActor* thrower, const char* word, int32_t value = 0) {
        Command command;
        command.InitWithCommandWord(GetCommandWordId(word));
        command.integer_value = value;
        Ballistic(thrower)->OnCommand(thrower, &command);
    }
    void Fire(SOActor* thrower) {
        MarkLaunches();
        Tell(thrower, "ballistic_attack");
    }
    // From now on Throws() lists the actors launched onto the stage.
    void MarkLaunches() { actors_before_ = stage_.GetNumActors(); }
    // The arcs of the actors created since the mark, in the order they were launched.
    std::vector<Throw> Throws() {
        std::vector<Throw> throws;
        for (int i = actors_before_; i < stage_.GetNumActors(); i++) throws.push_back(ArcOf(stage_.GetActorByIndex(i)));
        return throws;
    }

    int actors_before_ = 0;
};

TEST_F(BallisticTest, OneProjectileGoesToTheTargetEvenWithPlayersNearer) {
    SOActor* thrower = Thrower("");
    Kind(ACTOR_KIND_PLAYER, 150, 100, "PLAYERS", "near");
    SOActor* target = Kind(ACTOR_KIND_PLAYER, 300, 100, "PLAYERS", "target");
    SetUnitAttackTarget(thrower, target);
    Fire(thrower);
    const std::vector<Throw> throws = Throws();
    ASSERT_EQ(throws.size(), 1u);
    EXPECT_NEAR(throws[0].x, 300.0f, 0.1f);
    EXPECT_NEAR(throws[0].y, 100.0f, 0.1f);
    EXPECT_NEAR(throws[0].speed, 350.0f, 0.01f) << "the projectile's own speed without ballistic_velocity";
    EXPECT_FLOAT_EQ(SOActor::GetUnitAIState(thrower)->time_since_last_attack, 0.0f);
    SOActor* shot = nullptr;
    for (int i = 0; i < stage_.GetNumActors(); i++) {
        SOActor* actor = stage_.GetActorByIndex(i);
        if (SOActor::GetActorKind(actor) == ACTOR_KIND_PROJECTILE) shot = actor;
    }
    ASSERT_NE(shot, nullptr);
    EXPECT_FLOAT_EQ(shot->attributes.damage, 7.0f);
    EXPECT_GT(shot->linear_velocity[0], 0.0f);
    EXPECT_LT(shot->linear_velocity[2], 0.0f) << "thrown upwards";

    SOActor* fast = Thrower(Float("ballistic_velocity", 500));
    SetUnitAttackTarget(fast, target);
    Fire(fast);
    ASSERT_EQ(Throws().size(), 1u);
    EXPECT_NEAR(Throws()[0].speed, 500.0f, 0.01f);
}

TEST_F(BallisticTest, SeveralProjectilesServeThePlayersInRangeInShuffledOrderThenSpreadPoints) {
    SOActor* thrower = Thrower("<node id=\"ballistic_num_projectiles\" type=\"INTEGER\" value=\"4\"/>");
    const std::set<std::pair<float, float>> in_range = {{150, 100}, {100, 250}, {300, 100}};
    for (const auto& p : in_range) Kind(ACTOR_KIND_PLAYER, p.first, p.second, "PLAYERS", "player");
    Kind(ACTOR_KIND_PLAYER, 600, 100, "PLAYERS", "away");
    SetUnitAttackTarget(thrower, stage_.GetActorByIndex(stage_.GetNumActors() - 1));
    GroundTileType floor;
    std::set<std::pair<float, float>> firsts;
    for (unsigned seed = 1; seed <= 12; seed++) {
        SeedGameplayRandom(seed);
        Fire(thrower);
        const std::vector<Throw> throws = Throws();
        ASSERT_EQ(throws.size(), 4u);
        std::set<std::pair<float, float>> served;
        for (int k = 0; k < 3; k++) served.insert(Rounded(throws[k]));
        EXPECT_EQ(served, in_range);
        firsts.insert(Rounded(throws[0]));
        // The fourth lands on a spread point. Without route caches they lie around the cache's
        // owner: over a gap in the ground the first served player, else the thrower.
        const vec3_t source = seed % 2 ? vec3_t{throws[0].x, throws[0].y, 0} : vec3_t{100, 100, 0};
        EXPECT_LE(UnitPlanarDistanceSquared(vec3_t{throws[3].x, throws[3].y, 0}, source), 20.0f * 20.0f) << seed;
        stage_.GetCellAtPosition(100, 100)->tile_type = seed % 2 ? &floor : nullptr;
    }
    EXPECT_GT(firsts.size(), 1u) << "the players are shuffled";
}

// Over a gap in the ground the spread points lie around the first served player, who has no
// route cache of its own: nothing asks for one and no popup shows during play.
TEST_F(BallisticTest, OverAGapTheSpreadPointsLieAroundThePlayerWithoutAPopup) {
    struct Case {
        int players;
        int projectiles;
    } cases[] = {{1, 3}, {2, 4}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        SOActor* thrower = Thrower("<node id=\"ballistic_num_projectiles\" type=\"INTEGER\" value=\"" +
                                   std::to_string(c.projectiles) + "\"/>");
        stage_.GetCellAtPosition(100, 100)->tile_type = nullptr;
        for (int i = 0; i < c.players; i++) Kind(ACTOR_KIND_PLAYER, 150.0f + 50 * i, 200, "PLAYERS", "player");
        SetUnitAttackTarget(thrower, stage_.GetActorByIndex(stage_.GetNumActors() - 1));
        test_support::ClearMessages();
        Fire(thrower);
        const std::vector<Throw> throws = Throws();
        ASSERT_EQ(throws.size(), static_cast<size_t>(c.projectiles));
        for (int k = c.players; k < c.projectiles; k++) {
            EXPECT_LE(UnitPlanarDistanceSquared(vec3_t{throws[k].x, throws[k].y, 0},
                                                vec3_t{throws[0].x, throws[0].y, 0}),
                      20.0f * 20.0f)
                << k;
        }
        EXPECT_TRUE(test_support::LeveledTexts(test_support::MessageKind::kPopup).empty());
        for (int i = stage_.GetNumActors() - 1; i >= 0; i--) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (SOActor::GetActorKind(actor) == ACTOR_KIND_PLAYER) actor->attributes.hit_points = 0.0f;
        }
        PlayerSlots::Clear();  // the next row's players take the slots afresh
    }
}

TEST_F(BallisticTest, AThrowerWithoutProjectileIsReportedAndNeverThrows) {
    ActorType* type = TypeWith("actors/empty_thrower.xml", new ActorAIUnit(),
                               "<array id=\"AI_BEHAVIORS\"><node id=\"AttackBallistic\"/></array>" + Collider(10));
    SOActor* thrower = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
    thrower->state = ACTOR_STATE_ALIVE;
    test_support::ClearMessages();
    thrower->GetAI()->OnGameStart(thrower);
    const std::vector<std::string> popups = test_support::LeveledTexts(test_support::MessageKind::kPopup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].rfind("1 No projectile defined for ballistic unit: ", 0), 0u) << popups[0];
    SetUnitAttackTarget(thrower, Kind(ACTOR_KIND_PLAYER, 200, 100, "PLAYERS", "target"));
    Fire(thrower);
    EXPECT_TRUE(Throws().empty());
}

TEST_F(BallisticTest, TheCountCommandChangesTheFollowingThrows) {
    SOActor* thrower = Thrower("");
    Tell(thrower, "ballistic_set_num_projectiles", 3);
    EXPECT_EQ(Ballistic(thrower)->num_projectiles, 3);
    Fire(thrower);
    EXPECT_EQ(Throws().size(), 3u);
    Tell(thrower, "remote_deactivate");
    EXPECT_FALSE(Ballistic(thrower)->active);
}

TEST_F(BallisticTest, TheAttackStartsOnATargetInRangeAfterTheInterval) {
    const struct {
        float x;
        float attack_time;
        bool attacking;
        bool throws;
    } cases[] = {{300, 5.0f, true, true}, {300, 0.5f, false, false}, {600, 5.0f, false, false}};
    for (const auto& c : cases) {
        SOActor* thrower = Thrower("");
        SetUnitAttackTarget(thrower, Kind(ACTOR_KIND_PLAYER, c.x, 100, "PLAYERS", "target"));
        SOActor::GetUnitAIState(thrower)->time_since_last_attack = c.attack_time;
        Ballistic(thrower)->Think(thrower, 0.02f);
        EXPECT_EQ(thrower->FindPlayingAnimation("attack_ballistic") != nullptr, c.throws)
            << c.x << " " << c.attack_time;
        EXPECT_EQ((SOActor::GetUnitAIState(thrower)->flags & UNIT_STATE_ATTACKING) != 0, c.attacking);
    }
}

TEST_F(BallisticTest, ScatteredExplosivesGetTheirOwnFusesWithinTheRange) {
    ActorType* barrel = BarrelType();
    const std::string keys = "<node id=\"behavior_ballistic_num_explosives\" type=\"INTEGER\" value=\"5\"/>"
                             "<node id=\"behavior_ballistic_explosive_type\" type=\"ACTOR_TYPE\" value=\"" +
                             std::string(barrel->file_name.c_str()) + "\"/>" +
                             Float("behavior_ballistic_explosive_fuse_time_min", 1) +
                             Float("behavior_ballistic_explosive_fuse_time_max", 3);
    ActorType* type = TypeWith("actors/bomber.xml", new ActorAIUnit(),
                               Custom(keys) + "<array id=\"AI_BEHAVIORS\"><node id=\"BallisticExplosives\"/></array>" +
                                   Collider(10));
    SOActor* bomber = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
    bomber->state = ACTOR_STATE_ALIVE;
    bomber->GetAI()->OnGameStart(bomber);
    stage_.command_queue.Clear();
    MarkLaunches();
    Send(bomber, "trigger_ballistic_projectiles");
    const std::vector<Throw> throws = Throws();
    ASSERT_EQ(throws.size(), 5u);
    for (const Throw& t : throws) EXPECT_NEAR(t.speed, 700.0f, 0.01f);
    std::set<float> fuses;
    const uint16_t explode = GetCommandWordId("explode");
    for (const StageCommandQueueEntry& entry : stage_.command_queue) {
        if (entry.command.command_word != explode) continue;
        EXPECT_EQ(entry.target->actor_type, barrel);
        EXPECT_GE(entry.command.float_value, 1.0f);
        EXPECT_LT(entry.command.float_value, 3.0f);
        fuses.insert(entry.command.float_value);
        // The explosive's fuse takes the command's length.
        SOActor* target = static_cast<SOActor*>(entry.target);
        target->GetAI()->OnGameStart(target);
        Command command = entry.command;
        target->GetAI()->OnCommand(target, &command);
        EXPECT_NEAR(Fuse(target)->burn_rate, 50.0f / entry.command.float_value, 1e-3f);
    }
    EXPECT_EQ(fuses.size(), 5u);
}

}  // namespace actor_test
