// What a particle effect component does when its effect emits: its sounds, the number of
// particles and each particle's values, drawn from the C library generator in a fixed order
// (the stage editor reseeds it to preview emitters the same way each time). Also the
// thinning for lower detail levels and the estimate of live particles that sizes pools.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/geometry.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/stage/particle_random.h"
#include "framework/render/particles/particle_system.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/stage.h"

namespace {

const double kDegrees = 0.017453292519943295;
const double kTurn = 6.2831854820251465;
// Deprecated sounds quieter than this are not played.
const float kAudibleVolume = 0.001f;
// Sound kind and distance mode of deprecated effect sounds on stage.
const int32_t kEffectSoundKind = 5;
const int32_t kEffectSoundDistanceMode = 2;
// The single-precision thinning factors of MEDIUM and LOW.
const float kMediumFactor = 0.6f;
const float kLowFactor = 0.19999998807907104f;

double Unit() { return ParticleRandomUnit(); }

// Rotations acting on column vectors: X(a) rows (1,0,0), (0,c,s), (0,-s,c); Y(a) rows
// (c,0,-s), (0,1,0), (s,0,c); Z(a) rows (c,s,0), (-s,c,0), (0,0,1).
void RotateX(double a, double* v) {
    if (a == 0.0) return;  // most effects leave most angles at 0
    const double c = std::cos(a), s = std::sin(a);
    const double y = c * v[1] + s * v[2], z = -s * v[1] + c * v[2];
    v[1] = y;
    v[2] = z;
}
void RotateY(double a, double* v) {
    if (a == 0.0) return;  // most effects leave most angles at 0
    const double c = std::cos(a), s = std::sin(a);
    const double x = c * v[0] - s * v[2], z = s * v[0] + c * v[2];
    v[0] = x;
    v[2] = z;
}
void RotateZ(double a, double* v) {
    if (a == 0.0) return;  // most effects leave most angles at 0
    const double c = std::cos(a), s = std::sin(a);
    const double x = c * v[0] + s * v[1], y = -s * v[0] + c * v[1];
    v[0] = x;
    v[1] = y;
}

// q p q* for a unit quaternion (w, x, y, z).
void RotateByQuaternion(const float* q, const double* p, double* out) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // t = 2 (q.xyz x p); out = p + w t + q.xyz x t
    const double tx = 2.0 * (y * p[2] - z * p[1]);
    const double ty = 2.0 * (z * p[0] - x * p[2]);
    const double tz = 2.0 * (x * p[1] - y * p[0]);
    out[0] = p[0] + w * tx + (y * tz - z * ty);
    out[1] = p[1] + w * ty + (z * tx - x * tz);
    out[2] = p[2] + w * tz + (x * ty - y * tx);
}

template <typename T>
T* PickFrom(const Array<T*>& list) {
    if (list.Count() == 0) return nullptr;
    return list[ParticleRand() % list.Count()];
}

int32_t ClampCount(int64_t value) {
    if (value < 0) return 0;
    if (value > kParticleCountLimit) return kParticleCountLimit;
    return static_cast<int32_t>(value);
}

// Adds a nested effect's counts to every class, each clamped.
void AddNested(int32_t* counts, const ParticleEffect* effect, float interval, int depth) {
    if (!effect) return;
    int32_t nested[4] = {0, 0, 0, 0};
    effect->CountParticles(interval, nested, depth + 1);
    for (int i = 0; i < 4; i++) counts[i] = ClampCount(static_cast<int64_t>(counts[i]) + nested[i]);
}

float FiniteInterval(float interval) {
    return std::isfinite(interval) && interval > kParticleShortestInterval ? interval : kParticleShortestInterval;
}

}  // namespace

void ParticleEffectComponent::SoundPosition(const ParticleSpawnParameters& spawn, float* out) {
    if (spawn.system) {
        spawn.system->ToStage(spawn.position, out);
    } else {
        for (int i = 0; i < 3; i++) out[i] = spawn.position[i];
    }
}

void ParticleEffectComponent::PlaySounds(const ParticleSpawnParameters& spawn) {
    ParticleSystem* system = spawn.system;
    Stage* stage = system && system->on_stage ? Stage::GetActive() : nullptr;
    // 2. Sound event.
    if (sound_event->is_set && sound_event->event.sounds.Count() > 0) {
        float at[3];
        SoundPosition(spawn, at);
        SoundEventPlayer player;
        player.event = &sound_event->event;
        if (stage) {
            // The sound stage follows only its own objects; the occurrence starts at the spawn.
            player.PlayPositional(stage, vec3_t{at[0], at[1], at[2]}, nullptr, 1.0f);
        } else {
            player.PlayPlain(1.0f);
        }
    }
    // 3. Deprecated sounds.
    if (sounds->is_set) {
        const float volume = (system ? system->sound_volume : 1.0f) * sound_volume->Draw();
        if (volume > kAudibleVolume) {
            const float frequency = sound_frequency->Draw();
            float at[3];
            SoundPosition(spawn, at);
            dr_sound_t* sound = PickFrom(sounds->sounds);
            if (!sound) return;
            if (stage) {
                stage->PlaySoundAtPosition(sound, vec3_t{at[0], at[1], at[2]}, kEffectSoundKind, spawn.owner, false,
                                           kEffectSoundDistanceMode, volume, frequency, 0.0f, 0.0f, 0.0f);
            } else {
                AudioManager::Get().PlaySound(sound, volume, 0.0f, frequency);
            }
        }
    }
}

void ParticleEffectComponent::Emit(const ParticleSpawnParameters& spawn) {
    // 1.
    if (!enabled->value) return;
    // 2. - 3.
    if (spawn.play_sounds) PlaySounds(spawn);
    // 4. A max below the min counts as the min.
    const int64_t low = number_of_particles->min;
    const int64_t high = std::max<int64_t>(low, number_of_particles->max);
    const int64_t count = low + static_cast<int64_t>(ParticleRand()) % (high - low + 1);
    // 5.
    for (int64_t i = 0; i < count; i++) {
        Particle* particle = CreateParticle(spawn);
        if (!particle) break;
        particle->age -= spawn.time_offset;
    }
}

Particle* ParticleEffectComponent::CreateParticle(const ParticleSpawnParameters& spawn) {
    if (!spawn.system) return nullptr;
    // 1. - 2.
    double d[3] = {move_direction->value[0], move_direction->value[1], move_direction->value[2]};
    double o[3] = {position_offset->value[0], position_offset->value[1], position_offset->value[2]};
    if (position_spread_box->is_set) {
        for (int i = 0; i < 3; i++) o[i] += position_spread_box->value[i] * (Unit() - 0.5);
    }
    // 3.
    const double az = move_angle_z->Draw() * kDegrees;
    const double ay = move_angle_y->Draw() * kDegrees;
    const double ax = move_angle_x->Draw() * kDegrees;
    // 4. The spread cone.
    const double s = move_angle_spread->Draw() * kDegrees;
    const double phi = Unit() * kTurn;
    RotateY(s * std::sin(phi), d);
    RotateZ(s * std::cos(phi), d);
    // 5.
    double v[3] = {d[0] * spawn.scale, d[1] * spawn.scale, d[2] * spawn.scale};
    RotateX(ax, v);
    RotateY(ay, v);
    RotateZ(az, v);
    // 6.
    const double base_rotation = velocity_based_rotation->value ? std::atan2(v[1], v[0]) : 0.0;
    // 7.
    const float* q = spawn.orientation;
    double ro[3], rv[3];
    RotateByQuaternion(q, o, ro);
    RotateByQuaternion(q, v, rv);
    float position[3], velocity[3];
    for (int i = 0; i < 3; i++) {
        position[i] = static_cast<float>(spawn.position[i] + spawn.scale * ro[i]);
        velocity[i] = static_cast<float>(rv[i]);
    }
    // 8.
    if (initial_move->is_set) {
        const float move = initial_move->Draw();
        float direction[3] = {velocity[0], velocity[1], velocity[2]};
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        if (length > 0.0f) {
            for (float& c : direction) c /= length;
        }
        for (int i = 0; i < 3; i++) position[i] += direction[i] * spawn.scale * move;
    }
    // 9.
    const float speed = move_speed->Draw();
    for (float& c : velocity) c *= speed;
    // 10.
    uint32_t flags = 0;
    if (collide_to_ground->value) flags |= PARTICLE_COLLIDE_TO_GROUND;
    if (collide_to_static_actors->value) flags |= PARTICLE_COLLIDE_TO_STATIC_ACTORS;
    if (collide_to_dynamic_actors->value) flags |= PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS;
    if (leaves_decal_on_death->value) flags |= PARTICLE_LEAVES_DECAL_ON_DEATH;
    if (leaves_decal_on_collision->value) flags |= PARTICLE_LEAVES_DECAL_ON_COLLISION;
    if (die_on_collision->value) flags |= PARTICLE_DIE_ON_COLLISION;
    if (align_to_camera->value) flags |= PARTICLE_ALIGN_TO_CAMERA;
    if (immortal->value) flags |= PARTICLE_IMMORTAL;
    // 11.
    Particle* particle = nullptr;
    switch (particle_class->value_index) {
        case PARTICLE_CLASS_BITMAP: {
            const float lifetime = age_to_die->Draw();
            dr_bitmap_t* bitmap = PickFrom(bitmaps->bitmaps);
            particle = spawn.system->SpawnBitmapParticle(lifetime, flags, bitmap, position, velocity);
            if (!particle) return nullptr;
            static_cast<BitmapParticle*>(particle)->line_length = line_length->Draw();
            break;
        }
        case PARTICLE_CLASS_MODEL: {
            const float lifetime = age_to_die->Draw();
            Model* model = PickFrom(models->models);
            particle = spawn.system->SpawnModelParticle(lifetime, flags, model, position, velocity);
            break;
        }
        case PARTICLE_CLASS_TEXT: {
            const float lifetime = age_to_die->Draw();
            dr_font_t* picked_font = PickFrom(font->fonts);
            const String* line = text->strings.Count() ? &text->strings[ParticleRand() % text->strings.Count()] : nullptr;
            String localized;
            if (line && localize_text->value) {
                localized = LocalizationManager::Localize(line->c_str());
                line = &localized;
            }
            particle = spawn.system->SpawnTextParticle(lifetime, flags, picked_font, line ? line->c_str() : nullptr,
                                                       position, velocity);
            break;
        }
        default:
            return nullptr;
    }
    if (!particle) return nullptr;
    // 12.
    particle->lighting_mode = lighting_mode->value_index;
    particle->age = initial_age->Draw();
    particle->flags |= flags;
    particle->gravity_multiplier = gravity_multiplier->Draw();
    particle->blend_mode = blend_mode->value_index;
    particle->alpha_multiplier = spawn.alpha * alpha_multiplier->Draw();
    particle->scale = spawn.scale * scale_multiplier->Draw();
    particle->dampening = dampening_factor->Draw();
    particle->restitution = restitution_coefficient->Draw();
    // 13.
    const float* rmin = rotation_angles->min;
    const float* rmax = rotation_angles->max;
    particle->rotation[0] = static_cast<float>((rmin[0] + Unit() * (rmax[0] - rmin[0])) * kDegrees);
    particle->rotation[1] = static_cast<float>((rmin[1] + Unit() * (rmax[1] - rmin[1])) * kDegrees);
    particle->rotation[2] = static_cast<float>(base_rotation + (rmin[2] + Unit() * (rmax[2] - rmin[2])) * kDegrees);
    // 14.
    if (std::fabs(particle->gravity_multiplier) >= 1e-6f) {
        for (int i = 0; i < 3; i++) particle->velocity[i] += spawn.velocity[i];
    }
    // 15. The spawn's own turn about z. Most spawns are not turned: atan2 of a zero over a
    // positive x is that zero, so they skip the call.
    const double turn_y = 2.0 * (q[1] * q[2] - q[0] * q[3]);
    const double turn_x = 1.0 - 2.0 * (q[2] * q[2] + q[3] * q[3]);
    particle->rotation[2] -= static_cast<float>(turn_y == 0.0 && turn_x > 0.0 ? turn_y : std::atan2(turn_y, turn_x));
    // 16.
    const float* amin = angular_velocity->min;
    const float* amax = angular_velocity->max;
    for (int i = 0; i < 3; i++) {
        particle->angular_velocity[i] = static_cast<float>((amin[i] + Unit() * (amax[i] - amin[i])) * kDegrees);
    }
    if (randomize_angular_velocity_sign->value) {
        for (int i = 0; i < 3; i++) {
            if ((ParticleRand() & 1) == 0) particle->angular_velocity[i] = -particle->angular_velocity[i];
        }
    }
    // 17.
    particle->effect_on_death = effect_on_death->is_set ? effect_on_death->effect : nullptr;
    particle->effect_on_collision = effect_on_collision->is_set ? effect_on_collision->effect : nullptr;
    particle->effect_emitted = effect_emitted->is_set ? effect_emitted->effect : nullptr;
    // 18.
    particle->emit_distance_interval = effect_emit_distance_interval->Draw();
    particle->emit_time_interval = effect_emit_time_interval->Draw();
    // 19.
    DecalType* decal = decals->PickRandom();
    if (flags & (PARTICLE_LEAVES_DECAL_ON_DEATH | PARTICLE_LEAVES_DECAL_ON_COLLISION)) particle->decal_type = decal;
    // 20.
    particle->alpha_curve = &alpha_curve->curve;
    particle->scale_curve = &scale_curve->curve;
    if (color_curve->is_set) particle->color_curve = &color_curve->curve;
    // 21.
    if (particle->color_curve && particle->color_curve->keys.Count() > 0) {
        for (int i = 0; i < 4; i++) particle->color[i] = particle->color_curve->keys[0].rgba[i];
    } else {
        for (int i = 0; i < 4; i++) particle->color[i] = 1.0f;
    }
    const float first_alpha = alpha_curve->curve.keys.Count() ? alpha_curve->curve.keys[0].value : 0.0f;
    particle->color[3] = particle->alpha_multiplier * first_alpha * particle->color[3];
    // 22.
    particle->UpdateLightColor();
    return particle;
}

void ParticleEffectComponent::GetSampleVelocity(float* out) const {
    const double speed = move_speed->Draw();
    const double az = move_angle_z->Draw() * kDegrees;
    const double ay = move_angle_y->Draw() * kDegrees;
    const double ax = move_angle_x->Draw() * kDegrees;
    double d[3] = {move_direction->value[0], move_direction->value[1], move_direction->value[2]};
    if (move_angle_spread->is_set) {
        const double s = move_angle_spread->Draw() * kDegrees;
        const double phi = Unit() * kTurn;
        RotateY(s * std::sin(phi), d);
        RotateZ(s * std::cos(phi), d);
    }
    for (double& c : d) c *= speed;
    RotateX(ax, d);
    RotateY(ay, d);
    RotateZ(az, d);
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(d[i]);
}

void ParticleEffectComponent::ReduceForDetailLevel(int32_t level) {
    // 1.
    derived = true;
    // 2.
    if (number_of_particles->min >= 2 && number_of_particles->max >= 2) {
        const float factor =
            level == PARTICLE_DETAIL_MEDIUM ? kMediumFactor : level == PARTICLE_DETAIL_LOW ? kLowFactor : 1.0f;
        const float low = static_cast<float>(number_of_particles->min) * factor;
        const float high = static_cast<float>(number_of_particles->max) * factor;
        // Both products lie in 2..2^31 times a factor of at most 1, within int below 2^31.
        number_of_particles->min = std::max<int32_t>(1, static_cast<int32_t>(std::min(low, 2147483520.0f)));
        number_of_particles->max = std::max<int32_t>(1, static_cast<int32_t>(std::min(high, 2147483520.0f)));
    }
    // 3.
    if (level == PARTICLE_DETAIL_MEDIUM || level == PARTICLE_DETAIL_LOW) {
        collide_to_static_actors->value = false;
        collide_to_dynamic_actors->value = false;
    }
}

void ParticleEffectComponent::CountParticles(int32_t* counts, float emit_interval, int depth) const {
    const double interval = FiniteInterval(emit_interval);
    // 1. Emissions that overlap one particle's life; never more than the count limit.
    const double longest = std::max(age_to_die->min, age_to_die->max);
    const double earliest = std::min(initial_age->min, initial_age->max);
    double overlap = std::trunc((longest - earliest) / interval + 1.0);
    if (!(overlap > 0.0)) overlap = 0.0;
    if (overlap > kParticleCountLimit) overlap = kParticleCountLimit;
    const int64_t most = number_of_particles->max;
    const int64_t added = std::max(most, most * static_cast<int64_t>(overlap));
    int32_t kind = particle_class->value_index;
    if (kind < 0 || kind > 3) kind = 0;
    counts[kind] = ClampCount(static_cast<int64_t>(counts[kind]) + added);
    // 2.
    if (effect_on_collision) AddNested(counts, effect_on_collision->effect, emit_interval, depth);
    if (effect_on_death) AddNested(counts, effect_on_death->effect, emit_interval, depth);
    // 3.
    if (effect_emitted->effect) {
        if (effect_emit_time_interval->min > 0.0f) {
            AddNested(counts, effect_emitted->effect, effect_emit_time_interval->min * emit_interval, depth);
        }
        if (effect_emit_distance_interval->min > 0.0f) {
            const float* dir = move_direction->value;
            const double length = std::sqrt(static_cast<double>(dir[0]) * dir[0] +
                                            static_cast<double>(dir[1]) * dir[1] + static_cast<double>(dir[2]) * dir[2]);
            const double nested = emit_interval * (move_speed->max * length / effect_emit_distance_interval->min);
            AddNested(counts, effect_emitted->effect,
                      std::isfinite(nested) && nested < 1e30 ? static_cast<float>(nested) : 1e30f, depth);
        }
    }
}
