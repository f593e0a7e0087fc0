// The start-up fill of the combat services: the slots of the built subsystems answer for real
// (a status effect's visual appears at its actor), the others keep their empty answers.
#include "framework/ai/combat_services.h"
#include "framework/render/particles/particle_system.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

using CombatServicesTest = GameAITest;

TEST_F(CombatServicesTest, TheStartUpFillAnswersFromTheAIAndShowsStatusEffectVisuals) {
    GetCombatServices() = CombatServices();
    InstallCombatServices();
    const CombatServices& services = GetCombatServices();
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

}  // namespace actor_test
