// A particle system: the live particles of one owner (the stage's global system, an emitter,
// an actor, a UI emitter) in three fixed pools of bitmap, model and text particles. It hands
// out particles when effects emit, steps the live ones and recycles the dead, reports its
// bounds and draws queued into the stage renderer or immediately. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model_material.h"
#include "framework/render/particles/particle.h"

class BitmapParticle;
class Model;
class ModelParticle;
class ParticleRenderQueue;
class TextParticle;
struct ParticleEffect;

// The particles of one kind, constructed once in one block, side by side. Live and free lists
// are doubly linked through the particles' next and prev; spawning and death only relink.
class ParticlePool {
public:
    ParticlePool(ParticleClass pool_kind, int32_t pool_capacity);
    ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // The free head moved to the live head; null when no particle is free.
    Particle* Take();
    // A live particle back to the free head.
    void Release(Particle* particle);
    // Every particle free, in array order.
    void Clear();

    ParticleClass kind;
    int32_t capacity;
    int32_t live_count = 0;
    Particle* live_head = nullptr;
    Particle* free_head = nullptr;
    Particle** particles = nullptr;  // capacity entries, each built with the pool
    // The live particles the last update stepped and kept, in the order it stepped them (the
    // next update meets them in that order after the ones spawned since), and the array the
    // update records into; both made with capacity entries by the first update of a pool with
    // many live particles. Only a guide for fetching records ahead: it is never trusted.
    Particle** walk_hint = nullptr;
    Particle** walk_record = nullptr;
    int32_t walk_hint_count = 0;

private:
    // The block of records for the pool's kind (the other two null).
    BitmapParticle* bitmap_records_ = nullptr;
    ModelParticle* model_records_ = nullptr;
    TextParticle* text_records_ = nullptr;
};

class ParticleSystem {
public:
    ParticleSystem();
    // Pools of the given sizes from the start (an absent pool for a size below 1).
    ParticleSystem(int32_t bitmaps, int32_t models, int32_t texts);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Initial values; pools of the given sizes (an absent pool for a size below 1).
    void Init(int32_t bitmaps, int32_t models, int32_t texts);
    // The bitmap pool is kept (emptied) when it holds the request; the model and text pools are
    // always made anew. Lost particles get no death handling.
    void ResizePools(int32_t bitmaps, int32_t models, int32_t texts);
    // Pools as large as the effect's particle count estimate for that emit interval; a null
    // effect empties the bitmap pool and drops the others.
    void ResizePoolsForEffect(const ParticleEffect* effect, float emit_interval);

    // New particles, or null for a missing resource, pool or free particle.
    Particle* SpawnBitmapParticle(float age_to_die, uint32_t flags, dr_bitmap_t* bitmap, const float* position,
                                  const float* velocity);
    Particle* SpawnModelParticle(float age_to_die, uint32_t flags, Model* model, const float* position,
                                 const float* velocity);
    Particle* SpawnTextParticle(float age_to_die, uint32_t flags, dr_font_t* font, const char* text,
                                const float* position, const float* velocity);

    void Update(float dt);
    // Every particle free at once, without death handling.
    void Clear();
    // Whether a live particle borrows from the effect: a curve of one of its components (any
    // detail level), or the effect itself as emitted, death or collision effect.
    bool HoldsParticlesOf(const ParticleEffect* effect) const;
    // Clear when HoldsParticlesOf; whether it cleared. Run before the effect's components are
    // freed or read again, as the particles would keep pointing into them.
    bool ClearParticlesOf(const ParticleEffect* effect);
    int32_t GetParticleCount() const;
    // The pool's capacity for kind 1, 2 or 3 (0 for other kinds or an absent pool).
    int32_t GetPoolCapacity(int32_t kind) const;
    // min xyz, max xyz of the live particles grown by their radii; all 0 without particles.
    void GetBounds(float* box) const;
    float GetRadiusAround(const float* point) const;

    // Stage drawing through the renderer's queue.
    void Draw(ParticleRenderQueue* queue);
    // UI and editor drawing at once with the engine.
    void DrawImmediate(const float* right, const float* up, const float* view, const float* camera);
    void DrawUI();

    // The inverse of the system transform when it is usable for drawing.
    bool GetInverseTransform(float* inverse) const;
    // A point through the system transform when there is one.
    void ToStage(const float* local, float* out) const;

    float alpha = 1.0f;
    float gravity[3] = {0, 0, 800};
    float camera_right[3] = {1, 0, 0};
    float camera_up[3] = {0, 1, 0};
    float camera_view[3] = {0, 0, 1};
    float camera_position[3] = {0, 0, 0};
    float sound_volume = 1.0f;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint8_t has_transform = 0;
    uint8_t on_stage = 1;
    uint8_t lit = 0;
    uint8_t refresh_lights = 1;
    float light_query_box[6] = {-120, -120, -120, 120, 120, 120};
    StageLightSet light_set;
    ParticlePool* bitmap_pool = nullptr;
    ParticlePool* model_pool = nullptr;
    ParticlePool* text_pool = nullptr;

private:
    void ResetValues();
    void FreePools();
    // Steps a pool's live particles, finishing those that die.
    void UpdatePool(ParticlePool* pool, float dt);
    void FinishParticle(ParticlePool* pool, Particle* particle);
};
