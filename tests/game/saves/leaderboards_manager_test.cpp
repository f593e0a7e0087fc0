// The leaderboards manager fed by the device's local leaderboards, whose score events (and the
// platform's error events) are caught as posted and handed over as the screen manager would: a
// middle block resizes and ranks the list, blocks outside the total change nothing, names lose
// '%' and '|', "more wanted" asks for the first ranks, errors show one "High Scores" popup per
// text and close the "Leaderboards" screen, and the best local player's rank reaches that screen.
#include "game/saves/leaderboards_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/leaderboard_events.h"
#include "engine/audio_input_services/platform_services/local_leaderboards.h"
#include "engine/core/event_queue.h"
#include "engine/data/data_manager.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "tests/framework/ui/ui_test_services.h"

namespace leaderboards_manager_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kEmptyUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char kCategory[] = "arena";

struct World {
    std::vector<dr_event_t> posted;  // payloads owned until handed over
    LocalLeaderboardsImplementation* local = nullptr;
    std::string player_id;
    std::vector<std::string> requests;
};

World& W() {
    static World world;
    return world;
}

void RecordPosted(const dr_event_t* event) { W().posted.push_back(*event); }
bool RequestScores(int first, int count, int filter, const char* category) {
    W().requests.push_back(std::to_string(first) + "+" + std::to_string(count) + " " + std::to_string(filter) + " " +
                           category);
    return W().local->RequestScores(first, count, filter, category);
}
const char* PlayerId(int player) { return player == 0 && !W().player_id.empty() ? W().player_id.c_str() : nullptr; }
int RequestLimit() { return 30; }
bool LowestFirst(const char*) { return false; }

// The "Leaderboards" screen: the messages it is sent.
class LeaderboardsScreen : public Screen {
public:
    LeaderboardsScreen() { SetName("Leaderboards"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + value);
    }
    std::vector<std::string> messages;
};

class LeaderboardsManagerTest : public testing::Test {
protected:
    void SetUp() override {
        W() = World();
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_PostEvent, RecordPosted);
        dr_leaderboards_api_t* leaderboards = services_.engine->Patch(&dr_api_t::leaderboards);
        leaderboards->DR_Leaderboards_RequestScores = RequestScores;
        leaderboards->DR_Leaderboards_GetPlayerId = PlayerId;
        leaderboards->DR_Leaderboards_GetScoreRequestLimit = RequestLimit;
        leaderboards->DR_Leaderboards_IsCategoryLowestScoreFirst = LowestFirst;
        local_ = std::make_unique<LocalLeaderboardsImplementation>();
        W().local = local_.get();
        // 25 scores: rank r has 1000 - r points.
        for (int i = 1; i <= 25; i++) {
            dr_leaderboard_score_t score{};
            score.points = 1000 - i;
            local_->SubmitScore(0, &score, kCategory);
        }
        ui_test::UIServices::Files()["ui/Leaderboards.xml"] = kEmptyUI;
        services_.StartScreenManager(kTemplates);
        popup_ = std::make_unique<ScreenPopupMessage>();
        screen_ = std::make_unique<LeaderboardsScreen>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        Manager().Init();
    }
    void TearDown() override {
        Manager().Shutdown();
        for (dr_event_t& event : W().posted) DRI_ReleaseEventPayload(&event);
        W().posted.clear();
        // A screen left leaving (its deferred pop never completes here) goes with the stack.
        ScreenManager::Instance().PopAllScreens(false);
        ScreenManager::Instance().screen_stack.Clear();
        screen_.reset();
        popup_.reset();
        local_.reset();
        DataManager::GetEngineInstance().UnloadDatabaseByName("user://leaderboards-db.xml");
        services_.Stop();
        W() = World();
    }

    static LeaderboardsManager& Manager() { return LeaderboardsManager::Instance(); }

    // Hands every posted event to the manager, as the screen manager does, then frees it; the
    // results in order.
    static std::vector<bool> Deliver() {
        std::vector<bool> taken;
        std::vector<dr_event_t> events;
        events.swap(W().posted);
        for (dr_event_t& event : events) {
            taken.push_back(Manager().HandleEvent(&event));
            DRI_ReleaseEventPayload(&event);
        }
        return taken;
    }
    static int Popups() { return ScreenManager::Instance().popup_queue.Count(); }

    ui_test::UIServices services_;
    std::unique_ptr<LocalLeaderboardsImplementation> local_;
    std::unique_ptr<ScreenPopupMessage> popup_;
    std::unique_ptr<LeaderboardsScreen> screen_;
};

TEST_F(LeaderboardsManagerTest, AMiddleBlockMakesTheListTheTotalLongWithTheRestZeroedAndRanked) {
    ASSERT_TRUE(local_->RequestScores(11, 10, 0, kCategory));
    EXPECT_EQ(Deliver(), std::vector<bool>({true}));
    LeaderboardCache* cache = Manager().GetCache(kCategory, 0);
    ASSERT_EQ(Manager().caches.Count(), 1);
    EXPECT_EQ(cache->request_limit, 30);
    EXPECT_FLOAT_EQ(cache->display_time, 20.0f);
    ASSERT_EQ(cache->scores.Count(), 25);
    for (int rank = 1; rank <= 25; rank++) {
        SCOPED_TRACE(rank);
        const dr_leaderboard_score_t& score = cache->scores[rank - 1];
        EXPECT_EQ(score.rank, rank);
        const bool returned = rank >= 11 && rank <= 20;
        EXPECT_EQ(score.points, returned ? 1000 - rank : 0);
        EXPECT_EQ(score.score_id[0] != '\0', returned);
    }
    // Another filter is another cache.
    EXPECT_NE(Manager().GetCache(kCategory, 1), cache);
    EXPECT_EQ(Manager().caches.Count(), 2);
}

TEST_F(LeaderboardsManagerTest, BlocksOutsideTheTotalChangeNoScores) {
    const struct {
        int first, count;
    } cases[] = {{0, 5}, {30, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(local_->RequestScores(c.first, c.count, 0, kCategory));
        EXPECT_EQ(Deliver(), std::vector<bool>({true}));
        EXPECT_EQ(Manager().GetCache(kCategory, 0)->scores.Count(), 0);
    }
}

TEST_F(LeaderboardsManagerTest, PlayerNamesLoseFormatAndMarkupCharacters) {
    std::string full(64, 'x');
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {{"a%d|img|", "a d img "}, {"plain", "plain"}, {full, std::string(63, 'x')}};
    int rank = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto* score = static_cast<dr_leaderboard_score_t*>(calloc(1, sizeof(dr_leaderboard_score_t)));
        memcpy(score->player_name, c.name.data(), c.name.size() < 64 ? c.name.size() : 64);
        score->rank = rank;
        DRI_PostLeaderboardScores(kCategory, 3, 0, rank, score, 1);
        EXPECT_EQ(Deliver(), std::vector<bool>({true}));
        EXPECT_EQ(std::string(Manager().GetCache(kCategory, 0)->scores[rank - 1].player_name), c.stored);
        rank++;
    }
}

TEST_F(LeaderboardsManagerTest, MoreWantedAsksForTheFirstRanksWhenAResultBringsNone) {
    LeaderboardCache* cache = Manager().GetCache(kCategory, 0);
    cache->request_state = LeaderboardCache::kMoreWanted;
    ASSERT_TRUE(local_->RequestScores(30, 5, 0, kCategory));  // the total, but no scores
    W().requests.clear();
    EXPECT_EQ(Deliver(), std::vector<bool>({true}));
    // An empty list asks for the request limit.
    EXPECT_EQ(W().requests, std::vector<std::string>({"1+30 0 arena"}));
    EXPECT_EQ(cache->request_state, LeaderboardCache::kRequestSent);
    EXPECT_EQ(cache->pending_requests, 1);
    EXPECT_EQ(Deliver(), std::vector<bool>({true}));
    EXPECT_EQ(cache->request_state, LeaderboardCache::kIdle);
    EXPECT_EQ(cache->pending_requests, 0);
    EXPECT_EQ(cache->scores.Count(), 25);
    EXPECT_EQ(cache->scores[24].points, 975);
}

TEST_F(LeaderboardsManagerTest, ARepeatedErrorShowsOnePopupAndClosesTheScreen) {
    ScreenManager& screens = ScreenManager::Instance();
    // Without the screen up nothing is shown.
    DRI_PostLeaderboardError(kCategory, 0, "Timeout");
    EXPECT_EQ(Deliver(), std::vector<bool>({true}));
    EXPECT_EQ(Popups(), 0);
    screens.PushScreen(screen_.get());
    ASSERT_TRUE(screens.IsNamedScreenInStack("Leaderboards"));
    const struct {
        const char* error;
        int popups;
    } cases[] = {{"Timeout", 1}, {"Timeout", 1}, {"Offline", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        DRI_PostLeaderboardError(kCategory, 0, c.error);
        EXPECT_EQ(Deliver(), std::vector<bool>({true}));
        EXPECT_EQ(Popups(), c.popups);
    }
    ASSERT_EQ(Popups(), 2);
    EXPECT_STREQ(screens.popup_queue[0]->title.c_str(), "High Scores");
    EXPECT_STREQ(screens.popup_queue[0]->text.c_str(), "Timeout");
    EXPECT_TRUE(screen_->leaving);
    // The cache waits before asking again; an error without a category reaches no cache.
    LeaderboardCache* cache = Manager().GetCache(kCategory, 0);
    EXPECT_EQ(cache->request_state, LeaderboardCache::kIdle);
    EXPECT_GE(static_cast<int32_t>(cache->next_request_time - dr->DR_GetTime()), 400);
    DRI_PostLeaderboardError(nullptr, 0, "Other");
    EXPECT_EQ(Deliver(), std::vector<bool>({false}));
}

TEST_F(LeaderboardsManagerTest, TheBestLocalPlayersRankReachesTheScreen) {
    // The platform names the player by the online id of the record at rank 7.
    ASSERT_TRUE(local_->RequestScores(1, 25, 0, kCategory));
    ASSERT_EQ(W().posted.size(), 1u);
    W().player_id = W().posted[0].leaderboard_scores.scores[6].score_id;
    EXPECT_EQ(Deliver(), std::vector<bool>({true}));
    EXPECT_EQ(screen_->messages, std::vector<std::string>({"HighestPlayerRank=arena,7"}));
    LeaderboardCache* cache = Manager().GetCache(kCategory, 0);
    EXPECT_EQ(cache->player_rank, 7);
    EXPECT_EQ(cache->visible_count, 7);
    EXPECT_EQ(Manager().GetLocalPlayerIndex(W().player_id.c_str()), 0);
    EXPECT_EQ(Manager().GetLocalPlayerIndex(""), -1);
    // A block without the player tells nothing more.
    ASSERT_TRUE(local_->RequestScores(11, 10, 0, kCategory));
    Deliver();
    EXPECT_EQ(screen_->messages.size(), 1u);
}

TEST_F(LeaderboardsManagerTest, OnlyScoreEventsOfAStartedManagerAreTaken) {
    dr_event_t key;
    DR_InitEvent(&key, DR_EVENT_KEY_DOWN);
    EXPECT_FALSE(Manager().HandleEvent(&key));
    Manager().Shutdown();
    ASSERT_TRUE(local_->RequestScores(1, 5, 0, kCategory));
    EXPECT_EQ(Deliver(), std::vector<bool>({false}));
    EXPECT_EQ(Manager().caches.Count(), 0);
}

}  // namespace leaderboards_manager_test
