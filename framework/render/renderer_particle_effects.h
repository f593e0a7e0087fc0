// The renderer's particle effect service: the particle effect manager and the particle systems
// behind the framework-wide interface the areas below the renderer call.
#pragma once

#include "framework/services/particle_effect_service.h"

// The one instance; the manager installs it before main.
ParticleEffectService& GetRendererParticleEffects();
