#include "engine/audio_input_services/platform_services/extension_module.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/platform_service_commands.h"
#include "engine/audio_input_services/platform_services/platform_service_tables.h"
#include "engine/audio_input_services/platform_services/simulated_services.h"
#include "engine/core/threading.h"
#include "engine/startup/string_commands.h"
#include "tests/support/memory_files.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;
using test_support::Texts;

std::set<std::string> g_features;
bool FakeFeatureExists(const char* token) { return token && g_features.count(token) > 0; }

// What the fake implementations were asked, one line per call.
std::vector<std::string> g_calls;

class FakeLeaderboards : public LeaderboardsImplementation {
public:
    explicit FakeLeaderboards(std::string name) : name_(std::move(name)) {}
    const char* GetDisplayName() const override { return name_.c_str(); }
    void SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) override {
        g_calls.push_back("submit " + std::to_string(player) + " " + std::to_string(score->points) + " " +
                          (category_id ? category_id : "<null>"));
    }
    bool RequestScores(int first_rank, int count, int filter, const char* category_id) override {
        g_calls.push_back("request " + std::to_string(first_rank) + " " + std::to_string(count) + " " +
                          std::to_string(filter) + " " + category_id);
        return answer;
    }
    bool RequestScoresAroundUser(int, int, const char*) override { return answer; }
    const char* GetPlayerId(int player) override {
        g_calls.push_back("player id " + std::to_string(player));
        return "me";
    }
    void PassText(const char* text) override { g_calls.push_back(std::string("text ") + text); }
    void Login(int) override {}
    int GetLoginState(int) override { return 2; }
    bool CanShowLeaderboards() override { return true; }
    void ShowLeaderboards(int player, const char* category_id) override {
        g_calls.push_back("show " + std::to_string(player) + " " + category_id);
    }
    bool answer = true;

private:
    std::string name_;
};

class FakeAchievements : public AchievementImplementation {
public:
    const char* GetDisplayName() const override { return "FakeAchievements"; }
    void UnlockAchievement(int player, const char* id) override {
        g_calls.push_back("unlock " + std::to_string(player) + " " + (id ? id : "<null>"));
    }
    void SetAchievementProgress(int player, const char* id, float percent) override {
        g_calls.push_back("progress " + std::to_string(player) + " " + id + " " + std::to_string(int(percent)));
    }
    bool CanShowAchievements() override { return true; }
    void ShowAchievements(int player) override { g_calls.push_back("show achievements " + std::to_string(player)); }
};

class FakeSocial : public SocialImplementation {
public:
    const char* GetDisplayName() const override { return "FakeSocial"; }
    void Login() override {}
    void Logout() override {}
    int GetLoginState() override { return 0; }
    void SetUserValue(int) override {}
    void RequestFriends() override {}
    dr_bitmap_t* GetProfilePicture(const char* id, int size) override {
        g_calls.push_back(std::string("picture ") + id + " " + std::to_string(size));
        return nullptr;
    }
};

class FakeNotifications : public NotificationImplementation {
public:
    const char* GetDisplayName() const override { return "FakeNotifications"; }
    void RegisterForNotifications() override { g_calls.push_back("register"); }
    void RemoveAllLocalNotifications() override { g_calls.push_back("remove all"); }
    void SetLocalNotification(const char* id, const char* title, const char* text, int seconds) override {
        auto s = [](const char* t) { return std::string(t ? t : "<null>"); };
        g_calls.push_back("notify " + s(id) + " " + s(title) + " " + s(text) + " " + std::to_string(seconds));
    }
};

// A module that offers what it was given, by kind.
class FakeModule : public ExtensionModule {
public:
    explicit FakeModule(std::string name) : name_(std::move(name)) {}
    ~FakeModule() override {
        for (BaseImplementation* implementation : owned_) delete implementation;
    }
    const char* GetName() const override { return name_.c_str(); }
    bool Initialize(dr_api_t*) override { return initializes; }
    BaseImplementation* GetImplementation(int kind) override {
        for (BaseImplementation* implementation : owned_) {
            if (implementation->GetKind() == kind) return implementation;
        }
        return nullptr;
    }
    template <typename T>
    T* Offer(T* implementation) {
        owned_.push_back(implementation);
        return implementation;
    }
    bool initializes = true;

private:
    std::string name_;
    std::vector<BaseImplementation*> owned_;
};

class PlatformServicesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages()
            .Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists)
            .With(&dr_api_t::achievements, DRI_FillAchievementsTable)
            .With(&dr_api_t::cloud, DRI_FillCloudTable)
            .With(&dr_api_t::leaderboards, DRI_FillLeaderboardsTable)
            .With(&dr_api_t::notifications, DRI_FillNotificationsTable)
            .With(&dr_api_t::social, DRI_FillSocialTable)
            .With(&dr_api_t::statistics, DRI_FillStatisticsTable)
            .With(&dr_api_t::ugc, DRI_FillUGCTable);
        test_support::UseMemoryFiles(engine_);
        g_features.clear();
        g_calls.clear();
    }
    void TearDown() override { DRI_ShutdownExtensionModules(); }

    // Registers the modules (the last has the highest priority), initialises them and picks.
    void Start(const std::vector<ExtensionModule*>& modules) {
        for (ExtensionModule* module : modules) DRI_RegisterExtensionModule(module);
        DRI_InitializeExtensionModulesInList(dr);
        DRI_ResolveExtensionImplementations();
        DRI_InitializeExtensionImplementations();
        test_support::ClearMessages();
    }

    test_support::TestEngine engine_;
};

TEST_F(PlatformServicesTest, EveryServiceAnswersItsDefaultWithoutAnImplementation) {
    Start({});
    dr_leaderboard_score_t score{};
    dr->leaderboards->DR_Leaderboards_SubmitScore(0, &score, "c");
    dr->achievements->DR_Achievements_UnlockAchievement(0, "a");
    dr->notifications->DR_Notifications_SetLocalNotification("n", "t", "x", 3);
    EXPECT_FALSE(dr->leaderboards->DR_Leaderboards_RequestScores(1, 10, 0, "c"));
    EXPECT_FALSE(dr->leaderboards->DR_Leaderboards_RequestScoresAroundUserRank(0, 10, "c"));
    EXPECT_EQ(30, dr->leaderboards->DR_Leaderboards_GetScoreRequestLimit());
    EXPECT_EQ(nullptr, dr->leaderboards->DR_Leaderboards_GetPlayerId(0));
    EXPECT_EQ(0, dr->leaderboards->DR_Leaderboards_GetLoginState(0));
    EXPECT_FALSE(dr->leaderboards->DR_Leaderboards_CanShowLeaderboards());
    EXPECT_FALSE(dr->achievements->DR_Achievements_CanShowAchievements());
    EXPECT_EQ(nullptr, dr->achievements->DR_Achievements_PassPointerToImplementation(&score));
    EXPECT_FALSE(dr->cloud->DR_Cloud_IsAvailable());
    EXPECT_EQ(nullptr, dr->cloud->DR_Cloud_GetData("k"));
    EXPECT_FALSE(dr->notifications->DR_Notifications_IsAvailable());
    EXPECT_FALSE(dr->social->DR_Social_IsAvailable());
    EXPECT_EQ(nullptr, dr->social->DR_Social_GetProfilePicture("1", 64));
    EXPECT_FALSE(dr->ugc->DR_UGC_IsEnabled());
    EXPECT_TRUE(dr->ugc->DR_UGC_IsItemListReady());
    EXPECT_EQ(0, dr->ugc->DR_UGC_GetItemCount());
    EXPECT_EQ(nullptr, dr->ugc->DR_UGC_PublishItem(nullptr));
    // Nothing is printed, only the login explains what is missing.
    EXPECT_TRUE(Texts().empty());
    dr->leaderboards->DR_Leaderboards_Login(0);
    ASSERT_EQ(1u, Texts(MessageKind::kPopup, 1).size());
    EXPECT_NE(std::string::npos, Texts()[0].find("Use fallback feature LOCAL_LEADERBOARDS"));
}

TEST_F(PlatformServicesTest, TheLastRegisteredModuleWinsAndFeaturesGateLeaderboardsAndAchievements) {
    struct Case {
        std::set<std::string> features;
        const char* leaderboards;  // display name of the pick, or null
        bool achievements;
    } cases[] = {
        {{"LEADERBOARDS", "ACHIEVEMENTS"}, "simulated", true},
        {{"ACHIEVEMENTS"}, nullptr, true},
        {{"LEADERBOARDS"}, "simulated", false},
        {{}, nullptr, false},
    };
    for (const Case& c : cases) {
        g_features = c.features;
        auto* local = new FakeModule("Local Fallbacks");
        local->Offer(new FakeLeaderboards("local"));
        auto* platform = new FakeModule("Platform");
        platform->initializes = false;  // still asked for kinds
        platform->Offer(new FakeLeaderboards("platform"));
        platform->Offer(new FakeAchievements());
        NotificationImplementation* notifications = platform->Offer(new FakeNotifications());
        auto* simulated = new FakeModule("Simulation");
        simulated->Offer(new FakeLeaderboards("simulated"));
        Start({local, platform, simulated});
        LeaderboardsImplementation* picked = DRI_GetLeaderboardsImplementation();
        EXPECT_EQ(std::string(c.leaderboards ? c.leaderboards : "<none>"),
                  picked ? picked->GetDisplayName() : "<none>");
        EXPECT_EQ(c.achievements, DRI_GetAchievementImplementation() != nullptr);
        EXPECT_EQ(notifications, DRI_GetNotificationImplementation());  // never gated
        EXPECT_TRUE(dr->notifications->DR_Notifications_IsAvailable());
        DRI_ShutdownExtensionModules();
        EXPECT_EQ(nullptr, DRI_GetNotificationImplementation());
        EXPECT_EQ(0, DRI_GetExtensionModuleCount());
    }
}

TEST_F(PlatformServicesTest, PicksAreLoggedWithTheirModuleAndAFailingModuleIsReported) {
    g_features = {"LEADERBOARDS"};
    auto* platform = new FakeModule("Platform");
    platform->initializes = false;
    platform->Offer(new FakeLeaderboards("platform"));
    DRI_RegisterExtensionModule(platform);
    DRI_InitializeExtensionModulesInList(dr);
    DRI_ResolveExtensionImplementations();
    DRI_InitializeExtensionImplementations();
    EXPECT_EQ((std::vector<std::string>{
                  "Registering extension module 'Platform'.",
                  "Initializing extension module 'Platform'...",
                  "Failed to initialize extension 'Platform'",
                  "Resolving implementations inside extensions modules...",
                  "Using Leaderboards implementation from module 'Platform'",
                  "Initializing resolved implementations inside extensions modules...",
                  "Initializing Leaderboards implementation 'platform'...",
              }),
              Texts());
}

TEST_F(PlatformServicesTest, LeaderboardFrontEndPrintsAndPassesRequestsOn) {
    g_features = {"LEADERBOARDS"};
    auto* module = new FakeModule("Platform");
    FakeLeaderboards* leaderboards = module->Offer(new FakeLeaderboards("platform"));
    Start({module});
    EXPECT_TRUE(dr->leaderboards->DR_Leaderboards_RequestScores(3, 5, 7, "speed"));
    leaderboards->answer = false;
    EXPECT_FALSE(dr->leaderboards->DR_Leaderboards_RequestScores(1, 2, 1, "speed"));
    EXPECT_EQ(nullptr, dr->leaderboards->DR_Leaderboards_GetPlayerId(4));
    EXPECT_STREQ("me", dr->leaderboards->DR_Leaderboards_GetPlayerId(3));
    dr->leaderboards->DR_Leaderboards_PassTextToImplementation("");
    dr->leaderboards->DR_Leaderboards_PassTextToImplementation(nullptr);
    dr->leaderboards->DR_Leaderboards_PassTextToImplementation("hello");
    EXPECT_EQ((std::vector<std::string>{"request 3 5 7 speed", "request 1 2 1 speed", "player id 3", "text hello"}),
              g_calls);
    EXPECT_EQ((std::vector<std::string>{
                  "Requesting scores 3..7 (5 scores) for category 'speed' with filter 'ERROR'",
                  "Requesting scores 1..2 (2 scores) for category 'speed' with filter 'FRIENDS'",
                  "RequestScores returned false. No return event will be sent.",
              }),
              Texts());
}

TEST_F(PlatformServicesTest, ProfilePicturesNeedAnIdAndASizeOfFour) {
    auto* module = new FakeModule("Platform");
    module->Offer(new FakeSocial());
    Start({module});
    dr->social->DR_Social_GetProfilePicture("42", 3);
    dr->social->DR_Social_GetProfilePicture(nullptr, 64);
    dr->social->DR_Social_GetProfilePicture("42", 4);
    EXPECT_EQ((std::vector<std::string>{"picture 42 4"}), g_calls);
}

// --- String commands ---

TEST_F(PlatformServicesTest, GameCenterCommandsNeedTheFeatureAndAnImplementation) {
    auto* module = new FakeModule("Platform");
    module->Offer(new FakeAchievements());
    module->Offer(new FakeLeaderboards("platform"));
    g_features = {"LEADERBOARDS", "ACHIEVEMENTS"};
    Start({module});
    EXPECT_EQ(nullptr, DR_Call("GameCenter", "IsAvailable"));  // no GAME_CENTER
    g_features.insert("GAME_CENTER");
    struct Case {
        const char* parameter;
        const char* answer;  // null: not handled
        const char* call;    // what reached the implementation, or null
    } cases[] = {
        {"IsAvailable", "YES", nullptr},
        {"UnlockAchievement,first_blood", "OK", "unlock 0 first_blood"},
        {"UnlockAchievement", "OK", "unlock 0 <null>"},
        {"SetAchievementProgress,first_blood", nullptr, nullptr},
        {"SetAchievementProgress,first_blood,50", "OK", "progress 0 first_blood 50"},
        {"SetAchievementProgress,first_blood,-2", nullptr, nullptr},
        {"ShowAchievements", "OK", "show achievements 0"},
        {"SubmitScore,boss_rush,1200", "OK", "submit 0 1200 boss_rush"},
        {"SubmitScore,boss_rush", "OK", "submit 0 0 boss_rush"},
        {"ShowLeaderboards,boss_rush", "OK", "show 0 boss_rush"},
        {"Unknown,x", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        const char* answer = DR_Call("GameCenter", c.parameter);
        EXPECT_EQ(std::string(c.answer ? c.answer : "<null>"), answer ? answer : "<null>") << c.parameter;
        EXPECT_EQ(c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}, g_calls) << c.parameter;
    }
    // A field longer than 2047 characters counts as missing.
    g_calls.clear();
    EXPECT_STREQ("OK", DR_Call("GameCenter", ("UnlockAchievement," + std::string(2048, 'a')).c_str()));
    EXPECT_EQ((std::vector<std::string>{"unlock 0 <null>"}), g_calls);
}

TEST_F(PlatformServicesTest, GameCenterCommandsAreNotAnsweredWithoutImplementations) {
    g_features = {"GAME_CENTER", "LEADERBOARDS", "ACHIEVEMENTS"};
    Start({});
    EXPECT_EQ(nullptr, DRI_HandleGameCenterCommand("GameCenter", "IsAvailable"));
}

TEST_F(PlatformServicesTest, NotificationCommandsScheduleAndOfferTheCommandToTheModules) {
    auto* module = new FakeModule("Platform");
    module->Offer(new FakeNotifications());
    g_features = {"SIMULATED_LEADERBOARDS"};
    Start({module, new ExtensionModuleSimulated()});
    EXPECT_EQ(nullptr, DR_Call("SetLocalNotification", "daily;Come back;Play;"));
    EXPECT_EQ(nullptr, DR_Call("SetLocalNotification", "daily;Come back;Play"));
    EXPECT_EQ(nullptr, DR_Call("SetLocalNotification", ("x;" + std::string(1024, 't') + ";y;-3").c_str()));
    EXPECT_EQ(nullptr, DR_Call("RemoveAllLocalNotifications", nullptr));
    EXPECT_EQ((std::vector<std::string>{"notify daily Come back Play 0", "notify daily Come back Play 5",
                                        "notify x <null> y -3", "remove all"}),
              g_calls);
    EXPECT_STREQ("SimulatedPlayer", DR_Call("GetPlayerOnlineID", nullptr));
}

TEST_F(PlatformServicesTest, PlayerOnlineIdNeedsTheSimulatedLeaderboards) {
    g_features = {"SIMULATED_CLOUD"};
    Start({new ExtensionModuleSimulated()});
    EXPECT_EQ(nullptr, DRI_HandleNotificationCommand("GetPlayerOnlineID", nullptr));
    EXPECT_TRUE(dr->cloud->DR_Cloud_IsAvailable());
}

TEST_F(PlatformServicesTest, RegistersForNotificationsAtLaunchWhenAsked) {
    for (bool asked : {false, true}) {
        g_features = asked ? std::set<std::string>{"REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH"}
                           : std::set<std::string>{};
        g_calls.clear();
        auto* module = new FakeModule("Platform");
        module->Offer(new FakeNotifications());
        Start({module});
        EXPECT_EQ(asked ? std::vector<std::string>{"register"} : std::vector<std::string>{}, g_calls);
        DRI_ShutdownExtensionModules();
    }
}

}  // namespace
