#include "engine/audio_input_services/platform_services/local_leaderboards.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/leaderboard_categories.h"
#include "engine/audio_input_services/platform_services/simulated_services.h"
#include "engine/data/data_manager.h"
#include "tests/engine/data/file_system_test_support.h"

namespace {

// One delivered score event, its payload copied out and freed as the event pump would.
struct ScoreEvent {
    int type = 0;
    bool success = false;
    std::string error;
    std::string category;
    int total = 0;
    int filter = 0;
    int first = 0;
    std::vector<dr_leaderboard_score_t> scores;
    std::string thread;  // the thread that posted it
};

std::mutex g_events_mutex;
std::condition_variable g_events_changed;
std::vector<ScoreEvent> g_events;

void RecordPostedEvent(const dr_event_t* event) {
    ScoreEvent copy;
    copy.type = event->type;
    dr_thread_record_t* thread = DRI_GetCurrentThreadRecord();
    copy.thread = thread && thread->name ? thread->name : "";
    if (event->type == DR_EVENT_LEADERBOARD_SCORES) {
        const dr_leaderboard_scores_event_t& e = event->leaderboard_scores;
        copy.success = e.result == 1;
        copy.error = e.error ? e.error : "";
        copy.category = e.category ? e.category : "";
        copy.total = e.category_score_count;
        copy.filter = e.filter;
        copy.first = e.first_rank;
        if (e.scores) copy.scores.assign(e.scores, e.scores + e.score_count);
        EXPECT_EQ(e.scores == nullptr, e.score_count == 0);
        free(e.scores);
        free(e.category);
        free(e.error);
    }
    std::lock_guard<std::mutex> lock(g_events_mutex);
    g_events.push_back(copy);
    g_events_changed.notify_all();
}

ScoreEvent WaitForEvent() {
    std::unique_lock<std::mutex> lock(g_events_mutex);
    g_events_changed.wait(lock, [] { return !g_events.empty(); });
    ScoreEvent event = g_events.front();
    g_events.erase(g_events.begin());
    return event;
}

// The simulated service's reply threads wait half a second to three seconds, as a network
// would; the tests keep the waits they ask for instead of sleeping them. Other sleeps are real.
std::mutex g_delays_mutex;
std::vector<int> g_reply_delays;
void (*g_real_sleep)(int) = nullptr;
void KeepReplyDelays(int milliseconds) {
    const dr_thread_record_t* thread = DRI_GetCurrentThreadRecord();
    if (thread && thread->name && std::string(thread->name) == "SimulatedLeaderboards") {
        std::lock_guard<std::mutex> lock(g_delays_mutex);
        g_reply_delays.push_back(milliseconds);
        return;
    }
    g_real_sleep(milliseconds);
}

bool g_developer_mode = true;
bool DeveloperMode() { return g_developer_mode; }
bool LeaderboardsFeature(const char* token) { return token && std::string(token) == "LEADERBOARDS"; }

constexpr char kCategories[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root>\n"
    "\t<array id=\"CATEGORIES\">\n"
    "\t\t<node id=\"points\" />\n"
    "\t\t<node id=\"speed\" sort=\"LOWEST_SCORE_FIRST\" ios_gamecenter_id=\"fastest\" />\n"
    "\t</array>\n"
    "</root>\n";

// The real file system on fresh directories, res:// searched, the categories above.
class LeaderboardsFileTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        engine_->Set(&dr_api_t::DR_PostEvent, RecordPostedEvent)
            .Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperMode)
            .Set(&dr_api_t::DR_ProductFeatureExists, LeaderboardsFeature);
        dr_threading_api_t* threading = engine_->Patch(&dr_api_t::threading);
        g_real_sleep = threading->DR_Threading_Sleep ? threading->DR_Threading_Sleep : DR_Threading_Sleep;
        threading->DR_Threading_Sleep = KeepReplyDelays;
        {
            std::lock_guard<std::mutex> lock(g_delays_mutex);
            g_reply_delays.clear();
        }
        ASSERT_EQ(0, mkdir((res + "/leaderboards").c_str(), 0777));
        std::ofstream(res + "/leaderboards/leaderboards.xml") << kCategories;
        dr->fs->DR_FileSystem_AddSearchPath("res://", false);
        g_developer_mode = true;
        std::lock_guard<std::mutex> lock(g_events_mutex);
        g_events.clear();
    }
    void TearDown() override {
        DataManager::GetEngineInstance().UnloadDatabaseByName("user://leaderboards-db.xml");
        DataManager::GetEngineInstance().UnloadDatabaseByName("leaderboards/leaderboards.xml");
        fs_test::FileSystemTest::TearDown();
    }

    static void Submit(LeaderboardsImplementation* leaderboards, int points, const char* category) {
        dr_leaderboard_score_t score{};
        score.points = points;
        leaderboards->SubmitScore(0, &score, category);
    }
    static std::vector<int> Points(const ScoreEvent& event) {
        std::vector<int> points;
        for (const auto& score : event.scores) points.push_back(score.points);
        return points;
    }
};

TEST_F(LeaderboardsFileTest, CategoryQueriesReadTheCategoryDatabase) {
    EXPECT_EQ(2, DR_Leaderboards_GetCategoryCount());
    EXPECT_STREQ("speed", DR_Leaderboards_GetCategoryId(1));
    EXPECT_EQ(nullptr, DR_Leaderboards_GetCategoryId(2));
    EXPECT_EQ(1, DR_Leaderboards_GetCategoryIndex("speed"));
    EXPECT_EQ(-1, DR_Leaderboards_GetCategoryIndex(nullptr));
    EXPECT_TRUE(DR_Leaderboards_IsCategoryLowestScoreFirst("speed"));
    EXPECT_FALSE(DR_Leaderboards_IsCategoryLowestScoreFirst("points"));
    EXPECT_STREQ("fastest", DR_Leaderboards_GetCategoryParameter("speed", "ios_gamecenter_id"));
    EXPECT_EQ(nullptr, DR_Leaderboards_GetCategoryParameter("nope", "sort"));
}

TEST_F(LeaderboardsFileTest, AHundredScoresAreKeptAndTheWorstGoes) {
    for (bool lowest_first : {false, true}) {
        const char* category = lowest_first ? "speed" : "points";
        LocalLeaderboardsImplementation leaderboards;
        for (int i = 1; i <= 101; i++) Submit(&leaderboards, i * 10, category);
        EXPECT_TRUE(leaderboards.RequestScores(1, 200, 0, category));
        const ScoreEvent event = WaitForEvent();
        EXPECT_EQ(100, event.total);
        ASSERT_EQ(100u, event.scores.size());
        // Points 10 (highest first) or 1010 (lowest first) went.
        EXPECT_EQ(lowest_first ? 10 : 1010, event.scores.front().points) << category;
        EXPECT_EQ(lowest_first ? 1000 : 20, event.scores.back().points) << category;
        EXPECT_EQ(100, event.scores.back().rank);
    }
}

TEST_F(LeaderboardsFileTest, ScoresSurviveARestartInTheirFile) {
    for (bool developer : {true, false}) {
        g_developer_mode = developer;  // the file is scrambled outside developer mode
        {
            LocalLeaderboardsImplementation leaderboards;
            dr_leaderboard_score_t score{};
            score.points = 77;
            score.data_size = 3;
            score.data[0] = 1;
            score.data[1] = 200;
            score.data[2] = 255;
            leaderboards.SubmitScore(0, &score, "points");
            EXPECT_STREQ(leaderboards.GetPlayerId(3), score.score_id);
        }
        DataManager::GetEngineInstance().UnloadDatabaseByName("user://leaderboards-db.xml");
        const std::string saved = fs_test::ReadNative(user + "/leaderboards-db.xml");
        EXPECT_EQ(!developer, saved.find("points") == std::string::npos) << saved;
        LocalLeaderboardsImplementation restarted;
        ASSERT_TRUE(restarted.RequestScores(1, 10, 0, "points"));
        const ScoreEvent event = WaitForEvent();
        ASSERT_EQ(developer ? 1u : 2u, event.scores.size());
        EXPECT_EQ(77, event.scores[0].points);
        ASSERT_EQ(3, event.scores[0].data_size);
        EXPECT_EQ(200, event.scores[0].data[1]);
        EXPECT_EQ(255, event.scores[0].data[2]);
        DataManager::GetEngineInstance().UnloadDatabaseByName("user://leaderboards-db.xml");
    }
}

TEST_F(LeaderboardsFileTest, RankRangesAndFiltersGiveTheirEventPayloads) {
    LocalLeaderboardsImplementation leaderboards;
    const int stored[] = {50, 80, 20, 80, 10, 70, 30, 60};
    for (int i = 0; i < 8; i++) {
        dr_leaderboard_score_t score{};
        score.points = stored[i];
        score.data_size = 1;
        score.data[0] = static_cast<uint8_t>(i);  // the order of storing
        leaderboards.SubmitScore(0, &score, "points");
    }
    struct Case {
        int first, count, filter;
        const char* category;
        int total, event_first;
        std::vector<int> points;
    } cases[] = {
        {5, 10, 0, "points", 8, 5, {50, 30, 20, 10}},
        {1, 3, 0, "points", 8, 1, {80, 80, 70}},
        {-1, 3, 0, "points", 8, -1, {80}},
        {9, 5, 0, "points", 8, 9, {}},
        {1, 0, 0, "points", 8, 1, {}},
        {1, 10, 1, "points", 0, 0, {}},
        {1, 10, 0, "none", 0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(leaderboards.RequestScores(c.first, c.count, c.filter, c.category));
        const ScoreEvent event = WaitForEvent();
        const std::string row = std::to_string(c.first) + "+" + std::to_string(c.count) + " " + c.category;
        EXPECT_EQ(DR_EVENT_LEADERBOARD_SCORES, event.type) << row;
        EXPECT_TRUE(event.success) << row;
        EXPECT_EQ(c.category, event.category) << row;
        EXPECT_EQ(c.total, event.total) << row;
        EXPECT_EQ(c.filter, event.filter) << row;
        EXPECT_EQ(c.event_first, event.first) << row;
        EXPECT_EQ(c.points, Points(event)) << row;
        if (!event.scores.empty()) {
            EXPECT_EQ(std::max(c.first, 1), event.scores[0].rank) << row;
        }
    }
    // Equal points keep the order they were stored in; every record has its own score id.
    EXPECT_TRUE(leaderboards.RequestScores(1, 2, 0, "points"));
    const ScoreEvent event = WaitForEvent();
    ASSERT_EQ(2u, event.scores.size());
    EXPECT_EQ(1, event.scores[0].data[0]);
    EXPECT_EQ(3, event.scores[1].data[0]);
    EXPECT_STRNE(event.scores[0].score_id, event.scores[1].score_id);
}

// A worker thread that submits scores; its last score's id is kept.
struct ScoreSubmitter {
    LocalLeaderboardsImplementation* leaderboards = nullptr;
    int submissions = 0;
    std::string last_id;
    std::atomic<bool> done{false};

    static void Run(void* data) {
        ScoreSubmitter* job = static_cast<ScoreSubmitter*>(data);
        for (int i = 0; i < job->submissions; i++) {
            dr_leaderboard_score_t score{};
            score.points = i;
            job->leaderboards->SubmitScore(0, &score, "points");
            job->last_id = score.score_id;
        }
        job->done = true;
    }
};

// Scores are submitted from worker threads while the game reads the player's id. An id handed
// out keeps its text while another thread submits, every id read meanwhile is whole
// ("<seconds>_<submission>"), and the reader's next call gives the latest one.
TEST_F(LeaderboardsFileTest, AnIdHandedOutStaysWhileAnotherThreadSubmits) {
    LocalLeaderboardsImplementation leaderboards;
    Submit(&leaderboards, 10, "points");
    const char* id = leaderboards.GetPlayerId(0);
    const std::string before = id;

    ScoreSubmitter quiet;
    quiet.leaderboards = &leaderboards;
    quiet.submissions = 1;
    ASSERT_TRUE(dr->threading->DR_Threading_CreateThread("score submitter", ScoreSubmitter::Run, &quiet, 0));
    while (!quiet.done) dr->threading->DR_Threading_Yield();
    EXPECT_EQ(before, id);
    EXPECT_NE(before, quiet.last_id);

    ScoreSubmitter busy;
    busy.leaderboards = &leaderboards;
    busy.submissions = 20;
    ASSERT_TRUE(dr->threading->DR_Threading_CreateThread("score submitter", ScoreSubmitter::Run, &busy, 0));
    std::vector<std::string> malformed;
    while (!busy.done) {
        const std::string read = leaderboards.GetPlayerId(0);
        const size_t underscore = read.find('_');
        if (underscore == std::string::npos || underscore == 0 || underscore + 1 == read.size() ||
            read.find_first_not_of("0123456789_") != std::string::npos) {
            malformed.push_back(read);
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, malformed);
    EXPECT_EQ(busy.last_id, leaderboards.GetPlayerId(0));
}

TEST_F(LeaderboardsFileTest, ADeveloperLoginChecksTheCategoryIds) {
    std::ofstream(res + "/leaderboards/leaderboards.xml")
        << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"CATEGORIES\">\n"
        << "\t\t<node id=\"9lives\" />\n\t\t<node id=\"" << std::string(32, 'a') << "-\" />\n"
        << "\t\t<node sort=\"ASCENDING\" />\n\t</array>\n</root>\n";
    DRI_CheckLeaderboardCategoryIds();
    EXPECT_EQ((std::vector<std::string>{
                  "Leaderboard category id '9lives' has to start with an English alphabet.",
                  "Leaderboard category id '" + std::string(32, 'a') + "-' is too long (can be max 31 characters).",
                  "Leaderboard category id '" + std::string(32, 'a') +
                      "-' can only contain English alphabets, digits, and '_' character.",
                  "Leaderboard category with index 2 has no id. Id is required.",
              }),
              test_support::Texts(test_support::MessageKind::kPopup, 1));
}

// --- Simulated leaderboards ---

TEST_F(LeaderboardsFileTest, SimulatedRepliesArriveOnTheirNamedThread) {
    SimulatedLeaderboardsImplementation simulated;
    ASSERT_TRUE(simulated.Initialize());
    // Submitting twice keeps one record with the last points.
    dr_leaderboard_score_t score{};
    score.points = 5;
    simulated.SubmitScore(1, &score, "points");
    score.points = 3;
    simulated.SubmitScore(1, &score, "points");
    EXPECT_STREQ("LOCAL_USER_1", score.score_id);

    ASSERT_TRUE(simulated.RequestScores(1, 10, 0, "points"));
    ScoreEvent event = WaitForEvent();
    EXPECT_EQ("SimulatedLeaderboards", event.thread);
    EXPECT_TRUE(event.success);
    EXPECT_EQ("points", event.category);
    EXPECT_EQ(1, event.first);
    EXPECT_EQ(std::min(10, event.total), static_cast<int>(event.scores.size()));
    for (size_t i = 0; i < event.scores.size(); i++) {
        EXPECT_EQ(static_cast<int>(i + 1), event.scores[i].rank);
        if (i > 0) {
            EXPECT_GE(event.scores[i - 1].points, event.scores[i].points);
        }
    }

    ASSERT_TRUE(simulated.RequestScores(1, 100, 1, "points"));
    event = WaitForEvent();
    for (size_t i = 0; i < event.scores.size(); i++) {
        const std::string id = event.scores[i].score_id;
        EXPECT_TRUE(id.rfind("LOCAL_USER_", 0) == 0 || id.rfind("OTHER_PLAYER_", 0) == 0) << id;
        EXPECT_EQ(static_cast<int>(i + 1), event.scores[i].rank);
    }

    ASSERT_TRUE(simulated.RequestScores(1, 10, 0, "unknown"));
    event = WaitForEvent();
    EXPECT_EQ("SimulatedLeaderboards", event.thread);
    EXPECT_FALSE(event.success);
    EXPECT_EQ("Unknown leaderboard category 'unknown'.", event.error);
    EXPECT_TRUE(event.scores.empty());
    simulated.Shutdown();

    // Each reply waited its simulated network time first.
    std::lock_guard<std::mutex> lock(g_delays_mutex);
    ASSERT_EQ(3u, g_reply_delays.size());
    for (int delay : g_reply_delays) {
        EXPECT_GE(delay, 501);
        EXPECT_LE(delay, 3000);
    }
}

}  // namespace
