// One emitter recipe of a particle effect: the fixed table of 54 named parameters, how a file
// node sets them and how they are written back, the help file that lists them, and what the
// component does when its effect emits (sounds, particle count, each particle's values), thins
// itself for lower detail levels and estimates the particles it keeps alive.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/render/particles/particle_effect_parameters.h"
#include "framework/services/particle_effect_service.h"

class DMDatabase;
class DMNode;
class Particle;
class ParticleSystem;
class StageObject;

// Particle detail levels; the names are also the array ids of effect files.
enum ParticleDetailLevel : int32_t {
    PARTICLE_DETAIL_DEFAULT = 0,
    PARTICLE_DETAIL_MEDIUM = 1,
    PARTICLE_DETAIL_LOW = 2,
};
const int kParticleDetailLevels = 3;

// Per-class counts never grow past this, so no effect asks for unbounded pools.
const int32_t kParticleCountLimit = 2048;
// Nested effects are counted this deep at most; deeper ones (and cycles) add nothing.
const int kParticleCountDepth = 8;
// Counting for intervals shorter than this assumes this one.
const float kParticleShortestInterval = 1.0f / 60.0f;

class ParticleEffectComponent {
public:
    ParticleEffectComponent();
    virtual ~ParticleEffectComponent();
    ParticleEffectComponent(const ParticleEffectComponent&) = delete;
    ParticleEffectComponent& operator=(const ParticleEffectComponent&) = delete;

    // Applies a file node to a component that holds its defaults; the database names the
    // effect in messages.
    void Load(const DMDatabase* database, const DMNode* node);
    // Writes the component into an empty node; a derived one writes nothing.
    void Save(DMNode* node) const;
    // The parameter of that name (exact), or null.
    ParticleEffectParameter* FindParameter(const char* parameter_name) const;
    // Every parameter name in list order, joined by ", ".
    String GetParameterNames() const;
    // "res://data/effects/help.txt": every parameter with its form and description.
    void WriteHelpFile() const;

    // Sounds and particles of one emission.
    void Emit(const ParticleSpawnParameters& spawn);
    // One particle, or null when none was made.
    virtual Particle* CreateParticle(const ParticleSpawnParameters& spawn);
    // Marks the component derived and thins it for MEDIUM or LOW.
    void ReduceForDetailLevel(int32_t level);
    // Adds the estimate of live particles per class (UNKNOWN, BITMAP, MODEL, TEXT) for an
    // emission every emit_interval seconds; depth counts the nesting of effects.
    void CountParticles(int32_t* counts, float emit_interval, int depth = 0) const;
    // One initial velocity before the spawn's orientation and scale apply.
    void GetSampleVelocity(float* out) const;

    bool derived = false;
    Array<ParticleEffectParameter*> parameters;  // owned, in table order

    ParticleEffectParameterBoolean* enabled;
    ParticleEffectParameterSoundEvent* sound_event;
    ParticleEffectParameterBoolean* sound_is_attached_to_stage_object;
    ParticleEffectParameterEnum<ParticleClass>* particle_class;
    ParticleEffectParameterBitmaps* bitmaps;
    ParticleEffectParameterFloatRange* line_length;
    ParticleEffectParameterModels* models;
    ParticleEffectParameterFonts* font;
    ParticleEffectParameterStrings* text;
    ParticleEffectParameterBoolean* localize_text;
    ParticleEffectParameterIntegerRange* number_of_particles;
    ParticleEffectParameterFloatRange* initial_age;
    ParticleEffectParameterFloatRange* age_to_die;
    ParticleEffectParameterBoolean* immortal;
    ParticleEffectParameterFloatRange* time;
    ParticleEffectParameterEnum<ParticleBlendMode>* blend_mode;
    ParticleEffectParameterEnum<Particle::LightingMode>* lighting_mode;
    ParticleEffectParameterBoolean* collide_to_ground;
    ParticleEffectParameterBoolean* collide_to_static_actors;
    ParticleEffectParameterBoolean* collide_to_dynamic_actors;
    ParticleEffectParameterBoolean* die_on_collision;
    ParticleEffectParameterBoolean* leaves_decal_on_death;
    ParticleEffectParameterBoolean* leaves_decal_on_collision;
    ParticleEffectParameterDecals* decals;
    ParticleEffectParameterBoolean* align_to_camera;
    ParticleEffectParameterVector3* position_offset;
    ParticleEffectParameterVector3* position_spread_box;
    ParticleEffectParameterFloatRange* initial_move;
    ParticleEffectParameterFloatRange* move_speed;
    ParticleEffectParameterVector3* move_direction;
    ParticleEffectParameterFloatRange* move_angle_spread;
    ParticleEffectParameterFloatRange* move_angle_z;
    ParticleEffectParameterFloatRange* move_angle_y;
    ParticleEffectParameterFloatRange* move_angle_x;
    ParticleEffectParameterFloatRange* dampening_factor;
    ParticleEffectParameterFloatRange* restitution_coefficient;
    ParticleEffectParameterFloatRange* gravity_multiplier;
    ParticleEffectParameterFloatCurve* alpha_curve;
    ParticleEffectParameterFloatCurve* scale_curve;
    ParticleEffectParameterColorCurve* color_curve;
    ParticleEffectParameterFloatRange* alpha_multiplier;
    ParticleEffectParameterFloatRange* scale_multiplier;
    ParticleEffectParameterBoolean* velocity_based_rotation;
    ParticleEffectParameterVector3Range* rotation_angles;
    ParticleEffectParameterVector3Range* angular_velocity;
    ParticleEffectParameterBoolean* randomize_angular_velocity_sign;
    ParticleEffectParameterSounds* sounds;
    ParticleEffectParameterFloatRange* sound_frequency;
    ParticleEffectParameterFloatRange* sound_volume;
    ParticleEffectParameterParticleEffect* effect_on_death;
    ParticleEffectParameterParticleEffect* effect_on_collision;
    ParticleEffectParameterParticleEffect* effect_emitted;
    ParticleEffectParameterFloatRange* effect_emit_distance_interval;
    ParticleEffectParameterFloatRange* effect_emit_time_interval;

protected:
    // Appends the table's parameters in order; the class parameters right after "class".
    virtual void CreateParameters();
    virtual void CreateClassParameters();

private:
    template <typename P>
    P* Append(P* parameter, bool mandatory);
    // The stage position of a spawn (through the system's transform when it has one).
    static void SoundPosition(const ParticleSpawnParameters& spawn, float* out);
    void PlaySounds(const ParticleSpawnParameters& spawn);
    // The three developer-mode checks of a loaded component.
    void CheckLoaded(const char* effect_name);
};
