// What positional sounds use of a stage: listener, game time and the two play operations.
#include "engine/audio_input_services/audio/sound_stage.h"

#include <cmath>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"

namespace {

constexpr float kShortSoundSeconds = 0.5f;

vec3_t Normalized(const vec3_t& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float ClampFrequency(float frequency) {
    if (frequency < 0.4f) return 0.4f;
    if (frequency > 1.5f) return 1.5f;
    return frequency;
}

uint64_t PlayThroughManager(dr_sound_t* sound, float volume, float pan, float frequency, float delay_seconds) {
    AudioManager& manager = AudioManager::Get();
    if (delay_seconds > 0.0f) return manager.PlaySoundDelayed(sound, false, delay_seconds, volume, pan, frequency);
    return manager.PlaySound(sound, volume, pan, frequency);
}

}  // namespace

vec3_t SoundStageObject::GetPosition() const {
    const float* m = GetSoundWorldMatrix();
    return {m[3], m[7], m[11]};
}

SoundStage::SoundStage() { sound_list.Initialize(this); }

SoundStage::~SoundStage() { sound_list.StopAll(); }

void SoundStage::SetSoundListener(const vec3_t& position, const vec3_t& forward, const vec3_t& up,
                             float distance_offset) {
    listener.position = position;
    listener.forward = Normalized(forward);
    listener.up = Normalized(up);
    listener.right = Cross(listener.forward, listener.up);
    listener.distance_offset = distance_offset;
}

uint64_t SoundStage::PlaySoundAtPosition(dr_sound_t* sound, const vec3_t& position, SoundStageObject* owner,
                                         bool looping,
                                    float volume, float frequency, float delay_seconds, float outer_radius,
                                    float inner_radius) {
    if (!sound) return 0;
    if (outer_radius < 1.0f) outer_radius = 1000.0f;
    if (inner_radius < 1.0f) inner_radius = outer_radius * 0.5f;
    float heard = volume;
    float pan = 0.0f;
    sound_list.ComputeVolumeAndPan(&heard, &pan, position, outer_radius, inner_radius);
    if (heard <= 0.0f && sound->duration < kShortSoundSeconds) return 0;
    const uint64_t channel = PlayThroughManager(sound, heard, pan, ClampFrequency(frequency), delay_seconds);
    if (channel && looping) dr->audio->DR_Audio_SetChannelLooping(channel, true);
    StageSoundEntry* entry =
        sound_list.AddPositionalSound(sound, owner, position, channel, volume, looping, outer_radius);
    if (entry) entry->inner_radius = inner_radius;
    return channel;
}

uint64_t SoundStage::PlaySoundPositionless(dr_sound_t* sound, SoundStageObject* owner, bool looping, float volume,
                                           float pan,
                                      float frequency, float delay_seconds) {
    if (!sound) return 0;
    if (volume <= 0.0f && sound->duration < kShortSoundSeconds) return 0;
    const uint64_t channel = PlayThroughManager(sound, volume, pan, ClampFrequency(frequency), delay_seconds);
    if (channel && looping) dr->audio->DR_Audio_SetChannelLooping(channel, true);
    sound_list.AddPositionlessSound(sound, owner, channel, looping, volume);
    return channel;
}

void SoundStage::Update(float frame_seconds) {
    time_milliseconds += static_cast<int32_t>(std::lround(frame_seconds * 1000.0f));
    sound_list.Update(frame_seconds);
}

SoundStage* SoundStage::GetActive() {
    if (!DRI_DataExports.GetActiveStage) return nullptr;
    return static_cast<SoundStage*>(DRI_DataExports.GetActiveStage());
}
