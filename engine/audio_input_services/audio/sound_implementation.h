// The boundary between the engine's sounds and channels and a platform's audio device: one
// implementation is installed at a time, the platform's or the null one that plays nothing.
#pragma once

#include <cstdint>

struct dr_parameters_t;
struct dr_sound_t;
struct dr_sound_data_t;

// Voices are 64-bit handles the implementation makes up; 0 is no voice. Handles it does not
// hold, and 0, are ignored by the voice operations (IsVoicePlaying answers false).
class SoundImplementation {
public:
    virtual ~SoundImplementation() = default;

    // A display name for logs.
    virtual const char* GetName() = 0;
    // Null: the registry tries "ogg", "mp3" and "wav". A text: only that extension is tried and
    // the file is left entirely to the implementation.
    virtual const char* GetPreferredFileExtension() { return nullptr; }
    // True when the device works; called once after installing. The records are the engine's
    // current and requested display parameters.
    virtual bool Initialize(const dr_parameters_t* current, const dr_parameters_t* requested) = 0;
    // Called by the quick display re-initialisation instead of Shutdown and Initialize.
    virtual bool Reinitialize(const dr_parameters_t*, const dr_parameters_t*) { return true; }
    virtual void Shutdown() = 0;

    // True: the sound counts as loaded and keeps the record. The implementation may keep its
    // own handle in the record, set the sound's duration and mark a length it set itself.
    virtual bool CreateSoundBuffer(dr_sound_t* sound, dr_sound_data_t* data, const char* path) = 0;
    // Frees what CreateSoundBuffer made; the engine frees the record afterwards.
    virtual void ReleaseSoundBuffer(dr_sound_t* sound) = 0;
    // Scales every voice and the music (0..1).
    virtual void SetGlobalVolume(float volume) = 0;

    // A new voice playing at once; 0 on failure.
    virtual uint64_t PlayVoice(dr_sound_t* sound, bool loop, float volume, float pan, float frequency) = 0;
    // The engine's only way to start a voice: PlayVoice, then looping on when asked.
    virtual uint64_t Play(dr_sound_t* sound, bool loop, float volume, float pan, float frequency);
    virtual void StopVoice(uint64_t voice) = 0;
    virtual void SetVoicePan(uint64_t voice, float pan) = 0;            // -1..1
    virtual void SetVoiceVolume(uint64_t voice, float volume) = 0;      // 0..1
    virtual void SetVoicePaused(uint64_t voice, bool paused) = 0;
    virtual void SetVoiceLooping(uint64_t voice, bool looping) = 0;
    virtual void SetVoiceFrequency(uint64_t voice, float frequency) = 0;  // rate 0.25..1.5
    // False once the voice has finished (the engine then frees its channel).
    virtual bool IsVoicePlaying(uint64_t voice) = 0;

    // Plays the sound's file (its file path) as the one music track.
    virtual void PlayMusic(dr_sound_t* sound, float volume) = 0;
    // Operations kept for old callers; the engine never calls them. Each shows "Calling
    // deprecated Sound Imp method!" and answers 555, the second without the message.
    virtual int DeprecatedA();
    virtual int DeprecatedB();
    virtual int DeprecatedC();
    virtual int DeprecatedD();
    virtual int DeprecatedE();
    virtual int DeprecatedF();
    virtual int DeprecatedG();
    virtual int DeprecatedH();
    virtual void StopMusic() = 0;
    virtual void SetMusicPaused(bool paused) = 0;
    virtual void SetMusicVolume(float volume) = 0;  // the global volume applies on top
    virtual void Reserved() {}
    // Once per frame: before the audio update, and after drawing.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
};

// Accepts every call and plays nothing: every sound counts as loaded, every play answers 0.
class SoundImplementationNull : public SoundImplementation {
public:
    const char* GetName() override { return "SoundImp Null"; }
    bool Initialize(const dr_parameters_t*, const dr_parameters_t*) override { return true; }
    void Shutdown() override {}
    bool CreateSoundBuffer(dr_sound_t*, dr_sound_data_t*, const char*) override { return true; }
    void ReleaseSoundBuffer(dr_sound_t*) override {}
    void SetGlobalVolume(float) override {}
    uint64_t PlayVoice(dr_sound_t*, bool, float, float, float) override { return 0; }
    void StopVoice(uint64_t) override {}
    void SetVoicePan(uint64_t, float) override {}
    void SetVoiceVolume(uint64_t, float) override {}
    void SetVoicePaused(uint64_t, bool) override {}
    void SetVoiceLooping(uint64_t, bool) override {}
    void SetVoiceFrequency(uint64_t, float) override {}
    bool IsVoicePlaying(uint64_t) override { return false; }
    void PlayMusic(dr_sound_t*, float) override {}
    void StopMusic() override {}
    void SetMusicPaused(bool) override {}
    void SetMusicVolume(float) override {}
    void BeginFrame() override {}
    void EndFrame() override {}
};
