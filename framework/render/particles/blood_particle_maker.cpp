// Hit sprays by spill kind.
#include "framework/render/particles/blood_particle_maker.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_effect_parameters.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/stage.h"

namespace {

const double kPi = 3.14159265358979323846;
// The full turn the spray's second angle is drawn over (2 pi in single precision).
const double kTurn = 6.2831854820251465;

float AttributeFloat(const DMArray* array, const char* key, float fallback) {
    const char* value = array->GetAttribute(key);
    return value ? static_cast<float>(atof(value)) : fallback;
}

void Log(const char* format, const char* a, const char* b) {
    if (dr && dr->DR_Log) dr->DR_Log(2, format, a, b);
}

}  // namespace

const BloodParticleMaker::KindName BloodParticleMaker::kKinds[7] = {
    {"BLOOD", 1}, {"GREENBLOOD", 2}, {"CYANBLOOD", 7}, {"DUST", 4}, {"SPARKS", 6}, {"STRAW", 5}, {"ORANGEBLOOD", 3},
};

void BloodParticleMaker::LoadKinds() {
    kinds.Clear();
    DataManager& data = DataManager::GetProgramInstance();
    for (const KindName& known : kKinds) {
        const DMArray* array = data.GetArray(kSettingsFile, known.name);
        if (!array) continue;
        const char* bitmap_name = array->GetAttribute("bitmap");
        if (!bitmap_name) {
            Log("%s: the kind %s has no \"bitmap\"; its hits make no particles.", kSettingsFile, known.name);
            continue;
        }
        dr_bitmap_t* bitmap = dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap
                                  ? dr->graphics->DR_Graphics_GetBitmap(bitmap_name)
                                  : nullptr;
        if (!bitmap) {
            Log("%s: the bitmap of the kind %s does not load; its hits make no particles.", kSettingsFile, known.name);
            continue;
        }
        ParticleMakerKind kind;
        kind.name.Assign(known.name);
        kind.bitmap = bitmap;
        kind.kind_id = known.kind_id;
        kind.speed_multiplier = AttributeFloat(array, "speed_multiplier", 1.0f);
        kind.line_length = AttributeFloat(array, "line_length", 0.0f);
        kind.life_time = AttributeFloat(array, "life_time", 3.0f);
        const char* die = array->GetAttribute("die_on_collision");
        kind.die_on_collision = die && (strcmp(die, "1") == 0 || strcmp(die, "true") == 0 || strcmp(die, "TRUE") == 0);
        kind.scale_multiplier = AttributeFloat(array, "scale_multiplier", 1.0f);
        const char* blend = array->GetAttribute("blend_mode");
        kind.blend_mode = blend && strcmp(blend, "ADDITIVE") == 0 ? PARTICLE_BLEND_ADDITIVE : PARTICLE_BLEND_NORMAL;
        const char* hit_effect = array->GetAttribute("hit_effect");
        kind.hit_effect = hit_effect ? ParticleEffectManager::GetEffect(hit_effect) : nullptr;
        kinds.Add(kind);
    }
}

int32_t BloodParticleMaker::GetKindId(const char* name) const {
    if (!name) return 0;
    for (const ParticleMakerKind& kind : kinds) {
        if (strcmp(kind.name.c_str(), name) == 0) return kind.kind_id;
    }
    return 0;
}

const ParticleMakerKind* BloodParticleMaker::FindKind(int32_t kind_id) const {
    for (const ParticleMakerKind& kind : kinds) {
        if (kind.kind_id == kind_id) return &kind;
    }
    return nullptr;
}

void BloodParticleMaker::MakeHitParticles(SOActor* source, SOActor* damaged, int32_t sweep_kind, int32_t kind_id,
                                          float damage) {
    if (!damaged) return;
    const float* at = damaged->transform.stage_position;
    const float* from = source ? source->transform.stage_position : at;
    const float dx = at[0] - from[0];
    const float dy = at[1] - from[1];
    // 1.
    const float heading = std::atan2(-dy, dx);
    // 2.
    const ParticleMakerKind* kind = FindKind(kind_id);
    if (!kind) return;
    // 3.
    const float hit_points = damaged->attributes.hit_points;
    // Clamped before the conversion, so odd hit points (huge, NaN) cannot overflow it.
    const float quarter = hit_points * 0.25f;
    const int32_t base = !(quarter >= 20.0f) ? 20 : quarter > 100.0f ? 100 : static_cast<int32_t>(quarter);
    const bool killing = damage >= hit_points;
    const float speed = killing ? 400.0f : 300.0f;
    const float cone = killing ? 1.7f : 0.7f;
    int32_t count = killing ? base * 10 : base;
    // 4.
    const int32_t level = ParticleEffectManager::GetDetailLevel();
    if (level == PARTICLE_DETAIL_MEDIUM || level == PARTICLE_DETAIL_LOW) {
        count = static_cast<int32_t>(count * (level == PARTICLE_DETAIL_MEDIUM ? 0.2f : 0.1f));
        if (count < 1) count = 1;
    }
    // 5.
    const float sweep = sweep_kind == 2 ? -2.0f : sweep_kind == 3 ? 2.0f : 0.0f;
    // 6.
    const float velocity[3] = {speed, 0.0f, 0.0f};
    const float position[3] = {at[0], at[1], -30.0f};
    MakeBurst(damaged->stage, velocity, count, kind_id, position, heading, cone, sweep);
    // 7.
    if (!(damage > 0.0f || strcmp(kind->name.c_str(), "SPARKS") == 0)) return;
    if (!kind->hit_effect || !damaged->stage || !damaged->stage->particle_system) return;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float b = length > 0.0f ? std::atan2(dy / length, dx / length) : 0.0f;
    const float impact[3] = {at[0], at[1], at[2] - damaged->height};
    const float angle = b - 0.3f * sweep;
    ParticleSystem* system = damaged->stage->particle_system;
    ParticleEffectManager::SpawnEffect(kind->hit_effect, system, impact, 0.0f, 0.0f, angle, 0.0f, damaged, true);
    ParticleEffectManager::SpawnEffect(kind->hit_effect, system, impact, 0.0f, 0.0f, static_cast<float>(angle + kPi),
                                       0.0f, damaged, true);
}

void BloodParticleMaker::ConeDirection(float heading, float cone, float fraction, float sweep, float* direction) {
    const double e = ParticleRandomUnit() * 2.0 * cone - cone;
    const double phi = ParticleRandomUnit() * kTurn;
    const double theta = heading + kPi / 2.0 + fraction * sweep;
    const double c = std::fabs(std::cos(e));
    direction[0] = static_cast<float>(e * std::cos(phi) * std::cos(theta) + c * std::sin(theta));
    direction[1] = static_cast<float>(-e * std::cos(phi) * std::sin(theta) + c * std::cos(theta));
    direction[2] = static_cast<float>(e * std::sin(phi));
}

namespace {

void NormaliseNonZero(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; i++) v[i] /= length;
    }
}

}  // namespace

void BloodParticleMaker::MakeBurst(Stage* stage, const float* speed, int32_t count, int32_t kind_id,
                                   const float* position, float heading, float cone, float sweep) {
    const ParticleMakerKind* kind = FindKind(kind_id);
    if (!kind) return;
    BeginBurst();
    const float length = std::sqrt(speed[0] * speed[0] + speed[1] * speed[1] + speed[2] * speed[2]);
    for (int32_t i = 0; i < count; i++) {
        const float f = static_cast<float>(i) / static_cast<float>(count);
        const float r = static_cast<float>(ParticleRandomUnit());
        float direction[3];
        ConeDirection(heading, cone, f, sweep, direction);
        NormaliseNonZero(direction);
        const float reach = length * (f + 0.2f) * (f + 0.2f) * (f + 0.2f);
        const float velocity[3] = {direction[0] * reach, direction[1] * reach, direction[2] * reach};
        const float size = 0.06f + 0.39f * r;
        MakeParticle(stage, *kind, position, velocity, size * size * 1.2f);
    }
    const int32_t slow = static_cast<int32_t>(count * 0.2f);
    for (int32_t j = 0; j < slow; j++) {
        float direction[3];
        ConeDirection(heading, 12.0f * cone, 0.0f, 0.0f, direction);
        NormaliseNonZero(direction);
        const float g = static_cast<float>(j) / static_cast<float>(slow);
        const float r = static_cast<float>(ParticleRandomUnit());
        const float reach = 0.2f * length * g;
        const float velocity[3] = {direction[0] * reach, direction[1] * reach, direction[2] * reach};
        MakeParticle(stage, *kind, position, velocity, (0.06f + 0.34f * r) * 0.5f);
    }
}

Particle* BloodParticleMaker::CreateParticle(Stage* stage, const ParticleMakerKind& kind, const float* position,
                                             const float* velocity, float scale) {
    // 1.
    const float moving[3] = {velocity[0] * kind.speed_multiplier, velocity[1] * kind.speed_multiplier,
                             velocity[2] * kind.speed_multiplier};
    // 2.
    const float life = kind.life_time;
    float lifetime = static_cast<float>(life + ParticleRandomUnit() * (1.2f * life - life));
    const int32_t level = ParticleEffectManager::GetDetailLevel();
    if (level == PARTICLE_DETAIL_MEDIUM) lifetime *= 0.25f;
    if (level == PARTICLE_DETAIL_LOW) lifetime *= 0.125f;
    // 3.
    if (!stage || !stage->particle_system) return nullptr;
    Particle* particle = stage->particle_system->SpawnBitmapParticle(lifetime, 0, kind.bitmap, position, moving);
    if (!particle) return nullptr;
    // 4.
    particle->scale = kind.scale_multiplier * scale;
    particle->lighting_mode = Particle::POINT;
    particle->alpha_curve = StandardCurves::CurveFadeInHoldOut();
    particle->flags |= PARTICLE_COLLIDE_TO_GROUND;
    if (kind.line_length > 0.0f) particle->flags |= PARTICLE_ROTATION_FOLLOWS_VELOCITY;
    particle->restitution = 0.0f;
    particle->dampening = 0.2f;
    static_cast<BitmapParticle*>(particle)->line_length = kind.line_length;
    particle->blend_mode = kind.blend_mode;
    particle->angular_velocity[0] = 0.0f;
    particle->angular_velocity[1] = 0.0f;
    particle->angular_velocity[2] = static_cast<float>(ParticleRandomUnit() * 400.0 - 200.0);
    particle->gravity_multiplier = 0.8f;
    return particle;
}
