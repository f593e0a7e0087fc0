// The audio library opens its default device (the null back end here) and,
// through its loopback device, mixes a playing source into real samples.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const int kRate = 44100;

// A second of a 440 Hz tone, mono 16-bit.
std::vector<int16_t> Tone() {
    std::vector<int16_t> samples(kRate);
    for (int i = 0; i < kRate; i++)
        samples[i] = (int16_t)(12000 * std::sin(2 * M_PI * 440.0 * i / kRate));
    return samples;
}

class OpenALTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }
};

TEST_F(OpenALTest, DefaultDevicePlaysASource) {
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(nullptr, device);
    // The null back end's one device: no sound card is touched.
    EXPECT_STREQ("No Output", alcGetString(device, ALC_ALL_DEVICES_SPECIFIER));
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(alcMakeContextCurrent(context));

    std::vector<int16_t> tone = Tone();
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), (ALsizei)(tone.size() * 2), kRate);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, (ALint)buffer);
    alSourcePlay(source);
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(AL_PLAYING, state);
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ((ALint)(tone.size() * 2), size);

    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    EXPECT_TRUE(alcCloseDevice(device));
}

TEST_F(OpenALTest, LoopbackDeviceRendersThePlayingSource) {
    ASSERT_TRUE(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"));
    auto open_loopback =
        (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto format_supported = (LPALCISRENDERFORMATSUPPORTEDSOFT)alcGetProcAddress(
        nullptr, "alcIsRenderFormatSupportedSOFT");
    auto render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    ASSERT_NE(nullptr, open_loopback);
    ASSERT_NE(nullptr, format_supported);
    ASSERT_NE(nullptr, render);

    // Nothing playing, a silent source and an audible one.
    struct Case {
        const char* name;
        bool play;
        float gain;
        bool sound_expected;
    } cases[] = {
        {"no source playing", false, 1.0f, false},
        {"source at gain 0", true, 0.0f, false},
        {"source at gain 1", true, 1.0f, true},
    };
    std::vector<int16_t> tone = Tone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ALCdevice* device = open_loopback(nullptr);
        ASSERT_NE(nullptr, device);
        // Float samples: 16-bit output would carry dither noise in silence.
        ASSERT_TRUE(format_supported(device, kRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT));
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, kRate, 0};
        ALCcontext* context = alcCreateContext(device, attributes);
        ASSERT_NE(nullptr, context);
        ASSERT_TRUE(alcMakeContextCurrent(context));

        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), (ALsizei)(tone.size() * 2), kRate);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, (ALint)buffer);
        alSourcef(source, AL_GAIN, c.gain);
        if (c.play) alSourcePlay(source);
        ASSERT_EQ(AL_NO_ERROR, alGetError());

        const int frames = 4096;
        std::vector<float> rendered(frames * 2, 0.5f);
        render(device, rendered.data(), frames);
        float peak = 0;
        for (float sample : rendered) peak = std::max(peak, std::fabs(sample));
        if (c.sound_expected) EXPECT_GT(peak, 0.1f);
        else EXPECT_EQ(0.0f, peak);

        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        EXPECT_TRUE(alcCloseDevice(device));
    }
}

}  // namespace
