// The start-up fill of the combat and movement services: the slots of the built subsystems
// answer for real (a status effect's visual appears at its actor, a unit moves at its speed
// multiplier, the movement helpers draw from the AI's generator), the others stay empty.
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_services.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/render/particles/particle_system.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

class AIServicesTest : public GameAITest {
protected:
    void TearDown() override {
        GetActorMovementServices() = ActorMovementServices();
        GameAITest::TearDown();
    }
};

TEST_F(AIServicesTest, TheStartUpFillAnswersFromTheAIAndShowsStatusEffectVisuals) {
    GetCombatServices() = CombatServices();
    GetActorMovementServices() = ActorMovementServices();
    InstallAIServices();
    const CombatServices& services = GetCombatServices();
    const ActorMovementServices& movement = GetActorMovementServices();
    const struct {
        const char* slot;
        bool filled;
        bool expected;
    } slots[] = {
        {"get_ai_state", services.get_ai_state != nullptr, true},
        {"unit_has_capability", services.unit_has_capability != nullptr, true},
        {"unit_add_capability", services.unit_add_capability != nullptr, true},
        {"unit_set_attack_multiplier", services.unit_set_attack_multiplier != nullptr, true},
        {"unit_get_attack_reach", services.unit_get_attack_reach != nullptr, true},
        {"unit_get_speed_multiplier", services.unit_get_speed_multiplier != nullptr, true},
        {"spawn_effect", services.spawn_effect != nullptr, true},
        // The game core, the player's data and the damage rules are not there to answer.
        {"get_player_aim_direction", services.get_player_aim_direction != nullptr, false},
        {"player_key_value_float", services.player_key_value_float != nullptr, false},
        {"deal_damage", services.deal_damage != nullptr, false},
        {"ai_random_generator", movement.ai_random_generator != nullptr, true},
        {"unit_speed_factor", movement.unit_speed_factor != nullptr, true},
        {"player_move_direction", movement.player_move_direction != nullptr, false},
    };
    for (const auto& s : slots) EXPECT_EQ(s.filled, s.expected) << s.slot;

    // A slowed actor shows the slow effect's particles at itself, once per interval.
    ParticleEffect* dot = DotEffect();
    ASSERT_NE(dot, nullptr);
    File("status-effects.xml", "<root><array id=\"a\"><node id=\"SLOW\" fx=\"effects/test/dot.xml\" "
                               "fx_interval=\"0.1\"/></array></root>");
    StatusEffectType::ClearStatusEffects();
    StatusEffectType::LoadStatusEffects();
    SOActor* actor = Spawn(Type("actors/rat.xml"), ACTOR_FLAG_ALIVE, 120, 60);
    ASSERT_NE(actor, nullptr);
    StatusEffectList list;
    list.Apply(actor, "SLOW", nullptr, 5.0f, 0.5f);
    ASSERT_TRUE(list.Has(STATUS_EFFECT_SLOW));
    ParticleSystem* system = stage_.particle_system;
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetParticleCount(), 0);
    for (int step = 0; step < 10; step++) {
        Tick(50);
        list.Update(actor, 0.05f);
    }
    // Half a second at one spawn per tenth of a second (the actor's phase decides whether the
    // first boundary falls inside), one particle each.
    EXPECT_GE(system->GetParticleCount(), 4);
    EXPECT_LE(system->GetParticleCount(), 5);
    float box[6];
    system->GetBounds(box);
    EXPECT_NEAR((box[0] + box[3]) * 0.5f, 120.0f, 1.0f);
    EXPECT_NEAR((box[1] + box[4]) * 0.5f, 60.0f, 1.0f);
    list.Clear(actor);
    system->Clear();
}

// A unit: the AI gives its actors a unit state.
class UnitAI : public ActorAIBase {
public:
    UnitAI() : ActorAIBase("ServiceUnit") {}
    ActorAI* Clone() const override { return new UnitAI(*this); }
    void OnAllocateActor(SOActor* actor) override {
        delete actor->ai_state;
        actor->ai_state = new UnitAIState();
    }
};

TEST_F(AIServicesTest, UnitsMoveAtTheirSpeedMultiplierAndMovesDrawFromTheAIsGenerator) {
    InstallAIServices();
    SOActor* unit = Spawn(Type("actors/unit.xml", new UnitAI(), "<node id=\"move_acceleration\" value=\"10\"/>"));
    SOActor* other = Spawn(Type("actors/other.xml", nullptr, "<node id=\"move_acceleration\" value=\"10\"/>"));
    UnitAIState* state = SOActor::GetUnitAIState(unit);
    ASSERT_NE(state, nullptr);
    state->speed_multiplier = 1.5f;
    state->aggro_speed_multiplier = 2.0f;
    const struct {
        bool aggroed;
        float acceleration;
    } cases[] = {{false, 15.0f}, {true, 30.0f}};
    for (const auto& c : cases) {
        state->flags = c.aggroed ? static_cast<uint32_t>(UNIT_STATE_AGGRO) : 0u;
        EXPECT_FLOAT_EQ(unit->GetMoveAcceleration(), c.acceleration) << c.aggroed;
    }
    EXPECT_FLOAT_EQ(other->GetMoveAcceleration(), 10.0f);

    // Random destinations repeat when the game seeds the AI's generator alike.
    auto points_after_seed = [&](uint32_t seed) {
        GetAIRandomGenerator().Seed(seed);
        Array<vec3_t> points;
        GetRandomPointsNearRouteCacheNodes(unit, 2, &points);
        std::vector<float> xy;
        for (const vec3_t& p : points) {
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        return xy;
    };
    const std::vector<float> first = points_after_seed(7);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(points_after_seed(7), first);
    EXPECT_NE(points_after_seed(8), first);
}

}  // namespace actor_test
