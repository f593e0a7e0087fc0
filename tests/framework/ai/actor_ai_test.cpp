// The AI classes' registries and the base class's defaults: turning, acceleration, damage
// filtering, the death commands and the phase-shifted interval test.
#include <cmath>

#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {

class StatelessBehavior : public AIBehavior {
public:
    explicit StatelessBehavior(const char* name) : AIBehavior(name) {}
    AIBehavior* Clone() const override { return new StatelessBehavior(*this); }
};

// Records its release among the prototypes being cleared.
class ReleasingAI : public RecordingAI {
public:
    explicit ReleasingAI(const char* name) : RecordingAI(name) {}
    void ReleaseResources() override { Calls().push_back(std::string("release ") + GetName() + " live " + std::to_string(live)); }
};

using ActorAIRegistryTest = ActorTest;

TEST_F(ActorAIRegistryTest, LookupsFindTheFirstAndReportUnknownNames) {
    ActorAI::RegisterActorAI(new ActorAINull());
    ActorAI::RegisterActorAI(new RecordingAI("Twice"));
    ActorAI* first = ActorAI::GetActorAIAt(1);
    ActorAI::RegisterActorAI(new RecordingAI("Twice"));
    AIBehavior::RegisterAIBehavior(new StatelessBehavior("Wander"));
    test_support::ClearMessages();

    EXPECT_EQ(ActorAI::GetActorAI("Twice"), first);
    EXPECT_STREQ(ActorAI::GetActorAI("Null")->GetDescription().c_str(),
                 "Null AI that does nothing. Very light weight and never forcefully awake.");
    EXPECT_EQ(ActorAI::GetActorAI("null"), nullptr);
    EXPECT_EQ(ActorAI::GetActorAI(nullptr), nullptr);
    EXPECT_NE(AIBehavior::GetAIBehavior("Wander"), nullptr);
    EXPECT_EQ(AIBehavior::GetAIBehavior("Seek"), nullptr);
    EXPECT_EQ(AIBehavior::GetAIBehavior(nullptr), nullptr);
    EXPECT_EQ(test_support::LeveledTexts(test_support::MessageKind::kPopup),
              (std::vector<std::string>{"1 Unknown SOActor AI 'null'.", "1 Unknown SOActor AI Behavior 'Seek'.",
                                        "1 Unknown SOActor AI Behavior ''."}));

    // Clearing releases every prototype's resources before deleting any.
    ActorAI::ClearActorAIs();
    ActorAI::RegisterActorAI(new ReleasingAI("A"));
    ActorAI::RegisterActorAI(new ReleasingAI("B"));
    const int live = RecordingAI::live;
    Calls().clear();
    ActorAI::ClearActorAIs();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"release A live " + std::to_string(live),
                                                 "release B live " + std::to_string(live)}));
    EXPECT_EQ(RecordingAI::live, live - 2);
    EXPECT_EQ(ActorAI::GetActorAICount(), 0);
    AIBehavior::ClearAIBehaviors();
    EXPECT_EQ(AIBehavior::GetAIBehaviorCount(), 0);
}

TEST_F(ActorAIRegistryTest, ATypeNamingAnUnregisteredAIGetsNullAndItsParameters) {
    ActorAI::RegisterActorAI(new ActorAINull());
    GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
    File("actors/boss.xml",
         "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/></array><array id=\"ATTRIBUTES\"></array>"
         "<array id=\"AI_PARAMETERS\" ai=\"BossTroll\"><node id=\"rage\" type=\"FLOAT\" value=\"2.5\"/></array>"
         "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/></array></root>");
    test_support::ClearMessages();
    ActorType* type = ActorType::LoadActorType("actors/boss.xml");
    ASSERT_NE(type->ai, nullptr);
    EXPECT_STREQ(type->ai->GetName(), "Null");
    EXPECT_NE(type->ai, ActorAI::GetActorAI("Null"));  // the type's own copy
    EXPECT_EQ(type->ai->GetThinkInterval(), 0);
    ASSERT_NE(type->ai->parameters.FindKeyValue("rage"), nullptr);
    EXPECT_EQ(test_support::LeveledTexts(test_support::MessageKind::kPopup),
              std::vector<std::string>{"1 Unknown SOActor AI 'BossTroll'."});
    ActorType::ReleaseActorType(type);
}

using ActorAIDefaultsTest = ActorStageTest;

TEST_F(ActorAIDefaultsTest, TurningTakesTheShorterWayOnTheSixteenBitCircleWithADeadZone) {
    RecordingAI* ai = new RecordingAI("Turn", true, 1);
    SOActor* actor = Spawn(Type("actors/turn.xml", ai, "<node id=\"turn_speed\" value=\"2\"/>"));
    const float pi = 3.14159265f;
    const struct {
        float angle;
        float x, y;
        float dt;
        float expected;
    } cases[] = {
        {0.0f, 0.1f, 0.0f, 1.0f, 0.0f},          // length 0.1: dead zone
        {0.0f, 0.05f, 0.05f, 1.0f, 0.0f},        // length^2 0.005
        {0.0f, 0.0f, 5.0f, 10.0f, pi / 2},       // a long step reaches the direction exactly
        {0.0f, 0.0f, 1.0f, 0.1f, 0.1f * 2.0f * std::sqrt(2.0f)},  // step = dt x speed x chord
        {0.0f, 0.0f, -1.0f, 0.1f, -0.1f * 2.0f * std::sqrt(2.0f)},
        {3.0f, -1.0f, -0.2f, 10.0f, 3.0f + WrapAngle16(WrapAngle16(std::atan2(-0.2f, -1.0f)) - WrapAngle16(3.0f))},
    };
    for (const auto& c : cases) {
        actor->transform.SetAngle(c.angle);
        ActorIntent intent;
        intent.direction[0] = c.x;
        intent.direction[1] = c.y;
        ai->TurnTowardsIntent(actor, &intent, c.dt);
        EXPECT_NEAR(actor->transform.GetAngle(), c.expected, 1e-4f) << c.angle << " " << c.x << "," << c.y;
    }
    // The last case turned through pi (the short way), not back through zero.
    EXPECT_GT(actor->transform.GetAngle(), 3.0f);

    const struct {
        float in;
        float out;
    } wraps[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {4.0f, 4.0f - 2 * pi}, {-4.0f, 2 * pi - 4.0f}};
    for (const auto& w : wraps) EXPECT_NEAR(WrapAngle16(w.in), w.out, 1e-3f) << w.in;
}

TEST_F(ActorAIDefaultsTest, AccelerationAddsGravityAndSubtractsTheGroundOrAirDampening) {
    RecordingAI* ai = new RecordingAI("Move", true, 1);
    SOActor* actor = Spawn(Type("actors/move.xml", ai,
                                "<node id=\"move_acceleration\" value=\"10\"/>"
                                "<node id=\"gravity_multiplier\" value=\"0.5\"/>"
                                "<node id=\"dampening_factor_on_ground\" value=\"2\"/>"
                                "<node id=\"dampening_factor_on_air\" value=\"0.25\"/>"));
    ASSERT_FLOAT_EQ(actor->attributes.dampening_on_ground, 2.0f);
    actor->linear_velocity[0] = 4.0f;
    actor->linear_velocity[2] = -8.0f;
    ActorIntent intent;
    intent.direction[0] = 1.0f;
    intent.direction[1] = -0.5f;
    const struct {
        bool gravity;
        bool on_ground;
        vec3_t stage_gravity;
        vec3_t expected;
    } cases[] = {
        {false, true, {0, 0, 2520}, {10 - 8, -5, 16}},
        {false, false, {0, 0, 2520}, {10 - 1, -5, 2}},
        {true, false, {0, 0, 2520}, {10 - 1, -5, 1260 + 2}},
        {true, false, {100, 0, 500}, {50 + 10 - 1, -5, 250 + 2}},  // the stage's own pull
    };
    for (const auto& c : cases) {
        actor->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, c.gravity);
        actor->on_ground = c.on_ground;
        stage_.gravity = c.stage_gravity;
        const vec3_t a = ai->ComputeAcceleration(actor, &intent, 123.0f);
        EXPECT_FLOAT_EQ(a.x, c.expected.x);
        EXPECT_FLOAT_EQ(a.y, c.expected.y);
        EXPECT_FLOAT_EQ(a.z, c.expected.z);
    }
}

TEST_F(ActorAIDefaultsTest, DamageOutsideTheAcceptMaskOrBelowTheThresholdBecomesZero) {
    SOActor* target = Spawn(Type("actors/target.xml", nullptr, "<node id=\"minimum_damage_threshold\" value=\"5\"/>"));
    ActorAI* ai = target->GetAI();
    const struct {
        int32_t mask;
        int32_t damage_type;
        float amount;
        float expected;
    } cases[] = {
        {-1, 3, 10.0f, 10.0f},
        {1 << 3, 3, 10.0f, 10.0f},
        {1 << 2, 3, 10.0f, 0.0f},
        {1 << 3, 35, 10.0f, 10.0f},  // type mod 32
        {-1, 0, 4.0f, 0.0f},         // below the threshold
    };
    for (const auto& c : cases) {
        target->attributes.damage_type_accept_mask = c.mask;
        DamageInfo damage;
        damage.target.Set(target);
        damage.damage_type = c.damage_type;
        damage.amount = c.amount;
        ai->OnTakeDamage(&damage);
        EXPECT_EQ(damage.amount, c.expected) << c.mask << " " << c.damage_type;
    }
}

TEST_F(ActorAIDefaultsTest, DeathCommandsStartDyingAndTheEndOfDeathClearsSolid) {
    const uint16_t slide = RegisterCommandWord("death_slide_body_underground", "");
    const uint16_t destruct = RegisterCommandWord("self_destruct", "");
    ActorType* type = Type("actors/die.xml", nullptr, "<node id=\"actor_flags\" value=\"SOLID,SET_NONSOLID_ON_DEATH_END\"/>");
    SOActor* sliding = Spawn(type);
    SOActor* destructing = Spawn(type);
    stage_.stage_time = 4200;
    Command command;
    command.InitWithCommandWord(slide);
    command.queue_time = 4100;
    sliding->GetAI()->OnCommand(sliding, &command);
    EXPECT_EQ(sliding->state, ACTOR_STATE_DYING);
    EXPECT_EQ(sliding->death_time, 4200);
    EXPECT_EQ(sliding->death_mode, slide);
    EXPECT_EQ(sliding->death_mode_time, 4100);

    command.InitWithCommandWord(destruct);
    destructing->intent.direction[0] = 1.0f;
    destructing->GetAI()->OnCommand(destructing, &command);
    EXPECT_EQ(destructing->state, ACTOR_STATE_DYING);
    EXPECT_EQ(destructing->state_key, 0.0f);
    EXPECT_EQ(destructing->intent.direction[0], 0.0f);

    ASSERT_TRUE(destructing->HasActorFlag(ACTOR_FLAG_SOLID));
    destructing->GetAI()->OnDeathAnimationDone(destructing);
    EXPECT_FALSE(destructing->HasActorFlag(ACTOR_FLAG_SOLID));
}

TEST_F(ActorAIDefaultsTest, IntervalsElapseOncePerPeriodAtTheActorsTruncatedBoundary) {
    SOActor* actor = Spawn(Type("actors/interval.xml"));
    actor->random_phase = 0.5f;
    std::vector<uint32_t> told;
    std::vector<uint32_t> sub_millisecond;
    for (int step = 0; step < 200; step++) {
        Tick(20);
        if (actor->HasIntervalElapsed(1.0f)) told.push_back(stage_.stage_time);
        if (actor->HasIntervalElapsed(0.0009f)) sub_millisecond.push_back(stage_.stage_time);
    }
    // (t - 500) / 1000 truncates toward zero, so the first boundary is 1500, not 500.
    EXPECT_EQ(told, (std::vector<uint32_t>{1500, 2500, 3500}));
    EXPECT_TRUE(sub_millisecond.empty());

    const struct {
        int64_t before, now;
        float period, offset;
        bool crossed;
    } cases[] = {
        {0, 20, 0.02f, 0.0f, true},
        {0, 19, 0.02f, 0.0f, false},
        {-900, 900, 1.0f, 0.0f, false},   // both truncate to 0
        {-1000, -999, 1.0f, 0.0f, true},
        {4294966990LL, 4294967010LL, 1.0f, 0.0f, true},  // near the 32-bit clock's end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StageIntervalCrossed(c.before, c.now, c.period, c.offset), c.crossed) << c.before << " " << c.now;
    }
}

TEST_F(ActorAIDefaultsTest, StatelessBehavioursAreSharedAndOthersClonedPerActor) {
    class StatefulBehavior : public AIBehavior {
    public:
        StatefulBehavior() : AIBehavior("Stateful") {}
        bool IsStateless() const override { return false; }
        AIBehavior* Clone() const override { return new StatefulBehavior(*this); }
        void OnCloned() override { cloned = true; }
        bool cloned = false;
    };
    ActorType* type = Type("actors/behaving.xml");
    AIBehavior* shared = new StatelessBehavior("Wander");
    AIBehavior* stateful = new StatefulBehavior();
    type->attributes.behaviors.Add(shared);
    type->attributes.behaviors.Add(stateful);
    SOActor* actor = Spawn(type);
    ASSERT_EQ(actor->attributes.behaviors.Count(), 2);
    EXPECT_EQ(actor->attributes.behaviors[0], shared);
    EXPECT_NE(actor->attributes.behaviors[1], stateful);
    EXPECT_TRUE(static_cast<StatefulBehavior*>(actor->attributes.behaviors[1])->cloned);
    stage_.DeleteStageObject(actor);  // deletes the clone only (the sanitizer sees the rest)
    EXPECT_EQ(actor->attributes.behaviors.Count(), 0);
    EXPECT_EQ(type->attributes.behaviors[0], shared);
}

TEST_F(ActorAIDefaultsTest, SeeingNeedsAClearLineOfSightAndTheTargetWithinAQuarterTurnOfTheAim) {
    File("actors/ball.xml", TypeFile("", "",
                                     "<array id=\"COLLIDER\"><node id=\"type\" value=\"SPHERE\"/>"
                                     "<node id=\"radius\" value=\"8\"/></array>"));
    ActorType* ball = ActorType::LoadActorType("actors/ball.xml");
    const uint32_t solid = ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID;
    SOActor* watcher = Spawn(ball, solid, 100, 100);
    SOActor* ahead = Spawn(ball, solid, 230, 100);
    SOActor* aside = Spawn(ball, solid, 100, 230);
    SOActor* aslant = Spawn(ball, solid, 230, 190);  // about 35 degrees off the aim
    SOActor* beyond_wall = Spawn(ball, solid, 100, 10);
    // A solid wall on the line to the last target; the first three lines pass it by.
    Spawn(ball, solid | ACTOR_FLAG_PROP, 100, 55);
    ActorAI* ai = watcher->GetAI();
    const struct {
        SOActor* target;
        float aim;
        int32_t excluded_flags;
        bool seen;
    } cases[] = {
        {ahead, 0.0f, 0, true},
        {aslant, 0.0f, 0, true},
        {aside, 0.0f, 0, false},             // a clear line, but a quarter turn off the aim
        {aside, 1.5707964f, 0, true},
        {beyond_wall, -1.5707964f, 0, false},  // aimed at, but behind the wall
        // The pass-through value reaches the sight test: walls of those flags do not block.
        {beyond_wall, -1.5707964f, ACTOR_FLAG_PROP, true},
        {nullptr, 0.0f, 0, false},
    };
    for (const auto& c : cases) {
        watcher->attributes.target_angle = c.aim;
        EXPECT_EQ(ai->CanSee(watcher, c.target, c.excluded_flags), c.seen)
            << (c.target ? c.target->transform.stage_position[1] : 0) << " aim " << c.aim;
    }
    // Outside a stage nothing is seen.
    Stage* stage = watcher->stage;
    watcher->stage = nullptr;
    EXPECT_FALSE(ai->CanSee(watcher, ahead, 0));
    watcher->stage = stage;
}

}  // namespace actor_test
