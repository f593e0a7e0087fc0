#include "framework/render/particle_effect_manager.h"

#include <cstring>

#include "engine/core/array.h"

namespace {

Array<ParticleEffect*> g_effects;

}  // namespace

ParticleEffect* ParticleEffectManager::GetEffect(const char* file_name) {
    if (!file_name || !*file_name) return nullptr;
    for (ParticleEffect* effect : g_effects) {
        if (strcmp(effect->file_name.c_str(), file_name) == 0) return effect;
    }
    ParticleEffect* effect = new ParticleEffect;
    effect->file_name = file_name;
    g_effects.Add(effect);
    return effect;
}

void ParticleEffectManager::Clear() {
    for (ParticleEffect* effect : g_effects) delete effect;
    g_effects.Reset();
}
