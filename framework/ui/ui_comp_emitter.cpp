// The emitter component: plays particle effects inside a screen's UI. It owns a particle
// system, spawns its effect at a fixed interval while emitting, advances and draws the live
// particles every frame, and lets game code spawn any effect at a screen point into it.
#include "framework/ui/ui_comp_emitter.h"

#include <cmath>

#include "framework/services/particle_effect_service.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_value.h"

namespace {

const int32_t kBitmapParticles = 128, kModelParticles = 16, kTextParticles = 16;
const int32_t kSpawnAtBitmapParticles = 1024;
const float kLayoutSize = 16.0f;
const float kSimulationStep = 0.05f;
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
const float kIdentity[4] = {1.0f, 0.0f, 0.0f, 0.0f};

// The spawn of one effect into the emitter's system: position in the component's own unscaled
// coordinates, orientation (w, x, y, z), the size and alpha factors, no owner.
void Spawn(ParticleSystem* system, ParticleEffect* spawned, const float* position, const float* orientation,
           float factor, float second_factor, bool play_sounds, float start_time_offset) {
    if (!spawned) return;
    ParticleSpawnParameters spawn;
    spawn.system = system;
    for (int i = 0; i < 3; i++) spawn.position[i] = position[i];
    for (int i = 0; i < 4; i++) spawn.orientation[i] = orientation[i];
    spawn.scale = factor;
    spawn.alpha = second_factor;
    spawn.owner = nullptr;
    spawn.play_sounds = play_sounds;
    spawn.time_offset = start_time_offset;
    ParticleEffects().SpawnEffect(spawned, spawn);
}

}  // namespace

// ---- Emitter

UICompEmitter::UICompEmitter()
    : effect(nullptr),
      emitting(false),
      play_sounds(true),
      initial_simulation_time(0.0f),
      time_interval(0.0f),
      emission_clock(0.0f),
      particles(ParticleEffects().CreateSystem(kBitmapParticles, kModelParticles, kTextParticles, false)) {
    type = kType;
    interactive = false;
}

UICompEmitter::~UICompEmitter() {
    ParticleEffects().DestroySystem(particles);
    particles = nullptr;
}

void UICompEmitter::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(list, "emitter.effect",
                                   new UIValueEffect(UI_MEMBER(UICompEmitter, effect), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "emitter.emitting",
                                   new UIValueBoolean(UI_MEMBER(UICompEmitter, emitting), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "emitter.play_sounds",
                                   new UIValueBoolean(UI_MEMBER(UICompEmitter, play_sounds), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "emitter.initial_simulation_time",
                                   new UIValueFloat(UI_MEMBER(UICompEmitter, initial_simulation_time), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "emitter.time_interval",
                                   new UIValueFloat(UI_MEMBER(UICompEmitter, time_interval), UIVALUE_SAVED));
}

UIComp* UICompEmitter::Clone(const char* new_name) {
    UICompEmitter* copy = new UICompEmitter;
    InitClone(copy, new_name);
    return copy;
}

void UICompEmitter::Update(float dt) {
    ParticleEffects().Update(particles, dt);
    const float interval = time_interval;
    if (!(interval > 0.0f) || !active || !emitting) return;
    emission_clock += dt;
    if (emission_clock < interval) return;
    // One spawn per update at most: the clock keeps the excess for the next updates.
    emission_clock -= interval;
    Spawn(particles, effect, kOrigin, kIdentity, 1.0f, 1.0f, play_sounds, -emission_clock);
}

void UICompEmitter::Draw() {
    UpdateScale();
    ParticleEffectService& effects = ParticleEffects();
    effects.SetAlpha(particles, GetFinalAlpha());
    static const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, view[3] = {0, 0, 1};
    effects.DrawImmediate(particles, right, up, view, kOrigin);
}

void UICompEmitter::OnRefreshed() {
    const float ahead = initial_simulation_time;
    for (float simulated = 0.0f; simulated < ahead; simulated += kSimulationStep) Update(kSimulationStep);
}

void UICompEmitter::ResizeToDesignerPointer(float dt) {
    (void)dt;
    float window_width = 0.0f, window_height = 0.0f;
    UIHost::GetWindowSize(&window_width, &window_height);
    if (window_width <= 0.0f) return;
    time_interval = 2.0f * UIHost::Instance().mouse_x / window_width;
}

void UICompEmitter::Refresh() {
    features_available = ProgramInfo::MeetsRequirements(required_features.text, required_control_interfaces.text);
    if (visibility_animation_state == 0) visibility_value = visible ? 1.0f : 0.0f;
    UpdateText();
    UpdateLayout();
    UpdateScale();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
    if (effect) ParticleEffects().ResizePoolsForEffect(particles, effect, time_interval);
    OnRefreshed();
}

bool UICompEmitter::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompEmitter* source = dynamic_cast<const UICompEmitter*>(template_comp_in);
    if (source) {
        effect = source->effect;
        time_interval = source->time_interval;
        initial_simulation_time = source->initial_simulation_time;
        play_sounds = source->play_sounds;
    }
    UpdateLayout();
    return true;
}

void UICompEmitter::UpdateLayout() {
    width = kLayoutSize;
    height = kLayoutSize;
    width_before_scaling = kLayoutSize;
    height_before_scaling = kLayoutSize;
    UpdateScale();
    width = kLayoutSize * final_scale;
    height = kLayoutSize * final_scale;
}

void UICompEmitter::SetEffect(ParticleEffect* new_effect) {
    effect = new_effect;
    if (effect) ParticleEffects().ResizePoolsForEffect(particles, effect, time_interval);
}

void UICompEmitter::SpawnEffectAt(ParticleEffect* spawned, float x, float y, bool play, float angle,
                                  float start_time_offset, float factor) {
    ParticleEffectService& effects = ParticleEffects();
    if (effects.GetBitmapPoolCapacity(particles) <= kSpawnAtBitmapParticles - 1) {
        effects.ResizePools(particles, kSpawnAtBitmapParticles, kModelParticles, kTextParticles);
    }
    float left = 0.0f, top = 0.0f;
    GetTopLeft(&left, &top);
    const float s = final_scale;
    const float position[3] = {(x - left) / s, (y - top) / s, 0.0f};
    const float orientation[4] = {std::cos(angle * 0.5f), 0.0f, 0.0f, std::sin(angle * 0.5f)};
    Spawn(particles, spawned, position, orientation, factor, 1.0f, play && play_sounds, start_time_offset);
}
