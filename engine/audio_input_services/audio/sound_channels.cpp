// Channels and music: the channel table, the music track and their per-frame update.
#include "engine/audio_input_services/audio/sound_channels.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/core/engine_state.h"
#include "engine/core/service_messages.h"

namespace {

// A voice counts as playing until this long before the sound's end, without asking.
constexpr int32_t kEndMarginMilliseconds = 100;
constexpr float kVolumeChangeEpsilon = 0.0001f;
constexpr float kMusicVolumeEpsilon = 0.01f;
constexpr float kMusicSwitchFadeSeconds = 1.0f;
constexpr float kMusicStopTarget = -0.01f;
constexpr float kSilentVolume = 0.000001f;
constexpr float kMusicFadeInWarning = 10.0f;
constexpr float kMusicFadeOutWarning = 7.0f;

dr_audio_state_t state;

void ResetState() {
    memset(&state, 0, sizeof(state));
    state.next_id = 1;
    state.music_volume = 1.0f;
    state.global_volume = 1.0f;
}

struct StateInitializer {
    StateInitializer() { ResetState(); }
} state_initializer;

SoundImplementation* Implementation() {
    SoundImplementation* installed = DRI_SOUNDS_GetImplementation();
    return installed ? installed : DRI_SOUNDS_NullImplementation();
}

bool Disabled() { return DRI_SOUNDS_IsDisabled(); }

bool DeveloperMode() { return DRI_Engine.developer_mode; }

int32_t Now() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }

float Clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

bool IsPlaceholder(const dr_sound_t* sound) { return sound->name && sound->name[0] == '!'; }

int Find(uint64_t id) {
    if (id == 0) return -1;
    for (int i = 0; i < state.count; i++) {
        if (state.channels[i].id == id) return i;
    }
    return -1;
}

dr_sound_channel_t* FindChannel(uint64_t id) {
    const int index = Find(id);
    return index < 0 ? nullptr : &state.channels[index];
}

// Clears the entry; the last entry in use moves into its place.
void Remove(int index) {
    if (index < 0 || index >= state.count) return;
    const int last = state.count - 1;
    if (index != last) state.channels[index] = state.channels[last];
    memset(&state.channels[last], 0, sizeof(dr_sound_channel_t));
    state.count = last;
}

// Stores the volume and passes it on when it changed by at least the smallest step.
void ApplyChannelVolume(dr_sound_channel_t* channel, float volume) {
    volume = DRI_SOUNDS_SnapVolume(Clamp(volume, 0.0f, 1.0f));
    if (std::fabs(volume - channel->volume) < kVolumeChangeEpsilon) return;
    channel->volume = volume;
    if (channel->started) Implementation()->SetVoiceVolume(channel->voice, volume);
}

// Starts a voice for the entry at *index, which may move while finished voices are removed.
uint64_t StartChannelAt(int* index, dr_sound_t* sound, float volume, float pan, float frequency, bool loop) {
    if (*index < 0 || *index >= DRI_SOUND_CHANNELS || !sound || !sound->data) return 0;
    const uint64_t id = state.channels[*index].id;
    const int32_t now = Now();
    if (sound->last_start_time != 0 && now - sound->last_start_time < DRI_SOUND_RESTART_MILLISECONDS) return 0;

    int voices = 0;
    for (int i = 0; i < state.count;) {
        dr_sound_channel_t* channel = &state.channels[i];
        if (!channel->started || channel->sound != sound) {
            i++;
            continue;
        }
        if (DRI_SOUNDS_RefreshChannel(channel, now)) continue;  // the index holds another entry now
        voices++;
        i++;
    }
    *index = Find(id);
    if (*index < 0 || voices >= DRI_SOUND_VOICES_PER_SOUND) return 0;

    volume = DRI_SOUNDS_SnapVolume(volume);
    const uint64_t voice = Implementation()->Play(sound, loop, volume, pan, frequency);
    if (voice == 0) return 0;
    sound->last_start_time = now;
    dr_sound_channel_t* channel = &state.channels[*index];
    channel->voice = voice;
    channel->pan = pan;
    channel->frequency = frequency;
    channel->start_time = now;
    channel->sound = sound;
    channel->volume = volume;
    channel->sliding = 0;
    channel->stop_at_end = 0;
    channel->looping = loop ? 1 : 0;
    channel->started = 1;
    channel->paused = 0;
    return channel->id;
}

// Whether the entry still plays; a finished one is removed (the answer is then false).
bool ChannelSurvives(int index) {
    dr_sound_channel_t* channel = &state.channels[index];
    if (!channel->started || channel->looping) return true;
    if (Implementation()->IsVoicePlaying(channel->voice)) return true;
    Remove(index);
    return false;
}

void StartMusicFade(float start, float target, float seconds, bool stopping) {
    state.music_fading = true;
    state.music_fade_start = start;
    state.music_fade_target = target;
    state.music_fade_duration = seconds;
    state.music_fade_elapsed = 0.0f;
    state.music_stopping = stopping;
}

// The current track fades out over a second and then stops, unless it stops already.
void FadeOutCurrentMusic() {
    if (state.current_music && !state.music_stopping) {
        StartMusicFade(state.music_volume, kMusicStopTarget, kMusicSwitchFadeSeconds, true);
    }
}

void UpdateMusic(float delta) {
    if (state.music_paused) return;
    const float old_volume = state.music_volume;
    if (state.music_fading) {
        state.music_fade_elapsed += delta;
        const float duration = state.music_fade_duration;
        const float f = duration > 0.0f ? Clamp(state.music_fade_elapsed / duration, 0.0f, 1.0f) : 1.0f;
        state.music_volume = Clamp((1.0f - f) * state.music_fade_start + f * state.music_fade_target, 0.0f, 1.0f);
        if (state.music_fade_elapsed >= duration) {
            state.music_fading = false;
            if (state.music_stopping && state.current_music) {
                Implementation()->StopMusic();
                state.current_music = nullptr;
                state.music_stopping = false;
            }
        }
    }
    if (!state.current_music && state.requested_music) {
        if (state.requested_fade_in > 0.0f) {
            StartMusicFade(0.0f, state.requested_volume, state.requested_fade_in, false);
            state.music_volume = 0.0f;
        } else {
            state.music_volume = state.requested_volume;
        }
        dr_sound_t* track = state.requested_music;
        if (track->data) Implementation()->PlayMusic(track, DRI_SOUNDS_SnapVolume(state.music_volume));
        state.current_music = track;
        state.music_stopping = false;
        state.requested_music = nullptr;
    }
    if (state.current_music && state.music_volume != old_volume) {
        Implementation()->SetMusicVolume(DRI_SOUNDS_SnapVolume(state.music_volume));
    }
}

}  // namespace

const dr_audio_state_t* DRI_SOUNDS_GetAudioState() { return &state; }

void DRI_SOUNDS_ResetAudioState() { ResetState(); }

void DRI_SOUNDS_ClearChannels() {
    memset(state.channels, 0, sizeof(state.channels));
    state.count = 0;
}

float DRI_SOUNDS_GetGlobalVolume() { return state.global_volume; }

float DRI_SOUNDS_SnapVolume(float volume) {
    if (volume < 0.001f) return 0.0f;
    if (volume > 0.999f) return 1.0f;
    return volume;
}

int DRI_SOUNDS_RefreshChannel(dr_sound_channel_t* channel, int32_t now) {
    if (!channel || channel->id == 0 || !channel->started) return 0;
    const int index = static_cast<int>(channel - state.channels);
    if (!channel->sound) {
        Remove(index);
        return 1;
    }
    const int32_t length = static_cast<int32_t>(channel->sound->duration * 1000.0f) - kEndMarginMilliseconds;
    if (now - channel->start_time < length) return 0;
    if (Implementation()->IsVoicePlaying(channel->voice)) return 0;
    Remove(index);
    return 1;
}

int DRI_SOUNDS_AllocateChannel() {
    int index = -1;
    for (int i = 0; i < state.count && index < 0; i++) {
        if (state.channels[i].id == 0) index = i;
    }
    if (index < 0) {
        const int32_t now = Now();
        for (int i = 0; i < state.count;) {
            if (!DRI_SOUNDS_RefreshChannel(&state.channels[i], now)) i++;
        }
        for (int i = 0; i < DRI_SOUND_CHANNELS && index < 0; i++) {
            if (state.channels[i].id == 0) index = i;
        }
    }
    if (index < 0) return -1;
    dr_sound_channel_t* channel = &state.channels[index];
    memset(channel, 0, sizeof(*channel));
    channel->id = state.next_id++;
    if (index + 1 > state.count) state.count = index + 1;
    return index;
}

uint64_t DRI_SOUNDS_StartChannel(int index, dr_sound_t* sound, float volume, float pan, float frequency, bool loop) {
    return StartChannelAt(&index, sound, volume, pan, frequency, loop);
}

uint64_t DR_Audio_PlaySound(dr_sound_t* sound, float volume, float pan, float frequency) {
    if (!sound || !sound->name || IsPlaceholder(sound) || Disabled()) return 0;
    volume = Clamp(volume, 0.0f, 1.0f);
    pan = Clamp(pan, -1.0f, 1.0f);
    frequency = Clamp(frequency, 0.25f, 1.5f);
    if (!sound->data) return 0;
    int index = DRI_SOUNDS_AllocateChannel();
    if (index < 0) return 0;
    const uint64_t id = state.channels[index].id;
    const uint64_t started = StartChannelAt(&index, sound, volume, pan, frequency, false);
    if (started == 0) Remove(Find(id));
    return started;
}

uint64_t DR_Audio_PlaySoundDelayed(dr_sound_t* sound, bool loop, float volume, float pan, float frequency,
                                   float delay_seconds) {
    if (!sound || !sound->name || IsPlaceholder(sound) || Disabled()) return 0;
    volume = Clamp(volume, 0.0f, 1.0f);
    pan = Clamp(pan, -1.0f, 1.0f);
    frequency = Clamp(frequency, 0.25f, 1.5f);
    if (!sound->data) return 0;
    int index = -1;
    if (delay_seconds <= 0.0f) {
        index = DRI_SOUNDS_AllocateChannel();
        if (index < 0) return 0;
        const uint64_t id = state.channels[index].id;
        const uint64_t started = StartChannelAt(&index, sound, volume, pan, frequency, loop);
        if (started == 0) Remove(Find(id));
        return started;
    }
    if (delay_seconds > DRI_SOUND_DELAY_WARNING_SECONDS) {
        SERVICE_POPUP(1, "Trying to play sound '%s' with too long delay %.1fs (warning triggers at %.0fs)", sound->name,
                    delay_seconds, static_cast<double>(DRI_SOUND_DELAY_WARNING_SECONDS));
    }
    index = DRI_SOUNDS_AllocateChannel();
    if (index < 0) return 0;
    dr_sound_channel_t* channel = &state.channels[index];
    channel->start_time = Now() + static_cast<int32_t>(delay_seconds * 1000.0f);
    channel->voice = 0;
    channel->volume = volume;
    channel->pan = pan;
    channel->frequency = frequency;
    channel->sound = sound;
    channel->looping = loop ? 1 : 0;
    return channel->id;
}

bool DR_Audio_IsChannelPlaying(uint64_t channel) {
    if (Disabled()) return false;
    const int index = Find(channel);
    return index >= 0 && ChannelSurvives(index);
}

dr_sound_t* DR_Audio_GetChannelSound(uint64_t channel) {
    if (Disabled()) return nullptr;
    const int index = Find(channel);
    if (index < 0) return nullptr;
    dr_sound_t* sound = state.channels[index].sound;
    return ChannelSurvives(index) ? sound : nullptr;
}

void DR_Audio_StopChannel(uint64_t channel) {
    if (Disabled()) return;
    const int index = Find(channel);
    if (index < 0) return;
    if (state.channels[index].started) Implementation()->StopVoice(state.channels[index].voice);
    Remove(index);
}

void DR_Audio_StopChannelWithFade(uint64_t channel, float seconds) {
    if (Disabled()) return;
    const int index = Find(channel);
    if (index < 0) return;
    dr_sound_channel_t* entry = &state.channels[index];
    if (!entry->started) {
        Remove(index);
        return;
    }
    entry->sliding = 1;
    entry->stop_at_end = 1;
    entry->slide_start = entry->volume;
    entry->slide_target = 0.0f;
    entry->slide_elapsed = 0.0f;
    entry->slide_duration = seconds;
}

void DR_Audio_SlideChannelVolume(uint64_t channel, float target_volume, float seconds) {
    if (Disabled()) return;
    if (target_volume < kVolumeChangeEpsilon) {
        DR_Audio_StopChannelWithFade(channel, seconds);
        return;
    }
    dr_sound_channel_t* entry = FindChannel(channel);
    if (!entry) return;
    const float target = DRI_SOUNDS_SnapVolume(Clamp(target_volume, 0.0f, 1.0f));
    if (std::fabs(target - entry->volume) < kVolumeChangeEpsilon) return;
    if (entry->sliding && entry->stop_at_end) return;
    if (!entry->started) {
        entry->volume = target;
        return;
    }
    entry->sliding = 1;
    entry->stop_at_end = 0;
    entry->slide_start = entry->volume;
    entry->slide_target = target;
    entry->slide_elapsed = 0.0f;
    entry->slide_duration = seconds;
}

void DR_Audio_SetChannelVolume(uint64_t channel, float volume) {
    if (Disabled()) return;
    dr_sound_channel_t* entry = FindChannel(channel);
    if (entry) ApplyChannelVolume(entry, volume);
}

void DR_Audio_SetChannelPan(uint64_t channel, float pan) {
    if (Disabled()) return;
    dr_sound_channel_t* entry = FindChannel(channel);
    if (!entry) return;
    entry->pan = Clamp(pan, -1.0f, 1.0f);
    if (entry->started) Implementation()->SetVoicePan(entry->voice, entry->pan);
}

void DR_Audio_SetChannelFrequency(uint64_t channel, float frequency) {
    if (Disabled()) return;
    dr_sound_channel_t* entry = FindChannel(channel);
    if (!entry) return;
    entry->frequency = Clamp(frequency, 0.25f, 1.5f);
    if (entry->started) Implementation()->SetVoiceFrequency(entry->voice, entry->frequency);
}

void DR_Audio_SetChannelLooping(uint64_t channel, bool looping) {
    if (Disabled()) return;
    dr_sound_channel_t* entry = FindChannel(channel);
    if (!entry || !entry->started || (entry->looping != 0) == looping) return;
    entry->looping = looping ? 1 : 0;
    Implementation()->SetVoiceLooping(entry->voice, looping);
}

void DR_Audio_SetChannelPaused(uint64_t channel, bool paused) {
    if (Disabled()) return;
    dr_sound_channel_t* entry = FindChannel(channel);
    if (!entry || !entry->started || (entry->paused != 0) == paused) return;
    entry->paused = paused ? 1 : 0;
    Implementation()->SetVoicePaused(entry->voice, paused);
}

void DR_Audio_SetGlobalVolume(float volume) {
    if (Disabled()) return;
    volume = DRI_SOUNDS_SnapVolume(volume);
    if (volume > 1.0f) volume = 1.0f;
    if (volume == state.global_volume) return;
    state.global_volume = volume;
    Implementation()->SetGlobalVolume(volume);
}

void DR_Audio_PlayMusic(dr_sound_t* sound, float volume, float fade_in_seconds) {
    if (!sound || Disabled()) return;
    if (DeveloperMode()) {
        if (fade_in_seconds > kMusicFadeInWarning) {
            SERVICE_POPUP(1, "DR_Audio_PlayMusic: fade_in_time is suspiciously high (%g)", fade_in_seconds);
        }
        if (volume < 0.0f || volume > 1.0f) {
            SERVICE_POPUP(1, "DR_Audio_PlayMusic: volume is out of range 0..1 (%g)", volume);
        }
    }
    volume = Clamp(volume, 0.0f, 1.0f);
    dr_sound_t* playing = DR_Audio_GetPlayingMusic();
    if (state.music_wanted && playing == sound) {
        if (state.requested_music) {
            state.requested_volume = DRI_SOUNDS_SnapVolume(volume);
        } else if (!(state.music_volume > 0.0f && volume > 0.0f &&
                     std::fabs(state.music_volume - volume) < kMusicVolumeEpsilon)) {
            StartMusicFade(state.music_volume, volume, kMusicSwitchFadeSeconds, false);
        }
        return;
    }
    if (state.music_wanted && playing) {
        state.music_wanted = false;
        state.requested_music = nullptr;
        FadeOutCurrentMusic();
    }
    if (IsPlaceholder(sound)) return;
    const float fade_in = std::fabs(volume) < kSilentVolume ? 0.0f : fade_in_seconds;
    if (!sound->data) {
        state.music_wanted = true;
        return;
    }
    state.requested_music = nullptr;
    FadeOutCurrentMusic();
    state.requested_music = sound;
    state.requested_fade_in = fade_in;
    state.requested_volume = DRI_SOUNDS_SnapVolume(volume);
    state.music_paused = false;
    state.music_wanted = true;
}

void DR_Audio_SlideMusicVolume(float target_volume, float seconds) {
    if (Disabled()) return;
    if (DeveloperMode()) {
        if (seconds > kMusicFadeInWarning) {
            SERVICE_POPUP(1, "DR_Audio_SlideMusicVolume: slide_time is suspiciously high (%g)", seconds);
        }
        if (target_volume < 0.0f || target_volume > 1.0f) {
            SERVICE_POPUP(1, "DR_Audio_SlideMusicVolume: target_volume is out of range 0..1 (%g)", target_volume);
        }
    }
    const float target = DRI_SOUNDS_SnapVolume(Clamp(target_volume, 0.0f, 1.0f));
    if (state.requested_music) {
        state.requested_volume = target;
        return;
    }
    if (state.music_volume > 0.0f && target > 0.0f && std::fabs(state.music_volume - target) < kMusicVolumeEpsilon) {
        return;
    }
    StartMusicFade(state.music_volume, target, seconds, state.music_stopping);
}

void DR_Audio_StopMusic(float fade_out_seconds) {
    if (Disabled() || !state.music_wanted) return;
    state.music_wanted = false;
    if (DeveloperMode() && fade_out_seconds > kMusicFadeOutWarning) {
        SERVICE_POPUP(1, "DR_Audio_StopMusic: fade_out_time is suspiciously high (%g)", fade_out_seconds);
    }
    state.requested_music = nullptr;
    if (state.current_music && !state.music_stopping) {
        StartMusicFade(state.music_volume, kMusicStopTarget, fade_out_seconds, true);
    }
}

dr_sound_t* DR_Audio_GetPlayingMusic() {
    if (state.requested_music) return state.requested_music;
    if (state.current_music && !state.music_stopping) return state.current_music;
    return nullptr;
}

void DR_Audio_SetMusicPaused(int paused) {
    if (Disabled()) return;
    const bool flag = paused != 0;
    if (flag == state.music_paused) return;
    state.music_paused = flag;
    Implementation()->SetMusicPaused(flag);
}

void DRI_SOUNDS_UpdateChannels(float delta_seconds) {
    const int32_t now = Now();
    // Each entry in use at the start is looked at once, wherever removals move it.
    uint64_t ids[DRI_SOUND_CHANNELS];
    const int count = state.count;
    for (int i = 0; i < count; i++) ids[i] = state.channels[i].id;
    for (int k = 0; k < count; k++) {
        int index = Find(ids[k]);
        if (index < 0) continue;
        dr_sound_channel_t* channel = &state.channels[index];
        if (!channel->sound) continue;
        if (!channel->started) {
            if (channel->start_time < now) {
                const uint64_t id = channel->id;
                if (StartChannelAt(&index, channel->sound, channel->volume, channel->pan, channel->frequency,
                                   channel->looping != 0) == 0) {
                    Remove(Find(id));
                }
            }
            continue;
        }
        if (!channel->sliding) continue;
        channel->slide_elapsed += delta_seconds;
        if (channel->slide_elapsed < channel->slide_duration) {
            const float f = Clamp(channel->slide_elapsed / channel->slide_duration, 0.0f, 1.0f);
            ApplyChannelVolume(channel, (1.0f - f) * channel->slide_start + f * channel->slide_target);
            continue;
        }
        channel->sliding = 0;
        if (channel->stop_at_end) {
            Implementation()->StopVoice(channel->voice);
            Remove(index);
            continue;
        }
        // The slide ends exactly on its target, however small the last step.
        channel->volume = channel->slide_target;
        Implementation()->SetVoiceVolume(channel->voice, channel->volume);
    }
}

void DRI_SOUNDS_Update() {
    if (Disabled()) return;
    const int32_t now = Now();
    float delta = static_cast<float>(now - state.last_update_time) * 0.001f;
    if (delta < 0.0f) delta = 0.0f;
    state.last_update_time = now;
    if (delta > 0.0f) DRI_SOUNDS_UpdateChannels(delta);
    UpdateMusic(delta);
}

void DRI_SOUNDS_BeginFrame() {
    if (SoundImplementation* installed = DRI_SOUNDS_GetImplementation()) installed->BeginFrame();
}

void DRI_SOUNDS_EndFrame() {
    if (SoundImplementation* installed = DRI_SOUNDS_GetImplementation()) installed->EndFrame();
}
