// The particle effects the UI refers to by file name.
#pragma once

#include "engine/core/string.h"

// stand-in(render): a particle effect is only its file name until particle effects exist.
struct ParticleEffect {
    String file_name;
};

class ParticleEffectManager {
public:
    // The effect of that file name, created when none exists yet; null for null or empty.
    static ParticleEffect* GetEffect(const char* file_name);
    static void Clear();
};
