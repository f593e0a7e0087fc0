// The audio manager: volumes, the music hook and the focus fade over the engine's audio services.
#include "engine/audio_input_services/audio/audio_manager.h"

#include <cmath>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"

namespace {

constexpr float kInitialVolume = 0.75f;
constexpr float kStopFadeSeconds = 2.0f;
constexpr float kSmallSlideSeconds = 0.1f;

float Clamp01(float value) {
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

bool FeatureExists(const char* token) {
    return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token);
}

}  // namespace

AudioManager& AudioManager::Get() {
    static AudioManager manager;
    return manager;
}

dr_sound_t* AudioManager::MapMusic(dr_sound_t* track) { return music_hook ? music_hook(track) : track; }

bool AudioManager::Initialize() {
    dr->DR_Log(3, "AudioManager::Initialize.");
    ResetVolumes();
    print_played_sounds = FeatureExists("PRINT_PLAYED_SOUNDS");
    return true;
}

void AudioManager::ResetVolumes() {
    sound_volume = kInitialVolume;
    music_volume = kInitialVolume;
    if (FeatureExists("LOW_INITIAL_VOLUME")) {
        sound_volume *= 0.5f;
        music_volume *= 0.5f;
    }
}

uint64_t AudioManager::PlaySound(dr_sound_t* sound, float volume, float pan, float frequency) {
    if (!sound) return 0;
    if (print_played_sounds) {
        dr->DR_DebugPrint("Playing sound '%s' with volume %g and frequency multiplier %g.", sound->name, volume,
                          frequency);
    }
    return dr->audio->DR_Audio_PlaySound(sound, Clamp01(volume) * sound_volume, pan, frequency);
}

uint64_t AudioManager::PlaySoundDelayed(dr_sound_t* sound, bool use_music_volume, float delay_seconds, float volume,
                                        float pan, float frequency) {
    if (!sound) return 0;
    const float scaled = Clamp01(volume) * (use_music_volume ? music_volume : sound_volume);
    if (print_played_sounds) {
        dr->DR_DebugPrint("Playing sound delayed (%g secs) '%s' with volume %g and frequency multiplier %g.",
                          delay_seconds, sound->name, scaled, frequency);
    }
    return dr->audio->DR_Audio_PlaySoundDelayed(sound, false, scaled, pan, frequency, delay_seconds);
}

void AudioManager::PlayMusic(dr_sound_t* track) {
    dr_sound_t* mapped = MapMusic(track);
    if (mapped) {
        if (print_played_sounds) dr->DR_DebugPrint("Playing music '%s'..", mapped->name);
        dr->audio->DR_Audio_PlayMusic(mapped, music_volume, 0.0f);
        return;
    }
    MapMusic(nullptr);
    dr->audio->DR_Audio_StopMusic(kStopFadeSeconds);
}

void AudioManager::PlayMusicByName(const char* name) {
    if (!name || !name[0]) return;
    // No sound of that name (sound switched off): the music that plays goes on.
    if (dr_sound_t* track = dr->audio->DR_Audio_GetSound(name)) PlayMusic(track);
}

void AudioManager::StopMusic(float fade_out_seconds) {
    MapMusic(nullptr);
    dr->audio->DR_Audio_StopMusic(fade_out_seconds);
}

void AudioManager::ChangeMusic(dr_sound_t* track, float fade_in_seconds, float fade_out_seconds) {
    dr_sound_t* mapped = MapMusic(track);
    if (!mapped) {
        dr->audio->DR_Audio_StopMusic(fade_out_seconds);
        return;
    }
    if (mapped == dr->audio->DR_Audio_GetPlayingMusic()) {
        music_volume = Clamp01(music_volume);
        dr->audio->DR_Audio_SlideMusicVolume(music_volume, fade_in_seconds);
        return;
    }
    dr->audio->DR_Audio_StopMusic(fade_out_seconds);
    dr->audio->DR_Audio_PlayMusic(mapped, music_volume, fade_in_seconds);
}

void AudioManager::SetMusicVolume(float volume, float slide_seconds) {
    music_volume = Clamp01(volume);
    dr->audio->DR_Audio_SlideMusicVolume(music_volume, slide_seconds);
}

void AudioManager::SetMusicVolumeSmoothly(float volume) {
    const float difference = std::fabs(volume - music_volume);
    if (difference == 0.0f) return;
    music_volume = Clamp01(volume);
    const float seconds = difference < kSmallSlideSeconds ? kSmallSlideSeconds : std::fmin(difference, 1.0f);
    dr->audio->DR_Audio_SlideMusicVolume(music_volume, seconds);
}

void AudioManager::Update(float frame_seconds) {
    if (mute_when_not_in_focus) {
        const bool active = application_active ? application_active() : true;
        global_volume = Clamp01(global_volume + (active ? frame_seconds : -frame_seconds));
    } else {
        global_volume = 1.0f;
    }
    dr->audio->DR_Audio_SetGlobalVolume(global_volume);
}
