// The registered particle effect lookups.
#include "framework/ui/ui_particle_effects.h"

namespace {

UIParticleEffectLookups lookups{};

}  // namespace

void SetUIParticleEffectLookups(const UIParticleEffectLookups& new_lookups) { lookups = new_lookups; }

ParticleEffect* UIFindParticleEffect(const char* effect_name) {
    return lookups.find ? lookups.find(effect_name) : nullptr;
}

String UIParticleEffectName(const ParticleEffect* effect) {
    return effect && lookups.name_of ? lookups.name_of(effect) : String();
}
