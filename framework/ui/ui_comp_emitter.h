// The emitter component: plays particle effects inside a screen's UI. It owns a particle
// system, spawns its effect at a fixed interval while emitting, advances and draws the live
// particles every frame, and lets game code spawn any effect at a screen point into it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class EmitterParticleSystem;

// What a spawn hands to the particle system: target, position, orientation (w, x, y, z), the
// two factors, parent object, play-sounds flag and start time offset.
struct ParticleSpawnRecord {
    EmitterParticleSystem* target = nullptr;
    const ParticleEffect* effect = nullptr;
    float position[3] = {0, 0, 0};
    float orientation[4] = {1, 0, 0, 0};
    float factor = 1.0f;
    float second_factor = 1.0f;
    void* parent = nullptr;
    bool play_sounds = true;
    float start_time_offset = 0.0f;
};

// stand-in(particles): the emitter's particle system keeps its pool sizes, its alpha multiplier
// and a record of the spawns, updates and draws it is asked for, until the particle effects
// exist to fill a real ParticleSystem (framework/render/particles) and the emitter draws it.
class EmitterParticleSystem {
public:
    EmitterParticleSystem(int32_t bitmap_particles, int32_t model_particles, int32_t text_particles);
    // New pool sizes; the pools are emptied.
    void ResizePools(int32_t bitmap_particles, int32_t model_particles, int32_t text_particles);
    // Pools sized for the effect spawned every interval seconds; the pools are emptied.
    void ResizePoolsForEffect(const ParticleEffect* effect, float interval);
    void Update(float dt);
    // Draws the live particles facing the viewer along the given axes.
    void DrawInPlane(const float* right, const float* up, const float* view, const float* viewer);
    // Spawns one effect as the record describes into record.target.
    static void SpawnEffectWithParameters(const ParticleSpawnRecord& record);

    int32_t bitmap_pool_size;
    int32_t model_pool_size;
    int32_t text_pool_size;
    bool belongs_to_stage = true;   // sound events of a system outside a stage play without a position
    float alpha_multiplier = 1.0f;
    int32_t live_effects = 0;       // spawned since the pools were last emptied
    float simulated_seconds = 0.0f;
    int32_t draw_count = 0;
    Array<ParticleSpawnRecord> spawns;  // every spawn, in order
};

class UICompEmitter : public UIComp {
public:
    static const int32_t kType = UICOMP_EMITTER;
    static constexpr const char* kClassName = "UICompEmitter";

    UICompEmitter();
    ~UICompEmitter() override;

    UIComp* Clone(const char* new_name) override;
    // Advances the particles; while emitting, spawns the effect at most once per call.
    void Update(float dt) override;
    void Draw() override;
    // The initial simulation: "emitter.initial_simulation_time" run ahead in steps of 0.05 s.
    void OnRefreshed() override;
    void ChangeResourceState(int32_t mode) override { (void)mode; }
    // The designer's size handle sets the interval: 0 at the window's left edge, 2 s at its right.
    void ResizeToDesignerPointer(float dt) override;
    void Refresh() override;
    // Takes the template's effect, interval, initial simulation time and play-sounds flag;
    // emitting stays this component's own.
    bool CopyValues(const UIComp* template_comp) override;
    // A 16 x 16 area (times the final scale) for the designer; it does not follow the particles.
    void UpdateLayout() override;

    // Sets "emitter.effect"; with an effect the pools are sized for it (and emptied).
    void SetEffect(ParticleEffect* new_effect);
    // Spawns one effect at a screen point into the component's particle system; pools of 1023
    // bitmap particles or fewer grow to 1024/16/16 first (and are emptied).
    void SpawnEffectAt(ParticleEffect* spawned, float x, float y, bool play, float angle, float start_time_offset,
                       float factor);

    // "emitter.effect", "emitter.emitting", "emitter.play_sounds",
    // "emitter.initial_simulation_time", "emitter.time_interval".
    static void BuildProperties(UICompPropertyList* list);

    ParticleEffect* effect;
    bool emitting;
    bool play_sounds;
    float initial_simulation_time;
    float time_interval;
    float emission_clock;        // seconds since the last spawn
    EmitterParticleSystem* particles;   // owned
};
