// The particle record and its life.
#include "framework/render/particles/particle.h"

#include <cmath>

#include "engine/core/geometry.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_links.h"
#include "framework/render/particles/particle_system.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"

namespace {

// Squared speeds at or below this stop a particle and skip its collision tests.
const float kSlowSpeedSquared = 0.1f;
// Curve ends at or below this make an immortal particle past its age to die disappear.
const float kInvisible = 0.000001f;
// The ground height without a stage to ask.
const float kOffStageGround = 10.0f;
// A particle without any of these makes no collision tests.
const uint32_t kCollisionFlags =
    PARTICLE_COLLIDE_TO_GROUND | PARTICLE_COLLIDE_TO_STATIC_ACTORS | PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS;

float CurveValue(const FloatCurve* curve, float t) { return curve ? curve->Evaluate(t) : 1.0f; }

// An immortal particle past its age goes on only while its curves still show it.
bool CurvesEndVisible(const FloatCurve* alpha_curve, const FloatCurve* scale_curve) {
    if (alpha_curve && (alpha_curve->keys.Count() == 0 || alpha_curve->LastValue() <= kInvisible)) return false;
    if (scale_curve && (scale_curve->keys.Count() == 0 || scale_curve->LastValue() <= kInvisible)) return false;
    return true;
}

// The current stage for a system that lives on stage; null otherwise.
Stage* StageOf(const ParticleSystem* system) { return system && system->on_stage ? Stage::GetActive() : nullptr; }

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; i++) v[i] /= length;
    }
}

// The direction through the 3x3 part of a row-major matrix.
void RotateDirection(const float* m, const float* v, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}

}  // namespace

void Particle::Init(ParticleSystem* owner, const float* spawn_position, const float* spawn_velocity, float die_age,
                    uint32_t spawn_flags) {
    flags = spawn_flags;
    system = owner;
    lighting_mode = NONE;
    age = 0.0f;
    age_to_die = die_age;
    for (int i = 0; i < 3; i++) {
        position[i] = spawn_position[i];
        velocity[i] = spawn_velocity[i];
        rotation[i] = 0.0f;
        angular_velocity[i] = 0.0f;
        last_emit_position[i] = spawn_position[i];
    }
    for (int i = 0; i < 4; i++) color[i] = light_color[i] = 1.0f;
    restitution = 0.25f;
    dampening = 1.0f;
    gravity_multiplier = 1.0f;
    scale = 1.0f;
    alpha_multiplier = 1.0f;
    alpha_curve = StandardCurves::CurveFlash();
    color_curve = nullptr;
    scale_curve = StandardCurves::CurveGrow();
    blend_mode = 1;
    effect_on_death = effect_on_collision = effect_emitted = nullptr;
    emit_distance_interval = 0.0f;
    emit_time_interval = 0.0f;
    last_emit_time = 0.0f;
    decal_type = nullptr;
}

float Particle::GetScaleFactor() const {
    float t = age_to_die > 0.0f ? age / age_to_die : 1.0f;
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return scale * CurveValue(scale_curve, t);
}

bool Particle::Step(float dt) { return Step(dt, std::pow(dampening, dt)); }

bool Particle::Step(float dt, float damping) { return StepIn(system, dt, damping); }

bool Particle::StepIn(ParticleSystem* owner, float dt, float damping) {
    // 1. Particles waiting for their start neither move nor age their look.
    age += dt;
    if (age < 0.0f) return true;
    // 2.
    if (age > age_to_die) {
        if (!HasFlag(PARTICLE_IMMORTAL)) return false;
        if (!CurvesEndVisible(alpha_curve, scale_curve)) return false;
    }
    // 3. - 5.
    const float previous[3] = {position[0], position[1], position[2]};
    for (int i = 0; i < 3; i++) {
        velocity[i] = (velocity[i] + owner->gravity[i] * gravity_multiplier * dt) * damping;
    }
    const float q = velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2];
    if (q <= kSlowSpeedSquared) {
        velocity[0] = velocity[1] = velocity[2] = 0.0f;
    } else {
        for (int i = 0; i < 3; i++) position[i] += velocity[i] * dt;
    }
    // 6.
    for (int i = 0; i < 3; i++) rotation[i] += angular_velocity[i] * dt;
    // 7.
    const float t = age_to_die > 0.0f ? age / age_to_die : 1.0f;
    if (color_curve) {
        color_curve->Evaluate(t, color);
        color[3] = color[3] * alpha_multiplier * CurveValue(alpha_curve, t);
    } else {
        color[3] = alpha_multiplier * CurveValue(alpha_curve, t);
    }
    // 8.
    if (effect_emitted) EmitAlongTheWay(owner, q);
    // 9. Slow particles make no collision tests; most particles collide with nothing and skip
    // the stage lookup as well.
    if (q <= kSlowSpeedSquared) return true;
    if (!HasFlag(kCollisionFlags)) return true;
    return Collide(owner, previous);
}

void Particle::EmitAlongTheWay(ParticleSystem* owner, float q) {
    if (emit_time_interval > 0.0f && age - last_emit_time >= emit_time_interval) {
        last_emit_time = age;
        SpawnParticleEffect(effect_emitted, owner, position, rotation);
    }
    if (!(emit_distance_interval > 0.0f) || q <= kSlowSpeedSquared) return;
    float travelled[3];
    for (int i = 0; i < 3; i++) travelled[i] = position[i] - last_emit_position[i];
    const float d = std::sqrt(travelled[0] * travelled[0] + travelled[1] * travelled[1] + travelled[2] * travelled[2]);
    if (!(d >= emit_distance_interval)) return;
    // A tiny interval or a long jump would make a spawn per interval without bound: one step
    // makes at most kMaxDistanceEmitsPerStep, spread evenly up to the position.
    const float wanted = std::floor(d / emit_distance_interval);
    const int n = wanted < static_cast<float>(kMaxDistanceEmitsPerStep) ? static_cast<int>(wanted)
                                                                         : kMaxDistanceEmitsPerStep;
    if (n == 1) {
        SpawnParticleEffect(effect_emitted, owner, position, rotation);
    } else {
        for (int k = 1; k <= n; k++) {
            const float f = static_cast<float>(k) / static_cast<float>(n);
            const float at[3] = {last_emit_position[0] + travelled[0] * f, last_emit_position[1] + travelled[1] * f,
                                 last_emit_position[2] + travelled[2] * f};
            SpawnParticleEffect(effect_emitted, owner, at, rotation);
        }
    }
    for (int i = 0; i < 3; i++) last_emit_position[i] = position[i];
}

bool Particle::Collide(ParticleSystem* owner, const float* previous) {
    Stage* stage = StageOf(owner);
    // 10. The ground.
    if (HasFlag(PARTICLE_COLLIDE_TO_GROUND)) {
        float ground = kOffStageGround;
        if (owner->on_stage) {
            ground = stage ? stage->GetGroundZAtPosition(vec3_t{position[0], position[1], position[2]}, 10000.0f)
                           : 10000.0f;
        }
        if (position[2] > ground) {
            position[2] = ground - 0.01f;
            if (std::fabs(velocity[2]) > 50.0f && HasFlag(PARTICLE_LEAVES_DECAL_ON_COLLISION) && owner->on_stage) {
                LeaveDecal();
            }
            velocity[0] *= restitution;
            velocity[1] *= restitution;
            velocity[2] = -velocity[2] * restitution;
            for (float& w : angular_velocity) w *= restitution;
            if (effect_on_collision) SpawnParticleEffect(effect_on_collision, owner, position, rotation);
            if (HasFlag(PARTICLE_DIE_ON_COLLISION)) {
                if (HasFlag(PARTICLE_LEAVES_DECAL_ON_DEATH) && owner->on_stage) LeaveDecal();
                return false;
            }
        }
    }
    // 11. Actors.
    if (!HasFlag(PARTICLE_COLLIDE_TO_STATIC_ACTORS | PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS) || !stage) return true;
    const uint32_t mask = HasFlag(PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS) ? 4u : 5u;
    const StageRayHit hit = stage->RayCastActors(vec3_t{previous[0], previous[1], previous[2]},
                                                 vec3_t{position[0], position[1], position[2]}, mask, 0);
    if (!hit.hit) return true;
    if (effect_on_collision) SpawnParticleEffect(effect_on_collision, owner, position, rotation);
    const float speed_squared = velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2];
    if (HasFlag(PARTICLE_LEAVES_DECAL_ON_COLLISION) && speed_squared > 1.0f) LeaveDecalOnHit(hit);
    if (HasFlag(PARTICLE_DIE_ON_COLLISION)) {
        if (HasFlag(PARTICLE_LEAVES_DECAL_ON_DEATH)) LeaveDecalOnHit(hit);
        return false;
    }
    for (float& w : angular_velocity) w *= restitution;
    const float normal[3] = {hit.normal.x, hit.normal.y, hit.normal.z};
    const float along = velocity[0] * normal[0] + velocity[1] * normal[1] + velocity[2] * normal[2];
    position[0] = hit.point.x + normal[0] * 0.1f;
    position[1] = hit.point.y + normal[1] * 0.1f;
    position[2] = hit.point.z + normal[2] * 0.1f;
    for (int i = 0; i < 3; i++) velocity[i] = restitution * (velocity[i] - 2.0f * along * normal[i]);
    return true;
}

void Particle::LeaveDecal() {
    if (!decal_type) return;
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    const float at[3] = {position[0], position[1], 0.0f};
    const float rgba[4] = {color[0], color[1], color[2], color[3] * system->alpha};
    CreateParticleGroundDecal(stage, decal_type, at, rgba, rotation[2], GetScaleFactor(), blend_mode);
}

void Particle::LeaveDecalOnHit(const StageRayHit& hit) {
    if (!decal_type || !hit.object || hit.object->type != SO_TYPE_ACTOR) return;
    if (!FrameworkServices::Instance().GetSettingBoolean(SETTING_leave_actor_decals)) return;
    if (!(color[3] * system->alpha > 0.001f)) return;
    SOActor* actor = static_cast<SOActor*>(hit.object);
    const float s = GetScaleFactor();
    // 1. - 2. Into the actor's space.
    const float* inverse = actor->transform.GetInverseWorldMatrix();
    const float k = actor->transform.GetStageScale();
    float at[3];
    const float hit_point[3] = {hit.point.x, hit.point.y, hit.point.z};
    RotateDirection(inverse, hit_point, at);
    for (int r = 0; r < 3; r++) at[r] += inverse[4 * r + 3];
    float n[3] = {hit.normal.x, hit.normal.y, hit.normal.z};
    const float h[3] = {n[0], n[1], n[2]};
    Normalise(n);
    float normal[3];
    RotateDirection(inverse, n, normal);
    const float a[3] = {std::fabs(n[2] + 1.0f) <= 0.01f ? 1.0f : 0.0f, 0.0f,
                        std::fabs(n[2] + 1.0f) <= 0.01f ? 0.0f : -1.0f};
    const float cross[3] = {h[1] * a[2] - h[2] * a[1], h[2] * a[0] - h[0] * a[2], h[0] * a[1] - h[1] * a[0]};
    float tangent[3];
    RotateDirection(inverse, cross, tangent);
    for (int i = 0; i < 3; i++) {
        normal[i] *= k;
        tangent[i] *= k;
    }
    // 3.
    const float rgba[4] = {color[0], color[1], color[2], color[3] * system->alpha};
    const float size = k > 0.0f ? s / k : s;
    CreateParticleActorDecal(actor->stage ? actor->stage : Stage::GetActive(), decal_type, at, normal, tangent, rgba,
                             lighting_mode != NONE, actor, size, blend_mode);
}

void Particle::UpdateLightColor() {
    if (lighting_mode != POINT) return;
    Stage* stage = StageOf(system);
    if (!stage) return;
    float at[3];
    system->ToStage(position, at);
    const bool leaves_decals = HasFlag(PARTICLE_LEAVES_DECAL_ON_DEATH | PARTICLE_LEAVES_DECAL_ON_COLLISION);
    stage->GetLightColorAtPoint(vec3_t{at[0], at[1], at[2]}, true, !leaves_decals, 0.0f, light_color);
}
