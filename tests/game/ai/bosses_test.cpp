// The boss base and the three phase bosses on a small flat stage: start flags, the phase frame's
// gates (aggro, PREVENT_ACTION, override animations), engaging on damage, each boss's phase
// tables, minion and damager-thing gates, the Mech's volleys and beam, and a headless fight of
// each boss against a stand-in player with a seeded generator.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/actors/damage_info.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_boss_mech.h"
#include "game/ai/actor_ai_boss_mother_mireling.h"
#include "game/ai/actor_ai_boss_webmatron.h"
#include "game/ai/ai_behavior_route.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/ai/game_roadmaps_fixture.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/ai/player_slots.h"

namespace actor_test {

namespace {

uint32_t g_now = 50000;
uint32_t TestClock() { return g_now; }

using Names = std::vector<std::string>;

const Names kMotherBehaviours = {"AttackMelee",      "WanderAround", "AvoidPlayer",
                                 "SeekPlayer",       "TargetFinder", "SpawnMinions",
                                 "AttackLeapCharge", "AttackRanged", "TurnTowardsAttackTarget",
                                 "AvoidTraps",       "SpawnDamagerThings"};
const Names kWebmatronBehaviours = {"AttackMelee",  "WanderAround", "AvoidPlayer",
                                    "AvoidFriends", "SeekPlayer",   "TargetFinder",
                                    "AttackRanged", "TurnTowardsAttackTarget", "SpawnMinions",
                                    "AvoidTraps",   "SpawnDamagerThings"};
const Names kMechBehaviours = {"AttackMelee_1", "WanderAround", "AvoidPlayer",    "SeekPlayer", "TargetFinder",
                               "TurnTowardsAttackTarget", "AttackBallistic", "AttackBeam", "AvoidTraps"};

// Every boss kind the cases run over: its AI, its behaviour list and its phase fields.
enum Kind { kMother, kWebmatron, kMech };

}  // namespace

class BossTest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        slots_.Begin();
        RegisterGloomkinAIClasses();
        InstallAICombatServices();
        InstallUnitCombatServices();
        ActorAI::RegisterActorAI(new ActorAIUnit());
        GloomkinGame::Instance().attack_telegraphs.Clear();
        UnitsGameRandom().Seed(11);
        RegisterGameCommandWordTable();  // the words the bosses send themselves
        g_now = 50000;
        saved_clock_ = AIBehaviorRouteBase::clock;
        AIBehaviorRouteBase::clock = TestClock;
        ASSERT_TRUE(GiveStageGameRoadmaps(stage_));  // the bosses plan their routes on them
    }
    void TearDown() override {
        RemoveStageGameRoadmaps(stage_);
        AIBehaviorRouteBase::clock = saved_clock_;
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
    static std::string Integer(const std::string& key, int value) {
        return "<node id=\"" + key + "\" type=\"INTEGER\" value=\"" + std::to_string(value) + "\"/>";
    }
    static std::string Behaviours(const Names& names) {
        std::string nodes;
        for (const std::string& name : names) nodes += "<node id=\"" + name + "\"/>";
        return "<array id=\"AI_BEHAVIORS\">" + nodes + "</array>";
    }
    static std::string Animation(const std::string& id, float length, const std::string& more = "") {
        return "<node id=\"" + id + "\" forced_animation_length_in_seconds=\"" + std::to_string(length) + "\" " +
               more + "/>";
    }
    // The animations every test boss has: an override "leap", the damager-thing spawn, the
    // Webmatron's wind-up, shot and minion animations and the melee and ballistic attacks.
    static std::string Animations() {
        return "<array id=\"ANIMATIONS\">" + Animation("leap", 1, "category=\"MOVEMENT_OVERRIDE\"") +
               Animation("attack_damager_thing_spawn", 0.8f) + Animation("pre_ranged_attack", 0.6f,
                                                                         "playback_speed=\"2\"") +
               Animation("attack_ranged", 2) + Animation("pre_spawn_minion", 0.4f) +
               Animation("post_spawn_minion", 0.6f) + Animation("attack_melee", 1) + Animation("attack_melee_1", 1) +
               Animation("attack_ballistic", 1) + "</array>";
    }
    static std::string Keys() {
        return Custom(Float("range_melee", 60) + Float("damage_melee", 7) + Float("range_shoot", 400) +
                      Float("damage_shoot", 3) + Float("shoot_interval", 0.5f) + Float("burst_interval", 0.25f) +
                      Integer("num_in_burst", 3) + Float("damager_thing_age", 4));
    }
    static ActorAI* NewAI(Kind kind) {
        if (kind == kMother) return new ActorAIBossMotherMireling();
        if (kind == kWebmatron) return new ActorAIBossWebmatron();
        return new ActorAIBossMech();
    }
    static const Names& BehavioursOf(Kind kind) {
        return kind == kMother ? kMotherBehaviours : kind == kWebmatron ? kWebmatronBehaviours : kMechBehaviours;
    }

    // A started boss of the kind with the given behaviours (its own list by default).
    SOActor* Boss(Kind kind, float x = 500, float y = 300, const Names* behaviours = nullptr,
                  bool animated = true) {
        const std::string name = "actors/boss" + std::to_string(types_++) + ".xml";
        const std::string more = Behaviours(behaviours ? *behaviours : BehavioursOf(kind)) +
                                 (animated ? Animations() : "") + Keys() +
                                 "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/>"
                                 "<node id=\"radius_xy\" value=\"20\"/><node id=\"min_z\" value=\"-40\"/>"
                                 "<node id=\"max_z\" value=\"0\"/></array>";
        SOActor* actor = Spawn(TypeWith(name, NewAI(kind), more, "<node id=\"aggro_radius\" value=\"500\"/>"),
                               ACTOR_FLAG_ALIVE, x, y);
        actor->id = "boss";
        actor->state = ACTOR_STATE_ALIVE;
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    // A player at the point, in the next player slot.
    SOActor* Player(float x, float y) {
        SOActor* actor = PlayerKind(x, y);
        PlayerSlots::Put(actor);
        return actor;
    }
    // A living actor of kind PLAYER at the point that takes no player slot (a minion).
    SOActor* PlayerKind(float x, float y) {
        const std::string name = "actors/player" + std::to_string(types_++) + ".xml";
        SOActor* actor = Spawn(TypeWith(name, new ActorAIBase("Base"),
                                        "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/>"
                                        "<node id=\"radius_xy\" value=\"16\"/><node id=\"min_z\" value=\"-40\"/>"
                                        "<node id=\"max_z\" value=\"0\"/></array>"),
                               ACTOR_FLAG_ALIVE, x, y);
        State(actor)->actor_kind = ACTOR_KIND_PLAYER;
        actor->state = ACTOR_STATE_ALIVE;
        actor->id = "player";
        return actor;
    }

    static ActorAIBossMotherMireling* Mother(SOActor* a) { return static_cast<ActorAIBossMotherMireling*>(a->GetAI()); }
    static ActorAIBossWebmatron* Webmatron(SOActor* a) { return static_cast<ActorAIBossWebmatron*>(a->GetAI()); }
    static ActorAIBossMech* Mech(SOActor* a) { return static_cast<ActorAIBossMech*>(a->GetAI()); }
    static ActorAIUnit* Unit(SOActor* a) { return static_cast<ActorAIUnit*>(a->GetAI()); }
    static int32_t& Phase(Kind kind, SOActor* a) {
        return kind == kMother ? Mother(a)->phase : kind == kWebmatron ? Webmatron(a)->phase : Mech(a)->phase;
    }
    static float& Timer(Kind kind, SOActor* a) {
        return kind == kMother ? Mother(a)->phase_timer
                               : kind == kWebmatron ? Webmatron(a)->phase_timer : Mech(a)->phase_timer;
    }
    static void Aggro(SOActor* a) { SOActor::GetUnitAIState(a)->flags |= UNIT_STATE_AGGRO; }
    static void Prevent(SOActor* a) {
        State(a)->status_effects.Apply(a, "PREVENT_ACTION", nullptr, 10.0f, 0.0f);
        ASSERT_TRUE(SOActor::HasStatusEffect(a, kStatusEffectPreventAction));
    }
    static void Select(SOActor* a, float dt) { Unit(a)->UpdateBehaviorSelection(a, dt); }

    // The names of the behaviours whose slots are enabled, in list order.
    static Names On(SOActor* a) {
        Names on;
        for (int i = 0; i < a->attributes.behaviors.Count(); i++) {
            if (Unit(a)->slots[i].enabled) on.push_back(a->attributes.behaviors[i]->GetName());
        }
        return on;
    }
    // The commands queued to the actor, in order; the queue is emptied.
    std::vector<Command> TakeQueued(SOActor* a) {
        std::vector<Command> commands;
        Array<StageCommandQueueEntry> kept;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == a) commands.push_back(entry.command);
        }
        stage_.command_queue.Clear();
        return commands;
    }
    Names TakeWords(SOActor* a) {
        Names words;
        for (const Command& command : TakeQueued(a)) words.push_back(GetCommandWordName(command.command_word));
        return words;
    }
    static DamageInfo Damage(SOActor* boss, SOActor* dealer, int32_t type) {
        DamageInfo damage;
        damage.time = 100;
        damage.amount = 1.0f;
        damage.damage_type = type;
        damage.target.Set(boss);
        if (dealer) damage.dealer.Set(dealer);
        return damage;
    }

    uint32_t (*saved_clock_)() = nullptr;
    int types_ = 0;
    PlayerSlots slots_;
};

// ---- The boss base. ----

TEST_F(BossTest, BossesAreRegisteredNeverStaggeredAwakeAndStartWithTheirSwitches) {
    const struct {
        Kind kind;
        const char* name;
        Names start_on, start_off;
        Names idle_on;  // phase 0's switches
    } cases[] = {
        {kMother, "BossMotherMireling", {"AvoidTraps", "SpawnDamagerThings"},
         {"SpawnMinions", "TargetFinder", "SeekPlayer", "AttackMelee", "AttackLeapCharge", "TurnTowardsAttackTarget",
          "AttackRanged"},
         {"WanderAround", "AvoidPlayer", "AvoidTraps", "SpawnDamagerThings"}},
        {kWebmatron, "BossWebmatron", {"AvoidTraps", "SpawnDamagerThings"},
         {"TargetFinder", "SeekPlayer", "AttackMelee", "AttackRanged", "TurnTowardsAttackTarget", "SpawnMinions"},
         {"WanderAround", "AvoidPlayer", "AvoidFriends", "TurnTowardsAttackTarget", "AvoidTraps",
          "SpawnDamagerThings"}},
        {kMech, "BossMech", {"WanderAround", "AvoidTraps", "AttackBeam"},
         {"AvoidPlayer", "TargetFinder", "SeekPlayer", "AttackMelee_1", "AttackBallistic", "TurnTowardsAttackTarget"},
         {"WanderAround", "AvoidPlayer", "AttackBallistic", "AttackBeam", "AvoidTraps"}},
    };
    for (const auto& c : cases) {
        ActorAI* prototype = ActorAI::GetActorAI(c.name);
        ASSERT_NE(prototype, nullptr) << c.name;
        EXPECT_FALSE(prototype->IsShared());
        EXPECT_NE(dynamic_cast<ActorAIBossBase*>(prototype), nullptr) << c.name;
        SOActor* boss = Boss(c.kind);
        EXPECT_STREQ(boss->GetAI()->GetName(), c.name);
        EXPECT_TRUE(SOActor::GetUnitAIState(boss)->never_stagger) << c.name;
        EXPECT_TRUE(boss->IsAwake()) << c.name;
        EXPECT_EQ(Phase(c.kind, boss), 0);
        const Names on = On(boss);
        for (const std::string& name : c.start_on) EXPECT_EQ(std::count(on.begin(), on.end(), name), 1) << name;
        for (const std::string& name : c.start_off) EXPECT_EQ(std::count(on.begin(), on.end(), name), 0) << name;
        // Phase 0's switches hold while the boss is not aggroed, whatever its timer holds.
        Timer(c.kind, boss) = -5.0f;
        for (int i = 0; i < 20; i++) Select(boss, 0.1f);
        EXPECT_EQ(Phase(c.kind, boss), 0) << c.name;
        EXPECT_EQ(On(boss), c.idle_on) << c.name;
    }
}

TEST_F(BossTest, ThePhaseFrameRunsOnlyWhileAggroedAndNotPrevented) {
    const struct {
        bool aggro;
        bool prevent;
        bool moves;
    } gates[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (Kind kind : {kMother, kWebmatron, kMech}) {
        for (const auto& g : gates) {
            SOActor* boss = Boss(kind);
            if (g.aggro) Aggro(boss);
            if (g.prevent) Prevent(boss);
            Timer(kind, boss) = 0.05f;
            Select(boss, 0.1f);
            EXPECT_EQ(Phase(kind, boss) != 0, g.moves) << kind << " " << g.aggro << g.prevent;
            if (!g.moves) {
                EXPECT_FLOAT_EQ(Timer(kind, boss), 0.05f) << kind;
            }
            stage_.DeleteStageObject(boss);
        }
    }
}

TEST_F(BossTest, AnOverrideAnimationHoldsThePhaseEndUntilItEndsOrForTwoBossesStops) {
    for (Kind kind : {kMother, kWebmatron, kMech}) {
        SOActor* boss = Boss(kind);
        Aggro(boss);
        ActorAnimationTrack* leap = boss->PlayAnimation("leap");
        ASSERT_NE(leap, nullptr);
        for (int i = 0; i < 5; i++) Select(boss, 0.1f);
        EXPECT_EQ(Phase(kind, boss), 0) << kind;
        boss->FindPlayingAnimation("leap")->stopping = true;
        Select(boss, 0.1f);
        EXPECT_EQ(Phase(kind, boss) != 0, kind != kMother) << kind;
        boss->StopAllAnimations();
        Select(boss, 0.1f);
        EXPECT_NE(Phase(kind, boss), 0) << kind;
    }
}

TEST_F(BossTest, PreventActionSwitchesEveryBehaviourOffButTheMechsBeamAndFreezesThePhase) {
    for (Kind kind : {kMother, kWebmatron, kMech}) {
        SOActor* boss = Boss(kind);
        Aggro(boss);
        Select(boss, 0.1f);
        const int32_t phase = Phase(kind, boss);
        ASSERT_NE(phase, 0);
        Prevent(boss);
        const float timer = Timer(kind, boss);
        for (int i = 0; i < 100; i++) Select(boss, 0.1f);
        EXPECT_EQ(Phase(kind, boss), phase) << kind;
        EXPECT_FLOAT_EQ(Timer(kind, boss), timer) << kind;
        EXPECT_EQ(On(boss), kind == kMech ? Names{"AttackBeam"} : Names{}) << kind;
        // Damage under the effect changes no phase either.
        SOActor* dealer = Player(boss->transform.stage_position[0] + 30, 300);
        DamageInfo damage = Damage(boss, dealer, 0);
        boss->GetAI()->OnTakeDamage(&damage);
        EXPECT_EQ(Phase(kind, boss), phase) << kind;
        State(boss)->status_effects.Clear(boss);
        Select(boss, 0.1f);
        // The Mother Mireling's trap avoidance stays off after the effect; the others' comes back.
        const Names on = On(boss);
        EXPECT_EQ(std::count(on.begin(), on.end(), "AvoidTraps"), kind == kMother ? 0 : 1) << kind;
        stage_.DeleteStageObject(dealer);
    }
}

TEST_F(BossTest, DamageEngagesAnIdleBossByTheDealersDistanceButNeverPoisonNecroticOrAGoneDealer) {
    const struct {
        Kind kind;
        int32_t type;
        float distance;  // of the dealer; negative: the dealer left the stage
        int32_t phase;
    } cases[] = {
        {kWebmatron, 0, 100, 1}, {kWebmatron, 1, 300, 2}, {kWebmatron, 2, 100, 0}, {kWebmatron, 4, 300, 0},
        {kWebmatron, 0, -1, 0},  {kMech, 0, 170, 1},      {kMech, 9, 260, 3},      {kMech, 4, 100, 0},
        {kMech, 2, 300, 0},      {kMech, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SOActor* boss = Boss(c.kind, 500, 300);
        SOActor* dealer = Player(500 + std::max(c.distance, 100.0f), 300);
        DamageInfo damage = Damage(boss, dealer, c.type);
        if (c.distance < 0) stage_.DeleteStageObject(dealer);
        boss->GetAI()->OnTakeDamage(&damage);
        EXPECT_EQ(Phase(c.kind, boss), c.phase) << c.kind << " " << c.type << " " << c.distance;
        // Once engaged, more damage changes nothing.
        Timer(c.kind, boss) = 3.0f;
        DamageInfo again = Damage(boss, c.distance < 0 ? nullptr : dealer, 0);
        boss->GetAI()->OnTakeDamage(&again);
        if (c.phase != 0) {
            EXPECT_EQ(Phase(c.kind, boss), c.phase);
        }
        if (c.distance >= 0) stage_.DeleteStageObject(dealer);
        stage_.DeleteStageObject(boss);
    }
}

TEST_F(BossTest, PhaseSpeedFactorsAreWrittenInTheSelectionAndReplacedByTheUnitsThink) {
    const struct {
        Kind kind;
        int32_t phase;
        float factor;
    } cases[] = {{kMother, 1, 2.2f}, {kMother, 4, 1.0f}, {kWebmatron, 1, 2.2f}, {kWebmatron, 2, 1.0f},
                 {kMech, 1, 1.5f},   {kMech, 3, 0.25f}};
    for (const auto& c : cases) {
        SOActor* boss = Boss(c.kind);
        boss->actor_type->attributes.move_acceleration = 100.0f;
        Aggro(boss);
        Phase(c.kind, boss) = c.phase;
        Timer(c.kind, boss) = 50.0f;
        Select(boss, 0.01f);
        EXPECT_FLOAT_EQ(boss->attributes.move_acceleration, 100.0f * c.factor) << c.kind << " " << c.phase;
        Tick(10);
        boss->GetAI()->OnThink(boss, &boss->intent, 0.01f);
        EXPECT_FLOAT_EQ(boss->attributes.move_acceleration, 100.0f) << c.kind << " " << c.phase;
    }
}

// ---- Mother Mireling. ----

TEST_F(BossTest, MotherMirelingPhasesSetTheirTimersWordsAndSwitches) {
    const struct {
        int32_t phase;
        float timer_min, timer_max;
        Names words;
        Names on;
    } cases[] = {
        {1, 4, 6, {"reset_route"}, {"AttackMelee", "SeekPlayer", "TargetFinder", "AvoidTraps", "SpawnDamagerThings"}},
        {2, 0.5f, 0.5f, {"reset_leap_charge_timer", "reset_route"},
         {"TargetFinder", "AttackLeapCharge", "AvoidTraps", "SpawnDamagerThings"}},
        {3, 1, 1, {"spawn_minions_timer_reset", "reset_route"},
         {"WanderAround", "AvoidPlayer", "SpawnMinions", "AvoidTraps", "SpawnDamagerThings"}},
        {4, 2, 3, {"reset_route"}, {"WanderAround", "AvoidPlayer", "AvoidTraps", "SpawnDamagerThings"}},
    };
    for (const auto& c : cases) {
        SOActor* boss = Boss(kMother);
        ActorAIBossMotherMireling* ai = Mother(boss);
        ai->last_damager_thing_spawn_time = static_cast<int32_t>(g_now);  // no puddle on entering the roam
        ai->time_in_phase = 3.0f;
        TakeQueued(boss);
        ai->SetPhase(boss, c.phase);
        EXPECT_EQ(ai->phase, c.phase);
        EXPECT_GE(ai->phase_timer, c.timer_min) << c.phase;
        EXPECT_LE(ai->phase_timer, c.timer_max) << c.phase;
        EXPECT_EQ(ai->time_in_phase, 0.0f);
        EXPECT_EQ(TakeWords(boss), c.words) << c.phase;
        EXPECT_EQ(On(boss), c.on) << c.phase;
        EXPECT_EQ(boss->FindPlayingAnimation("attack_damager_thing_spawn"), nullptr);
        if (c.phase == 1) {
            EXPECT_EQ(boss->attributes.range, 60.0f);
        }
        if (c.phase == 3) {
            EXPECT_EQ(ai->last_minion_phase_time, static_cast<int32_t>(g_now));
        }
    }
    // A type without a leap charge still passes through phase 2 with only the target finder,
    // the puddles and the trap avoidance on; the missing behaviours' indexes are -1.
    const Names few = {"TargetFinder", "SpawnDamagerThings", "AvoidTraps"};
    SOActor* plain = Boss(kMother, 200, 200, &few);
    EXPECT_EQ(Mother(plain)->behavior_indexes[ActorAIBossMotherMireling::kAttackLeapCharge], -1);
    Mother(plain)->SetPhase(plain, 2);
    EXPECT_EQ(On(plain), few);
}

TEST_F(BossTest, MotherMirelingChoosesItsNextPhaseByItsTable) {
    const struct {
        int32_t from;
        bool can_spawn;
        std::set<int32_t> next;
    } cases[] = {{0, false, {3}}, {0, true, {3}},    {1, false, {4}}, {1, true, {3, 4}}, {2, true, {1}},
                 {3, true, {2, 4}}, {4, false, {2}}, {4, true, {2, 3}}};
    for (const auto& c : cases) {
        SOActor* boss = Boss(kMother);
        ActorAIBossMotherMireling* ai = Mother(boss);
        std::set<int32_t> seen;
        for (int i = 0; i < 60; i++) {
            ai->phase = c.from;
            ai->last_minion_phase_time = static_cast<int32_t>(g_now) - (c.can_spawn ? 10001 : 10000);
            seen.insert(ai->ChooseNextPhase(boss));
        }
        EXPECT_EQ(seen, c.next) << c.from << " " << c.can_spawn;
    }
}

TEST_F(BossTest, MotherMirelingCountsOnlyLivingMinionsAgainstItsLimit) {
    const struct {
        int living, dead, gone, inactive;
        int32_t since_ms;
        bool can_spawn;
    } cases[] = {{9, 0, 0, 0, 10001, true}, {10, 0, 0, 0, 20000, false}, {9, 3, 2, 1, 20000, true},
                 {0, 0, 0, 0, 10000, false}};
    for (const auto& c : cases) {
        SOActor* boss = Boss(kMother);
        Array<StageObjectHandle>& minions = SOActor::GetUnitAIState(boss)->spawned_minions;
        std::vector<SOActor*> made;
        for (int i = 0; i < c.living + c.dead + c.gone + c.inactive; i++) {
            SOActor* minion = PlayerKind(50 + 10 * i, 50);
            StageObjectHandle handle;
            handle.Set(minion);
            minions.Add(handle);
            made.push_back(minion);
        }
        int at = c.living;
        for (int i = 0; i < c.dead; i++) made[at++]->attributes.hit_points = 0.0f;
        for (int i = 0; i < c.gone; i++) stage_.DeleteStageObject(made[at++]);
        for (int i = 0; i < c.inactive; i++) made[at++]->SetFlag(SO_FLAG_ACTIVE, false);
        Mother(boss)->last_minion_phase_time = static_cast<int32_t>(g_now) - c.since_ms;
        EXPECT_EQ(Mother(boss)->CanSpawnMinions(boss), c.can_spawn) << c.living << " " << c.since_ms;
        EXPECT_EQ(minions.Count(), c.living);
        for (int i = 0; i < c.living; i++) EXPECT_EQ(minions[i].Get(), made[i]);
        for (SOActor* minion : made) stage_.DeleteStageObject(minion);
    }
}

TEST_F(BossTest, MotherMirelingEndsTheMeleeChaseWhenItsChaseRouteIsUsedUp) {
    const Names without_seek = {"AttackMelee", "TargetFinder", "AttackLeapCharge"};
    const struct {
        bool has_seek;
        int route_points;
        float time_in_phase;
        bool ends;
    } cases[] = {{true, 0, 0.3f, true}, {true, 2, 0.3f, false}, {true, 0, 0.1f, false}, {false, 0, 0.3f, false}};
    for (const auto& c : cases) {
        SOActor* boss = Boss(kMother, 500, 300, c.has_seek ? nullptr : &without_seek);
        ActorAIBossMotherMireling* ai = Mother(boss);
        ai->phase = 1;
        ai->phase_timer = 3.0f;
        ai->time_in_phase = c.time_in_phase;
        if (c.has_seek) {
            auto* seek = static_cast<AIBehaviorRouteBase*>(boss->attributes.behaviors[3]);
            for (int i = 0; i < c.route_points; i++) seek->route.Add(vec3_t{900, 300, 0});
        }
        ai->UpdateMeleePhase(boss);
        EXPECT_EQ(ai->phase != 1, c.ends) << c.has_seek << " " << c.route_points << " " << c.time_in_phase;
        if (c.ends) {
            EXPECT_TRUE(ai->phase == 2 || ai->phase == 3);
        }
    }
}

TEST_F(BossTest, MotherMirelingDropsAPuddleOrChasesWhenHitWhileRoaming) {
    SOActor* boss = Boss(kMother);
    ActorAIBossMotherMireling* ai = Mother(boss);
    SOActor* dealer = Player(700, 300);
    int puddles = 0, chases = 0;
    for (int i = 0; i < 40; i++) {
        boss->StopAllAnimations();
        ai->phase = 4;
        ai->last_damager_thing_spawn_time = static_cast<int32_t>(g_now) - 2501;
        DamageInfo damage = Damage(boss, dealer, 0);
        boss->GetAI()->OnTakeDamage(&damage);
        const bool puddle = boss->FindPlayingAnimation("attack_damager_thing_spawn") != nullptr;
        // A puddle on damage keeps the phase; without one the roam turns into the chase.
        EXPECT_EQ(ai->phase, puddle ? 4 : 1);
        EXPECT_EQ(ai->last_damager_thing_spawn_time == static_cast<int32_t>(g_now), puddle);
        puddles += puddle;
        chases += !puddle;
    }
    EXPECT_GT(puddles, 0);
    EXPECT_GT(chases, puddles);
    // Within 2.5 s of the last puddle, and for poison, nothing but the chase or nothing at all.
    const struct {
        int32_t type;
        int32_t phase;
        int32_t after;
    } cases[] = {{0, 4, 1}, {2, 4, 4}, {4, 4, 4}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}};
    for (const auto& c : cases) {
        boss->StopAllAnimations();
        ai->phase = c.phase;
        ai->last_damager_thing_spawn_time = static_cast<int32_t>(g_now) - 2500;
        DamageInfo damage = Damage(boss, dealer, c.type);
        boss->GetAI()->OnTakeDamage(&damage);
        EXPECT_EQ(ai->phase, c.after) << c.type << " " << c.phase;
        EXPECT_EQ(boss->FindPlayingAnimation("attack_damager_thing_spawn"), nullptr);
    }
}

// ---- Webmatron. ----

TEST_F(BossTest, WebmatronPhasesSetTheirTimersValuesAndSwitches) {
    const struct {
        int32_t phase;
        float hit_points;
        float timer_min, timer_max;
        float range, damage;
        Names words;
    } cases[] = {
        {1, 100, 5, 8, 60, 7, {"reset_route"}},
        {2, 36, 0.8f, 0.8f, 400, 3, {"reset_route"}},  // wind-up 0.3 s and one shot of 0.5 s
        {2, 35, 2.8f, 2.8f, 400, 3, {"reset_route"}},  // badly hurt: five shots
        {3, 100, 1.5f, 1.5f, 0, 0, {"spawn_minions_timer_reset", "reset_route"}},  // 0.4 + 0.6 + 2 x 0.25
    };
    for (const auto& c : cases) {
        SOActor* boss = Boss(kWebmatron);
        ActorAIBossWebmatron* ai = Webmatron(boss);
        boss->attributes.hit_points = c.hit_points;
        boss->attributes.max_hit_points = 100;
        Tick(7300);  // the boss is 7.3 s old
        TakeQueued(boss);
        ai->SetPhase(boss, c.phase);
        EXPECT_GE(ai->phase_timer, c.timer_min - 1e-5f) << c.phase << " " << c.hit_points;
        EXPECT_LE(ai->phase_timer, c.timer_max + 1e-5f) << c.phase << " " << c.hit_points;
        if (c.phase != 3) {
            EXPECT_EQ(boss->attributes.range, c.range);
        }
        if (c.phase != 3) {
            EXPECT_EQ(boss->attributes.damage, c.damage);
        }
        if (c.phase == 3) {
            EXPECT_EQ(ai->last_minion_phase_age, static_cast<int32_t>(boss->GetAge()));
        }
        EXPECT_EQ(TakeWords(boss), c.words);
    }
}

TEST_F(BossTest, WebmatronSwitchesByPhaseSpawningAndItsMeleeSwing) {
    const struct {
        int32_t phase;
        const char* playing;
        Names on;
    } cases[] = {
        {0, "", {"WanderAround", "AvoidPlayer", "AvoidFriends", "TurnTowardsAttackTarget", "AvoidTraps",
                 "SpawnDamagerThings"}},
        {1, "attack_melee", {"AttackMelee", "AvoidFriends", "SeekPlayer", "TargetFinder", "AvoidTraps",
                             "SpawnDamagerThings"}},
        {2, "attack_melee", {"AvoidPlayer", "AvoidFriends", "TargetFinder", "AttackRanged",
                             "TurnTowardsAttackTarget", "AvoidTraps", "SpawnDamagerThings"}},
        {2, "attack_damager_thing_spawn", {"AvoidPlayer", "TargetFinder", "AttackRanged", "TurnTowardsAttackTarget",
                                           "AvoidTraps", "SpawnDamagerThings"}},
        {3, "", {"AvoidPlayer", "TurnTowardsAttackTarget", "SpawnMinions", "AvoidTraps", "SpawnDamagerThings"}},
        {3, "attack_damager_thing_spawn", {"AvoidPlayer", "TurnTowardsAttackTarget", "AvoidTraps",
                                           "SpawnDamagerThings"}},
    };
    for (const auto& c : cases) {
        SOActor* boss = Boss(kWebmatron);
        Webmatron(boss)->phase = c.phase;
        if (*c.playing) {
            ASSERT_NE(boss->PlayAnimation(c.playing), nullptr);
        }
        Webmatron(boss)->ApplyPhaseBehaviors(boss);
        EXPECT_EQ(On(boss), c.on) << c.phase << " " << c.playing;
    }
}

TEST_F(BossTest, WebmatronSpawnsMinionsOnlyLongAfterItsLastSpawnAndWithNoPlayerClose) {
    const struct {
        int32_t from;
        int32_t seconds_since;  // since the last minion phase
        float player_distance;  // 0: no player
        std::set<int32_t> next;
    } cases[] = {
        {0, 5, 0, {2}},       {0, 6, 0, {2, 3}},     {0, 10, 300, {3}}, {0, 10, 119, {2}},
        {1, 12, 121, {3}},    {2, 10, 0, {3}},       {2, 4, 0, {1}},    {2, 30, 100, {1}},
        {3, 30, 0, {1, 2}},
    };
    for (const auto& c : cases) {
        SOActor* boss = Boss(kWebmatron, 500, 300);
        SOActor* player = c.player_distance > 0 ? Player(500 + c.player_distance, 300) : nullptr;
        Tick(40000);
        ActorAIBossWebmatron* ai = Webmatron(boss);
        std::set<int32_t> seen;
        for (int i = 0; i < 60; i++) {
            ai->phase = c.from;
            ai->last_minion_phase_age = static_cast<int32_t>(boss->GetAge()) - c.seconds_since;
            ai->ChooseNextPhase(boss);
            seen.insert(ai->phase);
        }
        EXPECT_EQ(seen, c.next) << c.from << " " << c.seconds_since << " " << c.player_distance;
        if (player) stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(boss);
    }
}

TEST_F(BossTest, WebmatronRefusesASecondPuddleOnTheSpotOfOneThatStillLives) {
    const struct {
        int32_t ms_since;  // the damager things live 4 s
        float distance;    // from the last spot
        bool spawns;
    } cases[] = {{1000, 149, false}, {1000, 151, true}, {4000, 0, true}, {3999, 0, false}};
    for (const auto& c : cases) {
        SOActor* boss = Boss(kWebmatron, 500, 300);
        ActorAIBossWebmatron* ai = Webmatron(boss);
        ASSERT_EQ(ai->damager_thing_age, 4000);
        ai->last_damager_thing_time = static_cast<int32_t>(g_now) - c.ms_since;
        ai->last_damager_thing_spot[0] = 500 - c.distance;
        ai->last_damager_thing_spot[1] = 300;
        ai->phase_timer = 1.0f;
        ai->TryDamagerThingSpawn(boss, 1.0f);
        EXPECT_EQ(boss->FindPlayingAnimation("attack_damager_thing_spawn") != nullptr, c.spawns) << c.distance;
        EXPECT_FLOAT_EQ(ai->phase_timer, c.spawns ? 1.8f : 1.0f);
        EXPECT_EQ(ai->last_damager_thing_time == static_cast<int32_t>(g_now), c.spawns);
        if (c.spawns) {
            EXPECT_EQ(ai->last_damager_thing_spot[0], 500.0f);
        }
    }
    // A type without the animation spawns nothing and changes nothing.
    const Names few = {"SpawnDamagerThings"};
    SOActor* boss = Boss(kWebmatron, 500, 300, &few, false);
    Webmatron(boss)->phase_timer = 1.0f;
    Webmatron(boss)->TryDamagerThingSpawn(boss, 1.0f);
    EXPECT_EQ(Webmatron(boss)->phase_timer, 1.0f);
    EXPECT_EQ(Webmatron(boss)->last_damager_thing_time, -100);
}

// ---- Mech. ----

TEST_F(BossTest, MechVolleysComeFasterAndGrowAsItLosesHitPoints) {
    const struct {
        float hit_points;
        float interval;
        int32_t size;
    } cases[] = {{100, 4.0f, 3}, {70, 3.4f, 3}, {69, 3.38f, 4}, {45, 2.9f, 4},
                 {44, 2.88f, 5}, {25, 2.5f, 5}, {24, 2.48f, 6}, {10, 2.2f, 6}};
    const float dt = 1.0f / 64.0f;
    for (const auto& c : cases) {
        SOActor* boss = Boss(kMech);
        ActorAIBossMech* ai = Mech(boss);
        boss->attributes.max_hit_points = 100;
        boss->attributes.hit_points = c.hit_points;
        Aggro(boss);
        ai->phase = 1;
        ai->phase_timer = 1000.0f;  // no phase change in this test
        std::vector<float> volleys;
        for (int i = 0; i < 64 * 12; i++) {
            Select(boss, dt);
            for (const Command& command : TakeQueued(boss)) {
                const std::string word = GetCommandWordName(command.command_word);
                if (word == "ballistic_set_num_projectiles") {
                    EXPECT_EQ(command.integer_value, c.size);
                }
                if (word != "override_time_since_last_attack") continue;
                EXPECT_EQ(command.float_value, 10.0f);
                volleys.push_back(static_cast<float>(i + 1) * dt);
            }
        }
        ASSERT_GE(volleys.size(), 2u) << c.hit_points;
        EXPECT_NEAR(volleys[1] - volleys[0], c.interval, dt) << c.hit_points;
    }
    // No volley in the first second of a phase, in the last second of a phase above 25 %, or
    // while an override animation plays.
    SOActor* boss = Boss(kMech);
    Aggro(boss);
    ActorAIBossMech* ai = Mech(boss);
    ai->phase = 1;
    ai->volley_clock = 10.0f;
    const struct {
        float time_in_phase, timer;
        bool leap;
        bool volley;
    } gates[] = {{0.5f, 5, false, false}, {2, 0.9f, false, false}, {2, 5, true, false}, {2, 5, false, true}};
    for (const auto& g : gates) {
        boss->StopAllAnimations();
        if (g.leap) boss->PlayAnimation("leap")->stopping = true;
        ai->time_in_phase = g.time_in_phase;
        ai->phase_timer = g.timer;
        ai->volley_clock = 10.0f;
        TakeQueued(boss);
        Select(boss, 0.01f);
        const Names words = TakeWords(boss);
        EXPECT_EQ(std::count(words.begin(), words.end(), "override_time_since_last_attack"), g.volley ? 1 : 0)
            << g.time_in_phase << " " << g.timer << " " << g.leap;
    }
}

TEST_F(BossTest, MechBeamStringsWidenBelowSixtyPercentAndABeamOnKeepsItsString) {
    const struct {
        float fraction;
        const char* text;
    } cases[] = {{1.0f, "1,5"}, {0.6f, "1,5"}, {0.59f, "1,5,3,7"}, {0.1f, "1,5,3,7"}};
    for (const auto& c : cases) {
        SOActor* boss = Boss(kMech);
        ActorAIBossMech* ai = Mech(boss);
        TakeQueued(boss);
        ai->hit_point_fraction = c.fraction;
        ai->BeamOn(boss);
        ai->hit_point_fraction = 0.1f;
        ai->BeamOn(boss);  // already on: nothing sent
        std::vector<Command> sent = TakeQueued(boss);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_STREQ(GetCommandWordName(sent[0].command_word), "toggle_beam");
        EXPECT_EQ(sent[0].boolean_value, 1);
        EXPECT_EQ(sent[0].float_value, 0.25f);
        EXPECT_STREQ(sent[0].text.c_str(), c.text);
        ai->BeamOff(boss);
        ai->BeamOff(boss);  // sent again even when off
        sent = TakeQueued(boss);
        ASSERT_EQ(sent.size(), 2u);
        for (const Command& off : sent) {
            EXPECT_EQ(off.boolean_value, 0);
            EXPECT_EQ(off.float_value, 5.0f);
        }
        EXPECT_FALSE(ai->beam_on);
    }
}

TEST_F(BossTest, MechPhasesAlternateWithTheBeamOnlyInTheBeamChase) {
    SOActor* boss = Boss(kMech);
    ActorAIBossMech* ai = Mech(boss);
    boss->attributes.max_hit_points = 100;
    boss->attributes.hit_points = 90;
    Aggro(boss);
    Select(boss, 0.01f);
    ASSERT_EQ(ai->phase, 1);
    EXPECT_GE(ai->phase_timer, 6.0f - 0.01f);
    EXPECT_EQ(On(boss), (Names{"AttackMelee_1", "SeekPlayer", "TargetFinder", "TurnTowardsAttackTarget",
                               "AttackBallistic", "AttackBeam", "AvoidTraps"}));
    EXPECT_FALSE(ai->beam_on);
    ai->phase_timer = 0.0f;
    TakeQueued(boss);
    Select(boss, 0.01f);
    EXPECT_EQ(ai->phase, 3);
    EXPECT_GE(ai->phase_timer, 7.0f - 0.01f);
    EXPECT_TRUE(ai->beam_on);
    EXPECT_EQ(ai->beam_cooldown, -1.0f);  // above half its hit points no burst limits the beam
    EXPECT_EQ(On(boss), (Names{"SeekPlayer", "TargetFinder", "AttackBallistic", "AttackBeam", "AvoidTraps"}));
    ai->phase_timer = 0.0f;
    TakeQueued(boss);
    Select(boss, 0.01f);
    EXPECT_EQ(ai->phase, 1);
    EXPECT_FALSE(ai->beam_on);
    const std::vector<Command> sent = TakeQueued(boss);
    ASSERT_FALSE(sent.empty());
    EXPECT_STREQ(GetCommandWordName(sent[0].command_word), "toggle_beam");
    EXPECT_EQ(sent[0].boolean_value, 0);
    // The melee attack and the turning pause while the ballistic or melee animation plays.
    boss->PlayAnimation("attack_ballistic");
    ai->ApplyPhaseBehaviors(boss);
    Names on = On(boss);
    EXPECT_EQ(std::count(on.begin(), on.end(), "AttackMelee_1"), 0);
    EXPECT_EQ(std::count(on.begin(), on.end(), "TurnTowardsAttackTarget"), 1);
    boss->StopAllAnimations();
    boss->PlayAnimation("attack_melee_1");
    ai->ApplyPhaseBehaviors(boss);
    on = On(boss);
    EXPECT_EQ(std::count(on.begin(), on.end(), "AttackMelee_1"), 1);
    EXPECT_EQ(std::count(on.begin(), on.end(), "TurnTowardsAttackTarget"), 0);
}

TEST_F(BossTest, MechBeamBurstsBelowHalfEndWithTheirCooldownEvenInTheBeamChase) {
    SOActor* boss = Boss(kMech);
    ActorAIBossMech* ai = Mech(boss);
    boss->attributes.max_hit_points = 100;
    boss->attributes.hit_points = 40;
    int bursts = 0;
    for (int i = 0; i < 40; i++) {
        ai->phase = 1;
        ai->beam_on = false;
        ai->beam_cooldown = -1.0f;
        ai->hit_point_fraction = 0.4f;
        ai->ChooseNextPhase(boss);
        ASSERT_EQ(ai->phase, 3);
        ASSERT_TRUE(ai->beam_on);
        if (ai->beam_cooldown > 0.0f) {
            bursts++;
            EXPECT_GE(ai->beam_cooldown, 4.0f);
            EXPECT_LT(ai->beam_cooldown, 6.0f);
        }
    }
    EXPECT_GT(bursts, 5);
    EXPECT_LT(bursts, 35);
    // The cooldown runs down whatever the aggro; its end switches the beam off in phase 3.
    ai->beam_cooldown = 0.5f;
    ai->phase_timer = 5.0f;
    TakeQueued(boss);
    for (int i = 0; i < 4; i++) Select(boss, 0.1f);
    EXPECT_TRUE(ai->beam_on);
    Select(boss, 0.11f);
    EXPECT_FALSE(ai->beam_on);
    EXPECT_EQ(ai->phase, 3);
    const Names words = TakeWords(boss);
    EXPECT_EQ(std::count(words.begin(), words.end(), "toggle_beam"), 1);
}

TEST_F(BossTest, MechBelowAQuarterStaysInTheMeleeChaseWithItsBeamOn) {
    SOActor* boss = Boss(kMech);
    ActorAIBossMech* ai = Mech(boss);
    boss->attributes.max_hit_points = 100;
    boss->attributes.hit_points = 20;
    Aggro(boss);
    ai->phase = 3;
    ai->beam_on = false;
    TakeQueued(boss);
    Select(boss, 0.05f);
    EXPECT_EQ(ai->phase, 1);
    EXPECT_TRUE(ai->beam_on);
    EXPECT_GE(ai->beam_cooldown, 4.0f - 0.05f);
    // Leaving the beam chase switched the beam off, the burst on again with the wide pattern.
    std::vector<Command> toggles;
    for (const Command& command : TakeQueued(boss)) {
        if (std::string(GetCommandWordName(command.command_word)) == "toggle_beam") toggles.push_back(command);
    }
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0].boolean_value, 0);
    EXPECT_EQ(toggles[1].boolean_value, 1);
    EXPECT_STREQ(toggles[1].text.c_str(), "1,5,3,7");
    int volleys = 0;
    for (int i = 0; i < 400; i++) {  // 20 s
        Select(boss, 0.05f);
        EXPECT_EQ(ai->phase, 1);
        for (const Command& command : TakeQueued(boss)) {
            const std::string word = GetCommandWordName(command.command_word);
            EXPECT_FALSE(word == "toggle_beam" && !command.boolean_value) << i;
            if (word == "ballistic_set_num_projectiles") {
                EXPECT_EQ(command.integer_value, 6);
                volleys++;
            }
        }
    }
    EXPECT_TRUE(ai->beam_on);
    EXPECT_GE(volleys, 8);  // one every 2.4 s
}

// ---- Headless fights. ----

TEST_F(BossTest, EachBossAggroedByAStandInPlayerMovesThroughItsPhasesByItsTables) {
    const struct {
        Kind kind;
        std::map<int32_t, std::set<int32_t>> allowed;  // from -> to (the table, early ends, damage)
        std::set<int32_t> must_visit;
    } cases[] = {
        {kMother, {{0, {3}}, {1, {2, 3, 4}}, {2, {1}}, {3, {2, 4}}, {4, {1, 2, 3}}}, {1, 2, 3}},
        {kWebmatron, {{0, {1, 2, 3}}, {1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}}, {1, 2, 3}},
        {kMech, {{0, {1, 3}}, {1, {3}}, {3, {1}}}, {1, 3}},
    };
    const float dt = 0.05f;
    for (const auto& c : cases) {
        UnitsGameRandom().Seed(1234);
        stage_.key_values.SetKeyValueInteger("rand_seeds", 77);  // the units' own generators too
        SOActor* boss = Boss(c.kind, 500, 300);
        boss->actor_type->attributes.move_acceleration = 300.0f;
        SOActor* player = Player(700, 300);
        std::vector<int32_t> phases = {0};
        for (int frame = 0; frame < 900; frame++) {  // 45 s
            Tick(50);
            g_now += 50;
            stage_.physics_move_list.Clear();
            boss->previous_transform = boss->transform;
            boss->GetAI()->OnThink(boss, &boss->intent, dt);
            Array<StageCommandQueueEntry> queue = stage_.command_queue;
            stage_.command_queue.Clear();
            for (StageCommandQueueEntry& entry : queue) {
                if (entry.target) entry.target->HandleCommand(&entry.command);
            }
            stage_.UpdateActor(boss, dt);
            if (stage_.physics) stage_.physics->UpdateActors(stage_.physics_move_list, dt);
            if (Phase(c.kind, boss) != phases.back()) phases.push_back(Phase(c.kind, boss));
        }
        std::string trail;
        for (int32_t p : phases) trail += std::to_string(p) + " ";
        ASSERT_TRUE(SOActor::GetUnitAIState(boss)->flags & UNIT_STATE_AGGRO) << trail;
        for (size_t i = 1; i < phases.size(); i++) {
            EXPECT_EQ(c.allowed.at(phases[i - 1]).count(phases[i]), 1u) << c.kind << ": " << trail;
        }
        for (int32_t p : c.must_visit) {
            EXPECT_NE(std::find(phases.begin(), phases.end(), p), phases.end()) << c.kind << ": " << trail;
        }
        if (c.kind == kMother) {
            EXPECT_EQ(phases[1], 3) << trail;  // the first aggroed phase spawns minions
        }
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(boss);
    }
}

}  // namespace actor_test
