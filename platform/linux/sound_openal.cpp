#include "platform/linux/sound_openal.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_reader.h"
#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"

namespace {

// The one lock of the implementation: channels, volumes, the running flag and the music.
// Lock order: SOUND_OPENAL first; the log and the file system take their own locks inside it
// and never call back into sound.
NamedLockSite sound_lock("SOUND_OPENAL");

class SoundLock : public NamedMutexLock {
public:
    SoundLock() : NamedMutexLock(sound_lock.name, &sound_lock.fallback) {}
};

SoundImpOpenAL* instance = nullptr;

void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (dr && dr->DR_Log) dr->DR_Log(level, "%s", text);
    else DR_Log(level, "%s", text);
}

void Sleep(int milliseconds) {
    if (dr && dr->threading && dr->threading->DR_Threading_Sleep) dr->threading->DR_Threading_Sleep(milliseconds);
    else DR_Threading_Sleep(milliseconds);
}

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : DR_GetTime(); }

bool EndsWith(const char* text, const char* ending) {
    const size_t length = strlen(text);
    const size_t ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

ALenum Format16(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// Plays a paused source on from where it stood. Any other source is left alone: playing a
// source that has finished would start it over, and one that plays would jump back.
void ResumeSource(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(source);
}

const char* SoundName(const dr_sound_t* sound) { return sound && sound->name ? sound->name : ""; }

// The static buffer CreateSoundBuffer made for a record; 0 when it has none.
ALuint StaticBuffer(const dr_sound_data_t* data) {
    return data && data->implementation_handle ? *static_cast<ALuint*>(data->implementation_handle) : 0;
}

// The device library's error report hook (its own declaration, taken at run time so the program
// needs the library only where the sound library itself uses it).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// While it lives, the device library keeps its errors to itself. Looking for the default
// device where there is none makes it print a chain of configuration errors to stderr; the
// engine reports the outcome itself in one line. Its default reporting comes back afterwards,
// so the errors of a device in use still show.
class QuietDeviceProbe {
public:
    QuietDeviceProbe() {
        // Kept loaded for the process: the sound library loads the same one.
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library) set_handler_ = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (set_handler_) set_handler_(IgnoreAlsaError);
    }
    ~QuietDeviceProbe() {
        if (set_handler_) set_handler_(nullptr);
    }
    QuietDeviceProbe(const QuietDeviceProbe&) = delete;
    QuietDeviceProbe& operator=(const QuietDeviceProbe&) = delete;

private:
    SetAlsaErrorHandler set_handler_ = nullptr;
};

ALCdevice* OpenDefaultDevice() {
    QuietDeviceProbe quiet;
    return alcOpenDevice(nullptr);
}

}  // namespace

// --- The instance ---

SoundImpOpenAL* SoundImpOpenAL::GetInstance() {
    if (!instance) instance = new SoundImpOpenAL();
    return instance;
}

void SoundImpOpenAL::DestroyInstance() {
    delete instance;
    instance = nullptr;
}

SoundImplementation* DRI_CreateLinuxSoundImplementation() { return SoundImpOpenAL::GetInstance(); }

void DRI_ReleaseLinuxSoundImplementation() { SoundImpOpenAL::DestroyInstance(); }

SoundImpOpenAL::SoundImpOpenAL() { channels_.resize(kChannelCount); }

SoundImpOpenAL::~SoundImpOpenAL() { Shutdown(); }

// --- Start and stop ---

bool SoundImpOpenAL::Initialize(const dr_parameters_t*, const dr_parameters_t*) {
    // Without a device this fails quietly: the engine logs "No Sound Implementation available."
    // and runs silent.
    return InitializeOnDevice(OpenDefaultDevice(), nullptr, true);
}

bool SoundImpOpenAL::InitializeOnDevice(ALCdevice* device, const ALCint* attributes, bool streaming_thread) {
    Shutdown();
    device_ = device;
    if (device_) context_ = alcCreateContext(device_, attributes);
    if (!context_ || !alcMakeContextCurrent(context_) || !InitChannels()) {
        Shutdown();
        return false;
    }
    if (!streaming_thread) return true;

    {
        SoundLock lock;
        std::lock_guard<SoundLock> guard(lock);
        running_ = true;
        thread_active_ = true;
    }
    const char* name = "SoundImpOpenAL_Streaming";
    const int thread = dr && dr->threading && dr->threading->DR_Threading_CreateThread
                           ? dr->threading->DR_Threading_CreateThread(name, StreamingThreadEntry, this, 0)
                           : DR_Threading_CreateThread(name, StreamingThreadEntry, this, 0);
    if (thread == 0) {
        // Without the thread no music streams and no channel is ever freed.
        {
            SoundLock lock;
            std::lock_guard<SoundLock> guard(lock);
            running_ = false;
            thread_active_ = false;
        }
        Shutdown();
        return false;
    }
    return true;
}

bool SoundImpOpenAL::InitChannels() {
    channels_.clear();
    channels_.resize(kChannelCount);
    alGetError();
    alGenSources(1, &music_.source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        music_.source = 0;
        Log(2, "OpenAL: failed to initialize a channel (%i)", error);
        return false;
    }
    alSourcef(music_.source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(music_.source, AL_SOURCE_RELATIVE, AL_TRUE);

    size_t made = 0;
    for (; made < channels_.size(); ++made) {
        Channel& channel = channels_[made];
        alGenSources(1, &channel.source);
        error = alGetError();
        if (error != AL_NO_ERROR) {
            channel.source = 0;
            Log(2, "OpenAL: failed to initialize a channel (%i)", error);
            break;
        }
        alSourcef(channel.source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    if (made == channels_.size()) return true;
    channels_.resize(made);
    if (made == 0) return false;
    Log(1, "OpenAL: failed to initialize all channels; 1 music channel + %u sound channels initialized successfully.",
        static_cast<unsigned>(made));
    return true;
}

void SoundImpOpenAL::Shutdown() {
    {
        SoundLock lock;
        std::unique_lock<SoundLock> guard(lock);
        running_ = false;
        while (thread_active_) thread_ended_.wait(guard);
    }
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    music_playing_ = false;
    music_paused_ = false;
    CloseMusicDecoders();
    if (context_) ReleaseChannels();
    channels_.clear();
    channels_.resize(kChannelCount);
    music_ = Channel();
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
}

void SoundImpOpenAL::ReleaseChannels() {
    auto release = [](Channel& channel) {
        if (!channel.source) return;
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);
        alDeleteSources(1, &channel.source);
        for (ALuint& buffer : channel.stream_buffers) {
            if (buffer) alDeleteBuffers(1, &buffer);
        }
    };
    for (Channel& channel : channels_) release(channel);
    release(music_);
}

// --- The streaming thread ---

void SoundImpOpenAL::StreamingThreadEntry(void* self) { static_cast<SoundImpOpenAL*>(self)->StreamingThreadMain(); }

void SoundImpOpenAL::StreamingThreadMain() {
    SoundLock lock;
    uint32_t last = Now();
    for (;;) {
        {
            std::lock_guard<SoundLock> guard(lock);
            // The engine waits for its threads to end once shutdown is signalled, before it
            // shuts the sound down: streaming stops there too.
            if (!running_ || DRI_Engine.shutdown_signalled.load()) break;
        }
        StreamingPass();
        thread_passes_++;
        const uint32_t spent = Now() - last;
        if (spent < kStreamPeriodMilliseconds) Sleep(static_cast<int>(kStreamPeriodMilliseconds - spent));
        last = Now();
    }
    // Shutdown waits for this; the object may go as soon as the lock is released.
    std::lock_guard<SoundLock> guard(lock);
    thread_active_ = false;
    thread_ended_.notify_all();
}

void SoundImpOpenAL::StreamingPass() {
    // One channel per lock, so a caller never waits for more than one channel's update.
    SoundLock lock;
    size_t count;
    {
        std::lock_guard<SoundLock> guard(lock);
        count = channels_.size();
    }
    for (size_t i = 0; i < count; ++i) {
        std::lock_guard<SoundLock> guard(lock);
        if (i < channels_.size()) UpdateChannel(&channels_[i]);
    }
    std::lock_guard<SoundLock> guard(lock);
    if (music_playing_) RefillStream(&music_);
}

void SoundImpOpenAL::UpdateChannel(Channel* channel) {
    if (!channel->data) return;
    if (channel->decoder) RefillStream(channel);
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (!channel->loop && state == AL_STOPPED) FreeChannel(channel);
}

bool SoundImpOpenAL::MakeStreamBuffers(Channel* channel) {
    if (channel->stream_buffers[0]) return true;
    alGetError();
    alGenBuffers(kStreamBufferCount, channel->stream_buffers);
    bool valid = alGetError() == AL_NO_ERROR;
    for (ALuint buffer : channel->stream_buffers) valid = valid && alIsBuffer(buffer);
    if (!valid) {
        for (ALuint& buffer : channel->stream_buffers) {
            if (buffer && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
        return false;
    }
    for (int i = 0; i < kStreamBufferCount; ++i) channel->free_buffers[i] = channel->stream_buffers[i];
    channel->free_buffer_count = kStreamBufferCount;
    return true;
}

void SoundImpOpenAL::RefillStream(Channel* channel) {
    ALint processed = 0;
    alGetSourcei(channel->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && channel->free_buffer_count < kStreamBufferCount) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(channel->source, 1, &buffer);
        if (buffer) channel->free_buffers[channel->free_buffer_count++] = buffer;
    }
    while (channel->free_buffer_count > 0) {
        if (!QueueStreamBuffer(channel)) break;
    }
    ALint queued = 0;
    alGetSourcei(channel->source, AL_BUFFERS_QUEUED, &queued);
    if (queued == 0) return;
    const bool paused = channel == &music_ && music_paused_;
    if (!channel->playing) {
        if (paused) return;
        alSourcePlay(channel->source);
        channel->playing = true;
        return;
    }
    // A source that ran dry before its next buffers came stops; it goes on with them.
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !paused) alSourcePlay(channel->source);
}

bool SoundImpOpenAL::QueueStreamBuffer(Channel* channel) {
    MusicDecoder* decoder = channel->decoder;
    if (!decoder || channel->free_buffer_count == 0) return false;
    if (channel->staging.size() < static_cast<size_t>(kStreamChunkBytes)) channel->staging.resize(kStreamChunkBytes);
    size_t got = decoder->Read(channel->staging.data(), kStreamChunkBytes);
    if (got == 0) {
        if (!channel->loop || !decoder->Rewind()) return false;
        got = decoder->Read(channel->staging.data(), kStreamChunkBytes);
        if (got == 0) return false;
    }
    const ALuint buffer = channel->free_buffers[channel->free_buffer_count - 1];
    alGetError();
    alBufferData(buffer, Format16(decoder->channels()), channel->staging.data(), static_cast<ALsizei>(got),
                 decoder->sample_rate());
    alSourceQueueBuffers(channel->source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) return false;
    --channel->free_buffer_count;
    return true;
}

// --- Sound data ---

bool SoundImpOpenAL::CreateSoundBuffer(dr_sound_t* sound, dr_sound_data_t* data, const char* path) {
    if (!data) return false;
    if (data->kind == DRI_SOUND_DATA_SIZED) return true;
    if (data->kind == DRI_SOUND_DATA_EXTERNAL) {
        // Only music files come this way; they are decoded when PlayMusic plays them.
        if (!path || !EndsWith(path, ".mp3")) return false;
        if (sound) sound->duration = 1.0f;
        return true;
    }
    if (data->kind != DRI_SOUND_DATA_PCM) return false;
    if ((data->channels != 1 && data->channels != 2) || data->bytes_per_sample != 2 || data->sample_rate <= 0) {
        Log(2, "OpenAL: sound '%s' has %d channels of %d-bit samples at %d Hz; only 16-bit mono and stereo sounds play.",
            SoundName(sound), data->channels, data->bytes_per_sample * 8, data->sample_rate);
        return false;
    }
    // Whole sample frames only: a buffer with a partial frame is refused by the device.
    const size_t frame_bytes = static_cast<size_t>(data->channels) * 2;
    const size_t size = data->samples.size() - data->samples.size() % frame_bytes;
    if (size > 0x7fffffffu) return false;

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR || !alIsBuffer(buffer)) return false;
    alBufferData(buffer, Format16(data->channels), data->samples.data(), static_cast<ALsizei>(size), data->sample_rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return false;
    }
    // A record prepared again (after a sound restart) reuses its cell.
    ALuint* cell = static_cast<ALuint*>(data->implementation_handle);
    if (!cell) cell = new ALuint;
    *cell = buffer;
    data->implementation_handle = cell;
    return true;
}

void SoundImpOpenAL::ReleaseSoundBuffer(dr_sound_t* sound) {
    if (!sound || !sound->data) return;
    dr_sound_data_t* data = sound->data;
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    for (Channel& channel : channels_) {
        if (channel.data == data) FreeChannel(&channel);
    }
    ALuint* cell = static_cast<ALuint*>(data->implementation_handle);
    if (!cell) return;
    if (*cell && alIsBuffer(*cell)) alDeleteBuffers(1, cell);
    delete cell;
    data->implementation_handle = nullptr;
}

// --- Voices ---

SoundImpOpenAL::Channel* SoundImpOpenAL::FindChannel(uint64_t voice) {
    if (voice == 0) return nullptr;
    for (Channel& channel : channels_) {
        if (channel.id == voice && channel.data) return &channel;
    }
    return nullptr;
}

void SoundImpOpenAL::FreeChannel(Channel* channel) {
    alSourceStop(channel->source);
    alSourcei(channel->source, AL_BUFFER, 0);
    channel->data = nullptr;
    channel->id = 0;
    channel->decoder = nullptr;
    channel->loop = false;
    channel->playing = false;
}

void SoundImpOpenAL::StartStaticChannel(Channel* channel, ALuint buffer, bool loop, float volume, float pan,
                                        float frequency) {
    channel->playing = false;
    alSourceRewind(channel->source);
    channel->loop = loop;
    channel->decoder = nullptr;
    alSourcei(channel->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSource3f(channel->source, AL_POSITION, 4.0f * pan, 0.0f, 0.1f);
    channel->volume = volume;
    alSourcef(channel->source, AL_GAIN, global_volume_ * volume);
    alSourcef(channel->source, AL_PITCH, frequency);
    alSourcei(channel->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(channel->source);
    channel->playing = true;
}

uint64_t SoundImpOpenAL::PlayVoice(dr_sound_t* sound, bool loop, float volume, float pan, float frequency) {
    if (!sound || !sound->data) return 0;
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (!context_) return 0;
    // Only PCM with a static buffer plays on a channel: anything else would hold the channel
    // without a sound.
    const ALuint buffer = sound->data->kind == DRI_SOUND_DATA_PCM ? StaticBuffer(sound->data) : 0;
    if (!buffer) {
        Log(1, "OpenAL: sound '%s' holds no samples a sound channel plays (MP3 files play only as music).",
            SoundName(sound));
        return 0;
    }
    Channel* channel = nullptr;
    for (Channel& candidate : channels_) {
        if (!candidate.data) {
            channel = &candidate;
            break;
        }
    }
    if (!channel) return 0;

    alGetError();
    StartStaticChannel(channel, buffer, loop, volume, pan, frequency);
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (alGetError() != AL_NO_ERROR && state != AL_PLAYING) {
        FreeChannel(channel);
        return 0;
    }
    channel->data = sound->data;
    channel->id = next_voice_++;
    return channel->id;
}

void SoundImpOpenAL::StopVoice(uint64_t voice) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (Channel* channel = FindChannel(voice)) FreeChannel(channel);
}

void SoundImpOpenAL::SetVoicePan(uint64_t voice, float pan) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (Channel* channel = FindChannel(voice)) alSource3f(channel->source, AL_POSITION, 4.0f * pan, 0.0f, 0.1f);
}

void SoundImpOpenAL::SetVoiceVolume(uint64_t voice, float volume) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (Channel* channel = FindChannel(voice)) {
        channel->volume = volume;
        alSourcef(channel->source, AL_GAIN, global_volume_ * volume);
    }
}

void SoundImpOpenAL::SetVoicePaused(uint64_t voice, bool paused) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (Channel* channel = FindChannel(voice)) {
        if (paused) alSourcePause(channel->source);
        else ResumeSource(channel->source);
    }
}

void SoundImpOpenAL::SetVoiceLooping(uint64_t voice, bool looping) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (Channel* channel = FindChannel(voice)) {
        channel->loop = looping;
        // A streamed source loops by rewinding its decoder, never by itself.
        alSourcei(channel->source, AL_LOOPING, looping && !channel->decoder ? AL_TRUE : AL_FALSE);
    }
}

void SoundImpOpenAL::SetVoiceFrequency(uint64_t voice, float frequency) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (Channel* channel = FindChannel(voice)) alSourcef(channel->source, AL_PITCH, frequency);
}

bool SoundImpOpenAL::IsVoicePlaying(uint64_t voice) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    return FindChannel(voice) != nullptr;
}

void SoundImpOpenAL::SetGlobalVolume(float volume) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    global_volume_ = volume;
    ApplyMusicGain();
    for (Channel& channel : channels_) {
        if (channel.data) alSourcef(channel.source, AL_GAIN, channel.volume * global_volume_);
    }
}

int SoundImpOpenAL::GetChannelCount() {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    return context_ ? static_cast<int>(channels_.size()) : 0;
}

// --- Music ---

bool DRI_LoadMusicData(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    dr_file_system_api_t* fs = dr ? dr->fs : nullptr;
    auto open = fs && fs->DR_FileSystem_OpenFile ? fs->DR_FileSystem_OpenFile : DR_FileSystem_OpenFile;
    auto read = fs && fs->DR_FileSystem_ReadFile ? fs->DR_FileSystem_ReadFile : DR_FileSystem_ReadFile;
    auto close = fs && fs->DR_FileSystem_CloseFile ? fs->DR_FileSystem_CloseFile : DR_FileSystem_CloseFile;
    dr_file_t* file = open(path, "r");
    if (!file) return false;
    // Read to the end, whatever size the file announced when opened.
    uint8_t chunk[65536];
    size_t got;
    while ((got = read(chunk, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    close(file);
    return true;
}

void SoundImpOpenAL::ApplyMusicGain() {
    if (music_playing_ && music_.source) alSourcef(music_.source, AL_GAIN, global_volume_ * music_volume_);
}

void SoundImpOpenAL::StopMusicSource() {
    if (!music_.source) return;
    alSourceStop(music_.source);
    alSourcei(music_.source, AL_BUFFER, 0);  // unqueues every stream buffer
    music_.free_buffer_count = 0;
    for (ALuint buffer : music_.stream_buffers) {
        if (buffer) music_.free_buffers[music_.free_buffer_count++] = buffer;
    }
    music_.playing = false;
}

void SoundImpOpenAL::CloseMusicDecoders() {
    music_mp3_.Close();
    music_pcm_.Close();
}

bool SoundImpOpenAL::LoadWaveMusic(dr_sound_t* sound, const char* path, MusicRecord* record) {
    // The same reader as for sound effects, which reads through the engine's file table.
    dr_file_t* file = dr && dr->fs ? dr->fs->DR_FileSystem_OpenFile(path, "r") : nullptr;
    if (!file) {
        Log(2, "Music: error loading the audio data of '%s' from '%s'.", SoundName(sound), path);
        return false;
    }
    dr_sound_data_t wave{};
    const bool read = DRI_SOUNDS_ReadWave(&wave, file);
    dr->fs->DR_FileSystem_CloseFile(file);
    if (!read) {
        Log(2, "OpenAL: music '%s' from '%s' cannot be decoded as WAV.", SoundName(sound), path);
        return false;
    }
    // At least one whole frame: a track without samples would hold the music source silent.
    if ((wave.channels != 1 && wave.channels != 2) || wave.bytes_per_sample != 2 || wave.sample_rate <= 0 ||
        wave.samples.size() < static_cast<size_t>(wave.channels) * 2) {
        Log(2,
            "OpenAL: music '%s' from '%s' cannot be decoded as WAV: it has %d channels of %d-bit samples at %d Hz "
            "(%u bytes); only 16-bit mono and stereo samples play.",
            SoundName(sound), path, wave.channels, wave.bytes_per_sample * 8, wave.sample_rate,
            static_cast<unsigned>(wave.samples.size()));
        return false;
    }
    record->bytes = std::move(wave.samples);
    record->wave = true;
    record->channels = wave.channels;
    record->sample_rate = wave.sample_rate;
    return true;
}

bool SoundImpOpenAL::PlayMusicFile(dr_sound_t* sound, const char* path) {
    if (!sound || !path || !context_) return false;
    if (music_playing_) {
        music_playing_ = false;
        StopMusicSource();
    }
    const bool wave = EndsWith(path, ".wav");
    if (!wave && !EndsWith(path, ".mp3")) {
        Log(2, "OpenAL: music '%s' from '%s' is not played; only MP3 and WAV files play as music.", SoundName(sound),
            path);
        return false;
    }
    if (!music_record_ || music_record_->sound != sound || music_record_->path != path) {
        CloseMusicDecoders();
        music_record_.reset();
        std::unique_ptr<MusicRecord> record(new MusicRecord{sound, path, {}});
        if (wave) {
            // A WAV is decoded whole here; one that does not decode keeps no record, so the next
            // call reads the file again.
            if (!LoadWaveMusic(sound, path, record.get())) return false;
        } else if (!DRI_LoadMusicData(path, &record->bytes)) {
            Log(2, "Music: error loading the audio data of '%s' from '%s'.", SoundName(sound), path);
            return false;
        }
        music_record_ = std::move(record);
    }
    MusicDecoder* decoder = nullptr;
    if (music_record_->wave) {
        if (!music_pcm_.Open(music_record_->bytes.data(), music_record_->bytes.size(), music_record_->channels,
                             music_record_->sample_rate)) {
            Log(2, "OpenAL: music '%s' from '%s' cannot be decoded as WAV.", SoundName(sound), path);
            return false;
        }
        decoder = &music_pcm_;
    } else {
        // The record stays when its bytes do not decode: the next call for the sound tries again.
        if (!music_mp3_.Open(music_record_->bytes.data(), music_record_->bytes.size())) {
            Log(2, "OpenAL: music '%s' from '%s' cannot be decoded as MP3.", SoundName(sound), path);
            return false;
        }
        decoder = &music_mp3_;
    }
    if (!MakeStreamBuffers(&music_)) return false;
    StopMusicSource();
    alSourceRewind(music_.source);
    alSourcei(music_.source, AL_LOOPING, AL_FALSE);
    alSource3f(music_.source, AL_POSITION, 0.0f, 0.0f, 0.1f);
    alSourcef(music_.source, AL_PITCH, 1.0f);
    alSourcef(music_.source, AL_GAIN, global_volume_ * music_volume_);
    music_.decoder = decoder;
    music_.loop = true;
    music_playing_ = true;
    music_paused_ = false;
    // The first buffers go at once, so the music does not wait for the streaming thread.
    RefillStream(&music_);
    return true;
}

void SoundImpOpenAL::PlayMusic(dr_sound_t* sound, float volume) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    music_volume_ = volume;
    const char* path = sound ? sound->file_path : nullptr;
    PlayMusicFile(sound, path);
}

void SoundImpOpenAL::StopMusic() {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (!music_playing_) return;
    music_playing_ = false;
    StopMusicSource();
}

void SoundImpOpenAL::SetMusicPaused(bool paused) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    if (!music_playing_) return;
    music_paused_ = paused;
    if (paused) alSourcePause(music_.source);
    else if (music_.playing) ResumeSource(music_.source);
    // A source not started yet starts with the next refill.
}

void SoundImpOpenAL::SetMusicVolume(float volume) {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    music_volume_ = volume;
    ApplyMusicGain();
}

bool SoundImpOpenAL::IsMusicPlaying() {
    SoundLock lock;
    std::lock_guard<SoundLock> guard(lock);
    return music_playing_;
}
