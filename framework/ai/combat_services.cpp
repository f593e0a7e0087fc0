#include "framework/ai/combat_services.h"

#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"

namespace {

void SpawnEffectAt(ParticleEffect* effect, SOActor* at) {
    if (at) at->SpawnEffectAtActor(effect);
}

}  // namespace

void InstallCombatServices() {
    InstallAICombatServices();
    InstallUnitCombatServices();
    GetCombatServices().spawn_effect = SpawnEffectAt;
}
