// The renderer's particle effects as the components' values name them: found by name and
// named back when a UI file is written. The particle effect manager lies above this area and
// registers its lookups before main; until it does no effect is found.
#pragma once

#include "engine/core/string.h"

class ParticleEffect;

struct UIParticleEffectLookups {
    // The effect of that name, loaded on first request; null for a null or empty name.
    ParticleEffect* (*find)(const char* effect_name);
    // The name the effect was asked for.
    String (*name_of)(const ParticleEffect* effect);
};

// Replaces both lookups; a null slot finds and names nothing.
void SetUIParticleEffectLookups(const UIParticleEffectLookups& lookups);
ParticleEffect* UIFindParticleEffect(const char* effect_name);
// Empty for a null effect or without a lookup.
String UIParticleEffectName(const ParticleEffect* effect);
