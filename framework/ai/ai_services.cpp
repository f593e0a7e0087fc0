#include "framework/ai/ai_services.h"

#include "engine/core/mersenne_twister.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"

namespace {

void SpawnEffectAt(ParticleEffect* effect, SOActor* at) {
    if (at) at->SpawnEffectAtActor(effect);
}

MersenneTwister* SharedGenerator() { return &GetAIRandomGenerator(); }

// The unit state's speed multiplier, times its aggro speed multiplier while it is aggroed; 1
// for an actor that is no unit.
float UnitSpeedFactor(SOActor* unit) {
    const UnitAIState* state = SOActor::GetUnitAIState(unit);
    if (!state) return 1.0f;
    return state->speed_multiplier * ((state->flags & UNIT_STATE_AGGRO) ? state->aggro_speed_multiplier : 1.0f);
}

}  // namespace

MersenneTwister& GetAIRandomGenerator() {
    static MersenneTwister generator;
    return generator;
}

void InstallAIServices() {
    InstallAICombatServices();
    InstallUnitCombatServices();
    GetCombatServices().spawn_effect = SpawnEffectAt;
    ActorMovementServices& movement = GetActorMovementServices();
    movement.ai_random_generator = SharedGenerator;
    movement.unit_speed_factor = UnitSpeedFactor;
}
