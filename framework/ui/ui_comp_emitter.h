// The emitter component: plays particle effects inside a screen's UI. It owns a particle
// system, spawns its effect at a fixed interval while emitting, advances and draws the live
// particles every frame, and lets game code spawn any effect at a screen point into it.
#pragma once

#include <cstdint>

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class ParticleSystem;
struct ParticleEffect;

class UICompEmitter : public UIComp {
public:
    static const int32_t kType = UICOMP_EMITTER;
    static constexpr const char* kClassName = "UICompEmitter";

    UICompEmitter();
    ~UICompEmitter() override;

    UIComp* Clone(const char* new_name) override;
    // Advances the particles; while emitting, spawns the effect at most once per call.
    void Update(float dt) override;
    // The live particles at the component's final alpha, facing the screen, in the component's
    // own unscaled coordinates (the screen pushes its transform around the draw).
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
    // Owned; marked as off the stage, so its effects' sounds play without a position and its
    // particles neither collide with the ground nor leave decals. Null without the renderer.
    ParticleSystem* particles;
};
