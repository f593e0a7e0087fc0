// The stage's sound list: distance falloff and pan from the sound listener, owners followed,
// sounds of vanished owners faded out and long-inaudible sounds stopped.
#include "engine/audio_input_services/audio/stage_sound_list.h"

#include <cmath>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/core/dr_api.h"

namespace {

constexpr float kAudibleVolume = 0.001f;
constexpr float kHalfPi = 1.57079632679f;

float Clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Short one-shot sounds are played but not kept.
bool WorthKeeping(dr_sound_t* sound, uint64_t channel, bool looping) {
    if (!sound || channel == 0) return false;
    return looping || sound->duration >= StageSoundList::kShortestKeptSeconds;
}

// The game time sounds are stamped with: the active stage's, else the list's own stage's.
int32_t StampTime(const SoundStage* own) {
    const SoundStage* active = SoundStage::GetActive();
    if (active) return active->GetTimeMilliseconds();
    return own ? own->GetTimeMilliseconds() : 0;
}

void SetPositionlessVolume(const StageSoundEntry& entry) {
    const float volume = Clamp(AudioManager::Get().sound_volume * entry.base_volume, 0.0f, 1.0f);
    dr->audio->DR_Audio_SetChannelVolume(entry.channel, volume);
}

}  // namespace

void StageSoundList::Initialize(SoundStage* owning_stage) {
    stage = owning_stage;
    entries.shrink = true;
}

StageSoundEntry* StageSoundList::AddPositionalSound(dr_sound_t* sound, SoundStageObject* owner, const vec3_t& position,
                                                    uint64_t channel, float base_volume, bool looping,
                                                    float outer_radius) {
    if (!WorthKeeping(sound, channel, looping)) return nullptr;
    StageSoundEntry entry;
    entry.owner.Set(owner);
    entry.channel = channel;
    entry.base_volume = base_volume;
    entry.local_offset =
        owner ? TransformPoint(owner->GetSoundInverseWorldMatrix(), position) : vec3_t{0.0f, 0.0f, 0.0f};
    entry.world_position = position;
    entry.outer_radius = outer_radius;
    entry.inner_radius = outer_radius * 0.5f;
    entry.positionless = false;
    entry.last_audible_time = StampTime(stage);
    entries.Add(entry);
    return &entries[entries.Count() - 1];
}

StageSoundEntry* StageSoundList::AddPositionlessSound(dr_sound_t* sound, SoundStageObject* owner, uint64_t channel,
                                                      bool looping, float base_volume) {
    if (!WorthKeeping(sound, channel, looping)) return nullptr;
    StageSoundEntry entry;
    entry.owner.Set(owner);
    entry.channel = channel;
    entry.base_volume = base_volume;
    entry.positionless = true;
    entry.last_audible_time = StampTime(stage);
    entries.Add(entry);
    return &entries[entries.Count() - 1];
}

void StageSoundList::ComputeVolumeAndPan(float* volume, float* pan, const vec3_t& position, float outer_radius,
                                         float inner_radius) const {
    SoundListener listener;
    if (stage) listener = stage->listener;
    const vec3_t relative = {position.x - listener.position.x, position.y - listener.position.y,
                             position.z - listener.position.z};
    const float right = Dot(relative, listener.right);
    const float ahead = Dot(relative, listener.forward);
    *pan = Clamp(std::atan2(right, std::fabs(ahead)) / kHalfPi, -1.0f, 1.0f);

    const float distance = std::sqrt(Dot(relative, relative));
    const float past_inner = distance - listener.distance_offset - inner_radius;
    const float span = outer_radius - inner_radius;
    // Radii that leave no room between them make a hard edge at the inner radius.
    const float t = span > 0.0f ? past_inner / span : (past_inner < 0.0f ? -1.0f : 1.0f);
    const float audible = Clamp(t < 0.0f ? 1.0f : 1.0f - std::fmin(t, 1.0f), 0.0f, 1.0f);
    const float gain = -std::log10((1.0f - audible) * 0.9f + 0.1f);
    *volume = Clamp(gain * *volume, 0.0f, 1.0f);
}

StageSoundEntry* StageSoundList::FindEntryByChannel(uint64_t channel) {
    if (channel == 0) return nullptr;
    for (int i = 0; i < entries.Count(); i++) {
        if (entries[i].channel == channel) return &entries[i];
    }
    return nullptr;
}

bool StageSoundList::UpdatePositional(int index, int32_t now) {
    StageSoundEntry& entry = entries[index];
    float volume = entry.base_volume;
    float pan = 0.0f;
    ComputeVolumeAndPan(&volume, &pan, entry.world_position, entry.outer_radius, entry.inner_radius);
    if (volume > kAudibleVolume) entry.last_audible_time = now;
    if (now - entry.last_audible_time <= STAGE_SOUND_INAUDIBLE_MILLISECONDS) {
        dr->audio->DR_Audio_SetChannelPan(entry.channel, pan);
        dr->audio->DR_Audio_SetChannelVolume(entry.channel,
                                             Clamp(volume * AudioManager::Get().sound_volume, 0.0f, 1.0f));
        return true;
    }
    dr->audio->DR_Audio_StopChannel(entry.channel);
    RemoveAt(index);
    return false;
}

void StageSoundList::Update(float) {
    const int32_t now = stage ? stage->GetTimeMilliseconds() : 0;
    for (int i = entries.Count() - 1; i >= 0; i--) {
        StageSoundEntry& entry = entries[i];
        if (!dr->audio->DR_Audio_IsChannelPlaying(entry.channel)) {
            RemoveAt(i);
            continue;
        }
        SoundStageObject* owner = static_cast<SoundStageObject*>(entry.owner.Get());
        if (!owner && entry.owner.object) {
            // The owner went away: its sound fades out and is forgotten.
            dr->audio->DR_Audio_StopChannelWithFade(entry.channel, kOwnerGoneFadeSeconds);
            RemoveAt(i);
            continue;
        }
        if (entry.positionless) {
            SetPositionlessVolume(entry);
            continue;
        }
        if (owner) entry.world_position = TransformPoint(owner->GetSoundWorldMatrix(), entry.local_offset);
        UpdatePositional(i, now);
    }
}

void StageSoundList::StopAll() {
    for (int i = 0; i < entries.Count(); i++) {
        dr->audio->DR_Audio_StopChannelWithFade(entries[i].channel, kOwnerGoneFadeSeconds);
    }
    entries.Clear();
}

void StageSoundList::RemoveAt(int index) {
    if (index < 0 || index >= entries.Count()) return;
    entries.RemoveAt(index);
}
