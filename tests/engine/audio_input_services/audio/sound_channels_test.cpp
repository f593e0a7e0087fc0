// Channels and music against a recording sound implementation: the table's limits, delayed
// starts, slides and fades, volume snapping, and the order of music cross-fades.
#include "engine/audio_input_services/audio/sound_channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/audio_input_services/audio/audio_fixture.h"

namespace {

using audio_test::AddFile;
using audio_test::Clock;
using audio_test::Wave;
using audio_test::WaveShape;
using test_support::RecordingSound;

class SoundChannelsTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        sound_.duration_set = 100.0f;  // voices count as playing without asking for 100 s
        DRI_SOUNDS_Update();           // the first update takes the time since 0
        sound_.calls.clear();
    }

    dr_sound_t* Loaded(const std::string& name) {
        AddFile(name + ".wav", Wave(WaveShape()));
        dr_sound_t* sound = DR_Audio_LoadSound(name.c_str());
        EXPECT_TRUE(DR_Audio_IsSoundLoaded(sound)) << name;
        return sound;
    }

    void Advance(uint32_t milliseconds) {
        Clock() += milliseconds;
        DRI_SOUNDS_Update();
    }

    const dr_audio_state_t* State() { return DRI_SOUNDS_GetAudioState(); }
};

TEST_F(SoundChannelsTest, The257thSoundFindsNoChannel) {
    dr_sound_t* music = Loaded("music/theme");
    DR_Audio_PlayMusic(music, 0.5f, 0.0f);
    Advance(1);
    std::vector<dr_sound_t*> sounds;
    for (int i = 0; i < 16; i++) sounds.push_back(Loaded("sfx/s" + std::to_string(i)));
    std::vector<uint64_t> ids;
    for (int round = 0; round < 16; round++) {
        for (dr_sound_t* sound : sounds) ids.push_back(DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f));
        Clock() += 30;
    }
    for (size_t i = 0; i < ids.size(); i++) EXPECT_EQ(i + 1, ids[i]);
    EXPECT_EQ(256, State()->count);
    sound_.calls.clear();

    EXPECT_EQ(0u, DR_Audio_PlaySound(sounds[0], 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0u, DR_Audio_PlaySoundDelayed(sounds[1], false, 1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(256, State()->count);
    EXPECT_TRUE(sound_.calls.empty());
    EXPECT_EQ(music, DR_Audio_GetPlayingMusic());
    for (uint64_t id : ids) EXPECT_TRUE(DR_Audio_IsChannelPlaying(id)) << id;

    // A finished voice frees its entry for the next sound; ids are never reused.
    sound_.finished.insert(5);
    Clock() += 100 * 1000;
    const uint64_t next = DR_Audio_PlaySound(sounds[0], 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(257u, next);
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(5));
    EXPECT_EQ(256, State()->count);
}

TEST_F(SoundChannelsTest, OneSoundStartsOnceIn25MsAndPlaysAtMost20Voices) {
    dr_sound_t* sound = Loaded("sfx/dash");
    ASSERT_NE(0u, DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f));
    struct Case {
        uint32_t after;
        bool plays;
    } cases[] = {{0, false}, {24, false}, {1, true}};
    for (const Case& c : cases) {
        Clock() += c.after;
        EXPECT_EQ(c.plays, DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f) != 0) << c.after;
    }
    for (int voice = 3; voice <= 20; voice++) {
        Clock() += 25;
        EXPECT_NE(0u, DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f)) << voice;
    }
    Clock() += 25;
    EXPECT_EQ(0u, DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(20, State()->count);
    EXPECT_EQ(20u, sound_.Starting("PlayVoice").size());

    // When one has finished, the 21st starts.
    sound_.finished.insert(1);
    Clock() += 100 * 1000;
    EXPECT_NE(0u, DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(20, State()->count);
}

TEST_F(SoundChannelsTest, ADelayedSoundStartsWhenItsTimeHasPassed) {
    dr_sound_t* sound = Loaded("sfx/dash");
    sound_.calls.clear();
    const uint64_t id = DR_Audio_PlaySoundDelayed(sound, true, 0.5f, -0.5f, 1.0f, 0.5f);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(id));
    EXPECT_EQ(sound, DR_Audio_GetChannelSound(id));
    DR_Audio_SetChannelVolume(id, 0.25f);  // kept for the start
    Advance(400);
    EXPECT_TRUE(sound_.Starting("PlayVoice").empty());
    Advance(101);
    EXPECT_EQ((std::vector<std::string>{"PlayVoice sfx/dash loop 0.25", "SetVoiceLooping 1 1"}), sound_.calls);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(id));

    // One stopped with a fade before it starts disappears without reaching the implementation.
    sound_.calls.clear();
    const uint64_t delayed = DR_Audio_PlaySoundDelayed(sound, false, 1.0f, 0.0f, 1.0f, 2.0f);
    DR_Audio_StopChannelWithFade(delayed, 1.0f);
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(delayed));
    Advance(3000);
    EXPECT_TRUE(sound_.calls.empty());
    EXPECT_EQ(1, State()->count);
}

TEST_F(SoundChannelsTest, ASlideEndsExactlyOnItsTarget) {
    dr_sound_t* sound = Loaded("sfx/dash");
    const uint64_t id = DR_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f);
    sound_.calls.clear();
    DR_Audio_SlideChannelVolume(id, 0.5f, 1.0f);
    for (int step = 0; step < 3; step++) Advance(333);
    EXPECT_EQ(3u, sound_.Starting("SetVoiceVolume").size());
    Advance(1);  // 999 ms: one step short
    Advance(2);
    const std::vector<std::string> volumes = sound_.Starting("SetVoiceVolume");
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ("SetVoiceVolume 1 0.5", volumes.back());
    EXPECT_EQ(0.5f, State()->channels[0].volume);
    EXPECT_EQ(0, State()->channels[0].sliding);
}

TEST_F(SoundChannelsTest, AFadeToSilenceStopsTheChannel) {
    struct Case {
        const char* name;
        void (*fade)(uint64_t id);
    } cases[] = {
        {"StopChannelWithFade", [](uint64_t id) { DR_Audio_StopChannelWithFade(id, 0.5f); }},
        {"a slide below 0.0001", [](uint64_t id) { DR_Audio_SlideChannelVolume(id, 0.00005f, 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_sound_t* sound = Loaded("sfx/dash");
        Advance(100);
        const uint64_t id = DR_Audio_PlaySound(sound, 0.8f, 0.0f, 1.0f);
        sound_.calls.clear();
        c.fade(id);
        // A slide during a fade-out does not cancel it.
        DR_Audio_SlideChannelVolume(id, 1.0f, 0.1f);
        Advance(250);
        EXPECT_TRUE(DR_Audio_IsChannelPlaying(id));
        Advance(250);
        EXPECT_FALSE(DR_Audio_IsChannelPlaying(id));
        EXPECT_EQ((std::vector<std::string>{"SetVoiceVolume " + std::to_string(id) + " 0.4",
                                            "StopVoice " + std::to_string(id)}),
                  sound_.calls);
        EXPECT_EQ(0, State()->count);
    }
}

TEST_F(SoundChannelsTest, VolumesAreSnappedOnTheirWayToTheImplementation) {
    dr_sound_t* sound = Loaded("sfx/dash");
    const uint64_t id = DR_Audio_PlaySound(sound, 0.9995f, 0.0f, 1.0f);
    EXPECT_EQ(std::vector<std::string>{"PlayVoice sfx/dash 1"}, sound_.Starting("PlayVoice"));
    sound_.calls.clear();
    struct Case {
        float volume;
        const char* passed;  // null: not passed on
    } cases[] = {
        {0.5f, "SetVoiceVolume 1 0.5"},  {0.50005f, nullptr}, {0.0005f, "SetVoiceVolume 1 0"},
        {-3.0f, nullptr},                {0.9995f, "SetVoiceVolume 1 1"}, {7.0f, nullptr},
    };
    for (const Case& c : cases) {
        sound_.calls.clear();
        DR_Audio_SetChannelVolume(id, c.volume);
        EXPECT_EQ(c.passed ? std::vector<std::string>{c.passed} : std::vector<std::string>{}, sound_.calls)
            << c.volume;
    }

    struct GlobalCase {
        float volume;
        float stored;
    } globals[] = {{1.2f, 1.0f}, {0.0005f, 0.0f}, {0.5f, 0.5f}, {-1.0f, 0.0f}, {0.9995f, 1.0f}};
    for (const GlobalCase& c : globals) {
        DR_Audio_SetGlobalVolume(c.volume);
        EXPECT_EQ(c.stored, DRI_SOUNDS_GetGlobalVolume()) << c.volume;
    }
    sound_.calls.clear();
    DR_Audio_SetGlobalVolume(1.0f);
    EXPECT_TRUE(sound_.calls.empty());
}

TEST_F(SoundChannelsTest, ANewTrackStartsAfterTheOldOneHasFadedOut) {
    dr_sound_t* a = Loaded("music/a");
    dr_sound_t* b = Loaded("music/b");
    sound_.calls.clear();
    DR_Audio_PlayMusic(a, 0.8f, 0.0f);
    Advance(10);
    // The music volume starts at 1, so the track's own volume is passed on after it.
    EXPECT_EQ((std::vector<std::string>{"PlayMusic music/a 0.8", "SetMusicVolume 0.8"}), sound_.calls);
    EXPECT_EQ(a, DR_Audio_GetPlayingMusic());

    sound_.calls.clear();
    DR_Audio_PlayMusic(b, 0.6f, 2.0f);
    EXPECT_EQ(b, DR_Audio_GetPlayingMusic());
    Advance(500);
    EXPECT_EQ(std::vector<std::string>{"SetMusicVolume 0.395"}, sound_.calls);
    Advance(500);
    Advance(1000);
    EXPECT_EQ((std::vector<std::string>{"SetMusicVolume 0.395", "StopMusic", "PlayMusic music/b 0",
                                        "SetMusicVolume 0", "SetMusicVolume 0.3"}),
              sound_.calls);
    Advance(1000);
    EXPECT_EQ("SetMusicVolume 0.6", sound_.calls.back());

    // The track that plays, asked for at another volume, slides there over a second.
    sound_.calls.clear();
    DR_Audio_PlayMusic(b, 0.2f, 0.0f);
    Advance(500);
    Advance(500);
    EXPECT_EQ((std::vector<std::string>{"SetMusicVolume 0.4", "SetMusicVolume 0.2"}), sound_.calls);
}

TEST_F(SoundChannelsTest, StoppingMusic) {
    sound_.calls.clear();
    DR_Audio_StopMusic(0.0f);  // no music was asked for
    Advance(10);
    EXPECT_TRUE(sound_.calls.empty());

    dr_sound_t* a = Loaded("music/a");
    DR_Audio_PlayMusic(a, 1.0f, 0.0f);
    Advance(10);
    sound_.calls.clear();
    DR_Audio_StopMusic(0.0f);
    EXPECT_EQ(nullptr, DR_Audio_GetPlayingMusic());
    DRI_SOUNDS_Update();  // the same millisecond: no channel time passes, the music step runs
    EXPECT_EQ(std::vector<std::string>{"StopMusic"}, sound_.calls);
    EXPECT_EQ(nullptr, State()->current_music);

    // Paused music freezes fades and track changes.
    DR_Audio_PlayMusic(a, 1.0f, 0.0f);
    DR_Audio_SetMusicPaused(1);
    Advance(10);
    EXPECT_EQ(nullptr, State()->current_music);
    DR_Audio_SetMusicPaused(0);
    Advance(10);
    EXPECT_EQ(a, State()->current_music);
}

}  // namespace
