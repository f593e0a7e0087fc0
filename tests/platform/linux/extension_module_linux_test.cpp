#include "platform/linux/extension_module_linux.h"

#include <gtest/gtest.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/platform_service_tables.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "platform/linux/file_cloud_linux.h"
#include "platform/linux/game_services_linux.h"
#include "platform/linux/local_notifications_linux.h"
#include "tests/support/test_engine.h"

namespace {

std::vector<int> g_event_types;
void RecordPost(const dr_event_t* event) { g_event_types.push_back(event->type); }

std::map<std::string, std::string> g_parameters;
const char* FakeParameter(const char* name) {
    auto found = g_parameters.find(name ? name : "");
    return found == g_parameters.end() ? nullptr : found->second.c_str();
}

std::set<std::string> g_features;
bool FakeFeatureExists(const char* token) { return token && g_features.count(token) > 0; }

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

class ExtensionModuleLinuxTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages()
            .Set(&dr_api_t::DR_PostEvent, RecordPost)
            .Set(&dr_api_t::DR_GetProgramParameter, FakeParameter)
            .Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists);
        char pattern[] = "/tmp/cloud-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root_ = pattern;
        folder_ = root_ + "/cloud";
        g_event_types.clear();
        g_parameters.clear();
        g_features.clear();
    }
    void TearDown() override { nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

    static std::string Get(CloudImplementation* cloud, const char* key) {
        dr_buffer_t* buffer = cloud->GetData(key);
        if (!buffer) return "<none>";
        std::string value(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->capacity));
        DR_ReleaseBuffer(buffer);
        return value;
    }

    test_support::TestEngine engine_;
    std::string root_;
    std::string folder_;
};

TEST_F(ExtensionModuleLinuxTest, TheFileCloudRoundTripsAndSurvivesARestart) {
    {
        FileCloudLinux cloud(folder_);
        ASSERT_TRUE(cloud.Initialize());
        EXPECT_EQ(8u, Get(&cloud, "time").size());
        cloud.SetData("save", "abc", 3);
        cloud.SetData("save", "abcd", 4);
        cloud.SetData("gone", "x", 1);
        cloud.RemoveData("gone");
        cloud.SetData("empty", "", 0);
        EXPECT_EQ("abcd", Get(&cloud, "save"));
        cloud.Update();
        EXPECT_TRUE(g_event_types.empty());  // its own writes are no news
    }
    FileCloudLinux restarted(folder_);
    ASSERT_TRUE(restarted.Initialize());
    EXPECT_EQ("abcd", Get(&restarted, "save"));
    EXPECT_EQ("<none>", Get(&restarted, "gone"));
    EXPECT_EQ("<none>", Get(&restarted, "empty"));
    // Only the values are in the folder: no temporary file is left behind.
    struct stat info {};
    EXPECT_EQ(0, stat((folder_ + "/save").c_str(), &info));
    EXPECT_EQ(4, info.st_size);
}

TEST_F(ExtensionModuleLinuxTest, AnotherProcessWritingTheFolderGivesEvent41) {
    FileCloudLinux cloud(folder_);
    ASSERT_TRUE(cloud.Initialize());
    cloud.SetData("save", "mine", 4);
    cloud.Update();
    ASSERT_TRUE(g_event_types.empty());
    const std::string command = "printf theirs > '" + folder_ + "/.tmp-other' && mv '" + folder_ + "/.tmp-other' '" +
                                folder_ + "/save'";
    ASSERT_EQ(0, system(command.c_str()));
    cloud.Update();
    cloud.Update();  // once per change
    EXPECT_EQ(std::vector<int>{DR_EVENT_CLOUD_CHANGED}, g_event_types);
    EXPECT_EQ("theirs", Get(&cloud, "save"));
    ASSERT_EQ(0, system(("rm '" + folder_ + "/save'").c_str()));
    cloud.Update();
    EXPECT_EQ(2u, g_event_types.size());
}

TEST_F(ExtensionModuleLinuxTest, CloudKeysThatCouldLeaveTheFolderAreRefused) {
    FileCloudLinux cloud(folder_);
    ASSERT_TRUE(cloud.Initialize());
    struct Case {
        const char* key;
        bool valid;
    } cases[] = {
        {"save_1", true}, {"profile.v2", true}, {"../escape", false}, {"..", false}, {"a/b", false},
        {"a\\b", false},  {".hidden", false},   {"", false},          {nullptr, false}, {"a..b", false},
        {"tab\tkey", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, FileCloudLinux::IsValidKey(c.key)) << (c.key ? c.key : "<null>");
        cloud.SetData(c.key, "v", 1);
        EXPECT_EQ(c.valid ? "v" : "<none>", Get(&cloud, c.key)) << (c.key ? c.key : "<null>");
    }
    struct stat info {};
    EXPECT_NE(0, stat((root_ + "/escape").c_str(), &info));
}

TEST_F(ExtensionModuleLinuxTest, ADuplicateNotificationIdKeepsTheFirst) {
    LocalNotificationsLinux notifications;
    notifications.SetLocalNotification("daily", "first", "Play", 60);
    notifications.SetLocalNotification("daily", "second", "Play", 5);
    notifications.SetLocalNotification("soon", "now", "Play", -30);
    ASSERT_EQ(2u, notifications.GetScheduled().size());
    EXPECT_EQ("first", notifications.GetScheduled()[0].body);
    const int64_t now = static_cast<int64_t>(time(nullptr));
    EXPECT_LE(notifications.GetScheduled()[1].fire_time, now);  // a negative delay fires now
    EXPECT_EQ(1, test_support::CountTexts("Local notification daily already exists: Not setting it"));
    EXPECT_EQ(1, test_support::CountTexts("Local notification soon will fire after 0 seconds"));
    EXPECT_EQ(1, notifications.GetBadgeNumber());
    notifications.RemoveAllLocalNotifications();
    EXPECT_TRUE(notifications.GetScheduled().empty());
    EXPECT_EQ(0, notifications.GetBadgeNumber());
}

TEST_F(ExtensionModuleLinuxTest, GameServiceIdsTakeTheConfiguredPrefix) {
    dr_program_t program{};
    snprintf(program.id, sizeof(program.id), "gloomkin");
    dr_program_t* saved = DRI_Program;
    DRI_Program = &program;
    struct Case {
        const char* parameter;  // "game_center_id", or null when unset
        const char* id;
        const char* expected;
    } cases[] = {
        {"studio1", "first_blood", "studio1.first_blood"},
        {nullptr, "first_blood", "gloomkin.first_blood"},
        {"", "first_blood", "first_blood"},
    };
    for (const Case& c : cases) {
        g_parameters.clear();
        if (c.parameter) g_parameters["game_center_id"] = c.parameter;
        EXPECT_EQ(c.expected, DRI_MakeGameCenterId(c.id)) << (c.parameter ? c.parameter : "<unset>");
        AchievementsLinux achievements;
        achievements.UnlockAchievement(0, c.id);
        achievements.UnlockAchievement(0, c.id);
        achievements.SetAchievementProgress(0, "other", 50.0f);
        EXPECT_EQ(std::vector<std::string>{c.expected}, achievements.GetUnlocked());
    }
    // A category missing from the category database is reported under its own name.
    g_parameters["game_center_id"] = "studio1";
    LeaderboardsLinux leaderboards;
    ASSERT_TRUE(leaderboards.Initialize());
    dr_leaderboard_score_t score{};
    score.points = 1200;
    leaderboards.SubmitScore(0, &score, "boss_rush");
    EXPECT_EQ("studio1.boss_rush", leaderboards.GetLastReportedId());
    EXPECT_FALSE(leaderboards.RequestScores(1, 10, 0, "boss_rush"));  // no local score lists
    EXPECT_EQ(2, leaderboards.GetLoginState(0));
    EXPECT_EQ(30, leaderboards.GetScoreRequestLimit());
    DRI_Program = saved;
}

TEST_F(ExtensionModuleLinuxTest, TheModuleMakesWhatTheFeaturesAskFor) {
    struct Case {
        std::set<std::string> features;
        std::vector<int> kinds;
    } cases[] = {
        {{}, {}},
        {{"GAME_CENTER"}, {2, 3}},
        {{"LOCAL_NOTIFICATIONS"}, {7}},
        {{"GAME_CENTER", "LOCAL_NOTIFICATIONS", "CLOUD"}, {1, 2, 3, 7}},
    };
    for (const Case& c : cases) {
        g_features = c.features;
        ExtensionModuleLinux module;
        EXPECT_TRUE(module.Initialize(dr));
        std::vector<int> kinds;
        for (int kind = 0; kind <= 8; kind++) {
            if (BaseImplementation* made = module.GetImplementation(kind)) {
                EXPECT_EQ(kind, made->GetKind());
                kinds.push_back(kind);
            }
        }
        EXPECT_EQ(c.kinds, kinds);
    }
}

}  // namespace
