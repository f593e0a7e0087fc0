// The beam attack ("AttackBeam"): continuous beams from the bones "beam_start_1", "beam_start_2",
// ... slanting down to the ground. "toggle_beam" switches beams on and off and chooses which;
// while on, each beam is traced every think, stops at the first solid non-unit actor in its way,
// damages players by a rate per second, sprays hit effects at its end and keeps a looping hit
// sound. A fade eases each beam in and out, tilting it from straight down to its full angle.
// Each actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "framework/ai/ai_behavior_base.h"

class ActorAnimation;
struct dr_bitmap_t;
struct dr_font_t;
struct dr_sound_t;
struct ParticleEffect;

class AIBehaviorAttackBeam : public AIBehaviorBase {
public:
    AIBehaviorAttackBeam();
    AIBehaviorAttackBeam(const AIBehaviorAttackBeam& other) = default;

    AIBehavior* Clone() const override { return new AIBehaviorAttackBeam(*this); }
    // Finds the beam bones (a popup without "beam_start_1"), the animations, the type's beam
    // keys and the hit effects.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "toggle_beam": the text lists the beams to light (1-based, comma-separated), the boolean
    // value switches them on or off and the float value is the fade rate.
    void OnCommand(SOActor* actor, Command* command) override;
    // A dying beamer's hit loop stops.
    void OnDeathStart(SOActor* actor) override;
    // Pass 4 draws the lit beams and their flares.
    void DrawLayer(SOActor* actor, int32_t pass, int32_t argument) override;
    // The rotation animation's position while it plays.
    void DebugDraw(SOActor* actor) override;

    // The start and end of the k-th lit beam from its bone, the actor and the fade.
    void UpdateBeamStart(SOActor* actor, int32_t k);
    // Cuts the k-th lit beam at the first blocker and damages a player there by dt's share.
    void TraceBeam(SOActor* actor, int32_t k, float dt);
    // Switches the beams; lit indices outside the bones are reported and dropped.
    void SetBeamState(SOActor* actor, bool on, float rate);

    Array<int32_t> active_beams;
    Array<int32_t> beam_bones;
    Array<vec3_t> beam_starts;
    Array<vec3_t> beam_ends;
    const ActorAnimation* rotation_animation = nullptr;
    const ActorAnimation* rotation_end_animation = nullptr;
    const ActorAnimation* reset_animation = nullptr;
    bool reset_pending = false;
    bool beam_ignore_actor_orientation = false;
    float beam_radius = 0.0f;
    float beam_up_angle = 0.0f;  // radians
    float beam_dps = 0.0f;
    int32_t beam_damage_type = 0;
    Array<int32_t> damage_kinds;
    ParticleEffect* fx_hit_terrain = nullptr;
    ParticleEffect* fx_hit_ground = nullptr;
    ParticleEffect* fx_hit_target = nullptr;
    bool beam_on = false;
    float beam_fade = 0.0f;
    float fade_rate = 1.0f;
    uint64_t hit_sound_channel = 0;
    // The shared sound, bitmaps and font, held by the resource caches for the game's life.
    dr_sound_t* hit_sound = nullptr;
    dr_bitmap_t* beam_bitmap = nullptr;
    dr_bitmap_t* flare_bitmap = nullptr;
    dr_font_t* font = nullptr;

private:
    void StopHitSound();
};
