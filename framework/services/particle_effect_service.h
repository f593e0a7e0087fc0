// The particle effects as every area of the framework uses them: effects found by file name and
// named back, spawned into a particle system, and the particle systems themselves (made, moved,
// stepped, measured, drawn and destroyed). The renderer owns effects and systems and installs
// its service before main (framework/render/particle_effect_manager.cpp). Until it does, and
// for a null system or effect, no effect is found, no system is made and every call does
// nothing, so the lower areas run in tests that link without the renderer.
#pragma once

#include <cstdint>

class ParticleSystem;
class StageObject;
class StageRenderer;
struct ParticleEffect;

// One spawn request, handed to every component of an effect.
struct ParticleSpawnParameters {
    ParticleSystem* system = nullptr;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float orientation[4] = {1, 0, 0, 0};  // w, x, y, z
    float scale = 1.0f;
    float alpha = 1.0f;
    StageObject* owner = nullptr;
    bool play_sounds = true;
    float time_offset = 0.0f;
};

// The orientation (w, x, y, z) of rotation angles in radians: qx(-ax) qy(-ay) qz(az).
void ParticleOrientationFromAngles(float angle_x, float angle_y, float angle_z, float* quaternion);

// The calls are made once per system or per spawn, never per particle.
class ParticleEffectService {
public:
    virtual ~ParticleEffectService() = default;

    // ---- Effects
    // The effect of that file name, created when unknown and loaded when never loaded; null for
    // a null or empty name.
    virtual ParticleEffect* GetEffect(const char* name) = 0;
    // The same without loading (data-only reads name effects without their assets).
    virtual ParticleEffect* FindOrCreateEffect(const char* name) = 0;
    // The file name the effect was asked for; "" for a null effect.
    virtual const char* GetEffectName(const ParticleEffect* effect) = 0;
    // Every component of the effect emits the request into spawn.system.
    virtual void SpawnEffect(ParticleEffect* effect, const ParticleSpawnParameters& spawn) = 0;
    // A request at the position turned by the angles (radians); velocity 0, scale and alpha 1.
    virtual void SpawnEffectAt(ParticleEffect* effect, ParticleSystem* system, const float* position, float angle_x,
                               float angle_y, float angle_z, float time_offset, StageObject* owner,
                               bool play_sounds) = 0;

    // ---- Particle systems
    // An owned system with pools of the given sizes (none below 1); off the stage its effects'
    // sounds play without a position and its particles neither collide nor leave decals.
    virtual ParticleSystem* CreateSystem(int32_t bitmaps, int32_t models, int32_t texts, bool on_stage) = 0;
    virtual void DestroySystem(ParticleSystem* system) = 0;
    // A local pool kept by the renderer with the others (an actor's), cleared with them when an
    // effect is reloaded; given back with DestroyLocalPool.
    virtual ParticleSystem* CreateLocalPool() = 0;
    virtual void DestroyLocalPool(ParticleSystem* system) = 0;

    virtual void Update(ParticleSystem* system, float dt) = 0;
    // Every particle free at once, without death handling.
    virtual void Clear(ParticleSystem* system) = 0;
    virtual int32_t GetParticleCount(const ParticleSystem* system) = 0;
    virtual int32_t GetBitmapPoolCapacity(const ParticleSystem* system) = 0;
    // Pools of the given sizes; the live particles are lost.
    virtual void ResizePools(ParticleSystem* system, int32_t bitmaps, int32_t models, int32_t texts) = 0;
    // Pools as large as the effect keeps alive at that emit interval; the live particles are lost.
    virtual void ResizePoolsForEffect(ParticleSystem* system, const ParticleEffect* effect, float emit_interval) = 0;
    // min xyz, max xyz of the live particles grown by their radii; all 0 without particles.
    virtual void GetBounds(const ParticleSystem* system, float* box) = 0;
    virtual float GetRadiusAround(const ParticleSystem* system, const float* point) = 0;
    // The alpha every particle of the system is drawn with.
    virtual void SetAlpha(ParticleSystem* system, float alpha) = 0;
    // The 4 x 4 matrix the system's particles follow; null: they are in stage coordinates.
    virtual void SetTransform(ParticleSystem* system, const float* matrix) = 0;

    // Stage drawing: the particles go into the renderer's collections for the frame.
    virtual void Draw(ParticleSystem* system, StageRenderer* renderer) = 0;
    // UI and editor drawing at once, seen along the given axes from the camera point.
    virtual void DrawImmediate(ParticleSystem* system, const float* right, const float* up, const float* view,
                               const float* camera) = 0;
};

// The installed service, or one that finds, makes and does nothing.
ParticleEffectService& ParticleEffects();
// Replaces the service; null restores the one that does nothing.
void SetParticleEffectService(ParticleEffectService* service);
