// The audio manager over a recording audio sub-table: volumes and their scaling, the music
// hook, music changes and slides, and the one-second fade while the application is inactive.
#include "engine/audio_input_services/audio/audio_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;
using test_support::Texts;

std::vector<std::string> calls;
std::set<std::string> features;
dr_sound_t* playing = nullptr;
bool active = true;
std::vector<std::string> hook_calls;

std::string Number(float value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}
std::string Name(dr_sound_t* sound) { return sound ? sound->name : "none"; }

uint64_t PlaySound(dr_sound_t* sound, float volume, float pan, float frequency) {
    calls.push_back("PlaySound " + Name(sound) + " " + Number(volume) + " " + Number(pan) + " " + Number(frequency));
    return 9;
}
uint64_t PlaySoundDelayed(dr_sound_t* sound, bool loop, float volume, float, float, float delay) {
    calls.push_back("PlaySoundDelayed " + Name(sound) + (loop ? " loop " : " ") + Number(volume) + " " + Number(delay));
    return 10;
}
void PlayMusic(dr_sound_t* sound, float volume, float fade_in) {
    calls.push_back("PlayMusic " + Name(sound) + " " + Number(volume) + " " + Number(fade_in));
}
void StopMusic(float fade_out) { calls.push_back("StopMusic " + Number(fade_out)); }
void SlideMusicVolume(float volume, float seconds) {
    calls.push_back("SlideMusicVolume " + Number(volume) + " " + Number(seconds));
}
void SetGlobalVolume(float volume) { calls.push_back("SetGlobalVolume " + Number(volume)); }
dr_sound_t* GetPlayingMusic() { return playing; }
bool FeatureListed(const char* token) { return features.count(token) > 0; }
bool ApplicationActive() { return active; }

char name_a[] = "music/a";
char name_b[] = "music/b";
char name_boss[] = "music/boss";

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages().Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_PlaySound = PlaySound;
        audio->DR_Audio_PlaySoundDelayed = PlaySoundDelayed;
        audio->DR_Audio_PlayMusic = PlayMusic;
        audio->DR_Audio_StopMusic = StopMusic;
        audio->DR_Audio_SlideMusicVolume = SlideMusicVolume;
        audio->DR_Audio_SetGlobalVolume = SetGlobalVolume;
        audio->DR_Audio_GetPlayingMusic = GetPlayingMusic;
        calls.clear();
        features.clear();
        hook_calls.clear();
        playing = nullptr;
        active = true;
        a_.name = name_a;
        b_.name = name_b;
        manager_.application_active = ApplicationActive;
    }

    test_support::TestEngine engine_;
    AudioManager manager_;
    dr_sound_t a_{};
    dr_sound_t b_{};
};

TEST_F(AudioManagerTest, VolumesStartAtThreeQuartersOrHalfThat) {
    struct Case {
        bool low;
        float volume;
    } cases[] = {{false, 0.75f}, {true, 0.375f}};
    for (const Case& c : cases) {
        features.clear();
        if (c.low) features.insert("LOW_INITIAL_VOLUME");
        test_support::ClearMessages();
        manager_.sound_volume = manager_.music_volume = 0.1f;
        EXPECT_TRUE(manager_.Initialize());
        EXPECT_EQ(c.volume, manager_.sound_volume);
        EXPECT_EQ(c.volume, manager_.music_volume);
        EXPECT_EQ(std::vector<std::string>{"AudioManager::Initialize."}, Texts(MessageKind::kLog, 3));
        manager_.sound_volume = manager_.music_volume = 0.9f;
        manager_.ResetVolumes();
        EXPECT_EQ(c.volume, manager_.sound_volume);
        EXPECT_EQ(c.volume, manager_.music_volume);
    }
}

TEST_F(AudioManagerTest, SoundsPlayAtTheirVolumeTimesTheUsersAndAreLogged) {
    features.insert("PRINT_PLAYED_SOUNDS");
    manager_.Initialize();
    manager_.music_volume = 0.5f;
    EXPECT_EQ(9u, manager_.PlaySound(&a_, 1.7f, 2.0f, 1.0f));
    EXPECT_EQ(10u, manager_.PlaySoundDelayed(&a_, true, 0.25f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(10u, manager_.PlaySoundDelayed(&a_, false, 0.25f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(0u, manager_.PlaySound(nullptr, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0u, manager_.PlaySoundDelayed(nullptr, false, 0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ((std::vector<std::string>{"PlaySound music/a 0.75 2 1", "PlaySoundDelayed music/a 0.25 0.25",
                                        "PlaySoundDelayed music/a 0.375 0.25"}),
              calls);
    EXPECT_EQ((std::vector<std::string>{
                  "Playing sound 'music/a' with volume 1.7 and frequency multiplier 1.",
                  "Playing sound delayed (0.25 secs) 'music/a' with volume 0.25 and frequency multiplier 1.",
                  "Playing sound delayed (0.25 secs) 'music/a' with volume 0.375 and frequency multiplier 1."}),
              Texts(MessageKind::kDebugPrint));
}

TEST_F(AudioManagerTest, MusicGoesThroughTheHook) {
    static dr_sound_t boss{};
    boss.name = name_boss;
    // The hook plays the boss track for "music/b" and learns when the music stops.
    manager_.music_hook = [](dr_sound_t* track) -> dr_sound_t* {
        hook_calls.push_back(Name(track));
        if (track && std::string(track->name) == "music/b") return &boss;
        return track;
    };
    manager_.PlayMusic(&b_);
    manager_.PlayMusic(nullptr);
    manager_.StopMusic(0.5f);
    EXPECT_EQ((std::vector<std::string>{"PlayMusic music/boss 0.75 0", "StopMusic 2", "StopMusic 0.5"}), calls);
    EXPECT_EQ((std::vector<std::string>{"music/b", "none", "none", "none"}), hook_calls);

    // Without a hook the track plays as it is.
    manager_.music_hook = nullptr;
    calls.clear();
    manager_.PlayMusic(&a_);
    EXPECT_EQ(std::vector<std::string>{"PlayMusic music/a 0.75 0"}, calls);
}

TEST_F(AudioManagerTest, MusicPlaysByNameThroughTheSoundOfThatName) {
    static std::vector<std::string> asked;
    asked.clear();
    // The registry knows "music/a" and "music/b"; any other name gives no sound.
    engine_.Patch(&dr_api_t::audio)->DR_Audio_GetSound = [](const char* name) -> dr_sound_t* {
        static dr_sound_t known[2] = {};
        known[0].name = name_a;
        known[1].name = name_b;
        asked.push_back(name);
        for (dr_sound_t& sound : known) {
            if (std::string(sound.name) == name) return &sound;
        }
        return nullptr;
    };
    const struct {
        const char* name;
        std::vector<std::string> calls;
    } cases[] = {
        {"music/b", {"PlayMusic music/b 0.75 0"}},
        {"music/unknown", {}},  // the music that plays goes on
        {"", {}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        manager_.PlayMusicByName(c.name);
        EXPECT_EQ(c.calls, calls) << (c.name ? c.name : "null");
    }
    EXPECT_EQ((std::vector<std::string>{"music/b", "music/unknown"}), asked);
}

TEST_F(AudioManagerTest, ChangingToTheTrackThatPlaysOnlySlidesItsVolume) {
    playing = &a_;
    manager_.ChangeMusic(&a_, 3.0f, 1.0f);
    manager_.ChangeMusic(&b_, 2.0f, 1.5f);
    manager_.ChangeMusic(nullptr, 2.0f, 0.5f);
    EXPECT_EQ((std::vector<std::string>{"SlideMusicVolume 0.75 3", "StopMusic 1.5", "PlayMusic music/b 0.75 2",
                                        "StopMusic 0.5"}),
              calls);
}

TEST_F(AudioManagerTest, TheOptionsSliderSlidesSmallChangesQuickly) {
    struct Case {
        float from;
        float to;
        const char* call;  // null: nothing
    } cases[] = {
        {0.75f, 0.75f, nullptr},
        {0.75f, 0.7f, "SlideMusicVolume 0.7 0.1"},
        {0.0f, 1.0f, "SlideMusicVolume 1 1"},
        {0.2f, 0.6f, "SlideMusicVolume 0.6 0.4"},
        {0.5f, 3.0f, "SlideMusicVolume 1 1"},
    };
    for (const Case& c : cases) {
        calls.clear();
        manager_.music_volume = c.from;
        manager_.SetMusicVolumeSmoothly(c.to);
        EXPECT_EQ(c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}, calls) << c.from;
    }
    calls.clear();
    manager_.SetMusicVolume(-2.0f, 0.15f);
    EXPECT_EQ(0.0f, manager_.music_volume);
    EXPECT_EQ(std::vector<std::string>{"SlideMusicVolume 0 0.15"}, calls);
}

TEST_F(AudioManagerTest, AudioFadesOutOverOneSecondWhileInactive) {
    struct Step {
        bool active;
        float dt;
        float global;
    } steps[] = {
        {false, 0.25f, 0.75f}, {false, 0.25f, 0.5f}, {false, 0.5f, 0.0f}, {false, 0.25f, 0.0f},
        {true, 0.25f, 0.25f},  {true, 1.0f, 1.0f},   {true, 0.25f, 1.0f},
    };
    for (const Step& step : steps) {
        active = step.active;
        calls.clear();
        manager_.Update(step.dt);
        EXPECT_EQ(step.global, manager_.global_volume);
        EXPECT_EQ(std::vector<std::string>{"SetGlobalVolume " + Number(step.global)}, calls);
    }
    // Not muted out of focus: always 1.
    manager_.mute_when_not_in_focus = false;
    active = false;
    manager_.global_volume = 0.3f;
    manager_.Update(0.25f);
    EXPECT_EQ(1.0f, manager_.global_volume);
}

}  // namespace
