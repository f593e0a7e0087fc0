#include "platform/linux/sound_openal.h"

#include <AL/alext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "tests/project_resources.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr int kRate = 44100;
// Peaks above kHeard are sound; a silent mix stays below kQuiet (the mixer's rounding).
constexpr int kHeard = 500;
constexpr int kQuiet = 16;
constexpr const char* kTrackPath = "res://music/loop.mp3";
constexpr const char* kWaveTrackPath = "res://music/short-track.wav";  // 0.1 s of 16-bit mono

// A canonical 44-byte WAV header before the samples.
std::string WaveFile(int channels, int sample_rate, int bits, const std::string& samples) {
    auto u32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    };
    auto u16 = [](uint32_t v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
    const uint32_t frame = static_cast<uint32_t>(channels * bits / 8);
    return "RIFF" + u32(36 + static_cast<uint32_t>(samples.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) +
           u32(sample_rate) + u32(sample_rate * frame) + u16(frame) + u16(bits) + "data" +
           u32(static_cast<uint32_t>(samples.size())) + samples;
}

// A sound record with its data record, as the engine's sound table holds them.
struct TestSound {
    std::string name;
    std::string path;
    dr_sound_data_t data{};
    dr_sound_t sound{};
};

std::unique_ptr<TestSound> MakeSound(const char* name, int32_t kind, const char* path = "") {
    std::unique_ptr<TestSound> test(new TestSound);
    test->name = name;
    test->path = path;
    test->sound.name = &test->name[0];
    test->sound.file_path = &test->path[0];
    test->sound.data = &test->data;
    test->data.kind = kind;
    return test;
}

// A 440 Hz tone of 16-bit PCM.
std::unique_ptr<TestSound> MakeTone(const char* name, int channels, int sample_rate, int milliseconds) {
    std::unique_ptr<TestSound> test = MakeSound(name, DRI_SOUND_DATA_PCM);
    test->data.channels = channels;
    test->data.bytes_per_sample = 2;
    test->data.sample_rate = sample_rate;
    const int frames = sample_rate * milliseconds / 1000;
    for (int i = 0; i < frames; ++i) {
        const int16_t value = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / sample_rate));
        for (int c = 0; c < channels; ++c) {
            test->data.samples.push_back(static_cast<uint8_t>(value & 0xff));
            test->data.samples.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
        }
    }
    test->data.data_size = static_cast<int32_t>(test->data.samples.size());
    return test;
}

// Renders through OpenAL's loopback device, so a test hears exactly what was mixed.
class SoundOpenALTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 0);
        engine_.RecordMessages();
        test_support::UseMemoryFiles(engine_);
        const std::string track = ProjectResource("music/loop.mp3");
        ASSERT_FALSE(track.empty());
        test_support::MemoryFiles().files[kTrackPath] = track;
        ASSERT_TRUE(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"));
        open_loopback_ = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ASSERT_TRUE(open_loopback_ && render_);
        ASSERT_TRUE(Start(false));
    }

    void TearDown() override {
        imp_.Shutdown();
        for (auto& sound : sounds_) imp_.ReleaseSoundBuffer(&sound->sound);
    }

    // (Re)starts the implementation on a new loopback device.
    bool Start(bool streaming_thread) {
        device_ = open_loopback_(nullptr);
        if (!device_) return false;
        const ALCint attributes[] = {ALC_FREQUENCY,        kRate,          ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
        return imp_.InitializeOnDevice(device_, attributes, streaming_thread);
    }

    // The loudest sample of the next milliseconds of output.
    int Render(int milliseconds) {
        const int frames = kRate * milliseconds / 1000;
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        render_(device_, out.data(), frames);
        int peak = 0;
        for (int16_t sample : out) peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }

    // Renders in pieces with a streaming pass before each, as the thread would run; the
    // quietest piece's peak.
    int RenderStreamed(int milliseconds, int piece = 100) {
        int quietest = 1 << 16;
        for (int done = 0; done < milliseconds; done += piece) {
            imp_.StreamingPass();
            quietest = std::min(quietest, Render(piece));
        }
        return quietest;
    }

    // A sound kept until the test ends, its buffer made.
    dr_sound_t* Prepared(std::unique_ptr<TestSound> test) {
        EXPECT_TRUE(imp_.CreateSoundBuffer(&test->sound, &test->data, test->path.c_str()));
        sounds_.push_back(std::move(test));
        return &sounds_.back()->sound;
    }

    dr_sound_t* Music(const char* path = kTrackPath) {
        std::unique_ptr<TestSound> test = MakeSound("theme", DRI_SOUND_DATA_EXTERNAL, path);
        sounds_.push_back(std::move(test));
        return &sounds_.back()->sound;
    }

    test_support::TestEngine engine_;
    SoundImpOpenAL imp_;
    ALCdevice* device_ = nullptr;
    LPALCLOOPBACKOPENDEVICESOFT open_loopback_ = nullptr;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    std::vector<std::unique_ptr<TestSound>> sounds_;
};

TEST_F(SoundOpenALTest, AVoiceIsHeardUntilStoppedSilencedOrPaused) {
    enum Action { kNone, kStop, kVoiceVolumeZero, kGlobalVolumeZero, kPause, kPauseAndResume };
    const struct {
        const char* name;
        float volume;
        Action action;
        bool heard;
    } cases[] = {
        {"playing", 1.0f, kNone, true},
        {"stopped", 1.0f, kStop, false},
        {"started at volume 0", 0.0f, kNone, false},
        {"voice volume set to 0", 1.0f, kVoiceVolumeZero, false},
        {"global volume 0", 1.0f, kGlobalVolumeZero, false},
        {"paused", 1.0f, kPause, false},
        {"paused and resumed", 1.0f, kPauseAndResume, true},
    };
    dr_sound_t* tone = Prepared(MakeTone("tone", 1, 22050, 1000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imp_.SetGlobalVolume(1.0f);
        const uint64_t voice = imp_.PlayVoice(tone, false, c.volume, 0.0f, 1.0f);
        ASSERT_NE(voice, 0u);
        Render(20);
        if (c.action == kStop) imp_.StopVoice(voice);
        if (c.action == kVoiceVolumeZero) imp_.SetVoiceVolume(voice, 0.0f);
        if (c.action == kGlobalVolumeZero) imp_.SetGlobalVolume(0.0f);
        if (c.action == kPause || c.action == kPauseAndResume) imp_.SetVoicePaused(voice, true);
        if (c.action == kPauseAndResume) imp_.SetVoicePaused(voice, false);
        Render(20);  // the mixer fades a change in over a few samples
        EXPECT_EQ(Render(100) > kHeard, c.heard);
        EXPECT_EQ(imp_.IsVoicePlaying(voice), c.action != kStop);
        imp_.StopVoice(voice);
        EXPECT_FALSE(imp_.IsVoicePlaying(voice));
    }
}

TEST_F(SoundOpenALTest, ALoopingVoicePlaysPastTheSoundsLengthAndAPlainOneEnds) {
    const struct {
        bool loop;
        bool heard_after_length;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        dr_sound_t* tone = Prepared(MakeTone("short", 2, 22050, 100));
        const uint64_t voice = imp_.Play(tone, c.loop, 1.0f, 0.5f, 1.0f);
        ASSERT_NE(voice, 0u);
        EXPECT_GT(Render(50), kHeard);
        Render(400);
        imp_.StreamingPass();
        EXPECT_EQ(Render(100) > kHeard, c.heard_after_length);
        EXPECT_EQ(imp_.IsVoicePlaying(voice), c.loop);
        imp_.StopVoice(voice);
    }
}

// Resuming a voice that was not paused changes nothing: a finished one does not start over.
TEST_F(SoundOpenALTest, ResumingAVoiceThatWasNotPausedChangesNothing) {
    dr_sound_t* tone = Prepared(MakeTone("short", 1, 22050, 100));
    const uint64_t voice = imp_.PlayVoice(tone, false, 1.0f, 0.0f, 1.0f);
    Render(300);
    imp_.SetVoicePaused(voice, false);
    EXPECT_LT(Render(100), kQuiet);
    imp_.StreamingPass();
    EXPECT_FALSE(imp_.IsVoicePlaying(voice));
}

TEST_F(SoundOpenALTest, The65thVoiceAnswersZeroAndStoppedVoicesAreNotReused) {
    ASSERT_EQ(imp_.GetChannelCount(), 64);
    dr_sound_t* tone = Prepared(MakeTone("tone", 1, 22050, 200));
    std::vector<uint64_t> voices;
    for (int i = 0; i < 64; ++i) {
        voices.push_back(imp_.Play(tone, true, 0.1f, 0.0f, 1.0f));
        ASSERT_NE(voices.back(), 0u);
        if (i > 0) {
            EXPECT_GT(voices[i], voices[i - 1]);
        }
    }
    EXPECT_EQ(imp_.PlayVoice(tone, false, 1.0f, 0.0f, 1.0f), 0u);

    imp_.StopVoice(voices[10]);
    const uint64_t again = imp_.PlayVoice(tone, false, 1.0f, 0.0f, 1.0f);
    EXPECT_GT(again, voices.back());
    // The old handle reaches nothing, also not the channel it had.
    EXPECT_FALSE(imp_.IsVoicePlaying(voices[10]));
    imp_.StopVoice(voices[10]);
    EXPECT_TRUE(imp_.IsVoicePlaying(again));
    EXPECT_FALSE(imp_.IsVoicePlaying(0));
}

// Data a sound channel cannot play gives no voice, instead of a channel that stays busy and
// silent: afterwards every channel is still free.
TEST_F(SoundOpenALTest, DataAChannelCannotPlayGivesNoVoice) {
    const struct {
        const char* name;
        int32_t kind;
        const char* path;
        bool prepare;
    } cases[] = {
        {"MP3 music", DRI_SOUND_DATA_EXTERNAL, "res://music/loop.mp3", true},
        {"sized by the implementation", DRI_SOUND_DATA_SIZED, "x.raw", true},
        {"PCM never prepared", DRI_SOUND_DATA_PCM, "x.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestSound> test = MakeSound(c.name, c.kind, c.path);
        if (c.prepare) {
            ASSERT_TRUE(imp_.CreateSoundBuffer(&test->sound, &test->data, c.path));
        }
        for (int i = 0; i < 70; ++i) EXPECT_EQ(imp_.Play(&test->sound, true, 1.0f, 0.0f, 1.0f), 0u);
        EXPECT_THAT(test_support::Texts(MessageKind::kLog, 1),
                    Contains("OpenAL: sound '" + std::string(c.name) +
                             "' holds no samples a sound channel plays (MP3 files play only as music)."));
        imp_.ReleaseSoundBuffer(&test->sound);
    }
    EXPECT_LT(Render(50), kQuiet);
    dr_sound_t* tone = Prepared(MakeTone("tone", 1, 22050, 200));
    for (int i = 0; i < 64; ++i) EXPECT_NE(imp_.PlayVoice(tone, false, 0.1f, 0.0f, 1.0f), 0u);
}

TEST_F(SoundOpenALTest, CreateSoundBufferTakesSixteenBitPcmAndMp3FilesOnly) {
    const struct {
        const char* name;
        int32_t kind;
        int channels;
        int bytes_per_sample;
        int sample_rate;
        const char* path;
        bool accepted;
        const char* logged;
    } cases[] = {
        {"mono", DRI_SOUND_DATA_PCM, 1, 2, 22050, "a.wav", true, nullptr},
        {"stereo", DRI_SOUND_DATA_PCM, 2, 2, 44100, "a.wav", true, nullptr},
        {"8-bit", DRI_SOUND_DATA_PCM, 1, 1, 22050, "a.wav", false,
         "OpenAL: sound '8-bit' has 1 channels of 8-bit samples at 22050 Hz; only 16-bit mono and stereo sounds play."},
        {"six channels", DRI_SOUND_DATA_PCM, 6, 2, 22050, "a.wav", false,
         "OpenAL: sound 'six channels' has 6 channels of 16-bit samples at 22050 Hz; only 16-bit mono and stereo sounds play."},
        {"no rate", DRI_SOUND_DATA_PCM, 2, 2, 0, "a.wav", false,
         "OpenAL: sound 'no rate' has 2 channels of 16-bit samples at 0 Hz; only 16-bit mono and stereo sounds play."},
        {"MP3 file", DRI_SOUND_DATA_EXTERNAL, 0, 0, 0, "music/a.mp3", true, nullptr},
        {"MP3 file named in capitals", DRI_SOUND_DATA_EXTERNAL, 0, 0, 0, "music/a.MP3", false, nullptr},
        {"other file", DRI_SOUND_DATA_EXTERNAL, 0, 0, 0, "music/a.ogg", false, nullptr},
        {"short path", DRI_SOUND_DATA_EXTERNAL, 0, 0, 0, "mp3", false, nullptr},
        {"sized", DRI_SOUND_DATA_SIZED, 0, 0, 0, "a.bin", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        std::unique_ptr<TestSound> test = MakeSound(c.name, c.kind, c.path);
        test->data.channels = c.channels;
        test->data.bytes_per_sample = c.bytes_per_sample;
        test->data.sample_rate = c.sample_rate;
        test->data.samples.assign(4001, 7);  // not a whole number of frames
        EXPECT_EQ(imp_.CreateSoundBuffer(&test->sound, &test->data, c.path), c.accepted);
        if (c.logged) {
            EXPECT_THAT(test_support::Texts(MessageKind::kLog, 2), Contains(std::string(c.logged)));
        }
        if (c.accepted && c.kind == DRI_SOUND_DATA_PCM) {
            EXPECT_NE(test->data.implementation_handle, nullptr);
        }
        if (c.accepted && c.kind == DRI_SOUND_DATA_EXTERNAL) {
            EXPECT_EQ(test->sound.duration, 1.0f);
        }
        imp_.ReleaseSoundBuffer(&test->sound);
        EXPECT_EQ(test->data.implementation_handle, nullptr);
    }
}

TEST_F(SoundOpenALTest, ReleasingASoundStopsItsVoices) {
    dr_sound_t* tone = Prepared(MakeTone("tone", 1, 22050, 200));
    dr_sound_t* other = Prepared(MakeTone("other", 1, 22050, 200));
    const uint64_t first = imp_.Play(tone, true, 1.0f, -1.0f, 1.0f);
    const uint64_t second = imp_.Play(tone, true, 1.0f, 1.0f, 1.5f);
    const uint64_t kept = imp_.Play(other, true, 0.0f, 0.0f, 1.0f);
    EXPECT_GT(Render(50), kHeard);
    imp_.ReleaseSoundBuffer(tone);
    EXPECT_FALSE(imp_.IsVoicePlaying(first));
    EXPECT_FALSE(imp_.IsVoicePlaying(second));
    EXPECT_TRUE(imp_.IsVoicePlaying(kept));
    Render(20);
    EXPECT_LT(Render(50), kQuiet);
}

TEST_F(SoundOpenALTest, LoopingMusicStreamsPastTheTracksLength) {
    dr_sound_t* theme = Music();
    imp_.PlayMusic(theme, 1.0f);
    EXPECT_TRUE(imp_.IsMusicPlaying());
    // The track is two seconds long; three buffers hold about three.
    EXPECT_GT(RenderStreamed(7000), kHeard);
    EXPECT_TRUE(imp_.IsMusicPlaying());
}

// Music whose queued buffers all played out before the next refill goes on with the refill.
TEST_F(SoundOpenALTest, MusicThatRanDryGoesOnWithTheNextBuffers) {
    imp_.PlayMusic(Music(), 1.0f);
    Render(4000);  // longer than the three queued buffers, with no refill between
    EXPECT_LT(Render(100), kQuiet);
    EXPECT_GT(RenderStreamed(3000), kHeard);
}

TEST_F(SoundOpenALTest, MusicStopsPausesAndFollowsBothVolumes) {
    enum Action { kStop, kPause, kPauseAndResume, kMusicVolumeZero, kGlobalVolumeZero, kGlobalVolumeBack };
    const struct {
        const char* name;
        Action action;
        bool heard;
    } cases[] = {
        {"stopped", kStop, false},
        {"paused", kPause, false},
        {"paused and resumed", kPauseAndResume, true},
        {"music volume 0", kMusicVolumeZero, false},
        {"global volume 0", kGlobalVolumeZero, false},
        {"global volume 0 and back", kGlobalVolumeBack, true},
    };
    dr_sound_t* theme = Music();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imp_.SetGlobalVolume(1.0f);
        imp_.PlayMusic(theme, 1.0f);
        EXPECT_GT(RenderStreamed(1000), kHeard);
        if (c.action == kStop) imp_.StopMusic();
        if (c.action == kPause || c.action == kPauseAndResume) imp_.SetMusicPaused(true);
        if (c.action == kPauseAndResume) imp_.SetMusicPaused(false);
        if (c.action == kMusicVolumeZero) imp_.SetMusicVolume(0.0f);
        if (c.action == kGlobalVolumeZero || c.action == kGlobalVolumeBack) imp_.SetGlobalVolume(0.0f);
        if (c.action == kGlobalVolumeBack) imp_.SetGlobalVolume(1.0f);
        Render(20);
        EXPECT_EQ(RenderStreamed(4000) > kHeard, c.heard);
        EXPECT_EQ(imp_.IsMusicPlaying(), c.action != kStop);
    }
    // The file was read once: playing the same sound again starts over from its bytes.
    EXPECT_EQ(test_support::MemoryFiles().opens[kTrackPath], 1);
}

// A WAV track is streamed like an MP3 one: far shorter than the three queued buffers, it is
// only heard throughout when each refill after its end starts it over.
TEST_F(SoundOpenALTest, WavMusicLoopsAndIsReadOnce) {
    const std::string track = ProjectResource("music/short-track.wav");
    ASSERT_FALSE(track.empty());
    test_support::MemoryFiles().files[kWaveTrackPath] = track;
    dr_sound_t* theme = Music(kWaveTrackPath);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        imp_.PlayMusic(theme, 1.0f);
        EXPECT_TRUE(imp_.IsMusicPlaying());
        EXPECT_GT(RenderStreamed(2000), kHeard);
        EXPECT_TRUE(imp_.IsMusicPlaying());
    }
    imp_.StopMusic();
    Render(20);
    EXPECT_LT(RenderStreamed(300), kQuiet);
    EXPECT_EQ(test_support::MemoryFiles().opens[kWaveTrackPath], 1);
}

TEST_F(SoundOpenALTest, MusicThatIsNotMp3OrWavOrCannotBeReadStaysSilent) {
    const std::string tone(400, '\x40');
    test_support::MemoryFiles().files["res://music/theme.ogg"] = "OggS and nothing else";
    test_support::MemoryFiles().files["res://music/broken.mp3"] = "ID3 but nothing else";
    test_support::MemoryFiles().files["res://music/broken.wav"] = "RIFF but nothing else";
    test_support::MemoryFiles().files["res://music/8-bit.wav"] = WaveFile(1, 22050, 8, tone);
    test_support::MemoryFiles().files["res://music/six.wav"] = WaveFile(6, 22050, 16, tone);
    test_support::MemoryFiles().files["res://music/empty.wav"] = WaveFile(2, 22050, 16, "");
    const struct {
        const char* path;
        const char* logged;
    } cases[] = {
        {"res://music/theme.ogg",
         "OpenAL: music 'theme' from 'res://music/theme.ogg' is not played; only MP3 and WAV files play as music."},
        {"res://music/missing.mp3",
         "Music: error loading the audio data of 'theme' from 'res://music/missing.mp3'."},
        {"res://music/broken.mp3", "OpenAL: music 'theme' from 'res://music/broken.mp3' cannot be decoded as MP3."},
        {"res://music/missing.wav",
         "Music: error loading the audio data of 'theme' from 'res://music/missing.wav'."},
        {"res://music/broken.wav", "OpenAL: music 'theme' from 'res://music/broken.wav' cannot be decoded as WAV."},
        {"res://music/8-bit.wav",
         "OpenAL: music 'theme' from 'res://music/8-bit.wav' cannot be decoded as WAV: it has 1 channels of 8-bit "
         "samples at 22050 Hz (400 bytes); only 16-bit mono and stereo samples play."},
        {"res://music/six.wav",
         "OpenAL: music 'theme' from 'res://music/six.wav' cannot be decoded as WAV: it has 6 channels of 16-bit "
         "samples at 22050 Hz (400 bytes); only 16-bit mono and stereo samples play."},
        {"res://music/empty.wav",
         "OpenAL: music 'theme' from 'res://music/empty.wav' cannot be decoded as WAV: it has 2 channels of 16-bit "
         "samples at 22050 Hz (0 bytes); only 16-bit mono and stereo samples play."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        test_support::ClearMessages();
        imp_.PlayMusic(Music(kTrackPath), 1.0f);
        EXPECT_TRUE(imp_.IsMusicPlaying());
        imp_.PlayMusic(Music(c.path), 1.0f);
        EXPECT_FALSE(imp_.IsMusicPlaying());
        EXPECT_THAT(test_support::Texts(MessageKind::kLog, 2), Contains(std::string(c.logged)));
        Render(20);
        EXPECT_LT(RenderStreamed(500), kQuiet);
    }
}

// With its thread the implementation refills the music and frees finished channels itself.
TEST_F(SoundOpenALTest, TheStreamingThreadKeepsMusicGoingAndFreesFinishedVoices) {
    ASSERT_TRUE(Start(true));
    dr_sound_t* tone = Prepared(MakeTone("blip", 1, 22050, 50));
    imp_.PlayMusic(Music(), 1.0f);
    const uint64_t voice = imp_.PlayVoice(tone, false, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(voice, 0u);
    // Seven seconds of output while the thread runs beside; it refills between the pieces
    // (each piece waits for a pass of the thread: on a loaded machine the thread may not run
    // for longer than the queued music lasts).
    int quietest = 1 << 16;
    for (int piece = 0; piece < 70; ++piece) {
        const uint32_t passes = imp_.GetThreadPassCount();
        for (int wait = 0; wait < 3000 && imp_.GetThreadPassCount() == passes; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        quietest = std::min(quietest, Render(100));
    }
    EXPECT_GT(quietest, kHeard);
    for (int wait = 0; wait < 500 && imp_.IsVoicePlaying(voice); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(imp_.IsVoicePlaying(voice));
    imp_.Shutdown();
    EXPECT_EQ(imp_.GetChannelCount(), 0);
}

TEST(SoundOpenAL, StartsOnTheDefaultDeviceAgainAfterShutdown) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    test_support::TestEngine engine;
    engine.RecordMessages();
    SoundImplementation* imp = DRI_CreateLinuxSoundImplementation();
    EXPECT_EQ(imp, DRI_CreateLinuxSoundImplementation());
    EXPECT_STREQ(imp->GetName(), "OpenAL Sound Implementation");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(imp->Initialize(nullptr, nullptr));
        EXPECT_EQ(static_cast<SoundImpOpenAL*>(imp)->GetChannelCount(), 64);
        imp->Shutdown();
    }
    DRI_ReleaseLinuxSoundImplementation();
}

}  // namespace
