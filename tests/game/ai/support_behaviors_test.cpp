// The support behaviours of enemies on a small stage: the knockback wave's check and push, the
// healer's interval and target, invisible units, minion spawners (bursts, room, spawn points,
// route-cache nodes, coins and births), solidify-on-attack and the DPS announcement.
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model_instance.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/render/particles/particle_system.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "game/ai/ai_behavior_heal.h"
#include "game/ai/ai_behavior_invisibility.h"
#include "game/ai/ai_behavior_knockback.h"
#include "game/ai/ai_behavior_solidify_dps.h"
#include "game/ai/ai_behavior_spawn_minions.h"
#include "tests/game/ai/ranged_fixture.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

class SupportBehaviorTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        for (const char* word : {"trigger_knockback_wave", "trigger_heal", "behavior_invisible_trigger",
                                 "trigger_spawn_minion", "spawn_minions_timer_reset", "birth_timer"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        srand(5);
        SeedGameplayRandom(5);
    }
    void TearDown() override {
        AttachActorPlayerData(nullptr, nullptr);
        RangedTest::TearDown();
    }

    // A started enemy unit with the behaviours, custom keys and animations, facing +x.
    SOActor* Enemy(const std::string& behaviours, const std::string& keys, const std::string& animations, float x = 100,
                   float y = 100, const std::string& attributes = "") {
        std::string nodes;
        for (size_t start = 0; start < behaviours.size();) {
            size_t comma = behaviours.find(',', start);
            if (comma == std::string::npos) comma = behaviours.size();
            nodes += "<node id=\"" + behaviours.substr(start, comma - start) + "\"/>";
            start = comma + 1;
        }
        ActorType* type =
            TypeWith("actors/enemy" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
                     Custom(keys) + "<array id=\"AI_BEHAVIORS\">" + nodes + "</array>" + "<array id=\"ANIMATIONS\">" +
                         Animation("idle", 1, "locomotion") + animations + "</array>" + Collider(10),
                     "<node id=\"friend_group\" value=\"ENEMIES\"/>"
                     "<node id=\"actor_flags\" value=\"SOLID\"/>" +
                         attributes);
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        actor->id = "enemy";
        actor->state = ACTOR_STATE_ALIVE;
        return actor;
    }
    SOActor* Started(SOActor* actor) {
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    template <typename Behavior>
    static Behavior* Find(SOActor* actor, const char* name) {
        return static_cast<Behavior*>(ActorAIBehavioralBase::FindBehaviorByName(actor, name));
    }
    Command& Word(const char* word) {
        command_.InitWithCommandWord(GetCommandWordId(word));
        return command_;
    }
    void Place(SOActor* actor, float x, float y) { stage_.SetStageObjectPosition(actor, vec3_t{x, y, 0.0f}); }
    // Out of every count: no hit points left.
    static void Retire(SOActor* actor) { actor->attributes.hit_points = 0.0f; }
    static bool Attacking(SOActor* actor) { return SOActor::GetUnitAIState(actor)->flags & UNIT_STATE_ATTACKING; }
    // The living actors of the type made by the stage, in the stage's order.
    std::vector<SOActor*> ActorsOfType(ActorType* type) {
        std::vector<SOActor*> found;
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (actor->actor_type == type && actor->attributes.hit_points > 0.0f) found.push_back(actor);
        }
        return found;
    }

    Command command_;
};

// ---- Knockback wave. ----

TEST_F(SupportBehaviorTest, TheWaveStartsWithinNineTenthsOfItsRadiusAndPushesWithinAllOfIt) {
    const struct {
        float distance;
        bool starts;
        bool pushed;
    } cases[] = {{60, true, true}, {110, false, true}, {130, false, false}};
    for (const auto& c : cases) {
        SOActor* wave = Started(Enemy("KnockbackWave",
                                      Float("behavior_knockback_force", 300) + Float("behavior_knockback_radius", 100) +
                                          Float("behavior_knockback_interval", 0.5f),
                                      Animation("attack_knockback_wave", 1)));
        wave->random_phase = 0.0f;
        SOActor* player = Kind(ACTOR_KIND_PLAYER, 100 + c.distance * 0.6f, 100 + c.distance * 0.8f, "PLAYERS", "p");
        AIBehaviorKnockbackWave* behaviour = Find<AIBehaviorKnockbackWave>(wave, "KnockbackWave");
        ASSERT_EQ(behaviour->damage_kinds.Count(), 1);
        // Only the step that crosses the interval checks.
        stage_.clock_before = stage_.stage_time = 1400;
        Tick(100);
        behaviour->Think(wave, 0.1f);
        EXPECT_EQ(wave->FindPlayingAnimation("attack_knockback_wave") != nullptr, c.starts) << c.distance;
        wave->StopAllAnimations();
        Tick(100);
        behaviour->Think(wave, 0.1f);
        EXPECT_FALSE(wave->FindPlayingAnimation("attack_knockback_wave")) << c.distance;

        behaviour->OnCommand(wave, &Word("trigger_knockback_wave"));
        EXPECT_NEAR(player->linear_velocity[0], c.pushed ? 180.0f : 0.0f, 1e-3f) << c.distance;
        EXPECT_NEAR(player->linear_velocity[1], c.pushed ? 240.0f : 0.0f, 1e-3f) << c.distance;
        EXPECT_FLOAT_EQ(player->linear_velocity[2], 0.0f);
        Retire(player);
    }
}

TEST_F(SupportBehaviorTest, APlayerOnTheSpotGetsNoPushAndNoMomentumPlayersStayPut) {
    SOActor* wave = Started(
        Enemy("KnockbackWave", Float("behavior_knockback_force", 300) + Float("behavior_knockback_radius", 100), ""));
    SOActor* on_spot = Kind(ACTOR_KIND_PLAYER, 100, 100, "PLAYERS", "on_spot");
    SOActor* anchored = Kind(ACTOR_KIND_PLAYER, 150, 100, "PLAYERS", "anchored");
    anchored->SetActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS, true);
    SOActor* free = Kind(ACTOR_KIND_PLAYER, 40, 100, "PLAYERS", "free");
    // No wave animation was started: the command pushes all the same.
    Find<AIBehaviorKnockbackWave>(wave, "KnockbackWave")->OnCommand(wave, &Word("trigger_knockback_wave"));
    for (SOActor* still : {on_spot, anchored}) {
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(still->linear_velocity[i], 0.0f) << still->id.c_str();
    }
    EXPECT_FLOAT_EQ(free->linear_velocity[0], -300.0f);
}

// ---- Heal. ----

class HealTest : public SupportBehaviorTest {
protected:
    // A healer (range 50, damage 7, heal interval 2) with a hurt friend as its target.
    void SetUp() override {
        SupportBehaviorTest::SetUp();
        healer_ = Started(Enemy("Heal", Float("heal_interval", 2), Animation("heal", 1), 100, 100,
                                "<node id=\"range\" value=\"50\"/><node id=\"damage\" value=\"7\"/>"));
        friend_ = Kind(ACTOR_KIND_UNIT, 140, 100, "ENEMIES", "friend");
        friend_->attributes.max_hit_points = 100;
        friend_->attributes.hit_points = 50;
        SetUnitAttackTarget(healer_, friend_);
        heal_ = Find<AIBehaviorHeal>(healer_, "Heal");
    }
    void SetAttackTime(float seconds) { SOActor::GetUnitAIState(healer_)->time_since_last_attack = seconds; }
    bool Healing() { return healer_->FindPlayingAnimation("heal") != nullptr; }

    SOActor* healer_ = nullptr;
    SOActor* friend_ = nullptr;
    AIBehaviorHeal* heal_ = nullptr;
};

TEST_F(HealTest, TheHealerHealsAHurtFriendInReachOnceTheIntervalPassed) {
    const struct {
        float x;
        float hit_points;
        float attack_time;
        bool attacking_before;
        bool keeps_target;
        bool attacking;
        bool heals;
    } cases[] = {
        {140, 50, 3, false, true, true, true},     // in reach, interval passed
        {400, 50, 3, true, true, false, false},    // out of reach
        {140, 50, 1, true, true, true, false},     // interval running: ATTACKING untouched
        {140, 100, 3, true, false, false, false},  // back at full health: dropped
        {140, 0, 3, true, false, false, false},    // dead: dropped
    };
    for (const auto& c : cases) {
        healer_->StopAllAnimations();
        SetUnitAttackTarget(healer_, friend_);
        Place(friend_, c.x, 100);
        friend_->attributes.hit_points = c.hit_points;
        SetAttackTime(c.attack_time);
        if (c.attacking_before)
            SOActor::GetUnitAIState(healer_)->flags |= UNIT_STATE_ATTACKING;
        else
            SOActor::GetUnitAIState(healer_)->flags &= ~static_cast<uint32_t>(UNIT_STATE_ATTACKING);
        heal_->Think(healer_, 0.02f);
        EXPECT_EQ(GetUnitAttackTarget(healer_) == friend_, c.keeps_target) << c.x << " " << c.hit_points;
        EXPECT_EQ(Attacking(healer_), c.attacking) << c.x << " " << c.hit_points << " " << c.attack_time;
        EXPECT_EQ(Healing(), c.heals) << c.x << " " << c.hit_points << " " << c.attack_time;
    }
    // Without a target ATTACKING is cleared.
    SetUnitAttackTarget(healer_, nullptr);
    SOActor::GetUnitAIState(healer_)->flags |= UNIT_STATE_ATTACKING;
    heal_->Think(healer_, 0.02f);
    EXPECT_FALSE(Attacking(healer_));
}

TEST_F(HealTest, TheIntervalCountsFromTheLastHealAndAHealedFriendIsDropped) {
    SetAttackTime(5);
    heal_->Think(healer_, 0.02f);
    ASSERT_TRUE(Healing());
    // The animation alone does not restart the interval: the next think heals again.
    healer_->StopAllAnimations();
    heal_->Think(healer_, 0.02f);
    EXPECT_TRUE(Healing());
    heal_->OnCommand(healer_, &Word("trigger_heal"));
    EXPECT_FLOAT_EQ(friend_->attributes.hit_points, 57.0f);
    EXPECT_FLOAT_EQ(SOActor::GetUnitAIState(healer_)->time_since_last_attack, 0.0f);
    healer_->StopAllAnimations();
    SetAttackTime(1.9f);
    heal_->Think(healer_, 0.02f);
    EXPECT_FALSE(Healing());
    SetAttackTime(2.0f);
    heal_->Think(healer_, 0.02f);
    EXPECT_TRUE(Healing());

    // Healed to full: the next think drops the friend; a dead friend is not healed.
    friend_->attributes.hit_points = 98.0f;
    heal_->OnCommand(healer_, &Word("trigger_heal"));
    EXPECT_FLOAT_EQ(friend_->attributes.hit_points, 100.0f);
    heal_->Think(healer_, 0.02f);
    EXPECT_EQ(GetUnitAttackTarget(healer_), nullptr);
    SetUnitAttackTarget(healer_, friend_);
    friend_->attributes.hit_points = 0.0f;
    heal_->OnCommand(healer_, &Word("trigger_heal"));
    EXPECT_FLOAT_EQ(friend_->attributes.hit_points, 0.0f);
}

// ---- Invisibility. ----

class InvisibilityTest : public SupportBehaviorTest {
protected:
    SOActor* Invisible(const char* tag = nullptr) {
        SOActor* actor = Enemy("Invisibility", "",
                               Animation("go_visible", 0.5f, "VISIBILITY_CHANGE") +
                                   Animation("go_invisible", 0.5f, "VISIBILITY_CHANGE") +
                                   Animation("lunge", 1, "MOVEMENT_OVERRIDE"));
        if (tag) actor->tags.AddTag(tag);
        return Started(actor);
    }
    static AIBehaviorInvisibility* Of(SOActor* actor) { return Find<AIBehaviorInvisibility>(actor, "Invisibility"); }
    static bool Hidden(SOActor* actor) { return actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR); }
    void Trigger(SOActor* actor, bool shown) {
        Command& command = Word("behavior_invisible_trigger");
        command.parameters->SetKeyValueBoolean("visible", shown);
        Of(actor)->OnCommand(actor, &command);
    }
};

TEST_F(InvisibilityTest, UnitsStartHiddenButBossesAndRevengeTargetsStartShown) {
    const struct {
        const char* tag;
        bool visible;
    } cases[] = {{nullptr, false}, {"BOSS", true}, {"REVENGE_TARGET", true}, {"EXIT", false}};
    for (const auto& c : cases) {
        SOActor* actor = Invisible(c.tag);
        EXPECT_EQ(Of(actor)->visible, c.visible) << (c.tag ? c.tag : "none");
        EXPECT_EQ(actor->FindPlayingAnimation("go_invisible") != nullptr, !c.visible) << (c.tag ? c.tag : "none");
        EXPECT_TRUE(UnitAIState::HasBattleCapability(actor, kBattleCapabilityInvisibility));
    }
    // A boss hides like any unit once it is not attacking and a second has passed.
    SOActor* boss = Invisible("BOSS");
    Of(boss)->Think(boss, 0.5f);
    EXPECT_TRUE(Of(boss)->visible);
    Of(boss)->Think(boss, 0.5f);
    EXPECT_FALSE(Of(boss)->visible);
    EXPECT_TRUE(boss->FindPlayingAnimation("go_invisible"));
}

TEST_F(InvisibilityTest, AttackingAndOverrideMovesShowTheUnitWhichHidesASecondLater) {
    SOActor* actor = Invisible();
    AIBehaviorInvisibility* behaviour = Of(actor);
    // While a visibility change plays nothing else is decided.
    SOActor::GetUnitAIState(actor)->flags |= UNIT_STATE_ATTACKING;
    behaviour->Think(actor, 0.1f);
    EXPECT_FALSE(behaviour->visible);
    actor->StopAllAnimations();
    behaviour->Think(actor, 0.1f);
    EXPECT_TRUE(behaviour->visible);
    EXPECT_TRUE(actor->FindPlayingAnimation("go_visible"));
    actor->StopAllAnimations();
    SOActor::GetUnitAIState(actor)->flags &= ~static_cast<uint32_t>(UNIT_STATE_ATTACKING);
    behaviour->Think(actor, 0.5f);
    EXPECT_TRUE(behaviour->visible);
    actor->PlayAnimation("lunge");  // an override move keeps it shown
    behaviour->Think(actor, 0.6f);
    EXPECT_TRUE(behaviour->visible);
    actor->StopAllAnimations();
    behaviour->Think(actor, 0.1f);
    EXPECT_FALSE(behaviour->visible);
    EXPECT_TRUE(actor->FindPlayingAnimation("go_invisible"));
}

TEST_F(InvisibilityTest, DamageRevealsExceptAcidAndNecrotic) {
    const struct {
        int32_t damage_type;
        bool reveals;
    } cases[] = {{3, false}, {4, false}, {1, true}, {0, true}, {9, true}};
    for (const auto& c : cases) {
        SOActor* actor = Invisible();
        actor->StopAllAnimations();
        actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, true);
        DamageInfo damage;
        damage.damage_type = c.damage_type;
        damage.amount = 5;
        damage.target.Set(actor);
        Of(actor)->OnTakeDamage(&damage);
        EXPECT_EQ(Of(actor)->visible, c.reveals) << c.damage_type;
        EXPECT_EQ(actor->FindPlayingAnimation("go_visible") != nullptr, c.reveals) << c.damage_type;
    }
}

TEST_F(InvisibilityTest, TheTriggerSetsTheFlagUnlessALivingPlayerSeesInvisible) {
    SOActor* actor = Invisible();
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 400, 400, "PLAYERS", "player");
    PlayerData data;
    AttachActorPlayerData(player, &data);
    const struct {
        bool sees;
        float player_hit_points;
        bool shown;
        bool hidden;
    } cases[] = {
        {false, 100, false, true}, {false, 100, true, false}, {true, 100, false, false}, {true, 0, false, true}};
    for (const auto& c : cases) {
        data.stat_modifiers.SetKeyValueBoolean("see_invisible", c.sees);
        player->attributes.hit_points = c.player_hit_points;
        actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, !c.hidden);
        Trigger(actor, c.shown);
        EXPECT_EQ(Hidden(actor), c.hidden) << c.sees << c.player_hit_points << c.shown;
    }
    // The default of "visible" is true; death shows the unit.
    actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, true);
    Of(actor)->OnCommand(actor, &Word("behavior_invisible_trigger"));
    EXPECT_FALSE(Hidden(actor));
    actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, true);
    Of(actor)->OnDeathStart(actor);
    EXPECT_FALSE(Hidden(actor));
    AttachActorPlayerData(player, nullptr);
}

// ---- Minion spawning. ----

class SpawnMinionsTest : public SupportBehaviorTest {
protected:
    void SetUp() override {
        SupportBehaviorTest::SetUp();
        ProjectFile("actors/enemies/grave-spawnling.xml");
        minion_type_ = ActorType::LoadActorType("actors/enemies/grave-spawnling.xml");
        FlattenFloor();
    }
    // A started spawner of grave spawnlings with the keys and animations, facing +x.
    SOActor* Spawner(const std::string& keys, const std::string& animations = "", float x = 300, float y = 300) {
        return Started(Enemy("SpawnMinions",
                             "<node id=\"spawn_type\" type=\"ACTOR_TYPE\" "
                             "value=\"actors/enemies/grave-spawnling.xml\"/>" +
                                 keys,
                             Animation("pre_spawn_minion", 0.4f) + Animation("spawn_minion", 0.3f) +
                                 Animation("post_spawn_minion", 0.4f) + animations,
                             x, y));
    }
    static AIBehaviorSpawnMinions* Of(SOActor* actor) { return Find<AIBehaviorSpawnMinions>(actor, "SpawnMinions"); }
    // A "spawn_minion" animation with that many "trigger_spawn_minion" events.
    static std::string SpawnEvents(int count) {
        std::string events;
        for (int i = 0; i < count; i++) {
            const std::string n = std::to_string(i);
            events += " event_" + n + "_trigger_time=\"0.1\" event_" + n + "_id=\"spawn" + n + "\" event_" + n +
                      "_command_word=\"trigger_spawn_minion\"";
        }
        return "<node id=\"spawn_minion\" category=\"misc\" forced_animation_length_in_seconds=\"0.3\"" + events + "/>";
    }
    // Living (or dead) stand-in minions counted by the spawner.
    void AddMinions(SOActor* spawner, int living, int dead) {
        for (int i = 0; i < living + dead; i++) {
            SOActor* minion = Kind(ACTOR_KIND_UNIT, 700 + 10.0f * i, 500, "ENEMIES", "counted");
            if (i >= living) minion->attributes.hit_points = 0.0f;
            StageObjectHandle handle;
            handle.Set(minion);
            Of(spawner)->minions.Add(handle);
        }
    }
    std::vector<SOActor*> Minions() { return ActorsOfType(minion_type_); }

    ActorType* minion_type_ = nullptr;
};

TEST_F(SpawnMinionsTest, ABurstStartsOnlyWhenTheLivingMinionsLeaveRoom) {
    // Room for max(events, burst) more minions under "max_spawns" 10; the dead do not count.
    const struct {
        int events, in_burst;
        int living, dead;
        bool burst;
    } cases[] = {{0, 3, 8, 0, false}, {0, 3, 7, 0, true},  {0, 3, 7, 4, true},
                 {2, 1, 8, 0, true},  {2, 1, 9, 0, false}, {4, 3, 7, 0, false}};
    for (const auto& c : cases) {
        SOActor* spawner = Spawner(
            "<node id=\"max_spawns\" type=\"INTEGER\" value=\"10\"/>"
            "<node id=\"num_in_burst\" type=\"INTEGER\" value=\"" +
                std::to_string(c.in_burst) + "\"/>" + Float("init_spawn_timer", 0.05f),
            c.events ? SpawnEvents(c.events) : "");
        AIBehaviorSpawnMinions* behaviour = Of(spawner);
        EXPECT_EQ(behaviour->spawn_events, c.events);
        AddMinions(spawner, c.living, c.dead);
        behaviour->Think(spawner, 0.02f);
        EXPECT_EQ(behaviour->burst_left, 0);  // the timer runs first
        behaviour->Think(spawner, 0.04f);
        EXPECT_EQ(behaviour->burst_left, c.burst ? c.in_burst : 0) << c.events << " " << c.living << " " << c.dead;
        EXPECT_EQ(spawner->FindPlayingAnimation("pre_spawn_minion") != nullptr, c.burst);
        EXPECT_EQ(behaviour->minions.Count(), c.living) << "the dead are dropped";
        EXPECT_NEAR(behaviour->spawn_timer, 4.99f, 1e-4f);
        EXPECT_FLOAT_EQ(behaviour->burst_timer, c.burst ? 0.4f : 0.0f);
    }
}

TEST_F(SpawnMinionsTest, TheBurstStepsSpawnOnTheirTimerThenTheSpawnerWindsDown) {
    test_support::ClearMessages();
    SOActor* spawner =
        Spawner("<node id=\"num_in_burst\" type=\"INTEGER\" value=\"3\"/>" + Float("burst_interval", 0.25f));
    AIBehaviorSpawnMinions* behaviour = Of(spawner);
    behaviour->OnCommand(spawner, &Word("spawn_minions_timer_reset"));
    behaviour->Think(spawner, 0.02f);
    ASSERT_EQ(behaviour->burst_left, 3);
    const std::vector<std::pair<float, size_t>> steps = {{0.3f, 0}, {0.11f, 1}, {0.2f, 1}, {0.06f, 2}, {0.25f, 3}};
    for (const auto& step : steps) {
        behaviour->Think(spawner, step.first);
        EXPECT_EQ(Minions().size(), step.second) << step.first;
    }
    EXPECT_EQ(behaviour->burst_left, 0);
    EXPECT_TRUE(spawner->FindPlayingAnimation("post_spawn_minion"));
    EXPECT_EQ(SOActor::GetUnitAIState(spawner)->spawned_minions.Count(), 3);
    // The project's spawnling loads and spawns cleanly.
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup), std::vector<std::string>{});
    // Switched off, the spawner waits whatever its timer says.
    behaviour->OnCommand(spawner, &Word("remote_deactivate"));
    behaviour->spawn_timer = 0.0f;
    behaviour->Think(spawner, 0.02f);
    EXPECT_EQ(behaviour->burst_left, 0);
    behaviour->OnCommand(spawner, &Word("remote_activate"));
    behaviour->Think(spawner, 0.02f);
    EXPECT_EQ(behaviour->burst_left, 3);
}

TEST_F(SpawnMinionsTest, MinionsAppearInFrontUnlessTheWayIsBlockedOrOffTheGround) {
    const struct {
        const char* what;
        float x;
    } cases[] = {{"clear", 360}, {"pit", 300}, {"blocked", 300}};
    for (const auto& c : cases) {
        SOActor* spawner = Spawner(Float("spawn_offset", -60));
        SOActor* wall = nullptr;
        StageCell* pit = nullptr;
        if (std::string(c.what) == "blocked") {
            wall = Spawn(TypeWith("actors/wall" + std::to_string(types_++) + ".xml", new ActorAIBase("Base"),
                                  Collider(20), "<node id=\"actor_flags\" value=\"SOLID,STATIC\"/>"),
                         ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, 335, 300);
        }
        if (std::string(c.what) == "pit") {
            pit = stage_.GetCellAtPosition(360, 300);
            pit->tile_type = nullptr;
        }
        Of(spawner)->OnCommand(spawner, &Word("trigger_spawn_minion"));
        std::vector<SOActor*> minions = Minions();
        ASSERT_EQ(minions.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(minions[0]->transform.stage_position[0], c.x) << c.what;
        EXPECT_FLOAT_EQ(minions[0]->transform.stage_position[1], 300.0f) << c.what;
        Retire(minions[0]);
        if (pit) pit->tile_type = &floor_;
        EXPECT_TRUE(!wall || wall->serial != 0);
    }
}

TEST_F(SpawnMinionsTest, ABurstStepTakesDifferentRouteCacheNodes) {
    stage_.roadmaps->CreateDefaultRoadmap(&stage_);
    ASSERT_TRUE(stage_.roadmaps->RegisterRoadmap(new RoadmapWalk(&stage_, "walk16", 16, -1)));
    for (int i = 0; i < 5000 && !stage_.roadmaps->IsRoadmapConnected("walk16"); i++) stage_.roadmaps->Update();
    SOActor* spawner = Spawner(Boolean("spawn_minions_with_route_cache", true), SpawnEvents(3));
    RouteCache* cache = State(spawner)->route_cache;
    ASSERT_NE(cache, nullptr);
    // A cache that reached no node yet: the minion comes in front of the spawner.
    Array<RoutePoint2> none;
    cache->GetReachedPositions(&none);
    ASSERT_EQ(none.Count(), 0);
    Of(spawner)->OnCommand(spawner, &Word("trigger_spawn_minion"));
    ASSERT_EQ(Minions().size(), 1u);
    EXPECT_FLOAT_EQ(Minions()[0]->transform.stage_position[0], 305.0f);
    Retire(Minions()[0]);
    for (int i = 0; i < 200 && !cache->complete; i++) cache->Advance();
    Array<RoutePoint2> reached;
    cache->GetReachedPositions(&reached);
    ASSERT_GE(reached.Count(), 4);
    AIBehaviorSpawnMinions* behaviour = Of(spawner);
    for (int round = 0; round < 5; round++) {
        behaviour->used_nodes.Clear();
        behaviour->used_points.Clear();
        for (int i = 0; i < 3; i++) behaviour->OnCommand(spawner, &Word("trigger_spawn_minion"));
        std::set<std::pair<float, float>> places;
        for (SOActor* minion : Minions()) {
            const std::pair<float, float> at = {minion->transform.stage_position[0],
                                                minion->transform.stage_position[1]};
            bool on_node = false;
            for (const RoutePoint2& node : reached) on_node = on_node || (node.x == at.first && node.y == at.second);
            EXPECT_TRUE(on_node) << at.first << " " << at.second;
            places.insert(at);
            Retire(minion);
        }
        EXPECT_EQ(places.size(), 3u) << round;
        EXPECT_EQ(behaviour->used_nodes.Count(), 3);
    }
    // A second route cache is refused by popup.
    test_support::ClearMessages();
    Of(spawner)->OnGameStart(spawner);
    EXPECT_EQ(
        test_support::LeveledTexts(test_support::MessageKind::kPopup),
        std::vector<std::string>{"1 spawn minions behavior wants route cache, but actor already has one: walk16"});
    stage_.roadmaps->Clear();
    State(spawner)->route_cache = nullptr;
}

TEST_F(SpawnMinionsTest, WithoutTypesNothingSpawnsAndWithoutRouteNodesTheFrontIsUsed) {
    test_support::ClearMessages();
    SOActor* typeless = Started(Enemy("SpawnMinions", "", Animation("spawn_minion", 0.3f), 300, 300));
    EXPECT_EQ(test_support::LeveledTexts(test_support::MessageKind::kPopup).size(), 1u);
    const int before = stage_.GetNumActors();
    Of(typeless)->OnCommand(typeless, &Word("trigger_spawn_minion"));
    Of(typeless)->burst_left = 1;
    Of(typeless)->Think(typeless, 0.02f);
    EXPECT_EQ(stage_.GetNumActors(), before);

    // The stage has no roadmaps: no route cache, so the minion comes in front of the spawner.
    SOActor* spawner =
        Spawner(Boolean("spawn_minions_with_route_cache", true) + Float("spawn_offset", -40), "", 300, 500);
    EXPECT_EQ(State(spawner)->route_cache, nullptr);
    Of(spawner)->OnCommand(spawner, &Word("trigger_spawn_minion"));
    ASSERT_EQ(Minions().size(), 1u);
    EXPECT_FLOAT_EQ(Minions()[0]->transform.stage_position[0], 340.0f);
}

TEST_F(SpawnMinionsTest, TheCoinBankPaysTheFirstMinionsAndTheBirthPushesThemForward) {
    const struct {
        bool separate;
        float birth;
        std::vector<float> coin_mul;  // the spawner's after each spawn
        bool births;
    } cases[] = {{false, 0.7f, {2, 1, 0, -1}, true}, {true, 0.0f, {}, false}, {false, -5.0f, {2, 1, 0, -1}, false}};
    for (const auto& c : cases) {
        SOActor* spawner =
            Spawner("<node id=\"coin_bank\" type=\"INTEGER\" value=\"2\"/>" + Boolean("separate_bank", c.separate) +
                    Float("spawn_birth_timer", c.birth) + Boolean("minions_aggro_on_spawn", true));
        std::vector<float> coin_mul;
        if (spawner->key_values.FindKeyValue("coin_mul"))
            coin_mul.push_back(spawner->key_values.GetKeyValueFloat("coin_mul", 99));
        stage_.command_queue.Clear();
        for (int i = 0; i < 3; i++) {
            Of(spawner)->OnCommand(spawner, &Word("trigger_spawn_minion"));
            if (spawner->key_values.FindKeyValue("coin_mul")) {
                coin_mul.push_back(spawner->key_values.GetKeyValueFloat("coin_mul", 99));
            }
        }
        EXPECT_EQ(coin_mul, c.coin_mul) << c.separate;
        std::vector<SOActor*> minions = Minions();
        ASSERT_EQ(minions.size(), 3u);
        for (int i = 0; i < 3; i++) {
            const float paid = i < 2 ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(minions[i]->key_values.GetKeyValueFloat("loot_coins_chance", -1), paid) << i;
            EXPECT_FLOAT_EQ(minions[i]->key_values.GetKeyValueFloat("coin_mul", -1), paid) << i;
            EXPECT_TRUE(SOActor::GetUnitAIState(minions[i])->flags & UNIT_STATE_AGGRO);
        }
        int births = 0;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.command.command_word != GetCommandWordId("birth_timer")) continue;
            births++;
            EXPECT_FLOAT_EQ(entry.command.float_value, c.birth);
            EXPECT_FLOAT_EQ(entry.command.position[0], 1.0f);
            EXPECT_EQ(entry.command.boolean_value, 1);
        }
        EXPECT_EQ(births, c.births ? 3 : 0) << c.birth;
        for (SOActor* minion : minions) Retire(minion);
        stage_.command_queue.Clear();
    }
}

// ---- Solidify-on-attack. ----

TEST_F(SupportBehaviorTest, SolidifyingActorsAreSolidAndDarkOnlyWhileAttacking) {
    SOActor* actor = Started(Enemy("SolidifyOnAttack", "",
                                   "<node id=\"slam\" category=\"attack\" tags=\"SOLIDIFY_ANIM\" "
                                   "forced_animation_length_in_seconds=\"1\"/>" +
                                       Animation("walk", 1)));
    ModelInstance model;
    model.records = new ModelInstanceRecord[2];
    model.record_count = 2;
    actor->render_instance = &model;
    AIBehaviorSolidifyOnAttack* behaviour = Find<AIBehaviorSolidifyOnAttack>(actor, "SolidifyOnAttack");
    Array<int32_t> kinds;
    kinds.Add(ACTOR_KIND_UNIT);
    const uint32_t solid = ACTOR_FLAG_SOLID;
    const float radius = 50.0f;
    const struct {
        const char* animation;
        bool stunned;
        bool attacking;
    } cases[] = {{"slam", false, true}, {"walk", false, false}, {nullptr, true, true}, {nullptr, false, false}};
    for (const auto& c : cases) {
        actor->StopAllAnimations();
        State(actor)->status_effects.Clear(actor);
        if (c.animation) actor->PlayAnimation(c.animation);
        if (c.stunned) State(actor)->status_effects.Add(actor, StatusEffectType::FindByType(7), nullptr, 10.0f, 1.0f);
        behaviour->Think(actor, 0.02f);
        EXPECT_EQ(actor->HasActorFlag(ACTOR_FLAG_SOLID), c.attacking) << (c.animation ? c.animation : "stun");
        const float expected = c.attacking ? 0.0f : 1.0f;
        for (int i = 0; i < 2; i++) {
            EXPECT_FLOAT_EQ(model.records[i].color[0], expected);
            EXPECT_FLOAT_EQ(model.records[i].color[2], expected);
            EXPECT_FLOAT_EQ(model.records[i].color[3], 1.0f);
        }
        // Queries for SOLID actors see it only while it attacks.
        ActorResultArray* found = QueryLivingActorsInSphere(&stage_, vec3_t{100, 100, 0}, &radius, kinds, &solid);
        EXPECT_EQ(found && found->count == 1, c.attacking);
        if (found) stage_.query_service->ReleaseActorResultArray(found);
    }
    State(actor)->status_effects.Clear(actor);
    actor->render_instance = nullptr;
}

// ---- DPS announce. ----

class DPSAnnounceTest : public SupportBehaviorTest {
protected:
    void SetUp() override {
        SupportBehaviorTest::SetUp();
        ProjectFile("localization-mappings.xml");
        LocalizationManager::Instance().Init();
        font_.line_height = 16;
        saved_font_ = CobaltfernFramework::Instance().engine_resources.small_font;
        CobaltfernFramework::Instance().engine_resources.small_font = &font_;
        dummy_ = Started(Enemy("DPSAnnounce", "", "", 100, 100, "<node id=\"max_hit_points\" value=\"500\"/>"));
        dps_ = Find<AIBehaviorDPSAnnounce>(dummy_, "DPSAnnounce");
    }
    void TearDown() override {
        CobaltfernFramework::Instance().engine_resources.small_font = saved_font_;
        LocalizationManager::Instance().Shutdown();
        SupportBehaviorTest::TearDown();
    }
    void Hit(float amount) {
        DamageInfo damage;
        damage.amount = amount;
        damage.target.Set(dummy_);
        dummy_->attributes.hit_points -= amount;
        dps_->OnTakeDamage(&damage);
    }
    // The texts of the stage's live text particles.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        ParticlePool* pool = stage_.particle_system ? stage_.particle_system->text_pool : nullptr;
        for (Particle* p = pool ? pool->live_head : nullptr; p; p = p->next) {
            texts.push_back(static_cast<TextParticle*>(p)->text.c_str());
        }
        return texts;
    }

    dr_font_t font_{};
    dr_font_t* saved_font_ = nullptr;
    SOActor* dummy_ = nullptr;
    AIBehaviorDPSAnnounce* dps_ = nullptr;
};

TEST_F(DPSAnnounceTest, FiveSecondsAfterTheFirstHitTheDamagePerSecondShowsAndTheDummyHeals) {
    ASSERT_NE(stage_.particle_system, nullptr);
    // Nothing to announce without damage, however long the dummy lives.
    for (int i = 0; i < 10; i++) dps_->Think(dummy_, 1.0f);
    EXPECT_TRUE(Texts().empty());
    dps_->Think(dummy_, 0.5f);
    Hit(30);  // the series starts here, whatever time went by before
    dps_->Think(dummy_, 0.5f);
    Hit(20);  // no restart within the series
    dps_->Think(dummy_, 4.0f);
    EXPECT_TRUE(Texts().empty());
    EXPECT_FLOAT_EQ(dummy_->attributes.hit_points, 450.0f);
    dps_->Think(dummy_, 0.5f);
    EXPECT_EQ(Texts(), std::vector<std::string>{"10.00 DPS"});
    EXPECT_FLOAT_EQ(dummy_->attributes.hit_points, 500.0f);
    EXPECT_FLOAT_EQ(dps_->damage_sum, 0.0f);
    ParticlePool* pool = stage_.particle_system->text_pool;
    Particle* text = pool->live_head;
    EXPECT_FLOAT_EQ(text->position[2], -(2.0f * dummy_->collider_bounds.half_height + 30.0f));
    EXPECT_FLOAT_EQ(text->velocity[2], -5.0f);
    EXPECT_FLOAT_EQ(text->age_to_die, 2.0f);
    EXPECT_FLOAT_EQ(text->gravity_multiplier, 0.01f);
    EXPECT_TRUE(text->HasFlag(PARTICLE_ALIGN_TO_CAMERA));
    // The next series starts at the next hit, however long after the announcement.
    dps_->Think(dummy_, 3.0f);
    Hit(5);
    dps_->Think(dummy_, 4.9f);
    EXPECT_EQ(Texts().size(), 1u);
    dps_->Think(dummy_, 0.1f);
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_FLOAT_EQ(dummy_->attributes.hit_points, 500.0f);
    // The sum over the whole window, however early the hits came.
    EXPECT_STREQ(AIBehaviorDPSAnnounce::FormatAnnouncement(7.0f, 5.0f).c_str(), "1.40 DPS");
}

}  // namespace actor_test
