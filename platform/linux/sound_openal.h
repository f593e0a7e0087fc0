// The Linux sound implementation on OpenAL Soft: sound effects on a fixed pool of 64 sources
// with static buffers, and MP3 or WAV music decoded and streamed through one more source.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound_implementation.h"
#include "platform/linux/music_decoder.h"
#include "platform/linux/music_mp3.h"
#include "platform/linux/music_pcm.h"

class SoundImpOpenAL : public SoundImplementation {
public:
    enum {
        kChannelCount = 64,          // sound channels; the music has a source of its own
        kStreamBufferCount = 3,      // buffers a streamed source has queued
        kStreamChunkBytes = 65536,   // bytes of samples per streamed buffer
        kStreamPeriodMilliseconds = 33,
    };

    // The single instance, created on first use; DestroyInstance deletes and forgets it (the
    // owner calls Shutdown first).
    static SoundImpOpenAL* GetInstance();
    static void DestroyInstance();

    SoundImpOpenAL();
    // Shuts down what still runs.
    ~SoundImpOpenAL() override;
    SoundImpOpenAL(const SoundImpOpenAL&) = delete;
    SoundImpOpenAL& operator=(const SoundImpOpenAL&) = delete;

    const char* GetName() override { return "OpenAL Sound Implementation"; }
    // Opens the default output device and starts the streaming thread.
    bool Initialize(const dr_parameters_t* current, const dr_parameters_t* requested) override;
    void Shutdown() override;
    // PCM data gets a static buffer (16-bit mono or stereo only); ".mp3" files are accepted
    // for the music; kind 2 data is accepted as it is.
    bool CreateSoundBuffer(dr_sound_t* sound, dr_sound_data_t* data, const char* path) override;
    void ReleaseSoundBuffer(dr_sound_t* sound) override;
    void SetGlobalVolume(float volume) override;

    // 0 when no channel is free or the sound holds no PCM this implementation plays.
    uint64_t PlayVoice(dr_sound_t* sound, bool loop, float volume, float pan, float frequency) override;
    void StopVoice(uint64_t voice) override;
    void SetVoicePan(uint64_t voice, float pan) override;
    void SetVoiceVolume(uint64_t voice, float volume) override;
    void SetVoicePaused(uint64_t voice, bool paused) override;
    void SetVoiceLooping(uint64_t voice, bool looping) override;
    void SetVoiceFrequency(uint64_t voice, float frequency) override;
    bool IsVoicePlaying(uint64_t voice) override;

    // Decodes the sound's ".mp3" or ".wav" file (a WAV through the engine's WAV reader, its
    // samples kept in memory) and streams it, looping, until stopped.
    void PlayMusic(dr_sound_t* sound, float volume) override;
    void StopMusic() override;
    void SetMusicPaused(bool paused) override;
    void SetMusicVolume(float volume) override;
    void BeginFrame() override {}
    void EndFrame() override {}

    // Initialize on a device the caller opened (tests pass a loopback device), with the
    // context attributes given (null for none). The implementation takes the device over and
    // closes it at Shutdown, also when this fails. Without the streaming thread nothing
    // refills the music or frees finished channels until the caller runs StreamingPass.
    bool InitializeOnDevice(ALCdevice* device, const ALCint* attributes, bool streaming_thread);
    // One pass of the streaming thread: frees finished channels and refills the music.
    void StreamingPass();
    // Passes the streaming thread has made since it started.
    uint32_t GetThreadPassCount() const { return thread_passes_.load(); }
    // Sound channels made by the last Initialize (0 while shut down).
    int GetChannelCount();
    bool IsMusicPlaying();

private:
    // One source and what plays on it. A streamed channel reads from its decoder.
    struct Channel {
        dr_sound_data_t* data = nullptr;  // null: the channel is free
        uint64_t id = 0;                  // the voice handed out; 0 when free
        ALuint source = 0;
        float volume = 1.0f;
        std::vector<uint8_t> staging;     // one chunk of samples on its way to a buffer
        ALuint stream_buffers[kStreamBufferCount] = {};  // 0 until first needed
        ALuint free_buffers[kStreamBufferCount] = {};    // stream buffers not queued now
        int free_buffer_count = 0;
        MusicDecoder* decoder = nullptr;  // the streamed samples; null for a static buffer
        bool loop = false;
        bool playing = false;             // the source has been started
    };

    // The music file, kept while the same sound plays again: an MP3 file's bytes, or a WAV
    // file's 16-bit samples with their format.
    struct MusicRecord {
        dr_sound_t* sound;
        std::string path;
        std::vector<uint8_t> bytes;
        bool wave = false;
        int channels = 0;     // WAV only
        int sample_rate = 0;  // WAV only
    };

    static void StreamingThreadEntry(void* self);
    void StreamingThreadMain();

    bool InitChannels();
    void ReleaseChannels();
    Channel* FindChannel(uint64_t voice);
    void StartStaticChannel(Channel* channel, ALuint buffer, bool loop, float volume, float pan, float frequency);
    void FreeChannel(Channel* channel);
    void UpdateChannel(Channel* channel);
    void RefillStream(Channel* channel);
    bool QueueStreamBuffer(Channel* channel);
    bool MakeStreamBuffers(Channel* channel);
    bool PlayMusicFile(dr_sound_t* sound, const char* path);
    bool LoadWaveMusic(dr_sound_t* sound, const char* path, MusicRecord* record);
    void CloseMusicDecoders();
    void StopMusicSource();
    void ApplyMusicGain();

    // Lock "SOUND_OPENAL" (one per process, see the source) guards everything below; the log
    // and the file system are called while holding it, never the other way round.
    std::vector<Channel> channels_;
    Channel music_;
    ALCcontext* context_ = nullptr;
    ALCdevice* device_ = nullptr;
    uint64_t next_voice_ = 1;  // voices are never reused
    float global_volume_ = 1.0f;
    float music_volume_ = 1.0f;
    bool running_ = false;         // the streaming thread goes on while set
    bool thread_active_ = false;   // the streaming thread has not ended yet
    std::atomic<uint32_t> thread_passes_{0};
    std::condition_variable_any thread_ended_;
    std::unique_ptr<MusicRecord> music_record_;
    MusicMp3 music_mp3_;
    MusicPcm music_pcm_;
    bool music_playing_ = false;
    bool music_paused_ = false;
};

// The platform's sound implementation for start-up, and its release after Shutdown.
SoundImplementation* DRI_CreateLinuxSoundImplementation();
void DRI_ReleaseLinuxSoundImplementation();

// The music file's bytes read whole through the engine's file system; false when it cannot be
// opened or read.
bool DRI_LoadMusicData(const char* path, std::vector<uint8_t>* bytes);
