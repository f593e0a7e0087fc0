// What particles reach outside themselves: the effect spawn seam the particle effect manager
// fills, the queue the stage renderer takes queued particle geometry through, the stage
// decals and lights particles leave and read, and the particles-updated frame counter.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"

class ModelInstance;
class SOCamera;
class ParticleSystem;
class Stage;
class SOActor;
class SODecal;
class DecalType;
struct ParticleEffect;
struct StageLightSet;

// Spawns a nested effect (on death, on collision, emitted) into a system at a position with
// the particle's rotation angles. Null (the default) spawns nothing.
using ParticleEffectSpawnFunction = void (*)(const ParticleEffect* effect, ParticleSystem* system,
                                             const float* position, const float* angles);
extern ParticleEffectSpawnFunction g_particle_effect_spawn;
void SpawnParticleEffect(const ParticleEffect* effect, ParticleSystem* system, const float* position,
                         const float* angles);

// Particles counted by ParticleSystem::Update since the counter was last reset; the statistics
// overlay shows it as "Particles Updated: %d".
// The frame history that graph would draw from is never recorded, so nothing displays it.
extern int64_t g_particles_updated;

// A corner of a GPU-lit quad: the layout of the stage renderer's mesh batchers.
struct ParticleLitVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
    float nx, ny, nz;
};

// Where queued particle drawing goes: the stage renderer's quad batchers (by layer), its
// PARTICLE mesh batcher, its material buckets and its world texts (StageParticleQueue).
class ParticleRenderQueue {
public:
    virtual ~ParticleRenderQueue() = default;
    // The stage camera's right, up and view axes and position; false without a camera.
    virtual bool GetCamera(float* right, float* up, float* view, float* position) = 0;
    // A quad into the quad batcher of the layer the first corner's z gives.
    virtual void AddQuad(float layer_z, dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners, int32_t blend_mode) = 0;
    // A GPU-lit quad into the PARTICLE mesh batcher.
    virtual void AddLitQuad(dr_bitmap_t* bitmap, const ParticleLitVertex* corners, int32_t blend_mode) = 0;
    virtual void AddModelInstance(ModelInstance* instance) = 0;
    virtual void AddText(const float* position, float angle, float scale, dr_font_t* font, const char* text,
                         const float* rgba, int32_t blend_mode) = 0;
};

// What a renderer's queue answers from its stage camera: the right axis (first column of the
// camera's matrix), the up axis (the negated second column), the view axis (third column) and
// the camera object's position. False without a camera.
bool GetParticleCameraAxes(const SOCamera* camera, float* right, float* up, float* view, float* position);

// A ground decal left at a run-time position; null without a decal type or stage.
SODecal* CreateParticleGroundDecal(Stage* stage, DecalType* decal_type, const float* position, const float* rgba,
                                   float angle, float scale, int32_t blend_mode);
// A decal on an actor, in the actor's space; null without a decal type, stage or actor.
SODecal* CreateParticleActorDecal(Stage* stage, DecalType* decal_type, const float* position, const float* normal,
                                  const float* tangent, const float* rgba, bool lit, SOActor* actor, float size,
                                  int32_t blend_mode);
// The stage's lights that reach the box (min xyz, max xyz): its ambient colour, directional
// and point lights.
void CollectParticleLightsForBounds(Stage* stage, StageLightSet* lights, const float* box);
