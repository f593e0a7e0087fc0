// Dark elf archers and the minibosses on a small flat stage: the archer's rest, evade and scan
// timers and its gated switches against stand-in players, the miniboss archer's weapon swap, and
// each miniboss's habit (attack pause, mode swap, timed abilities, armour repair, throw, spawn
// gate, beam with aggro). The selections run as the unit's think runs them, frame by frame.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "framework/actors/damage_info.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/services/command_words.h"
#include "framework/services/damage_types.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_dark_elf_archer.h"
#include "game/ai/actor_ai_minibosses.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/ai/player_slots.h"
#include "tests/project_resources.h"

namespace actor_test {

class ArchersTest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        slots_.Begin();
        RegisterGloomkinAIClasses();
        InstallAICombatServices();
        InstallUnitCombatServices();
        RegisterGameCommandWordTable();
        GloomkinGame::Instance().attack_telegraphs.Clear();
        UnitsGameRandom().Seed(11);
    }
    void TearDown() override {
        GloomkinGame::Instance().attack_telegraphs.Clear();
        VizInfo::Clear();
        DecalType::FreeAll();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        slots_.End();
        GameAITest::TearDown();
    }

    static std::string Float(const std::string& key, float value) {
        return "<node id=\"" + key + "\" type=\"FLOAT\" value=\"" + std::to_string(value) + "\"/>";
    }
    static std::string Behaviours(const std::vector<std::string>& names) {
        std::string nodes;
        for (const std::string& name : names) nodes += "<node id=\"" + name + "\"/>";
        return "<array id=\"AI_BEHAVIORS\">" + nodes + "</array>";
    }
    // Animations of one second; "roll" holds the actor (MOVEMENT_OVERRIDE).
    static std::string Animations(const std::vector<std::string>& ids, const std::string& extra = "") {
        std::string nodes =
            "<node id=\"roll\" category=\"MOVEMENT_OVERRIDE\" forced_animation_length_in_seconds=\"1\"/>";
        for (const std::string& id : ids) {
            nodes += "<node id=\"" + id + "\" category=\"attack\" forced_animation_length_in_seconds=\"1\"/>";
        }
        return "<array id=\"ANIMATIONS\">" + nodes + extra + "</array>";
    }
    static std::string Collider(float radius) {
        return "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"" +
               std::to_string(radius) +
               "\"/><node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
    }

    // A started, living, aggroed unit of a new type with the AI prototype, at (100, 100).
    SOActor* Unit(ActorAI* ai, const std::string& more, const std::string& attributes = "", const char* tags = "") {
        ActorType* type = TypeWith("actors/unit" + std::to_string(types_++) + ".xml", ai, more + Collider(10),
                                   "<node id=\"range\" value=\"300\"/>" + attributes);
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        actor->id = "unit";
        actor->state = ACTOR_STATE_ALIVE;
        actor->tags.AddTags(tags);
        actor->GetAI()->OnGameStart(actor);
        SOActor::GetUnitAIState(actor)->flags |= UNIT_STATE_AGGRO;
        return actor;
    }
    SOActor* Player(float x, float y) {
        SOActor* actor = Spawn(TypeWith("actors/kind" + std::to_string(types_++) + ".xml", new ActorAIBase("Base"),
                                        Collider(10)),
                               ACTOR_FLAG_ALIVE, x, y);
        State(actor)->actor_kind = ACTOR_KIND_PLAYER;
        actor->state = ACTOR_STATE_ALIVE;
        actor->id = "player";
        PlayerSlots::Put(actor);
        return actor;
    }
    static ActorAIUnit* AI(SOActor* actor) { return static_cast<ActorAIUnit*>(actor->GetAI()); }
    template <typename T>
    static T* AIAs(SOActor* actor) {
        return static_cast<T*>(actor->GetAI());
    }
    static UnitAIState* UState(SOActor* actor) { return SOActor::GetUnitAIState(actor); }
    // Whether the actor's behaviour of that name is switched on.
    static bool On(SOActor* actor, const char* behavior) {
        const int index = ActorAIBehavioralBase::FindBehaviorIndex(actor, behavior);
        EXPECT_GE(index, 0) << behavior;
        return index >= 0 && AI(actor)->slots[index].enabled;
    }
    // One selection step after the clock advanced by the frame.
    void Select(SOActor* actor, float dt = 0.05f) {
        Tick(static_cast<uint32_t>(dt * 1000.0f + 0.5f));
        AI(actor)->UpdateBehaviorSelection(actor, dt);
    }
    // The commands queued for the actor since the last call, taken off the queue.
    std::vector<Command> TakeQueued(SOActor* actor) {
        std::vector<Command> commands;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == actor) commands.push_back(entry.command);
        }
        stage_.command_queue.Clear();
        return commands;
    }
    static std::string Word(const Command& command) {
        const char* name = GetCommandWordName(command.command_word);
        return name ? name : "";
    }
    // Lengths of the runs of equal values of the probe over the frames (the last, unfinished
    // run left out).
    std::vector<float> Runs(SOActor* actor, float seconds, const std::function<bool()>& probe, float dt = 0.05f) {
        std::vector<float> runs;
        bool value = probe();
        float length = 0.0f;
        for (float t = 0.0f; t < seconds; t += dt) {
            Select(actor, dt);
            length += dt;
            if (probe() != value) {
                runs.push_back(length);
                value = probe();
                length = 0.0f;
            }
        }
        return runs;
    }

    int types_ = 0;
    PlayerSlots slots_;
};

const std::vector<std::string> kArcherBehaviours = {"AttackRanged", "TurnTowardsAttackTarget", "WanderAround"};

// ---- Dark elf archers. ----

TEST_F(ArchersTest, AnArcherShootsOnlyAtAPlayerInRangeAndBeyondItsBreakOffDistanceUnlessTagged) {
    const struct {
        const char* tags;
        float distance;
        bool shoots;
    } cases[] = {{"", 250, true}, {"", 150, false}, {"", 400, false}, {"REVENGE_TARGET", 150, true},
                 {"REVENGE_TARGET", 400, false}};
    for (const auto& c : cases) {
        SOActor* archer = Unit(new ActorAIDarkElfArcher(), Behaviours(kArcherBehaviours), "", c.tags);
        SOActor* player = Player(100 + c.distance, 100);
        int shooting = 0;
        bool was_attacking = false;
        for (int frame = 0; frame < 200; frame++) {  // 10 s
            Select(archer);
            const bool attacking = UState(archer)->flags & UNIT_STATE_ATTACKING;
            // Shooting, turning and the attacking state go together.
            ASSERT_EQ(On(archer, "AttackRanged"), attacking) << c.distance << " " << frame;
            ASSERT_EQ(On(archer, "TurnTowardsAttackTarget"), attacking);
            // Wandering is the rest; its own permission sees the attacking state of the frame before.
            ASSERT_EQ(On(archer, "WanderAround"), !attacking && !was_attacking);
            was_attacking = attacking;
            shooting += attacking ? 1 : 0;
        }
        EXPECT_EQ(shooting > 0, c.shoots) << c.tags << " " << c.distance;
        if (c.shoots && c.distance < 173) {
            EXPECT_LT(shooting, 150) << "a tagged archer still breaks off";
        }
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(archer);
    }
}

TEST_F(ArchersTest, AnUntaggedArcherRestsTwoToThreeSecondsAtEveryScanOfANearPlayer) {
    SOActor* archer = Unit(new ActorAIDarkElfArcher(), Behaviours(kArcherBehaviours));
    Player(250, 100);
    auto* ai = AIAs<ActorAIDarkElfArcher>(archer);
    Select(archer);
    EXPECT_GE(ai->rest_timer, 2.0f - 0.05f);
    EXPECT_LT(ai->rest_timer, 3.0f);
    EXPECT_FLOAT_EQ(ai->evade_cooldown, 1.0f - 0.05f);
    // A new rest starts at every scan at the end of the last one: 2 to 3 s apart.
    std::vector<int> starts;
    float before = ai->rest_timer;
    for (int frame = 1; frame <= 240; frame++) {
        Select(archer);
        EXPECT_FALSE(On(archer, "AttackRanged"));
        if (ai->rest_timer > before) starts.push_back(frame);
        before = ai->rest_timer;
    }
    ASSERT_GE(starts.size(), 4u);
    for (size_t i = 1; i < starts.size(); i++) {
        EXPECT_GE(starts[i] - starts[i - 1], 40) << i;
        EXPECT_LE(starts[i] - starts[i - 1], 61) << i;
    }
}

TEST_F(ArchersTest, APlayerOutOfSightNeverCountsHoweverClose) {
    SOActor* archer = Unit(new ActorAIDarkElfArcher(), Behaviours(kArcherBehaviours));
    Player(160, 100);
    SOActor* wall = Spawn(TypeWith("actors/wall.xml", new ActorAIBase("Base"), Collider(15),
                                   "<node id=\"actor_flags\" value=\"SOLID\"/>"),
                          ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID, 130, 100);
    wall->state = ACTOR_STATE_ALIVE;
    auto* ai = AIAs<ActorAIDarkElfArcher>(archer);
    for (int frame = 0; frame < 20; frame++) Select(archer);
    EXPECT_FALSE(ai->target_in_range);
    EXPECT_EQ(ai->rest_timer, -1.0f);  // no break-off either
    EXPECT_TRUE(On(archer, "WanderAround"));
    EXPECT_FALSE(On(archer, "AttackRanged"));
    stage_.DeleteStageObject(wall);
    Select(archer);
    EXPECT_TRUE(ai->target_in_range);
    EXPECT_GT(ai->rest_timer, 1.9f);
}

TEST_F(ArchersTest, HitsEndARestOrStartOneByTheEvadeCooldownAndTheTag) {
    const struct {
        const char* tags;
        float rest;
        float cooldown;
        float amount;
        float rest_min, rest_max, cooldown_min, cooldown_max, scan;
    } cases[] = {
        {"", 0, 0, 5, 2, 3, 1, 1, 0},                     // a hit out of rest starts one
        {"REVENGE_TARGET", 0, 0, 5, 2, 3, 5, 5, 0},       // tagged: a longer cooldown
        {"", 0, 0.5f, 5, 0, 0, 0.5f, 0.5f, 0},            // the cooldown still runs: nothing
        {"", 1, 0, 5, -1, -1, 2, 3, 3},                   // hit during a rest: no scan for 3 s
        {"REVENGE_TARGET", 1, 0, 5, -1, -1, 2, 3, 0},     // tagged: scans again at once
        {"", 0, 0.5f, 40, -1, -1, 2, 3, 3},               // a lethal blow
    };
    for (const auto& c : cases) {
        SOActor* archer = Unit(new ActorAIDarkElfArcher(), Behaviours(kArcherBehaviours),
                               "<node id=\"max_hit_points\" value=\"40\"/>", c.tags);
        archer->attributes.hit_points = 40;
        auto* ai = AIAs<ActorAIDarkElfArcher>(archer);
        ai->rest_timer = c.rest;
        ai->evade_cooldown = c.cooldown;
        DamageInfo damage;
        damage.target.Set(archer);
        damage.amount = c.amount;
        ai->OnTakeDamage(&damage);
        const std::string label = std::string(c.tags) + " " + std::to_string(c.rest) + " " + std::to_string(c.amount);
        EXPECT_GE(ai->rest_timer, c.rest_min) << label;
        EXPECT_LE(ai->rest_timer, c.rest_max) << label;
        EXPECT_GE(ai->evade_cooldown, c.cooldown_min) << label;
        EXPECT_LE(ai->evade_cooldown, c.cooldown_max) << label;
        EXPECT_EQ(ai->scan_delay, c.scan) << label;
        stage_.DeleteStageObject(archer);
    }
}

TEST_F(ArchersTest, AfterAHitDuringARestAnUntaggedArcherIgnoresPlayersForThreeSeconds) {
    for (const char* tags : {"", "REVENGE_TARGET"}) {
        SOActor* archer = Unit(new ActorAIDarkElfArcher(), Behaviours(kArcherBehaviours), "", tags);
        SOActor* player = Player(350, 100);  // in range, beyond the break-off distance
        auto* ai = AIAs<ActorAIDarkElfArcher>(archer);
        ai->rest_timer = 1.0f;
        DamageInfo damage;
        damage.target.Set(archer);
        damage.amount = 1;
        ai->OnTakeDamage(&damage);
        float first_shot = -1.0f;
        for (int frame = 1; frame <= 100 && first_shot < 0.0f; frame++) {
            Select(archer);
            if (On(archer, "AttackRanged")) first_shot = frame * 0.05f;
        }
        if (*tags) {
            EXPECT_FLOAT_EQ(first_shot, 0.05f);
        } else {
            EXPECT_NEAR(first_shot, 3.05f, 0.06f);
        }
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(archer);
    }
}

TEST_F(ArchersTest, ChasingRenewsTheRestEveryFrame) {
    SOActor* archer = Unit(new ActorAIDarkElfArcher(), Behaviours(kArcherBehaviours));
    Player(350, 100);
    auto* ai = AIAs<ActorAIDarkElfArcher>(archer);
    UState(archer)->flags |= UNIT_STATE_CHASING;
    for (int frame = 0; frame < 60; frame++) {
        Select(archer);
        EXPECT_GE(ai->rest_timer, 0.45f);
        EXPECT_LE(ai->rest_timer, 1.95f);
        EXPECT_FALSE(UState(archer)->flags & UNIT_STATE_ATTACKING);
    }
}

TEST_F(ArchersTest, TheArcherGatesItsSwitchesByTheBehavioursOwnPermissionTheMinibossDoesNot) {
    const struct {
        std::function<ActorAI*()> make;
        bool ranged_on;
    } cases[] = {{[] { return new ActorAIDarkElfArcher(); }, false},
                 {[] { return new ActorAIMiniBossDarkElfArcher(); }, true}};
    for (const auto& c : cases) {
        SOActor* archer = Unit(c.make(), Behaviours(kArcherBehaviours) + Animations({}));
        SOActor* player = Player(350, 100);
        UState(archer)->flags &= ~UNIT_STATE_AGGRO;  // "AttackRanged" needs aggro
        Select(archer);
        EXPECT_TRUE(UState(archer)->flags & UNIT_STATE_ATTACKING);
        EXPECT_EQ(On(archer, "AttackRanged"), c.ranged_on);
        EXPECT_TRUE(On(archer, "TurnTowardsAttackTarget"));
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(archer);
    }
}

TEST_F(ArchersTest, TheMinibossArcherSwapsWeaponsAndDamageValues) {
    SOActor* archer = Unit(new ActorAIMiniBossDarkElfArcher(),
                           Behaviours({"AttackRanged", "AttackBallistic", "TurnTowardsAttackTarget", "WanderAround"}) +
                               Custom(Float("damage_ranged", 4) + Float("damage_ballistic", 9) +
                                      StringValue("damage_type_ranged", "FIRE") +
                                      StringValue("damage_type_ballistic", "NOT_A_TYPE")) +
                               Animations({}),
                           "<node id=\"damage\" value=\"77\"/>");
    Player(350, 100);
    auto* ai = AIAs<ActorAIMiniBossDarkElfArcher>(archer);
    EXPECT_FALSE(On(archer, "AttackBallistic"));
    EXPECT_EQ(archer->attributes.damage, 4.0f);
    EXPECT_EQ(archer->attributes.damage_type, FindDamageType("FIRE"));

    struct Mode {
        bool ballistic;
        float seconds;
        int words;
    };
    std::vector<Mode> modes = {{false, 0, 0}};
    for (int frame = 0; frame < 400; frame++) {  // 20 s
        const bool mode_before = ai->ballistic_mode;
        Select(archer);
        int words = 0;
        for (const Command& command : TakeQueued(archer)) words += Word(command) == "ballistic_attack" ? 1 : 0;
        if (ai->ballistic_mode != modes.back().ballistic) modes.push_back({ai->ballistic_mode, 0, 0});
        modes.back().seconds += 0.05f;
        modes.back().words += words;
        // The switches of a frame follow the mode it began with; the new mode's damage is set at once.
        EXPECT_EQ(archer->attributes.damage, ai->ballistic_mode ? 9.0f : 4.0f);
        EXPECT_EQ(archer->attributes.damage_type, ai->ballistic_mode ? 0 : FindDamageType("FIRE"));
        EXPECT_EQ(On(archer, "AttackBallistic"), mode_before) << frame;
        EXPECT_EQ(On(archer, "AttackRanged"), !mode_before) << frame;
    }
    ASSERT_GE(modes.size(), 6u);
    EXPECT_NEAR(modes[0].seconds, 1.0f, 0.06f);
    for (size_t i = 1; i + 1 < modes.size(); i++) {
        if (modes[i].ballistic) {
            EXPECT_NEAR(modes[i].seconds, 0.5f, 0.06f) << i;
            EXPECT_EQ(modes[i].words, 1) << i;  // fired at once, once
        } else {
            EXPECT_GE(modes[i].seconds, 3.0f - 0.06f) << i;
            EXPECT_LE(modes[i].seconds, 5.0f + 0.06f) << i;
            EXPECT_EQ(modes[i].words, 0) << i;
        }
    }
}

TEST_F(ArchersTest, AnOverrideAnimationHoldsTheMinibossSwapUntilItsFirstFrameAfter) {
    SOActor* archer = Unit(new ActorAIMiniBossDarkElfArcher(),
                           Behaviours({"AttackRanged", "AttackBallistic", "TurnTowardsAttackTarget", "WanderAround"}) +
                               Animations({}));
    Player(350, 100);
    auto* ai = AIAs<ActorAIMiniBossDarkElfArcher>(archer);
    archer->PlayAnimation("roll");
    for (int frame = 0; frame < 40; frame++) Select(archer);  // 2 s
    EXPECT_FALSE(ai->ballistic_mode);
    EXPECT_NEAR(ai->weapon_timer, -1.0f, 1e-3f);
    EXPECT_TRUE(On(archer, "AttackRanged"));  // the archer's gated switches stand
    archer->StopAllAnimations();
    Select(archer);
    EXPECT_TRUE(ai->ballistic_mode);
}

TEST_F(ArchersTest, TheTaggedArcherVariantLoadsWithItsAI) {
    for (const char* name : {"actors/enemies/dark-elf-archer.xml", "actors/projectiles/arrow.xml"}) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }
    ActorType* type = ActorType::LoadActorType("actors/enemies/dark-elf-archer.xml");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->ai->GetName(), "DarkElfArcher");
    SOActor* archer = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
    EXPECT_TRUE(ActorAIDarkElfArcher::IsTagged(archer));
    EXPECT_GE(ActorAIBehavioralBase::FindBehaviorIndex(archer, "WanderAround"), 0);
}

// ---- Minibosses. ----

TEST_F(ArchersTest, EveryMinibossIsRegisteredUnderItsNameAndClonesKeepIt) {
    for (const char* name : {"DarkElfArcher", "MinibossDarkElfArcher", "BossTroll", "MinibossTroll", "MinibossFireMage",
                             "MinibossKobold", "MinibossDarkElfAssassin", "MinibossCleric", "MinibossLivingArmor",
                             "MinibossWurm", "MinibossSimpleMinionSpawner", "LaserBot", "MinibossLaserBot"}) {
        ActorAI* prototype = ActorAI::GetActorAI(name);
        ASSERT_NE(prototype, nullptr) << name;
        ASSERT_NE(dynamic_cast<ActorAIUnit*>(prototype), nullptr) << name;
        std::unique_ptr<ActorAI> clone(prototype->Clone());
        EXPECT_STREQ(clone->GetName(), name);
    }
}

TEST_F(ArchersTest, AMeleeBlowIsFollowedByAOneSecondPauseAndTheMinibossesLockTheirTurn) {
    const struct {
        std::function<ActorAI*()> make;
        const char* animation;
        const char* behaviour;
        bool turn_lock;
    } cases[] = {
        {[] { return new ActorAIMiniBossTroll(); }, "attack_melee_1", "AttackMelee_1", true},
        {[] { return new ActorAIMiniBossFireMage(); }, "attack_melee_1", "AttackMelee_1", true},
        {[] { return new ActorAIBossTroll(); }, "attack_melee_2", "AttackMelee_2", false},
    };
    for (const auto& c : cases) {
        SOActor* unit =
            Unit(c.make(), Behaviours({c.behaviour, "TurnTowardsAttackTarget"}) + Animations({c.animation}));
        Select(unit);
        EXPECT_TRUE(On(unit, c.behaviour));
        ASSERT_NE(unit->PlayAnimation(c.animation), nullptr);
        for (int frame = 0; frame < 10; frame++) {
            Select(unit);
            EXPECT_TRUE(On(unit, c.behaviour)) << c.behaviour;  // on for the whole blow
            EXPECT_EQ(On(unit, "TurnTowardsAttackTarget"), !c.turn_lock) << c.behaviour;
        }
        unit->StopAllAnimations();
        const std::vector<float> runs = Runs(unit, 2.0f, [&] { return On(unit, c.behaviour); });
        // Off from the first frame after the blow until 1 s after its last frame.
        ASSERT_EQ(runs.size(), 2u) << c.behaviour;
        EXPECT_NEAR(runs[0] + runs[1], 0.95f, 0.06f) << c.behaviour;
        EXPECT_TRUE(On(unit, "TurnTowardsAttackTarget"));
        stage_.DeleteStageObject(unit);
    }
    // Without its animation the pause only counts down: the melee runs whenever allowed.
    SOActor* plain = Unit(new ActorAIMiniBossTroll(), Behaviours({"AttackMelee_1"}));
    Select(plain);
    EXPECT_TRUE(On(plain, "AttackMelee_1"));
    UState(plain)->flags &= ~UNIT_STATE_AGGRO;
    Select(plain);
    EXPECT_FALSE(On(plain, "AttackMelee_1"));  // gated by the behaviour's own permission
}

TEST_F(ArchersTest, TheTrollBossThirdAttackOpensAtThirtyPercentAndTheBossNeverStaggers) {
    SOActor* boss = Unit(new ActorAIBossTroll(), Behaviours({"AttackMelee_2", "AttackMelee_3"}),
                         "<node id=\"max_hit_points\" value=\"200\"/>");
    EXPECT_TRUE(UState(boss)->never_stagger);
    const struct {
        float hit_points;
        bool third;
    } cases[] = {{200, false}, {61, false}, {60, true}, {10, true}};
    for (const auto& c : cases) {
        boss->attributes.hit_points = c.hit_points;
        Select(boss);
        EXPECT_EQ(On(boss, "AttackMelee_3"), c.third) << c.hit_points;
    }
}

TEST_F(ArchersTest, TheKoboldOpensWithBallisticFireThenSwapsOnItsTimer) {
    SOActor* kobold = Unit(new ActorAIMiniBossKobold(), Behaviours({"AttackMelee_1", "AttackBallistic"}) +
                                                            Animations({}));
    auto* ai = AIAs<ActorAIMiniBossKobold>(kobold);
    EXPECT_FALSE(On(kobold, "AttackBallistic"));  // off until the first selection
    Select(kobold);
    EXPECT_TRUE(On(kobold, "AttackBallistic"));
    EXPECT_FALSE(On(kobold, "AttackMelee_1"));
    std::vector<std::pair<bool, float>> modes = {{true, 0.05f}};
    for (int frame = 0; frame < 400; frame++) {
        Select(kobold);
        EXPECT_NE(On(kobold, "AttackBallistic"), On(kobold, "AttackMelee_1"));
        const bool ballistic = On(kobold, "AttackBallistic");
        if (ballistic != modes.back().first) modes.push_back({ballistic, 0.0f});
        modes.back().second += 0.05f;
    }
    ASSERT_GE(modes.size(), 5u);
    EXPECT_NEAR(modes[0].second, 1.05f, 0.06f);
    for (size_t i = 1; i + 1 < modes.size(); i++) {
        const float low = modes[i].first ? 1.0f : 3.0f, high = modes[i].first ? 2.0f : 5.0f;
        EXPECT_GE(modes[i].second, low - 0.06f) << i;
        EXPECT_LE(modes[i].second, high + 0.06f) << i;
    }
    // An override animation holds the swap; the timer keeps running.
    const bool before = ai->ballistic_mode;
    ai->mode_timer = 0.1f;
    kobold->PlayAnimation("roll");
    for (int frame = 0; frame < 10; frame++) Select(kobold);
    EXPECT_EQ(ai->ballistic_mode, before);
    kobold->StopAllAnimations();
    Select(kobold);
    EXPECT_NE(ai->ballistic_mode, before);
}

TEST_F(ArchersTest, TheAssassinCastsShieldInspireAndSlowInThatOrderOnePerFrame) {
    File("viz-infos.xml", "<root><array id=\"a\"><node id=\"ring\" opacity=\"0.5\"/></array></root>");
    VizInfo::LoadVizInfos();
    const std::string slow =
        "<node id=\"slow\" forced_animation_length_in_seconds=\"1\" "
        "key_values=\"{{STRING,|Q|warn_viz|Q|,|Q|ring|Q|}}\" event_0_trigger_time=\"0.6\" event_0_id=\"damage\"/>";
    // Every assassin of the run starts with the prototype's timers, drawn at registration.
    auto* prototype = static_cast<ActorAIMiniBossDarkElfAssassin*>(ActorAI::GetActorAI("MinibossDarkElfAssassin"));
    ASSERT_NE(prototype, nullptr);
    EXPECT_GE(prototype->shield_timer, 3.0f);
    EXPECT_LT(prototype->shield_timer, 6.0f);
    EXPECT_GE(prototype->inspire_timer, 5.0f);
    EXPECT_LT(prototype->inspire_timer, 10.0f);
    EXPECT_GE(prototype->slow_timer, 6.0f);
    EXPECT_LT(prototype->slow_timer, 11.0f);
    SOActor* first = Unit(prototype->Clone(), Custom(Float("behavior_status_effect_area_radius", 120)) +
                                                  Animations({"shield", "inspire"}, slow));
    SOActor* second = Unit(prototype->Clone(), Animations({}));
    EXPECT_EQ(AIAs<ActorAIMiniBossDarkElfAssassin>(second)->inspire_timer, prototype->inspire_timer);
    EXPECT_EQ(AIAs<ActorAIMiniBossDarkElfAssassin>(second)->area_radius, 0.0f);

    auto* ai = AIAs<ActorAIMiniBossDarkElfAssassin>(first);
    EXPECT_EQ(ai->area_radius, 120.0f);
    SOActor* player = Player(300, 100);
    ai->shield_timer = ai->inspire_timer = ai->slow_timer = 0.01f;
    ASSERT_NE(first->PlayAnimation("roll"), nullptr);
    for (int frame = 0; frame < 5; frame++) Select(first);  // timers run, nothing is cast
    EXPECT_EQ(first->FindPlayingAnimation("shield"), nullptr);
    first->StopAllAnimations();
    Select(first);
    EXPECT_NE(first->FindPlayingAnimation("shield"), nullptr);
    EXPECT_EQ(first->FindPlayingAnimation("inspire"), nullptr);
    EXPECT_GE(ai->shield_timer, 7.0f - 0.05f);
    Select(first);
    EXPECT_NE(first->FindPlayingAnimation("inspire"), nullptr);
    EXPECT_GE(ai->inspire_timer, 9.0f - 0.05f);
    for (int frame = 0; frame < 5; frame++) Select(first);  // the player is beyond 120: no slow
    EXPECT_EQ(first->FindPlayingAnimation("slow"), nullptr);
    EXPECT_LT(ai->slow_timer, 0.0f);
    const Array<AttackVisualizer::Telegraph>& warnings = GloomkinGame::Instance().attack_telegraphs.entries;
    EXPECT_EQ(warnings.Count(), 0);
    stage_.SetStageObjectPosition(player, vec3_t{210, 100, 0});
    Select(first);
    EXPECT_NE(first->FindPlayingAnimation("slow"), nullptr);
    EXPECT_GE(ai->slow_timer, 8.0f - 0.05f);
    ASSERT_EQ(warnings.Count(), 1);
    EXPECT_EQ(warnings[0].area.mode, AttackVisualizer::kModeWarning);
    EXPECT_EQ(warnings[0].area.size, 120.0f);
    EXPECT_EQ(warnings[0].area.attacker.Get(), first);
}

TEST_F(ArchersTest, TimedAbilitiesPlayBelowZeroAndDrawTheNextDuration) {
    const struct {
        std::function<ActorAI*()> make;
        std::function<float*(SOActor*)> timer;
        const char* animation;
        float low, high;
    } cases[] = {
        {[] { return new ActorAIMiniBossCleric(); },
         [](SOActor* a) { return &AIAs<ActorAIMiniBossCleric>(a)->shield_timer; }, "shield", 7, 10},
        {[] { return new ActorAIMiniBossLivingArmor(); },
         [](SOActor* a) { return &AIAs<ActorAIMiniBossLivingArmor>(a)->speed_timer; }, "speed", 8, 10},
    };
    for (const auto& c : cases) {
        SOActor* unit = Unit(c.make(), Animations({c.animation}));
        *c.timer(unit) = 0.08f;
        Select(unit);
        EXPECT_EQ(unit->FindPlayingAnimation(c.animation), nullptr);
        Select(unit);
        EXPECT_NE(unit->FindPlayingAnimation(c.animation), nullptr) << c.animation;
        EXPECT_GE(*c.timer(unit), c.low) << c.animation;
        EXPECT_LE(*c.timer(unit), c.high) << c.animation;
        stage_.DeleteStageObject(unit);
    }
}

TEST_F(ArchersTest, TheLivingArmourRepairsAWornShieldAfterTwoAndAHalfSecondsWithoutDamage) {
    const struct {
        float shield;
        uint32_t quiet_ms;
        bool repairs;
    } cases[] = {{5, 2600, true}, {5, 2500, false}, {5, 1000, false}, {0, 5000, false}, {10, 5000, false}};
    for (const auto& c : cases) {
        SOActor* armour = Unit(new ActorAIMiniBossLivingArmor(), Animations({"repair"}));
        AIAs<ActorAIMiniBossLivingArmor>(armour)->speed_timer = 100.0f;
        UState(armour)->shield_points = c.shield;
        UState(armour)->shield_points_max = 10;
        Tick(1);
        armour->last_damage.time = static_cast<int32_t>(stage_.GetTimeMilliseconds());
        Tick(c.quiet_ms);
        AI(armour)->UpdateBehaviorSelection(armour, 0.0f);
        EXPECT_EQ(armour->FindPlayingAnimation("repair") != nullptr, c.repairs) << c.shield << " " << c.quiet_ms;
        if (c.repairs) {
            // One repair at a time, and none while an override animation plays.
            Select(armour);
            int tracks = 0;
            for (const ActorAnimationTrack& track : armour->animation_tracks) {
                tracks += strcmp(track.animation->id.c_str(), "repair") == 0 ? 1 : 0;
            }
            EXPECT_EQ(tracks, 1);
            armour->StopAllAnimations();
            ASSERT_NE(armour->PlayAnimation("roll"), nullptr);
            Select(armour);
            EXPECT_EQ(armour->FindPlayingAnimation("repair"), nullptr);
        }
        stage_.DeleteStageObject(armour);
    }
}

TEST_F(ArchersTest, TheWurmThrowsAtItsTargetEveryOneAndAHalfSecondsAndAttacksWhileThrowing) {
    for (bool with_target : {true, false}) {
        SOActor* wurm = Unit(new ActorAIMiniBossWurm(), Animations({"throw"}));
        // The interval's phase is drawn from the C library's random numbers at the actor's
        // creation, so it depends on what ran before; at phase 0 the throws fall at 1.5 s and 3 s.
        wurm->random_phase = 0.0f;
        SOActor* player = Player(300, 100);
        if (with_target) SetUnitAttackTarget(wurm, player);
        int throws = 0;
        for (int frame = 0; frame < 80; frame++) {  // 4 s
            const bool was = wurm->FindPlayingAnimation("throw") != nullptr;
            Tick(50);
            wurm->GetAI()->OnThink(wurm, &wurm->intent, 0.05f);
            if (!was && wurm->FindPlayingAnimation("throw")) throws++;
            if (wurm->FindPlayingAnimation("throw") && was) {
                EXPECT_TRUE(UState(wurm)->flags & UNIT_STATE_ATTACKING);
            }
            if (was) wurm->StopAllAnimations();  // a short throw
        }
        EXPECT_EQ(throws, with_target ? 2 : 0) << with_target;
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(wurm);
    }
}

TEST_F(ArchersTest, TheMinionSpawnerSpawnsOnlyOutsideOtherOverridesAndDoesNotTurnWhileSpawning) {
    const std::string spawn =
        "<node id=\"spawn_minion\" category=\"MOVEMENT_OVERRIDE\" forced_animation_length_in_seconds=\"1\"/>";
    const struct {
        const char* playing;
        bool spawns;
        bool turns;
    } cases[] = {{"", true, true}, {"spawn_minion", true, false}, {"roll", false, true}};
    for (const auto& c : cases) {
        SOActor* unit = Unit(new ActorAIMiniBossSimpleMinionSpawner(),
                             Behaviours({"SpawnMinions", "TurnTowardsAttackTarget"}) + Animations({}, spawn));
        if (*c.playing) {
            ASSERT_NE(unit->PlayAnimation(c.playing), nullptr);
        }
        Select(unit);
        EXPECT_EQ(On(unit, "SpawnMinions"), c.spawns) << c.playing;
        EXPECT_EQ(On(unit, "TurnTowardsAttackTarget"), c.turns) << c.playing;
        stage_.DeleteStageObject(unit);
    }
}

TEST_F(ArchersTest, LaserBotsToggleTheirBeamOnlyOnChangesOfAggro) {
    const struct {
        std::function<ActorAI*()> make;
        const char* pattern;
    } cases[] = {{[] { return new ActorAILaserBot(); }, "1"}, {[] { return new ActorAIMinibossLaserBot(); }, "1,2"}};
    for (const auto& c : cases) {
        SOActor* bot = Unit(c.make(), Behaviours({"AttackBeam"}));
        TakeQueued(bot);
        std::vector<int> toggles;
        for (bool aggro : {true, true, false, false, false, true}) {
            if (aggro) {
                UState(bot)->flags |= UNIT_STATE_AGGRO;
            } else {
                UState(bot)->flags &= ~UNIT_STATE_AGGRO;
            }
            Select(bot);
            for (const Command& command : TakeQueued(bot)) {
                ASSERT_EQ(Word(command), "toggle_beam");
                EXPECT_FLOAT_EQ(command.float_value, 0.5f);
                EXPECT_STREQ(command.text.c_str(), c.pattern);
                toggles.push_back(command.boolean_value);
            }
        }
        EXPECT_EQ(toggles, (std::vector<int>{1, 0, 1})) << c.pattern;
        stage_.DeleteStageObject(bot);
    }
}

TEST_F(ArchersTest, TheTrollQueuesItselfAWordlessCommandAfterDamagingAPlayer) {
    SOActor* troll = Unit(new ActorAIMiniBossTroll(), "");
    UState(troll)->shield_points = 4;
    UState(troll)->shield_points_max = 10;
    troll->attributes.hit_points = 30;
    SOActor* other = Player(300, 100);
    for (SOActor* damager : {other, troll}) {
        TakeQueued(troll);
        Send(troll, "player_damaged", [&](Command* command) {
            command->parameters->SetKeyValueStageObjectReference("damager", damager);
        });
        const std::vector<Command> queued = TakeQueued(troll);
        if (damager == other) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].command_word, 0);
        EXPECT_FLOAT_EQ(queued[0].parameters->GetKeyValueFloat("amount_pc", 0.0f), 0.5f);
        // Delivered, it changes nothing: no handler acts on a command without word.
        Command delivered = queued[0];
        troll->HandleCommand(&delivered);
        EXPECT_EQ(UState(troll)->shield_points, 4.0f);
        EXPECT_EQ(troll->attributes.hit_points, 30.0f);
    }
}

}  // namespace actor_test
