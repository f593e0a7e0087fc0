// A particle emitter placed in a stage: smoke from a chimney, sparks of a torch, dust in a room.
// It owns a particle system holding its particles and, every emit interval, asks the particle
// effect service to emit its effect into that system at its position and orientation.
#pragma once

#include <cstdint>

#include "framework/stage/objects/stage_object.h"

class ParticleSystem;
struct ParticleEffect;

class SOParticleEmitter : public StageObject {
public:
    // The shortest interval SetEmitInterval keeps.
    static constexpr float kShortestInterval = 0.016666668f;
    // The visibility radius never falls below this.
    static constexpr float kMinimumRadius = 10.0f;
    // Seconds the editor simulates when it restarts a moved emitter's preview, and its seed.
    static constexpr float kEditorPrewarmSeconds = 10.0f;
    static const unsigned kEditorSeed = 5;

    // The particle system starts with empty pools (the stage object pool builds its emitters in
    // advance); they are sized whenever the effect or the interval changes.
    SOParticleEmitter();
    ~SOParticleEmitter() override;

    void Reset() override;
    void Release() override;
    // Effect and interval (pools sized), spawn alpha and the emission limit; the timer restarts
    // and the emit count stays.
    void CopyFrom(const StageObject* other) override;
    // The particles are in stage coordinates and go into the renderer's collections.
    void DrawRenderables(StageRenderer* renderer) override;
    // In the stage editor every move restarts the preview from the same seed.
    void OnTransformChanged() override;
    void UpdateBounds() override;
    // Once per frame for visible emitters (Stage::UpdateVisibleParticleEmitters): at most one
    // emission, the particles stepped, the radius, bounds and spatial entry refreshed.
    void Update(float frame_time) override;
    // The effect's file name contains the text.
    bool MatchesKindSearchText(const char* text) const override;

    // A different effect is stored and the pools sized for it.
    void SetEffect(ParticleEffect* new_effect);
    // A different interval is stored (at least kShortestInterval) and the pools sized.
    void SetEmitInterval(float seconds);
    // Both stored as given (an interval of 0 emits once per update) and the pools sized.
    void SetEffectAndInterval(ParticleEffect* new_effect, float seconds);
    // One emission, unless there is no effect or the emission limit is reached.
    void EmitOnce();
    // Runs the emitter forward without drawing: steps of at most 0.1 s, 0.05 s for intervals
    // above 0.1 s.
    void Prewarm(float seconds);

    // What the stage files keep of an emitter.
    ParticleEffect* effect = nullptr;  // not owned; null emits nothing
    float emit_interval = 0.5f;
    float particle_spawn_alpha = 1.0f;
    int32_t number_of_times_to_emit = -1;  // negative: unlimited

    int32_t emit_count = 0;  // emissions since the last reset or restart
    float emit_timer = 0.0f;  // seconds toward the next emission
    float visibility_radius = kMinimumRadius;
    ParticleSystem* particle_system = nullptr;  // owned; null without the renderer

private:
    void ResizePools();
    // The visibility radius from the particles; returns their radius around the emitter.
    float RefreshRadius();
    // Bounds of the sphere of radius r around the emitter, the box the particles' when it has any.
    void SetBounds(float r);
};
