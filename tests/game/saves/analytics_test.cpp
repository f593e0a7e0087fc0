// Analytics on in-memory files with a platform command of the test's own: when it stays silent,
// the event line as the platform gets it, the play log's name by profile slot and its lines, the
// warning for a play log that cannot be opened, and the achievement manager's one event per
// first unlock.
#include "game/saves/analytics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/saves/achievement_manager.h"
#include "game/saves/profile_manager.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tools/debug/ai_player.h"

namespace analytics_test {
namespace {

using test_support::MessageKind;

struct World {
    std::set<std::string> features;
    std::vector<std::string> sent;  // the "LogEvent" parameters, in order
};

World& W() {
    static World world;
    return world;
}

bool FeatureListed(const char* token) { return token && W().features.count(token) > 0; }
bool Developer() { return true; }
const char* RecordCall(const char* command, const char* parameter) {
    if (command && strcmp(command, "LogEvent") == 0) W().sent.push_back(parameter ? parameter : "<null>");
    return nullptr;
}
void IgnoreReport(int, const char*) {}

Array<AnalyticsValue> Pairs(const std::vector<std::pair<const char*, const char*>>& pairs) {
    Array<AnalyticsValue> values;
    for (const auto& pair : pairs) {
        AnalyticsValue value;
        value.key = pair.first;
        value.value = pair.second;
        values.Add(value);
    }
    return values;
}

class AnalyticsTest : public testing::Test {
protected:
    void SetUp() override {
        W() = World();
        services_.Start(Developer);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        services_.engine->Set(&dr_api_t::DR_Call, RecordCall);
        services_.engine->Patch(&dr_api_t::achievements)->DR_Achievements_UnlockAchievement = IgnoreReport;
        saved_ai_player_ = AIPlayerManager::Instance().enabled;
        AIPlayerManager::Instance().enabled = false;
        Profile::SetCurrent(&ProfileManager::Instance().slots[0]);
        Analytics::Initialize();
    }
    void TearDown() override {
        Analytics::Shutdown();
        AIPlayerManager::Instance().enabled = saved_ai_player_;
        Profile::SetCurrent(nullptr);
        services_.Stop();
        W() = World();
    }

    static std::string File(const char* path) {
        auto& files = ui_test::UIServices::Files();
        auto found = files.find(path);
        return found == files.end() ? "<none>" : found->second;
    }

    ui_test::UIServices services_;
    bool saved_ai_player_ = false;
};

TEST_F(AnalyticsTest, AnEventIsSentAndStoredOnlyWhenAnalystModeAsksAndNoAutomatedRunIsOn) {
    const struct {
        const char* what;
        bool enabled;
        std::vector<std::string> features;
        bool ai_player;
        const char* name;
        bool sent;
        bool stored;
    } rows[] = {
        {"not enabled", false, {"ANALYST_LOCAL_STORE"}, false, "EVT", false, false},
        {"automatic testing", true, {"AUTO_TESTING_MODE", "ANALYST_LOCAL_STORE"}, false, "EVT", false, false},
        {"automatic player", true, {"ANALYST_LOCAL_STORE"}, true, "EVT", false, false},
        {"empty name", true, {"ANALYST_LOCAL_STORE"}, false, "", false, false},
        {"no local store", true, {}, false, "EVT", true, false},
        {"local store", true, {"ANALYST_LOCAL_STORE"}, false, "EVT", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        W().sent.clear();
        W().features = std::set<std::string>(row.features.begin(), row.features.end());
        ui_test::UIServices::Files().erase("user://logs/playlog-0.csv");
        test_support::ClearMessages();
        if (row.enabled) {
            Analytics::Enable();
        } else {
            Analytics::Shutdown();
        }
        AIPlayerManager::Instance().enabled = row.ai_player;
        Analytics::LogEventWithValue(row.name, "id", "NG");
        AIPlayerManager::Instance().enabled = false;
        EXPECT_EQ(row.sent ? std::vector<std::string>{"EVT,id,NG"} : std::vector<std::string>{}, W().sent);
        EXPECT_EQ(row.stored ? "EVT,id,NG\n" : "<none>", File("user://logs/playlog-0.csv"));
        EXPECT_EQ(row.sent ? 1 : 0, test_support::CountTexts("LogEvent ('EVT') with 1 values."));
    }
}

TEST_F(AnalyticsTest, TheLineIsTheNameThenEachPairAsItIs) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* line;
    } rows[] = {
        {"START", {}, "START"},
        {"ACHIEVEMENT", {{"id", "NG"}}, "ACHIEVEMENT,id,NG"},
        {"RUN", {{"level", "3"}, {"biome", "crypt"}}, "RUN,level,3,biome,crypt"},
        // Nothing is quoted: a comma in a value makes another column.
        {"NOTE", {{"text", "a,b"}, {"", ""}}, "NOTE,text,a,b,,"},
    };
    W().features = {"ANALYST_LOCAL_STORE"};
    Analytics::Enable();
    std::string log;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_STREQ(row.line, Analytics::BuildEventLine(row.name, Pairs(row.pairs)).c_str());
        Analytics::LogEvent(row.name, Pairs(row.pairs));
        log += std::string(row.line) + "\n";
    }
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(row.line);
    EXPECT_EQ(lines, W().sent);
    // Appended in call order, one line each, no header.
    EXPECT_EQ(log, File("user://logs/playlog-0.csv"));
}

TEST_F(AnalyticsTest, ThePlayLogIsNamedAfterTheCurrentProfilesSlotAndWarnsWhenItCannotBeOpened) {
    W().features = {"ANALYST_LOCAL_STORE"};
    Analytics::Enable();
    Profile outside;
    const struct {
        Profile* profile;
        const char* path;
    } rows[] = {
        {&ProfileManager::Instance().slots[2], "user://logs/playlog-2.csv"},
        {&ProfileManager::Instance().slots[3], "user://logs/playlog-3.csv"},
        {&outside, "user://logs/playlog--1.csv"},
        {nullptr, "user://logs/playlog--1.csv"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ui_test::UIServices::Files().erase(row.path);
        Profile::SetCurrent(row.profile);
        Analytics::LogEventWithValue("EVT", "k", "v");
        EXPECT_EQ("EVT,k,v\n", File(row.path));
    }

    Profile::SetCurrent(&ProfileManager::Instance().slots[1]);
    test_support::MemoryFiles().unopenable.insert("user://logs/playlog-1.csv");
    W().sent.clear();
    test_support::ClearMessages();
    Analytics::LogEventWithValue("EVT", "k", "v");
    test_support::MemoryFiles().unopenable.clear();
    EXPECT_EQ(std::vector<std::string>{"EVT,k,v"}, W().sent);
    EXPECT_EQ(1, test_support::CountMessages(MessageKind::kLog, 1,
                                             "Unable to append playlog to 'user://logs/playlog-1.csv'."));
    EXPECT_EQ("<none>", File("user://logs/playlog-1.csv"));
}

TEST_F(AnalyticsTest, OnlyTheFirstUnlockOfAnAchievementIsAnEvent) {
    ui_test::UIServices::Files()[AchievementManager::kDefinitionFile] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"ACHIEVEMENTS\">"
        "<node id=\"NG\" name=\"New Game\" desc_pre=\"Again.\"/>"
        "<node id=\"GOAL\" name=\"Goal\" desc_pre=\"Collect.\"/>"
        "</array></root>";
    DMDatabase database;
    Profile profile(&database);
    Profile::SetCurrent(&profile);
    Analytics::Enable();
    AchievementManager& achievements = AchievementManager::Instance();
    ASSERT_TRUE(achievements.Init());
    for (const char* id : {"NG", "NG", "GOAL", "NG", "UNKNOWN"}) achievements.UnlockAchievement(id);
    EXPECT_EQ((std::vector<std::string>{"ACHIEVEMENT,id,NG", "ACHIEVEMENT,id,GOAL"}), W().sent);
    achievements.Shutdown();
    Profile::SetCurrent(nullptr);
    DataManager::GetProgramInstance().UnloadDatabaseByName(AchievementManager::kDefinitionFile);
}

}  // namespace
}  // namespace analytics_test
