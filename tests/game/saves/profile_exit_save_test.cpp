// What the profile manager keeps when the program ends or keeps running, on a real save area in
// fresh temporary directories: a change still in memory at shutdown is on disk at the next start,
// a change reaches the disk by itself within the auto-save wait, the save the caller waits for
// has written its files when it returns, and a save the disk refuses leaves the previous profile
// whole, says so, and is written once the disk takes it again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "framework/services/app_delegate.h"
#include "game/saves/profile_manager.h"
#include "tests/engine/data/file_system_test_support.h"

namespace {

using fs_test::ReadNative;

bool NoFeature(const char*) { return false; }

class ProfileExitSaveTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, NoFeature);
        AudioManager::Get().ResetVolumes();
        save = user + "/save";
        Manager().Init();
        test_support::ClearMessages();
    }

    void TearDown() override {
        Manager().reload_pending = false;
        Manager().Shutdown();
        SetAppDelegate(nullptr);
        AudioManager::Get().ResetVolumes();
        fs_test::FileSystemTest::TearDown();
    }

    static ProfileManager& Manager() { return ProfileManager::Instance(); }

    void Restart() {
        Manager().Shutdown();
        Manager().Init();
    }

    // The slot-0 profile text on disk once the writer has finished.
    std::string ProfileOnDisk() {
        Manager().saver.WaitForThread();
        return ReadNative(save + "/0/profile.xml");
    }

    bool Reported(const std::string& part) {
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
            if (text.find(part) != std::string::npos) return true;
        }
        for (const auto& report : fs_test::Reports()) {
            if (report.second.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::string save;
};

// Each change is made and the program shut down without any save point between.
TEST_F(ProfileExitSaveTest, AChangeStillInMemoryAtShutdownIsThereAtTheNextStart) {
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> kept;
    } rows[] = {
        {"the story acknowledged",
         [] { Manager().GetCurrentProfile()->SetAcknowledged("story_seen", "StoryBegin", true); },
         [] { return Manager().GetCurrentProfile()->IsAcknowledged("story_seen", "StoryBegin"); }},
        {"a profile value", [] { Manager().GetCurrentProfile()->SetStat("kills", 7); },
         [] { return Manager().GetCurrentProfile()->GetStat("kills") == 7; }},
        {"a global value", [] { Manager().SetGlobalValue("lang", "fi"); },
         [] {
             const char* value = Manager().GetGlobalValue("lang");
             return value && std::string(value) == "fi";
         }},
        {"a setting", [] { Manager().SetSetting("DISPLAY_WIDTH", "1280"); },
         [] {
             const char* value = Manager().GetSetting("DISPLAY_WIDTH");
             return value && std::string(value) == "1280";
         }},
        // Play time alone marks nothing as changed, yet it is the player's too.
        {"play time",
         [] {
             Manager().SetReadyToLogInProfiles();
             Manager().Update(1.5f);
         },
         [] { return Manager().GetCurrentProfile()->time_active >= 1500u; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        Restart();
        ASSERT_NE(nullptr, Manager().GetCurrentProfile());
        EXPECT_TRUE(row.kept());
    }
}

// The program's shutdown starts with this save: what changed, the play time too, is on disk when
// it returns, before anything else is torn down (a fault later in the shutdown loses nothing).
TEST_F(ProfileExitSaveTest, TheSaveBeforeShutdownHasWrittenTheChangesAndThePlayTime) {
    Manager().SetReadyToLogInProfiles();
    Manager().GetCurrentProfile()->SetAcknowledged("story_seen", "StoryBegin", true);
    Manager().Update(1.5f);
    Manager().SaveBeforeShutdown();
    const std::string text = ReadNative(save + "/0/profile.xml");
    EXPECT_NE(std::string::npos, text.find("<node id=\"StoryBegin\" ack=\"1\" />")) << text;
    const size_t at = text.find("time_active");
    ASSERT_NE(std::string::npos, at) << text;
    const size_t value = text.find("value=\"", at);
    ASSERT_NE(std::string::npos, value) << text;
    EXPECT_GE(std::stoul(text.substr(value + 7)), 1500u) << text;
}

// Frames of the given seconds after one change; whether the change is on disk after them.
TEST_F(ProfileExitSaveTest, AChangeReachesTheDiskWithinTheAutoSaveWait) {
    const float wait = ProfileManager::kAutoSaveSeconds;
    const struct {
        const char* name;
        std::vector<float> frames;
        bool cloud_reload_pending;
        bool on_disk;
    } rows[] = {
        {"no frame yet", {}, false, false},
        {"frames shorter than the wait", {wait * 0.25f, wait * 0.5f}, false, false},
        {"frames adding up to the wait", {wait * 0.25f, wait * 0.5f, wait * 0.3f}, false, true},
        {"one long frame", {wait * 2.0f}, false, true},
        {"a cloud reload pending", {wait * 3.0f}, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string mark = std::string("mark ") + row.name;
        Manager().GetCurrentProfile()->SetValue("ROWS", "row", "mark", mark.c_str());
        Manager().reload_pending = row.cloud_reload_pending;
        for (float seconds : row.frames) Manager().Update(seconds);
        EXPECT_EQ(row.on_disk, ProfileOnDisk().find(mark) != std::string::npos);
        Manager().reload_pending = false;
        // Each row starts with nothing waiting.
        Manager().SaveProfilesNow();
        ASSERT_NE(std::string::npos, ProfileOnDisk().find(mark));
    }
}

TEST_F(ProfileExitSaveTest, TheSaveTheCallerWaitsForHasWrittenTheFilesWhenItReturns) {
    Manager().GetCurrentProfile()->SetAcknowledged("story_seen", "StoryBegin", true);
    Manager().SetGlobalValue("lang", "fi");
    Manager().SaveProfilesNow();
    EXPECT_NE(std::string::npos, ReadNative(save + "/0/profile.xml").find("story_seen"));
    EXPECT_NE(std::string::npos, ReadNative(save + "/index.xml").find("lang"));
}

// A full disk: nothing written may grow a file past a few bytes.
TEST_F(ProfileExitSaveTest, ASaveTheDiskRefusesKeepsThePreviousProfileAndIsWrittenLater) {
    Manager().GetCurrentProfile()->SetValue("A", "n", "k", "before");
    Manager().SaveProfilesNow();
    const std::string before = ProfileOnDisk();
    ASSERT_NE(std::string::npos, before.find("before"));

    {
        fs_test::FileSizeLimit full_disk(16);
        ASSERT_TRUE(full_disk.Active());
        Manager().GetCurrentProfile()->SetValue("A", "n", "k", "after");
        Manager().SaveProfilesNow();
        EXPECT_EQ(before, ReadNative(save + "/0/profile.xml"));
        EXPECT_TRUE(Reported("ProfileSaver could not write 'save://0/profile.xml'"));
        EXPECT_EQ(1, Manager().saver.GetRetryCount());
    }

    // Room again: the next save, here the one at shutdown, writes what was refused.
    Restart();
    const char* value = Manager().GetCurrentProfile()->GetValue("A", "n", "k");
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("after", value);
}

}  // namespace
