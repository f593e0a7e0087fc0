// The hat functions' shared behaviour on a thrown skull of a small stage: the straight throw with
// its drawn spin, the rebound, the bounces that end in a resting beacon, the maximum hits and
// what a skull may hit; and the manager's case-sensitive ids with the DEFAULT fallback.
#include <cmath>
#include <random>

#include "framework/physics/physics_implementation.h"
#include "game/items/hat_function.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/combat_random.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/support/recorded_messages.h"

namespace hat_test {

// The base behaviour alone.
class PlainHat : public HatFunction {
public:
    HatFunction* Clone() const override { return new PlainHat(*this); }
};

class MineHat : public PlainHat {
public:
    HatFunction* Clone() const override { return new MineHat(*this); }
};

const float kPi = 3.14159265f;

class HatFunctionTest : public actor_test::PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        HatFunctionManager::Clear();
        saved_generator_ = GetCombatRandomGenerator();
        GetCombatRandomGenerator().Seed(kSeed);
    }
    void TearDown() override {
        HatFunctionManager::Clear();
        GetCombatRandomGenerator() = saved_generator_;
        PlayerAITest::TearDown();
    }

    // A thrown skull (speed 900) owned by the owner, driven by the hat function.
    SOActor* Skull(SOActor* owner, const HatFunction& hat, float angle = 0.0f) {
        const std::string name = "actors/skull" + std::to_string(skulls_++) + ".xml";
        ActorType* type = TypeWith(name, new ActorAIThrownSkull(),
                                   "<array id=\"ANIMATIONS\"><node id=\"beacon\" wrap_mode=\"LOOP\" "
                                   "forced_animation_length_in_seconds=\"1\"/><node id=\"hit_ground\" "
                                   "forced_animation_length_in_seconds=\"0.3\"/></array>",
                                   "<node id=\"max_move_speed\" value=\"900\"/>");
        SOActor* skull = Spawn(type, ACTOR_FLAG_ALIVE, 200, 100);
        skull->owner.Set(owner);
        skull->transform.angles[2] = angle;
        skull->transform.UpdateMatrices();
        Send(skull, "set_skull_projectile_values", [&](Command* c) { c->reserved = hat.GetHandle(); });
        return skull;
    }
    SOActor* Other(int32_t kind, uint32_t flags = 0) {
        SOActor* other = Spawn(Type("actors/other" + std::to_string(skulls_++) + ".xml", new ActorAIBase("Base")),
                               ACTOR_FLAG_ALIVE | flags, 300, 100);
        State(other)->actor_kind = kind;
        return other;
    }
    // The physics contact of the skull with the other actor; true when it blocks.
    static bool Contact(SOActor* skull, SOActor* other) {
        PhysicsContact contact;
        contact.actor = skull;
        contact.other = other;
        skull->GetAI()->OnCollision(skull, &contact);
        return contact.block;
    }
    static void SetVelocity(SOActor* actor, float x, float y, float z) {
        actor->linear_velocity[0] = x, actor->linear_velocity[1] = y, actor->linear_velocity[2] = z;
    }
    static void SetSpin(SOActor* actor, float a, float b, float c) {
        actor->angular_velocity[0] = a, actor->angular_velocity[1] = b, actor->angular_velocity[2] = c;
    }
    // The next roll of the combat generator as the test expects it: output x 2^-32.
    float NextRoll() { return static_cast<float>(expected_()) / 4294967296.0f; }

    static constexpr uint32_t kSeed = 7;
    std::mt19937 expected_{kSeed};
    MersenneTwister saved_generator_;
    int skulls_ = 0;
};

TEST_F(HatFunctionTest, AThrowFliesStraightAlongTheSkullAtItsSpeedWithADrawnSpin) {
    const float angles[] = {0.0f, kPi / 2, -3 * kPi / 4};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        PlainHat hat;
        hat.recalled = true;
        SOActor* skull = Skull(nullptr, hat, angle);
        hat.OnThrown(nullptr, skull);
        EXPECT_FALSE(hat.recalled);
        EXPECT_NEAR(skull->linear_velocity[0], 900.0f * std::cos(angle), 0.01f);
        EXPECT_NEAR(skull->linear_velocity[1], 900.0f * std::sin(angle), 0.01f);
        EXPECT_NEAR(skull->linear_velocity[2], 0.0f, 0.01f);
        const float tilt_a = 20.0f + 10.0f * NextRoll(), tilt_b = 20.0f + 10.0f * NextRoll();
        const float turn = 2.0f + 8.0f * NextRoll();
        EXPECT_FLOAT_EQ(skull->angular_velocity[0], tilt_a);
        EXPECT_FLOAT_EQ(skull->angular_velocity[1], tilt_b);
        EXPECT_FLOAT_EQ(skull->angular_velocity[2], turn);
        // In flight the base keeps the course.
        const float vx = skull->linear_velocity[0];
        Think(skull, 0.1f);
        EXPECT_EQ(skull->linear_velocity[0], vx);
        stage_.DeleteStageObject(skull);
    }
}

TEST_F(HatFunctionTest, AReboundSendsTheSkullBackAndUpWithHalfItsSpinReversed) {
    PlainHat hat;
    SOActor* skull = Skull(nullptr, hat);
    const struct {
        vec3_t velocity;
        float spin[3];
        float vx, vy;
    } rows[] = {
        {{300, 400, 0}, {10, -4, 2}, -108, -144},
        {{0, -50, 120}, {0, 0, 1}, 0, 69.2307692f},  // the length counts the height too
        {{0, 0, 0}, {2, 2, 2}, 0, 0},                 // a standing skull only goes up
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vx);
        skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, false);
        SetSpin(skull, row.spin[0], row.spin[1], row.spin[2]);
        hat.Rebound(skull, row.velocity);
        EXPECT_TRUE(skull->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY));
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], row.vx);
        EXPECT_FLOAT_EQ(skull->linear_velocity[1], row.vy);
        EXPECT_FLOAT_EQ(skull->linear_velocity[2], -162.0f);
        EXPECT_FLOAT_EQ(skull->attributes.friction, 0.25f);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(skull->angular_velocity[i], -0.5f * row.spin[i]) << i;
    }
    // Without spin a fresh one is drawn before it is halved and reversed.
    SetSpin(skull, 0, 0, 0);
    hat.Rebound(skull, vec3_t{1, 0, 0});
    const float tilt_a = 20.0f + 10.0f * NextRoll(), tilt_b = 20.0f + 10.0f * NextRoll();
    const float turn = 2.0f + 8.0f * NextRoll();
    EXPECT_FLOAT_EQ(skull->angular_velocity[0], -0.5f * tilt_a);
    EXPECT_FLOAT_EQ(skull->angular_velocity[1], -0.5f * tilt_b);
    EXPECT_FLOAT_EQ(skull->angular_velocity[2], -0.5f * turn);
}

TEST_F(HatFunctionTest, GroundContactsBounceThreeTimesLowerThenTheSkullRestsAsABeacon) {
    PlainHat hat;
    SOActor* owner = SpawnPlayer();
    trigger_test::TriggerRecorder& triggers = Triggers(owner);
    SOActor* skull = Skull(owner, hat);
    const SkullHatState* state = GetSkullHatState(skull);
    ASSERT_TRUE(state);
    // Each contact falls at 30 with horizontal speed 80 and spins (4, 8, -2).
    const float rises[] = {-225, -150, -75, 0};
    for (int contact = 0; contact < 4; contact++) {
        SCOPED_TRACE(contact);
        SetVelocity(skull, 80, -80, 30);
        SetSpin(skull, 4, 8, -2);
        skull->GetAI()->OnGroundContact(skull, vec3_t{0, 0, -1});
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], 40.0f);
        EXPECT_FLOAT_EQ(skull->linear_velocity[1], -40.0f);
        EXPECT_FLOAT_EQ(skull->linear_velocity[2], rises[contact]);
        EXPECT_FLOAT_EQ(skull->angular_velocity[1], 4.0f);
        EXPECT_FALSE(state->beacon);
        EXPECT_EQ(state->bounces, contact + 1);
    }
    SetVelocity(skull, 80, -80, 30);
    SetSpin(skull, 4, 8, -2);
    skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, true);
    skull->GetAI()->OnGroundContact(skull, vec3_t{0, 0, -1});
    EXPECT_TRUE(state->beacon);
    EXPECT_TRUE(skull->FindPlayingAnimation("beacon"));
    EXPECT_FALSE(skull->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(skull->linear_velocity[i], 0.0f) << i;
        EXPECT_EQ(skull->angular_velocity[i], 0.0f) << i;
    }
    // Below the maximum hits every ground contact told the owner's affixes.
    EXPECT_EQ(triggers.Kinds(), std::vector<int32_t>(5, TRIGGER_SKULL_HIT_ANYTHING));
}

TEST_F(HatFunctionTest, AfterAWallTheMaximumOfOneHitIgnoresTheEnemy) {
    SOActor* owner = SpawnPlayer();
    trigger_test::TriggerRecorder& triggers = Triggers(owner);
    PlainHat hat;
    SOActor* skull = Skull(owner, hat);
    SOActor* wall = Other(ACTOR_KIND_NONE, ACTOR_FLAG_STATIC);
    SOActor* enemy = Other(ACTOR_KIND_UNIT);
    SetVelocity(skull, 0, 600, 0);
    SetSpin(skull, 2, 2, 2);
    EXPECT_FALSE(hat.HasReachedMaxHits(skull));
    EXPECT_FALSE(Contact(skull, wall));  // counted; the flying skull passes on
    EXPECT_FLOAT_EQ(skull->linear_velocity[1], -180.0f);
    EXPECT_TRUE(hat.HasReachedMaxHits(skull));
    ASSERT_EQ(triggers.events.size(), 1u);
    EXPECT_EQ(triggers.events[0].kind, TRIGGER_SKULL_HIT_ANYTHING);
    EXPECT_EQ(triggers.events[0].alternative_dealer, skull);
    EXPECT_EQ(triggers.events[0].targets, std::vector<SOActor*>{wall});

    SetVelocity(skull, 0, 600, 0);
    EXPECT_FALSE(Contact(skull, enemy));
    EXPECT_FLOAT_EQ(skull->linear_velocity[1], 600.0f);  // no rebound
    EXPECT_EQ(triggers.events.size(), 1u);
    const SkullHatState* state = GetSkullHatState(skull);
    EXPECT_EQ(state->other_hits, 1);
    EXPECT_EQ(state->enemy_hits, 1);
    // At the maximum a ground contact tells the owner nothing either.
    skull->GetAI()->OnGroundContact(skull, vec3_t{0, 0, -1});
    EXPECT_EQ(triggers.events.size(), 1u);

    // Ten hits allowed: the enemy counts and rebounds.
    hat.max_hits = 10;
    SetVelocity(skull, 0, 600, 0);
    EXPECT_FALSE(Contact(skull, enemy));
    EXPECT_FLOAT_EQ(skull->linear_velocity[1], -180.0f);
    EXPECT_EQ(triggers.events.size(), 2u);
}

TEST_F(HatFunctionTest, AUnitStruckTellsTheOwningHeadItemsSkullHitEnemyAffixes) {
    SOActor* owner = SpawnPlayer();
    trigger_test::TriggerRecorder& triggers = Triggers(owner);
    DMArray hat_array;
    hat_array.SetAttribute("id", "hat");
    hat_array.GetOrAddNode("info")->SetValue("slot", "HEAD");
    ItemType hat_type(&hat_array, Array<AffixType*>());
    GXItem item;
    item.item_type = &hat_type;
    GXItemFunction throw_function(&item);
    const struct {
        int32_t kind;
        bool has_owner;
        std::vector<int32_t> kinds;
    } rows[] = {
        {ACTOR_KIND_UNIT, true, {TRIGGER_SKULL_HIT_ENEMY, TRIGGER_SKULL_HIT_ANYTHING}},
        {ACTOR_KIND_NONE, true, {TRIGGER_SKULL_HIT_ANYTHING}},
        {ACTOR_KIND_UNIT, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << " " << row.has_owner);
        PlainHat hat;
        hat.owner = &throw_function;
        SOActor* skull = Skull(row.has_owner ? owner : nullptr, hat);
        SOActor* other = Other(row.kind);
        triggers.events.clear();
        Contact(skull, other);
        EXPECT_EQ(triggers.Kinds(), row.kinds);
        if (!row.kinds.empty()) {
            EXPECT_EQ(triggers.events[0].targets, std::vector<SOActor*>{other});
        }
        stage_.DeleteStageObject(skull);
    }
    item.item_type = nullptr;
}

TEST_F(HatFunctionTest, PlayersAndProjectilesAreNeverHitAndAfterAHitOnlyMovingUnits) {
    PlainHat hat;
    SOActor* skull = Skull(nullptr, hat);
    const struct {
        int32_t kind;
        uint32_t flags;
        bool fresh, after_a_hit;
    } rows[] = {
        {ACTOR_KIND_PLAYER, 0, false, false},           {ACTOR_KIND_PROJECTILE, 0, false, false},
        {ACTOR_KIND_UNIT, 0, true, true},               {ACTOR_KIND_UNIT, ACTOR_FLAG_STATIC, true, false},
        {ACTOR_KIND_NONE, ACTOR_FLAG_STATIC, true, true}, {ACTOR_KIND_BREAKABLE, 0, true, true},
    };
    SkullHatState* state = GetSkullHatState(skull);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << " " << row.flags);
        SOActor* other = Other(row.kind, row.flags);
        state->enemy_hits = state->other_hits = 0;
        EXPECT_EQ(skull->GetAI()->BlocksActor(skull, other), row.fresh);
        state->other_hits = 1;
        EXPECT_EQ(hat.CanHit(skull, other), row.after_a_hit);
        state->other_hits = 0, state->enemy_hits = 1;
        EXPECT_EQ(hat.CanHit(skull, other), row.after_a_hit);
    }
    // Not a thrown skull: it has no hits to count, so it is at its maximum.
    EXPECT_TRUE(hat.HasReachedMaxHits(Other(ACTOR_KIND_NONE)));
}

TEST_F(HatFunctionTest, TheManagerMatchesIdsCaseSensitivelyAndFallsBackToTheFirstWithAPopup) {
    test_support::ClearMessages();
    EXPECT_EQ(HatFunctionManager::Get("DEFAULT"), nullptr);  // nothing registered yet
    test_support::ClearMessages();
    ASSERT_TRUE(HatFunctionManager::Register("DEFAULT", []() -> HatFunction* { return new PlainHat(); }));
    ASSERT_TRUE(HatFunctionManager::Register("ProximityMine", []() -> HatFunction* {
        MineHat* mine = new MineHat();
        mine->max_hits = 4;
        return mine;
    }));
    EXPECT_FALSE(HatFunctionManager::Register("DEFAULT", []() -> HatFunction* { return new MineHat(); }));
    EXPECT_FALSE(HatFunctionManager::Register("", []() -> HatFunction* { return new MineHat(); }));
    EXPECT_FALSE(HatFunctionManager::Register("NONE", []() -> HatFunction* { return nullptr; }));
    EXPECT_EQ(HatFunctionManager::Count(), 2);
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());

    const struct {
        const char* id;
        const char* got;
        bool mine;
        const char* popup;
    } rows[] = {
        {"ProximityMine", "ProximityMine", true, nullptr},
        {"DEFAULT", "DEFAULT", false, nullptr},
        {"PROXIMITYMINE", "DEFAULT", false, "No hat function found with id PROXIMITYMINE. Add to HatFunctionManager::Init()"},
        {"", "DEFAULT", false, "No hat function found with id . Add to HatFunctionManager::Init()"},
        {nullptr, "DEFAULT", false, "No hat function found with id (null). Add to HatFunctionManager::Init()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.got);
        test_support::ClearMessages();
        HatFunction* hat = HatFunctionManager::Get(row.id);
        ASSERT_TRUE(hat);
        EXPECT_STREQ(hat->id.c_str(), row.got);
        EXPECT_EQ(dynamic_cast<MineHat*>(hat) != nullptr, row.mine);
        EXPECT_EQ(hat->max_hits, row.mine ? 4 : 1);
        EXPECT_NE(hat, HatFunctionManager::GetPrototype(row.mine ? 1 : 0));  // the caller's own
        const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup, 1);
        EXPECT_EQ(popups, row.popup ? std::vector<std::string>{row.popup} : std::vector<std::string>{});
        delete hat;
    }
}

TEST_F(HatFunctionTest, AClonesFieldsAreItsOwnAndItsHandleIsNew) {
    PlainHat hat;
    hat.target_point = vec3_t{1, 2, 3};
    hat.recalled = true;
    hat.max_hits = 10;
    hat.id = "PINBALL";
    HatFunction* clone = hat.Clone();
    EXPECT_EQ(clone->target_point.y, 2.0f);
    EXPECT_TRUE(clone->recalled);
    EXPECT_EQ(clone->max_hits, 10);
    EXPECT_STREQ(clone->id.c_str(), "PINBALL");
    EXPECT_NE(clone->GetHandle(), hat.GetHandle());
    EXPECT_EQ(HatFunction::FromHandle(clone->GetHandle()), clone);
    EXPECT_EQ(HatFunction::FromHandle(hat.GetHandle()), &hat);
    const uint64_t handle = clone->GetHandle();
    delete clone;
    EXPECT_EQ(HatFunction::FromHandle(handle), nullptr);
}

}  // namespace hat_test
