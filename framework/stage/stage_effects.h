// The marks that the physics materials leave on what they hit: a decal on an actor. The
// renderer makes them and fills the slot before main (framework/render/particle_effect_manager.cpp);
// an empty slot leaves nothing. Particle effects themselves are the framework's particle effect
// service (framework/services/particle_effect_service.h).
#pragma once

#include <cstdint>

class DecalType;
class SOActor;
class SODecal;
class Stage;

struct StageEffects {
    // A decal on an actor, in the actor's space; null without a decal type, stage or actor.
    SODecal* (*create_actor_decal)(Stage* stage, DecalType* decal_type, const float* position, const float* normal,
                                   const float* tangent, const float* rgba, bool lit, SOActor* actor, float size,
                                   int32_t blend_mode) = nullptr;
};

StageEffects& GetStageEffects();
