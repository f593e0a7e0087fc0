// The particle effects and marks that the stage files and the physics materials name and
// leave: effects by file name, an effect spawned into a stage, a decal left on an actor. They
// live with the renderer, which fills the slots before main
// (framework/render/particle_effect_manager.cpp); an empty slot finds no effect and leaves
// nothing.
#pragma once

#include <cstdint>

class DecalType;
class SOActor;
class SODecal;
class Stage;
class StageObject;
struct ParticleEffect;

struct StageEffects {
    // The effect of a file name, loaded on first use; null for a null or empty name.
    ParticleEffect* (*get_effect)(const char* name) = nullptr;
    // Spawns the effect into the stage's particle system at the position, turned by the angle
    // about z, with its sounds; owner (may be null) is the object the effect belongs to.
    void (*spawn_effect)(ParticleEffect* effect, Stage* stage, const float* position, float angle,
                         StageObject* owner) = nullptr;
    // A decal on an actor, in the actor's space; null without a decal type, stage or actor.
    SODecal* (*create_actor_decal)(Stage* stage, DecalType* decal_type, const float* position, const float* normal,
                                   const float* tangent, const float* rgba, bool lit, SOActor* actor, float size,
                                   int32_t blend_mode) = nullptr;
};

StageEffects& GetStageEffects();

// The effect of a file name through the slot; null when the slot is empty.
ParticleEffect* GetStageEffect(const char* name);
