// Particle emitters: emission at a fixed interval, pre-simulation and the editor's preview.
#include "framework/stage/objects/so_particle_emitter.h"

#include <cstdlib>
#include <cstring>

#include "framework/services/particle_effect_service.h"
#include "framework/stage/particle_random.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_parts.h"

namespace {

// Pre-simulation steps are at most this long.
const double kPrewarmStep = 0.1;
// A bound on the steps of one pre-simulation (a thousand seconds).
const double kMaxPrewarmSteps = 10000.0;

}  // namespace

SOParticleEmitter::SOParticleEmitter() : particle_system(ParticleEffects().CreateSystem(0, 0, 0, true)) {
    type = SO_TYPE_PARTICLE_EMITTER;
}

SOParticleEmitter::~SOParticleEmitter() {
    ParticleEffects().DestroySystem(particle_system);
    particle_system = nullptr;
}

void SOParticleEmitter::Reset() {
    StageObject::Reset();
    effect = nullptr;
    emit_interval = 0.5f;
    emit_count = 0;
    emit_timer = 0.0f;
    particle_spawn_alpha = 1.0f;
    number_of_times_to_emit = -1;
    visibility_radius = kMinimumRadius;
    for (float& angle : transform.angles) angle = 0.0f;
    transform.scale = 1.0f;
}

void SOParticleEmitter::Release() {
    StageObject::Release();
    ParticleEffects().Clear(particle_system);
}

void SOParticleEmitter::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other == this || other->type != SO_TYPE_PARTICLE_EMITTER) return;
    const SOParticleEmitter* source = static_cast<const SOParticleEmitter*>(other);
    SetEffectAndInterval(source->effect, source->emit_interval);
    emit_timer = 0.0f;
    number_of_times_to_emit = source->number_of_times_to_emit;
    particle_spawn_alpha = source->particle_spawn_alpha;
}

void SOParticleEmitter::DrawRenderables(StageRenderer* renderer) {
    StageObject::DrawRenderables(renderer);
    if (!particle_system || !renderer) return;
    ParticleEffectService& effects = ParticleEffects();
    effects.SetTransform(particle_system, nullptr);
    effects.Draw(particle_system, renderer);
}

void SOParticleEmitter::OnTransformChanged() {
    StageObject::OnTransformChanged();
    if (!stage || !stage->stage_editor_open || !particle_system) return;
    emit_count = 0;
    SeedParticleRandom(kEditorSeed);
    ParticleEffects().Clear(particle_system);
    Prewarm(kEditorPrewarmSeconds);
}

void SOParticleEmitter::UpdateBounds() {
    SetBounds(ParticleEffects().GetRadiusAround(particle_system, transform.stage_position));
}

void SOParticleEmitter::SetBounds(float r) {
    const float* p = transform.stage_position;
    for (int i = 0; i < 3; i++) {
        bounds[i] = p[i];
        bounds[4 + i] = p[i] - r;
        bounds[7 + i] = p[i] + r;
    }
    bounds[3] = r;
    ParticleEffectService& effects = ParticleEffects();
    if (effects.GetParticleCount(particle_system) >= 1) effects.GetBounds(particle_system, bounds + 4);
    NoteSpatialFieldsChanged();
}

void SOParticleEmitter::Update(float frame_time) {
    emit_timer += frame_time;
    if (emit_timer >= emit_interval) {
        emit_timer -= emit_interval;
        EmitOnce();
    }
    ParticleEffects().Update(particle_system, frame_time);
    // The radius walks every particle: it is measured once for the visibility and the bounds.
    const float r = RefreshRadius();
    SetBounds(r);
    // The spatial database entry follows the new bounds.
    if (stage && stage->parts) stage->parts->OnObjectMoved(stage, this);
}

void SOParticleEmitter::SetEffect(ParticleEffect* new_effect) {
    if (new_effect == effect) return;
    effect = new_effect;
    ResizePools();
}

void SOParticleEmitter::SetEmitInterval(float seconds) {
    if (seconds == emit_interval) return;
    emit_interval = seconds > kShortestInterval ? seconds : kShortestInterval;
    ResizePools();
}

void SOParticleEmitter::SetEffectAndInterval(ParticleEffect* new_effect, float seconds) {
    effect = new_effect;
    emit_interval = seconds;
    ResizePools();
}

void SOParticleEmitter::EmitOnce() {
    if (!effect) return;
    if (number_of_times_to_emit >= 0 && emit_count >= number_of_times_to_emit) return;
    emit_count++;
    ParticleSpawnParameters spawn;
    spawn.system = particle_system;
    for (int i = 0; i < 3; i++) {
        spawn.position[i] = transform.stage_position[i];
        spawn.velocity[i] = 0.0f;
    }
    ParticleOrientationFromAngles(transform.angles[0], transform.angles[1], transform.angles[2], spawn.orientation);
    spawn.scale = transform.GetStageScale();
    spawn.alpha = particle_spawn_alpha;
    spawn.owner = nullptr;
    spawn.play_sounds = true;
    spawn.time_offset = 0.0f;
    ParticleEffects().SpawnEffect(effect, spawn);
}

void SOParticleEmitter::Prewarm(float seconds) {
    const double steps = static_cast<double>(seconds) / kPrewarmStep;
    int n = steps >= 1.0 ? static_cast<int>(steps < kMaxPrewarmSteps ? steps : kMaxPrewarmSteps) : 0;
    if (emit_interval > 0.1f) n *= 2;
    if (n >= 1) {
        const float step = seconds / static_cast<float>(n);
        for (int i = 0; i < n; i++) {
            emit_timer += step;
            if (emit_timer >= emit_interval) {
                emit_timer -= emit_interval;
                EmitOnce();
            }
            ParticleEffects().Update(particle_system, step);
        }
    }
    RefreshRadius();
}

void SOParticleEmitter::ResizePools() {
    ParticleEffects().ResizePoolsForEffect(particle_system, effect, emit_interval);
}

float SOParticleEmitter::RefreshRadius() {
    const float r = ParticleEffects().GetRadiusAround(particle_system, transform.stage_position);
    visibility_radius = r > kMinimumRadius ? r : kMinimumRadius;
    return r;
}

bool SOParticleEmitter::MatchesKindSearchText(const char* text) const {
    return effect && strstr(ParticleEffects().GetEffectName(effect), text);
}
