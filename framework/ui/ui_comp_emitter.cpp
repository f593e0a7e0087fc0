// The emitter component: plays particle effects inside a screen's UI. It owns a particle
// system, spawns its effect at a fixed interval while emitting, advances and draws the live
// particles every frame, and lets game code spawn any effect at a screen point into it.
#include "framework/ui/ui_comp_emitter.h"

#include <cmath>

#include "framework/flow/program_info.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_value.h"

namespace {

const int32_t kBitmapParticles = 128, kModelParticles = 16, kTextParticles = 16;
const int32_t kSpawnAtBitmapParticles = 1024;
const float kLayoutSize = 16.0f;
const float kSimulationStep = 0.05f;

}  // namespace

// ---- Particle system

EmitterParticleSystem::EmitterParticleSystem(int32_t bitmap_particles, int32_t model_particles, int32_t text_particles)
    : bitmap_pool_size(bitmap_particles), model_pool_size(model_particles), text_pool_size(text_particles) {}

void EmitterParticleSystem::ResizePools(int32_t bitmap_particles, int32_t model_particles, int32_t text_particles) {
    bitmap_pool_size = bitmap_particles;
    model_pool_size = model_particles;
    text_pool_size = text_particles;
    live_effects = 0;
}

void EmitterParticleSystem::ResizePoolsForEffect(const ParticleEffect* sized_for, float interval) {
    (void)sized_for, (void)interval;
    live_effects = 0;
}

void EmitterParticleSystem::Update(float dt) { simulated_seconds += dt; }

void EmitterParticleSystem::DrawInPlane(const float* right, const float* up, const float* view, const float* viewer) {
    (void)right, (void)up, (void)view, (void)viewer;
    draw_count++;
}

void EmitterParticleSystem::SpawnEffectWithParameters(const ParticleSpawnRecord& record) {
    if (!record.target || !record.effect) return;
    record.target->spawns.Add(record);
    record.target->live_effects++;
}

// ---- Emitter

UICompEmitter::UICompEmitter()
    : effect(nullptr),
      emitting(false),
      play_sounds(true),
      initial_simulation_time(0.0f),
      time_interval(0.0f),
      emission_clock(0.0f),
      particles(new EmitterParticleSystem(kBitmapParticles, kModelParticles, kTextParticles)) {
    type = kType;
    interactive = false;
    particles->belongs_to_stage = false;
}

UICompEmitter::~UICompEmitter() {
    delete particles;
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
    particles->Update(dt);
    const float interval = time_interval;
    if (!(interval > 0.0f) || !active || !emitting) return;
    emission_clock += dt;
    if (emission_clock < interval) return;
    // One spawn per update at most: the clock keeps the excess for the next updates.
    emission_clock -= interval;
    if (!effect) return;
    ParticleSpawnRecord record;
    record.target = particles;
    record.effect = effect;
    record.play_sounds = play_sounds;
    record.start_time_offset = -emission_clock;
    EmitterParticleSystem::SpawnEffectWithParameters(record);
}

void UICompEmitter::Draw() {
    UpdateScale();
    particles->alpha_multiplier = GetFinalAlpha();
    static const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, view[3] = {0, 0, 1}, viewer[3] = {0, 0, 0};
    particles->DrawInPlane(right, up, view, viewer);
}

void UICompEmitter::OnRefreshed() {
    const float ahead = initial_simulation_time;
    for (float simulated = 0.0f; simulated < ahead; simulated += kSimulationStep) Update(kSimulationStep);
}

void UICompEmitter::ResizeToDesignerPointer(float dt) {
    (void)dt;
    float window_width = 0.0f, window_height = 0.0f;
    ScreenManager::GetWindowSize(&window_width, &window_height);
    if (window_width <= 0.0f) return;
    time_interval = 2.0f * ScreenManager::Instance().mouse_x / window_width;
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
    if (effect) particles->ResizePoolsForEffect(effect, time_interval);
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
    if (effect) particles->ResizePoolsForEffect(effect, time_interval);
}

void UICompEmitter::SpawnEffectAt(ParticleEffect* spawned, float x, float y, bool play, float angle,
                                  float start_time_offset, float factor) {
    if (particles->bitmap_pool_size <= kSpawnAtBitmapParticles - 1) {
        particles->ResizePools(kSpawnAtBitmapParticles, kModelParticles, kTextParticles);
    }
    float left = 0.0f, top = 0.0f;
    GetTopLeft(&left, &top);
    const float s = final_scale;
    ParticleSpawnRecord record;
    record.target = particles;
    record.effect = spawned;
    record.position[0] = (x - left) / s;
    record.position[1] = (y - top) / s;
    record.position[2] = 0.0f;
    record.orientation[0] = std::cos(angle * 0.5f);
    record.orientation[1] = 0.0f;
    record.orientation[2] = 0.0f;
    record.orientation[3] = std::sin(angle * 0.5f);
    record.factor = factor;
    record.second_factor = 1.0f;
    record.play_sounds = play && play_sounds;
    record.start_time_offset = start_time_offset;
    EmitterParticleSystem::SpawnEffectWithParameters(record);
}
