// The record every particle carries, whatever its kind, and its life: the per-step motion,
// collisions with the ground and with actors, emitted effects, the decals it leaves and the
// light colour of POINT-lit particles. The kinds (particle_kinds.h) add what they draw.
#pragma once

#include <cstdint>

class ColorCurve;
class DecalType;
class FloatCurve;
class ParticleRenderQueue;
class ParticleSystem;
struct ParticleEffect;
struct StageRayHit;

// The names of the effect parameter "class".
enum ParticleClass : int32_t {
    PARTICLE_CLASS_UNKNOWN = 0,
    PARTICLE_CLASS_BITMAP = 1,
    PARTICLE_CLASS_MODEL = 2,
    PARTICLE_CLASS_TEXT = 3,
};

// One bit per effect-component option.
enum ParticleFlag : uint32_t {
    PARTICLE_COLLIDE_TO_GROUND = 0x1,
    PARTICLE_COLLIDE_TO_STATIC_ACTORS = 0x2,
    PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS = 0x4,
    PARTICLE_LEAVES_DECAL_ON_DEATH = 0x8,
    PARTICLE_LEAVES_DECAL_ON_COLLISION = 0x10,
    PARTICLE_DIE_ON_COLLISION = 0x20,
    PARTICLE_ALIGN_TO_CAMERA = 0x40,
    PARTICLE_IMMORTAL = 0x80,
    PARTICLE_ROTATION_FOLLOWS_VELOCITY = 0x100,
};

// Records start on a cache line, so the members a step reads (the first ones) span two lines.
class alignas(64) Particle {
public:
    enum LightingMode : int32_t { NONE = 0, POINT = 1, GPU_LIT = 2 };

    // Distance emission makes at most this many spawns in one step.
    static const int kMaxDistanceEmitsPerStep = 32;

    explicit Particle(ParticleClass particle_kind) : kind(particle_kind) {}
    virtual ~Particle() = default;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    virtual float GetRadius() const = 0;
    virtual void DrawQueued(ParticleRenderQueue* queue) = 0;
    virtual void DrawImmediate() = 0;
    virtual void OnDeath() {}
    // A ground decal under the particle (on the current stage).
    virtual void LeaveDecal();
    // A decal on the actor the ray cast hit.
    virtual void LeaveDecalOnHit(const StageRayHit& hit);

    // The record's values for a new particle of the system.
    void Init(ParticleSystem* owner, const float* spawn_position, const float* spawn_velocity, float die_age,
              uint32_t spawn_flags);
    // One step of life; false when the particle died.
    bool Step(float dt);
    // The same step with damping = dampening^dt worked out by the caller, so that a walk over
    // many particles sharing one dampening raises it to the power once.
    bool Step(float dt, float damping);
    // POINT-lit particles on stage take the stage's light colour at their position.
    void UpdateLightColor();
    // scale x scale curve at clamp(age / age to die, 0, 1).
    float GetScaleFactor() const;
    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }

    // The members from next to color are all that a pool's walk and a step read of the record
    // (but in the rarer paths: emitting, collisions, an immortal past its age); behind the
    // virtual table they fill the record's first two cache lines, and the others lie past them.
    Particle* next = nullptr;
    float age = 0.0f;
    float age_to_die = 1.0f;
    uint32_t flags = 0;
    float dampening = 1.0f;
    float gravity_multiplier = 1.0f;
    float alpha_multiplier = 1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float angular_velocity[3] = {0, 0, 0};
    const FloatCurve* alpha_curve = nullptr;
    const ColorCurve* color_curve = nullptr;
    const ParticleEffect* effect_emitted = nullptr;
    float color[4] = {1, 1, 1, 1};
    // The third line starts with what a bounce and a death read.
    const ParticleEffect* effect_on_collision = nullptr;
    float restitution = 0.25f;
    int32_t kind;
    Particle* prev = nullptr;
    const ParticleEffect* effect_on_death = nullptr;
    ParticleSystem* system = nullptr;
    const FloatCurve* scale_curve = nullptr;
    int32_t lighting_mode = NONE;
    float light_color[4] = {1, 1, 1, 1};
    float scale = 1.0f;
    int32_t blend_mode = 1;
    float emit_distance_interval = 0.0f;
    float emit_time_interval = 0.0f;
    float last_emit_position[3] = {0, 0, 0};
    float last_emit_time = 0.0f;
    DecalType* decal_type = nullptr;

private:
    friend class ParticleSystem;
    // Step with owner the particle's system, given by the caller: the system's own walk passes
    // itself, so that a step (its collisions and emits too) does not read the record's system
    // pointer, which lies past the lines a step reads.
    bool StepIn(ParticleSystem* owner, float dt, float damping);
    // The emitted effect's spawns of this step; q is the squared speed.
    void EmitAlongTheWay(ParticleSystem* owner, float q);
    // Ground and actor collisions of the move from previous; false when the particle died.
    bool Collide(ParticleSystem* owner, const float* previous);
};
