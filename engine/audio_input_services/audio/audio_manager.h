// The audio front end game, framework and script code play sounds and music through: the user's
// sound and music volumes, the logging of played sounds and the fade of all audio while the
// application is not active. Main thread only.
#pragma once

#include <cstdint>

struct dr_sound_t;

// The one audio manager of the run (AudioManager::Get). It lives in the engine's audio area; the
// framework reaches up-layer answers through two hooks it sets at start-up: the application
// delegate's music mapping and the screen manager's application-active flag.
class AudioManager {
public:
    static AudioManager& Get();

    // Logs "AudioManager::Initialize.", resets the volumes and reads PRINT_PLAYED_SOUNDS; true.
    bool Initialize();
    // Both volumes 0.75, or 0.375 with the product feature LOW_INITIAL_VOLUME.
    void ResetVolumes();
    // The channel id, 0 when nothing plays. The volume is clamped to 0..1 and scaled by the sound
    // volume; pan and frequency are left to the engine.
    uint64_t PlaySound(dr_sound_t* sound, float volume, float pan, float frequency);
    // Not looping; scaled by the music volume when use_music_volume is set, else the sound volume.
    uint64_t PlaySoundDelayed(dr_sound_t* sound, bool use_music_volume, float delay_seconds, float volume, float pan,
                              float frequency);
    // The mapped track at the music volume; none stops the music over 2 seconds.
    void PlayMusic(dr_sound_t* track);
    // PlayMusic with the sound of that name (DR_Audio_GetSound, which keeps one reference to
    // it); nothing for a null or empty name or when no sound of that name can be had.
    void PlayMusicByName(const char* name);
    void StopMusic(float fade_out_seconds);
    // The track that already plays only slides to the music volume over the fade-in time;
    // another one replaces it (the old fading out, the new fading in).
    void ChangeMusic(dr_sound_t* track, float fade_in_seconds, float fade_out_seconds);
    void SetMusicVolume(float volume, float slide_seconds);
    // The options slider: small changes slide over 0.1 s, a full-range change over 1 s.
    void SetMusicVolumeSmoothly(float volume);
    // Once per frame: the global volume follows the application's focus at one unit per second
    // (when muting out of focus), and is handed to the engine.
    void Update(float frame_seconds);

    float sound_volume = 0.75f;
    float music_volume = 0.75f;
    float global_volume = 1.0f;
    bool print_played_sounds = false;
    bool mute_when_not_in_focus = true;  // the engine setting "mute_audio_when_window_not_in_focus"

    // The application delegate's music mapping: the track to play for the requested one, or
    // null; called with null when the music stops. Null hook: the requested track plays.
    dr_sound_t* (*music_hook)(dr_sound_t* track) = nullptr;
    // Whether the application is active; null hook: always active.
    bool (*application_active)() = nullptr;

private:
    dr_sound_t* MapMusic(dr_sound_t* track);
};
