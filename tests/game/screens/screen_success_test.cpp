// The win screen in process: the quest-complete sound and the hub music on every entry (on the
// engine's channels over a recording sound implementation), the quest's reward line, and the
// statistics taken again on each "get_stats".
#include "game/screens/screen_success.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/features.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"
#include "tests/engine/audio_input_services/audio/audio_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

class SuccessScreenTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Success"});
        services_.engine->Set(&dr_api_t::DR_GetTime, audio_test::FakeTime);
        audio_test::Clock() = 1000;
        DRI_FeatureFlags.reference_counting = true;
        audio_test::PlatformSound() = &sound_;
        DRI_SetSoundPlatform(audio_test::RecordingPlatform());
        DRI_SOUNDS_ResetAudioState();
        ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
        audio_test::AddFile("sfx/quest-complete.wav", audio_test::Wave(audio_test::WaveShape()));
        audio_test::AddFile("music/hub-theme.wav", audio_test::Wave(audio_test::WaveShape()));
        sound_.duration_set = 100.0f;
        AudioManager::Get().ResetVolumes();
        GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        saved_sound_ = resources.sound_quest_complete;
        resources.sound_quest_complete = dr->audio->DR_Audio_GetSound("sfx/quest-complete");
        world_.emplace();
    }
    void TearDown() override {
        world_.reset();
        GloomkinGame::Instance().resources.sound_quest_complete = saved_sound_;
        GameScreenTest::TearDown();
        DRI_SOUNDS_ResetSounds();
        DRI_SOUNDS_ReleaseImplementation();
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ResetAudioState();
        audio_test::PlatformSound() = nullptr;
        test_support::MemoryFileTable& table = test_support::MemoryFiles();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.files.erase("sfx/quest-complete.wav");
        table.files.erase("music/hub-theme.wav");
    }

    // The project's UI file without the named component.
    static void DropComponent(const char* name) {
        std::string& file = ui_test::UIServices::Files()["ui/Success.xml"];
        const size_t at = file.find(std::string("name=\"") + name + "\"");
        ASSERT_NE(std::string::npos, at);
        const size_t start = file.rfind("<node", at);
        const size_t end = file.find("/>", at);
        file.erase(start, end + 2 - start);
    }

    void Enter() {
        ScreenManager::Instance().PushScreen(&success_, 0);
        Frames(1);
    }
    void Leave() {
        ScreenManager::Instance().PopScreen(&success_, false);
        Frames(1);
    }

    // The audio's frames of 100 ms.
    static void Play(int frames) {
        for (int i = 0; i < frames; i++) {
            audio_test::Clock() += 100;
            DRI_SOUNDS_Update();
        }
    }
    std::string Calls() const {
        std::string all;
        for (const std::string& call : sound_.calls) all += call + "\n";
        return all;
    }

    ScreenSuccess success_;
    test_support::RecordingSound sound_;
    std::optional<ScopedWorldState> world_;
    dr_sound_t* saved_sound_ = nullptr;
};

TEST_F(SuccessScreenTest, EachEntryPlaysTheQuestCompleteSoundAndRestartsTheHubMusic) {
    ASSERT_TRUE(Screen::Preload(&success_));
    audio_test::AddFile("music/level.wav", audio_test::Wave(audio_test::WaveShape()));
    for (int entry = 1; entry <= 2; entry++) {
        SCOPED_TRACE(entry);
        Enter();
        // The music playing before fades out first.
        Play(20);
        EXPECT_EQ(static_cast<size_t>(entry), sound_.Starting("PlayVoice sfx/quest-complete").size()) << Calls();
        EXPECT_EQ(static_cast<size_t>(entry), sound_.Starting("PlayMusic music/hub-theme").size()) << Calls();
        Leave();
        // The next run's level music takes over until the screen comes again.
        AudioManager::Get().PlayMusicByName("music/level");
        Play(40);
        EXPECT_EQ(static_cast<size_t>(entry), sound_.Starting("PlayMusic music/level").size()) << Calls();
    }
    test_support::MemoryFileTable& table = test_support::MemoryFiles();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.files.erase("music/level.wav");
}

TEST_F(SuccessScreenTest, TheRewardLineShowsTheQuestRewardAndHidesPerfect) {
    const struct {
        const char* name;
        bool world;
        int32_t reward;
        const char* line;
    } cases[] = {
        {"a reward", true, 12, "12|img src='ui/gfx/bloodstone.png' valign='center'|"},
        {"no reward", true, 0, "0|img src='ui/gfx/bloodstone.png' valign='center'|"},
        {"no world state", false, 7, "0|img src='ui/gfx/bloodstone.png' valign='center'|"},
    };
    ASSERT_TRUE(Screen::Preload(&success_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world_.emplace();
        (*world_)->last_quest_reward = c.reward;
        if (!c.world) world_.reset();
        UICompTextbox* bloodstones = success_.GetComp<UICompTextbox>("bloodstones");
        ASSERT_NE(bloodstones, nullptr);
        bloodstones->SetText("%s", "-");
        Comp(&success_, "perfect_1")->SetVisible(true);
        ScreenManager::Instance().SendScreenMessage(&success_, "get_stats", "");
        EXPECT_STREQ(c.line, bloodstones->text.c_str());
        EXPECT_FALSE(Comp(&success_, "perfect_1")->IsVisible());
    }
}

TEST_F(SuccessScreenTest, WithoutPerfectTheRewardLineStaysAsItIs) {
    DropComponent("perfect_1");
    ASSERT_TRUE(Screen::Preload(&success_));
    (*world_)->last_quest_reward = 12;
    UICompTextbox* bloodstones = success_.GetComp<UICompTextbox>("bloodstones");
    ASSERT_NE(bloodstones, nullptr);
    const std::string before = bloodstones->text.c_str();
    ScreenManager::Instance().SendScreenMessage(&success_, "get_stats", "");
    EXPECT_EQ(before, bloodstones->text.c_str());
}

TEST_F(SuccessScreenTest, ClicksEventsAndOtherMessagesAreNotHandled) {
    ASSERT_TRUE(Screen::Preload(&success_));
    Enter();
    EXPECT_FALSE(Click(&success_, "menu"));
    dr_event_t event = {};
    EXPECT_FALSE(success_.OnEvent(&event));
    UICompTextbox* bloodstones = success_.GetComp<UICompTextbox>("bloodstones");
    ASSERT_NE(bloodstones, nullptr);
    const std::string before = bloodstones->text.c_str();
    ScreenManager::Instance().SendScreenMessage(&success_, "get_stat", "");
    EXPECT_EQ(before, bloodstones->text.c_str());
}

}  // namespace
}  // namespace game_screens_test
