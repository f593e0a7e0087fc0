// The game's particle maker and its start and end.
#include "framework/render/particles/damage_effects.h"

#include "framework/render/particles/blood_particle_maker.h"

BloodParticleMaker& DamageEffects::GetMaker() {
    static BloodParticleMaker maker;
    return maker;
}

void DamageEffects::Init() { GetMaker().InitHitFeedback(); }

void DamageEffects::Shutdown() { GetMaker().ShutdownHitFeedback(); }
