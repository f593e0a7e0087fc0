// The sound source component in a screen, on the engine's real channels over a recording
// sound implementation: the sound fades in when the screen enters and out when it leaves, a
// second enter does not leave the first channel playing, and templates do not hand on sounds.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/features.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_comp_sound_source.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/audio_input_services/audio/audio_fixture.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_sound_source_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
const char* const kTemplates =
    PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node name=\"DefaultSoundSource\" type=\"SOUNDSOURCE\" soundsource.sound=\"music/menu\" "
    "soundsource.volume=\"0.4\" soundsource.looping=\"false\" />"
    "</array></root>";

class UICompSoundSourceTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_GetTime, audio_test::FakeTime);
        audio_test::Clock() = 1000;
        DRI_FeatureFlags.reference_counting = true;
        audio_test::PlatformSound() = &sound_;
        DRI_SetSoundPlatform(audio_test::RecordingPlatform());
        DRI_SOUNDS_ResetAudioState();
        ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
        audio_test::AddFile("music/menu.wav", audio_test::Wave(audio_test::WaveShape()));
        sound_.duration_set = 100.0f;  // voices count as playing for 100 s
        AudioManager::Get().ResetVolumes();
        services_.StartScreenManager(kTemplates);
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PopAllScreens(false);
        manager.screen_stack.Clear();
        // Deletes the screens made from UI files.
        Screen::UnloadAllScreens();
        services_.Stop();
        DRI_SOUNDS_ResetSounds();
        DRI_SOUNDS_ReleaseImplementation();
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ResetAudioState();
        audio_test::PlatformSound() = nullptr;
    }

    // A screen whose UI file holds the given component nodes, preloaded.
    ScreenTemplate* MakeScreen(const char* screen_name, const std::string& nodes) {
        const std::string file = std::string("ui/") + screen_name + ".xml";
        ui_test::UIServices::Files()[file] = PROLOG "<root><array id=\"COMPONENTS\">" + nodes + "</array></root>";
        ScreenTemplate* screen = new ScreenTemplate;
        screen->SetName(screen_name);
        screen->SetUIFile(file.c_str());
        EXPECT_TRUE(Screen::Preload(screen));
        return screen;
    }

    static const dr_sound_channel_t* Channel(uint64_t id) {
        const dr_audio_state_t* state = DRI_SOUNDS_GetAudioState();
        for (int i = 0; i < state->count; i++) {
            if (state->channels[i].id == id) return &state->channels[i];
        }
        return nullptr;
    }
    static void Advance(uint32_t milliseconds) {
        audio_test::Clock() += milliseconds;
        DRI_SOUNDS_Update();
    }

    ui_test::UIServices services_;
    test_support::RecordingSound sound_;
};

TEST_F(UICompSoundSourceTest, FadesInOnEnterAndOutOnLeave) {
    struct Case {
        const char* what;
        const char* attributes;
        float start_volume;  // the channel's volume right after the enter
        bool slides_in;
        bool looping;
    } cases[] = {
        {"fade-in over 2 s", "soundsource.fade_in_duration=\"2\" soundsource.fade_out_duration=\"0.5\" "
                             "soundsource.volume=\"0.8\" soundsource.looping=\"true\"",
         0.0f, true, true},
        {"fade-in 0 starts at the volume", "soundsource.fade_in_duration=\"0\" soundsource.fade_out_duration=\"0.5\" "
                                           "soundsource.volume=\"0.8\" soundsource.looping=\"false\"",
         0.8f * 0.75f, false, false},
    };
    int screen_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Music" + std::to_string(screen_number++);
        ScreenTemplate* screen = MakeScreen(
            name.c_str(), std::string("<node name=\"music\" type=\"SOUNDSOURCE\" soundsource.sound=\"music/menu\" ") +
                              c.attributes + " />");
        UICompSoundSource* source = screen->GetComp<UICompSoundSource>("music");
        ASSERT_NE(nullptr, source);
        ASSERT_NE(nullptr, source->sound);

        ScreenManager::Instance().PushScreen(screen, 0);
        const uint64_t id = source->channel;
        ASSERT_NE(0u, id);
        const dr_sound_channel_t* channel = Channel(id);
        ASSERT_NE(nullptr, channel);
        EXPECT_FLOAT_EQ(c.start_volume, channel->volume);
        EXPECT_EQ(c.slides_in, channel->sliding != 0);
        if (c.slides_in) {
            EXPECT_FLOAT_EQ(0.8f, channel->slide_target);
            EXPECT_FLOAT_EQ(2.0f, channel->slide_duration);
        }
        EXPECT_EQ(c.looping, channel->looping != 0);

        ScreenManager::Instance().PopScreen(screen, false);
        EXPECT_EQ(0u, source->channel);
        channel = Channel(id);
        ASSERT_NE(nullptr, channel);
        EXPECT_TRUE(channel->stop_at_end);
        EXPECT_FLOAT_EQ(0.5f, channel->slide_duration);
        EXPECT_FLOAT_EQ(0.0f, channel->slide_target);
        Advance(600);
        EXPECT_FALSE(DR_Audio_IsChannelPlaying(id));
        Advance(100);  // the same sound may start again after 25 ms
    }
}

TEST_F(UICompSoundSourceTest, FadeOutZeroStopsAtOnceAndVolumeChangesWaitForTheNextEnter) {
    ScreenTemplate* screen = MakeScreen(
        "Ambient", "<node name=\"music\" type=\"SOUNDSOURCE\" soundsource.sound=\"music/menu\" "
                   "soundsource.fade_in_duration=\"0\" soundsource.fade_out_duration=\"0\" "
                   "soundsource.volume=\"1\" />");
    UICompSoundSource* source = screen->GetComp<UICompSoundSource>("music");
    ASSERT_NE(nullptr, source);
    ScreenManager::Instance().PushScreen(screen, 0);
    const uint64_t id = source->channel;
    ASSERT_NE(nullptr, Channel(id));
    source->SetPropertyValueFromString("soundsource.volume", "0.2");
    EXPECT_FLOAT_EQ(0.75f, Channel(id)->volume);

    ScreenManager::Instance().PopScreen(screen, false);
    Advance(1);
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(id));

    Advance(100);
    ScreenManager::Instance().UpdateScreens(0.1f);  // takes the left screen off the stack
    ScreenManager::Instance().PushScreen(screen, 0);
    ASSERT_NE(nullptr, Channel(source->channel));
    EXPECT_FLOAT_EQ(0.2f * 0.75f, Channel(source->channel)->volume);
}

TEST_F(UICompSoundSourceTest, SecondEnterStopsTheChannelItStillHolds) {
    ScreenTemplate* screen =
        MakeScreen("Loop", "<node name=\"music\" type=\"SOUNDSOURCE\" soundsource.sound=\"music/menu\" />");
    UICompSoundSource* source = screen->GetComp<UICompSoundSource>("music");
    ASSERT_NE(nullptr, source);
    ScreenManager::Instance().PushScreen(screen, 0);
    const uint64_t first = source->channel;
    ASSERT_TRUE(DR_Audio_IsChannelPlaying(first));

    Advance(100);
    source->OnScreenEnter(screen);
    const uint64_t second = source->channel;
    EXPECT_NE(0u, second);
    EXPECT_NE(first, second);
    // The looping first channel would otherwise play on, forgotten, for ever.
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(first));
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(second));

    ScreenManager::Instance().PopScreen(screen, false);
    Advance(1100);
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(second));
    EXPECT_EQ(0, DRI_SOUNDS_GetAudioState()->count);
}

TEST_F(UICompSoundSourceTest, TemplatesHandOnPlaybackValuesButNotTheSound) {
    ScreenTemplate* screen = MakeScreen("Quiet", "<node name=\"quiet\" type=\"SOUNDSOURCE\" />");
    UICompSoundSource* source = screen->GetComp<UICompSoundSource>("quiet");
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(nullptr, source->sound);
    EXPECT_FLOAT_EQ(0.4f, source->volume);
    EXPECT_FALSE(source->looping);
    EXPECT_FALSE(source->interactive);
    ScreenManager::Instance().PushScreen(screen, 0);
    EXPECT_EQ(0u, source->channel);
    EXPECT_EQ(0, DRI_SOUNDS_GetAudioState()->count);
}

}  // namespace ui_comp_sound_source_test
