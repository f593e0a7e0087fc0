// Projectiles and bullets: homing, lifetime, spin and facing; hits on actors and the ground for
// enemies and players; deflection back at the shooter; the removal far off screen; and a bullet
// that flies its range.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "framework/ai/actor_ai_bullet.h"
#include "framework/physics/physics_implementation.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/so_camera.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/ranged_fixture.h"

namespace actor_test {

namespace {

const float kPi = 3.14159265f;

}  // namespace

using ProjectileTest = RangedTest;

TEST_F(ProjectileTest, HomingTurnsTheVelocityTowardsTheTargetsSideOnlyWithAnAcceleration) {
    const struct {
        float acceleration;
        float target_y;
        float vy;  // after one think of 0.1 s at velocity (100, 0)
    } cases[] = {{0, 200, 0}, {50, 200, 5}, {50, 0, -5}};
    for (const auto& c : cases) {
        SOActor* target = Kind(ACTOR_KIND_PLAYER, 200, c.target_y, "PLAYERS", "player");
        SOActor* shot = Projectile(
            ProjectileType("", "<node id=\"move_acceleration\" value=\"" + std::to_string(c.acceleration) + "\"/>"),
            "ENEMIES", 100, 100, 100, 0);
        SetUnitAttackTarget(shot, target);
        Think(shot, 0.1f);
        EXPECT_FLOAT_EQ(shot->linear_velocity[0], 100.0f) << c.acceleration;
        EXPECT_NEAR(shot->linear_velocity[1], c.vy, 1e-4f) << c.acceleration << " " << c.target_y;
    }
}

TEST_F(ProjectileTest, SpinFacingAndTumblingTurnTheProjectile) {
    SOActor* spinning = Projectile(ProjectileType(Float("rot_speed", 2)), "ENEMIES", 100, 100, 0, 0);
    Think(spinning, 0.25f);
    EXPECT_NEAR(spinning->transform.GetAngle(), 0.5f, 1e-5f);

    SOActor* facing = Projectile(ProjectileType(Boolean("angle_from_forward_vector", true)), "ENEMIES", 100, 100, 0, 0);
    facing->linear_velocity[1] = 30.0f;
    facing->linear_velocity[2] = -40.0f;
    facing->GetAI()->TurnTowardsIntent(facing, &facing->intent, 0.1f);
    EXPECT_NEAR(facing->transform.angles[2], kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(facing->transform.angles[1], -0.8f, 1e-5f);

    SOActor* tumbling = Projectile(ProjectileType(Boolean("free_rotate", true)), "ENEMIES", 100, 100, 0, 0);
    for (float w : tumbling->angular_velocity) {
        EXPECT_GE(w, -4.0f);
        EXPECT_LE(w, 4.0f);
    }
    tumbling->GetAI()->TurnTowardsIntent(tumbling, &tumbling->intent, 0.5f);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(tumbling->transform.angles[i], tumbling->angular_velocity[i] * 0.5f);
}

TEST_F(ProjectileTest, ALifetimeEndsInTheSelfDestructDeathUnlessDeflected) {
    ActorType* type = ProjectileType(Float("max_life", 1));
    SOActor* old = Projectile(type, "ENEMIES", 100, 100, 10, 0);
    // Its trail: a particle in a system attached to it, cleared when it dies.
    ParticleSystem* trail = old->GetLocalParticleSystem(-1, false);
    ASSERT_NE(trail, nullptr);
    dr_bitmap_t dot{};
    const float origin[3] = {0, 0, 0};
    ASSERT_NE(trail->SpawnBitmapParticle(10.0f, 0, &dot, origin, origin), nullptr);
    Think(old, 0.6f);
    EXPECT_EQ(old->state, ACTOR_STATE_ALIVE);
    EXPECT_EQ(trail->GetParticleCount(), 1);
    Think(old, 0.6f);
    EXPECT_EQ(old->state, ACTOR_STATE_DYING);
    EXPECT_TRUE(old->FindPlayingAnimation("death_self_destruct"));
    EXPECT_EQ(trail->GetParticleCount(), 0);

    SOActor* shooter = Kind(ACTOR_KIND_UNIT, 50, 100, "ENEMIES", "shooter");
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 300, 100, "PLAYERS", "player");
    SOActor* shot = Projectile(type, "ENEMIES", 100, 100, 10, -5);
    shot->owner.Set(shooter);
    SetUnitAttackTarget(shot, player);
    shot->attributes.damage = 10.0f;
    shot->tags.AddTag("DEFLECTING");
    Send(shot, "deflect_projectile", [&](Command* command) {
        command->object.Set(player);
        command->float_value = 2.0f;
    });
    EXPECT_EQ(shot->owner.Get(), player);
    EXPECT_EQ(GetUnitAttackTarget(shot), shooter);
    EXPECT_FLOAT_EQ(shot->attributes.damage, 20.0f);
    EXPECT_FLOAT_EQ(shot->linear_velocity[0], -10.0f);
    EXPECT_FLOAT_EQ(shot->linear_velocity[1], 5.0f);
    EXPECT_STREQ(shot->attributes.friend_group.group->name.c_str(), "PLAYERS");
    EXPECT_FALSE(shot->tags.ContainsTag("DEFLECTING"));
    EXPECT_TRUE(shot->tags.ContainsTag("DEFLECTED"));
    for (int i = 0; i < 4; i++) Think(shot, 0.6f);
    EXPECT_EQ(shot->state, ACTOR_STATE_ALIVE);
}

TEST_F(ProjectileTest, HitsDamageHealOrTriggerByWhoseProjectileItIs) {
    GetCombatServices().player_key_value_float = [](SOActor*, const char* key, float fallback) {
        return std::string(key) == "weapon_boss_damage_multiplier" ? 3.0f : fallback;
    };
    const struct {
        const char* group;
        float damage;
        int32_t struck_kind;
        const char* struck_tag;
        int32_t primary;
        std::vector<std::string> hits;  // the records the damage rules applied
        std::vector<int> triggers;
        float struck_hit_points;
    } cases[] = {
        // An enemy shot strikes the players around it; one that heals takes nothing.
        {"ENEMIES", 10, ACTOR_KIND_PLAYER, "", 0, {"projectile struck 0 10"}, {}, 90},
        {"ENEMIES", -5, ACTOR_KIND_UNIT, "", 0, {}, {}, 55},
        // A player's shot deals its attack damage, the boss multiplier included.
        {"PLAYERS", 10, ACTOR_KIND_UNIT, "", 1, {"projectile struck 0 10"}, {5}, 90},
        {"PLAYERS", 10, ACTOR_KIND_UNIT, "BOSS", 0, {"projectile struck 0 30"}, {6}, 70},
        {"PLAYERS", 10, ACTOR_KIND_EXPLOSIVE, "", 0, {"projectile struck 0 10"}, {}, 90},
    };
    for (const auto& c : cases) {
        DamageRecorder applied;
        const bool players = std::string(c.group) == "PLAYERS";
        SOActor* owner = Kind(players ? ACTOR_KIND_PLAYER : ACTOR_KIND_UNIT, 20, 20, c.group, "owner");
        PlayerData data;
        trigger_test::TriggerRecorder recorder(&data);
        if (players) AttachActorPlayerData(owner, &data);
        SOActor* struck = Kind(c.struck_kind, 110, 100, players ? "ENEMIES" : "PLAYERS", "struck");
        if (c.damage < 0) struck->attributes.hit_points = 50.0f;
        if (*c.struck_tag) struck->tags.AddTag(c.struck_tag);
        SOActor* shot = Projectile(ProjectileType(Float("hit_area", 20)), c.group, 100, 100, 50, 0);
        shot->owner.Set(owner);
        shot->attributes.damage = c.damage;
        GetProjectileAIState(shot)->is_primary_attack = c.primary;
        shot->key_values.SetKeyValueString("projectile_status_effect", "SLOW");
        shot->key_values.SetKeyValueFloat("projectile_status_effect_duration", 2.0f);
        PhysicsContact contact;
        contact.actor = shot;
        contact.other = struck;
        shot->GetAI()->OnCollision(shot, &contact);
        EXPECT_EQ(applied.lines, c.hits) << c.group << " " << c.damage;
        EXPECT_EQ(recorder.Kinds(), c.triggers) << c.group << " " << c.struck_tag;
        EXPECT_FLOAT_EQ(struck->attributes.hit_points, c.struck_hit_points) << c.group << " " << c.damage;
        EXPECT_EQ(shot->state, ACTOR_STATE_DYING);
        EXPECT_TRUE(shot->FindPlayingAnimation("death"));
        // The status effect went to the struck actor from the owner.
        const uint16_t status_word = GetCommandWordId("reset_or_add_status_effect");
        const StageCommandQueueEntry* found = nullptr;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.command.command_word == status_word) found = &entry;
        }
        ASSERT_NE(found, nullptr);
        const StageCommandQueueEntry& sent = *found;
        EXPECT_EQ(sent.target, struck);
        EXPECT_STREQ(sent.command.parameters->GetKeyValueString("effect_type", ""), "SLOW");
        EXPECT_FLOAT_EQ(sent.command.parameters->GetKeyValueFloat("duration", 0.0f), 2.0f);
        // A dead projectile strikes nothing more.
        applied.Clear();
        const float hit_points = struck->attributes.hit_points;
        shot->GetAI()->OnCollision(shot, &contact);
        EXPECT_TRUE(applied.records.empty());
        EXPECT_EQ(struck->attributes.hit_points, hit_points);
        AttachActorPlayerData(owner, nullptr);
        stage_.command_queue.Clear();
    }
}

TEST_F(ProjectileTest, GroundHitsStrikeAroundThePlayersShotAndAttackForTheEnemies) {
    File("viz-infos.xml", "<root><array id=\"a\"><node id=\"thud\" opacity=\"0.25\"/></array></root>");
    VizInfo::LoadVizInfos();
    ActorType* type =
        ProjectileType(Float("hit_area", 50) + "<node id=\"hit_viz_info\" type=\"STRING\" value=\"thud\"/>");
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 20, 20, "PLAYERS", "player");
    PlayerData data;
    trigger_test::TriggerRecorder recorder(&data);
    AttachActorPlayerData(player, &data);
    SOActor* near = Kind(ACTOR_KIND_UNIT, 130, 100, "ENEMIES", "near");
    Kind(ACTOR_KIND_UNIT, 300, 100, "ENEMIES", "far");
    SOActor* shot = Projectile(type, "PLAYERS", 100, 100, 0, 0);
    shot->owner.Set(player);
    shot->attributes.damage = 7.0f;
    GetProjectileAIState(shot)->impact_viz_info = VizInfo::GetVizInfo("thud");
    DamageRecorder applied;
    shot->GetAI()->OnGroundContact(shot, vec3_t{0, 0, -1});
    EXPECT_EQ(applied.lines, std::vector<std::string>{"projectile near 0 7"});
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, kAffixTriggerAttackSecondary);
    EXPECT_EQ(recorder.events[0].targets, std::vector<SOActor*>{near});
    // The impact on the ground, then the hit picture of the plain death.
    const Array<AttackVisualizer::Telegraph>& impacts = GloomkinGame::Instance().attack_telegraphs.entries;
    ASSERT_EQ(impacts.Count(), 2);
    for (const AttackVisualizer::Telegraph& impact : impacts) {
        EXPECT_EQ(impact.area.shape, ATTACK_SHAPE_CIRCLE);
        EXPECT_FLOAT_EQ(impact.area.size, 50.0f);
        EXPECT_FLOAT_EQ(impact.area.color[3], 0.25f);  // the alpha of "thud"
        EXPECT_FLOAT_EQ(impact.area.start[0], 100.0f);
    }
    EXPECT_FLOAT_EQ(near->attributes.hit_points, 93.0f);
    AttachActorPlayerData(player, nullptr);

    // An enemy shot's landing is its attack on the players within its hit area; units are spared.
    applied.Clear();
    stage_.SetStageObjectPosition(player, vec3_t{140.0f, 100.0f, 0.0f});
    const float player_hit_points = player->attributes.hit_points;
    SOActor* enemy_shot = Projectile(type, "ENEMIES", 100, 100, 0, 0);
    enemy_shot->attributes.damage = 4.0f;
    enemy_shot->GetAI()->OnGroundContact(enemy_shot, vec3_t{0, 0, -1});
    EXPECT_EQ(applied.lines, std::vector<std::string>{"projectile player 0 4"});
    EXPECT_FLOAT_EQ(player->attributes.hit_points, player_hit_points - 4.0f);
    EXPECT_FLOAT_EQ(near->attributes.hit_points, 93.0f);
}

TEST_F(ProjectileTest, DamageKillsItAndAPlayersHitRaisesItsAffix) {
    const struct {
        int32_t dealer_kind;
        bool deflecting;
        const char* death;
        std::vector<int> triggers;
    } cases[] = {{ACTOR_KIND_PLAYER, false, "death_killed", {kAffixTriggerHitProjectile}},
                 {ACTOR_KIND_UNIT, false, "death", {}},
                 {ACTOR_KIND_PLAYER, true, "death_killed", {kAffixTriggerHitProjectile}}};
    for (const auto& c : cases) {
        SOActor* dealer = Kind(c.dealer_kind, 20, 20, "PLAYERS", "dealer");
        PlayerData data;
        trigger_test::TriggerRecorder recorder(&data);
        AttachActorPlayerData(dealer, &data);
        SOActor* shot = Projectile(ProjectileType(""), "ENEMIES", 100, 100, 0, 0);
        if (c.deflecting) shot->tags.AddTag("DEFLECTING");
        EXPECT_EQ(stage_.DealDamage(dealer, shot, 0, 0.5f), !c.deflecting) << c.dealer_kind;
        EXPECT_EQ(shot->state, ACTOR_STATE_DYING);
        EXPECT_TRUE(shot->FindPlayingAnimation(c.death)) << c.death;
        EXPECT_EQ(recorder.Kinds(), c.triggers);
        AttachActorPlayerData(dealer, nullptr);
    }
}

TEST_F(ProjectileTest, AProjectileDyingOutOfTheCamerasViewDiesWithoutItsDeathAnimation) {
    // The stage's base camera looks down at the origin and sees a few hundred units around it.
    ActorType* type = ProjectileType(Float("max_life", 1));
    const struct {
        float x;
        bool quiet;
    } cases[] = {{100, false}, {20000, true}};
    for (const auto& c : cases) {
        SOActor* shot = Projectile(type, "ENEMIES", c.x, 100, 10, 0);
        Think(shot, 0.6f);
        Think(shot, 0.6f);
        EXPECT_EQ(shot->state, ACTOR_STATE_DYING) << c.x;
        EXPECT_EQ(shot->HasActorFlag(ACTOR_FLAG_QUIET_DEATH), c.quiet) << c.x;
        EXPECT_EQ(shot->FindPlayingAnimation("death_self_destruct") != nullptr, !c.quiet) << c.x;
    }
}

TEST_F(ProjectileTest, FarOffScreenItGoesOnlyOnceOlderThanThreeSeconds) {
    dr_program_t program = {};
    program.parameters.width = 800;
    program.parameters.height = 600;
    dr_program_t* saved = DRI_Program;
    DRI_Program = &program;
    Tick(5000);
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    camera->LookAt(vec3_t{0, 0, -1600}, vec3_t{0, -100, 0}, vec3_t{0, 0, -1});
    camera->SetPerspective(100.0f, 5000.0f, 0.5235988f, 800.0f / 600.0f);
    ActorType* type = ProjectileType("");
    const struct {
        float age;
        float vx;
        bool removed;
    } cases[] = {{1.0f, 100, false}, {4.0f, 100, true}, {4.0f, -100, false}};
    for (const auto& c : cases) {
        SOActor* shot = Projectile(type, "ENEMIES", 20000, 0, c.vx, 0);
        shot->creation_time = stage_.stage_time - static_cast<uint32_t>(c.age * 1000.0f);
        // Every 0.3 s window of the actor's phase is crossed within 0.31 s of thinking.
        for (int i = 0; i < 31 && shot->state == ACTOR_STATE_ALIVE; i++) Think(shot, 0.01f);
        EXPECT_EQ(shot->state == ACTOR_STATE_DYING, c.removed) << c.age << " " << c.vx;
        EXPECT_EQ(shot->HasActorFlag(ACTOR_FLAG_QUIET_DEATH), c.removed);
    }
    DRI_Program = saved;
}

TEST_F(ProjectileTest, ABulletDiesOnceItHasTravelledItsRange) {
    ActorType* type = Type("actors/bullet.xml", new ActorAIBullet(), "<node id=\"range\" value=\"50\"/>");
    const struct {
        float range;
        float moved;
        bool dead;
    } cases[] = {{0, 0, true}, {50, 49, false}, {50, 50, true}};
    for (const auto& c : cases) {
        SOActor* bullet = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        bullet->state = ACTOR_STATE_ALIVE;
        bullet->attributes.range = c.range;
        stage_.SetStageObjectPosition(bullet, vec3_t{100 + c.moved, 100, 0});
        Think(bullet, 0.02f);
        EXPECT_EQ(bullet->state == ACTOR_STATE_DYING, c.dead) << c.range << " " << c.moved;
    }
}

}  // namespace actor_test
