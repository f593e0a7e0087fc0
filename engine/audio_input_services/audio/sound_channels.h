// Channels and music: the table of 256 channels that remember what was asked of each voice
// (volume, pan, frequency, looping, pausing, slides, delayed starts), and the one music track
// with its fades. Main thread only; the main frame advances both once per frame.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/sound.h"

enum {
    DRI_SOUND_CHANNELS = 256,
    DRI_SOUND_RESTART_MILLISECONDS = 25,  // one sound starts at most once in this time
    DRI_SOUND_VOICES_PER_SOUND = 20,      // voices of one sound playing at once
    DRI_SOUND_DELAY_WARNING_SECONDS = 15,
};

// One entry of the channel table; id 0 marks a free entry.
struct dr_sound_channel_t {
    uint64_t id;
    uint64_t voice;          // 0 while the start is delayed
    dr_sound_t* sound;
    int32_t start_time;      // engine ms when the voice started, or when a delayed one is to start
    uint8_t started;
    uint8_t paused;
    float volume;
    float pan;
    float frequency;
    uint8_t sliding;
    uint8_t stop_at_end;     // the slide is a fade-out that stops the channel
    float slide_start;
    float slide_target;
    float slide_duration;
    float slide_elapsed;
    uint8_t looping;
};

// The channel table and the music state. Entries 0..count-1 are the ones in use.
struct dr_audio_state_t {
    dr_sound_channel_t channels[DRI_SOUND_CHANNELS];
    int32_t count;
    uint64_t next_id;            // from 1; ids are never reused within a run
    dr_sound_t* requested_music;
    float requested_fade_in;
    float requested_volume;
    dr_sound_t* current_music;
    bool music_fading;
    float music_fade_target;
    float music_fade_start;
    float music_fade_duration;
    float music_fade_elapsed;
    float music_volume;          // 1 at start
    bool music_stopping;         // the fade ends by stopping the current track
    bool music_paused;
    bool music_wanted;           // set by DR_Audio_PlayMusic, cleared by DR_Audio_StopMusic
    float global_volume;         // 1 at start
    int32_t last_update_time;    // ms of the last DRI_SOUNDS_Update
};

// The audio state, for the overlays and tests.
const dr_audio_state_t* DRI_SOUNDS_GetAudioState();
// Everything back to the state of a new run (channels, music, global volume, update time).
void DRI_SOUNDS_ResetAudioState();
// Forgets every channel (count 0); ids keep counting.
void DRI_SOUNDS_ClearChannels();
float DRI_SOUNDS_GetGlobalVolume();

// Below 0.001 becomes 0, above 0.999 becomes 1.
float DRI_SOUNDS_SnapVolume(float volume);

// Channel operations; an id of 0 or of a removed channel does nothing.
uint64_t DR_Audio_PlaySound(dr_sound_t* sound, float volume, float pan, float frequency);
uint64_t DR_Audio_PlaySoundDelayed(dr_sound_t* sound, bool loop, float volume, float pan, float frequency,
                                   float delay_seconds);
bool DR_Audio_IsChannelPlaying(uint64_t channel);
dr_sound_t* DR_Audio_GetChannelSound(uint64_t channel);
void DR_Audio_StopChannel(uint64_t channel);
void DR_Audio_StopChannelWithFade(uint64_t channel, float seconds);
void DR_Audio_SlideChannelVolume(uint64_t channel, float target_volume, float seconds);
void DR_Audio_SetChannelVolume(uint64_t channel, float volume);
void DR_Audio_SetChannelPan(uint64_t channel, float pan);
void DR_Audio_SetChannelFrequency(uint64_t channel, float frequency);
void DR_Audio_SetChannelLooping(uint64_t channel, bool looping);
void DR_Audio_SetChannelPaused(uint64_t channel, bool paused);
void DR_Audio_SetGlobalVolume(float volume);

// Music operations.
void DR_Audio_PlayMusic(dr_sound_t* sound, float volume, float fade_in_seconds);
void DR_Audio_SlideMusicVolume(float target_volume, float seconds);
void DR_Audio_StopMusic(float fade_out_seconds);
dr_sound_t* DR_Audio_GetPlayingMusic();
// Pauses (non-zero) or resumes (0) the music.
void DR_Audio_SetMusicPaused(int paused);

// The per-frame steps of the main frame: the implementation's frame begin, the audio update
// (channels, then music), and after drawing the implementation's frame end.
void DRI_SOUNDS_BeginFrame();
void DRI_SOUNDS_Update();
void DRI_SOUNDS_EndFrame();

// The update's and the plays' inner steps.
void DRI_SOUNDS_UpdateChannels(float delta_seconds);
// The entry index taken, or -1 when all 256 are in use and none has finished.
int DRI_SOUNDS_AllocateChannel();
// The id, or 0 when the voice could not start (the entry is left to the caller).
uint64_t DRI_SOUNDS_StartChannel(int index, dr_sound_t* sound, float volume, float pan, float frequency, bool loop);
// 1 when the entry's voice had finished and the entry was removed.
int DRI_SOUNDS_RefreshChannel(dr_sound_channel_t* channel, int32_t now);
