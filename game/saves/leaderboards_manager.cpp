// Score events into per-category caches: the list resized to the category's total, names
// cleaned of the renderer's markup characters, the request state with its retry times, the
// best local player's rank sent to the "Leaderboards" screen, and error results as one popup.
#include "game/saves/leaderboards_manager.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"

namespace {

const char kScreen[] = "Leaderboards";
const int32_t kDefaultRequestLimit = 30;
const uint32_t kRetryAfterErrorMs = 500;
const uint32_t kNextRequestMs = 600;
const int kMaxLocalPlayers = 4;

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

dr_leaderboards_api_t* Leaderboards() { return dr ? dr->leaderboards : nullptr; }

void DebugPrint(const char* text) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("%s", text);
}

// Unsigned milliseconds compared across the clock's wrap.
bool IsAtOrAfter(uint32_t now, uint32_t time) { return static_cast<int32_t>(now - time) >= 0; }

// '%' and '|' (format and markup characters) become spaces; the last byte ends the text.
void CleanName(dr_leaderboard_score_t* score) {
    const size_t size = sizeof score->player_name;
    for (size_t i = 0; i < size; i++) {
        if (score->player_name[i] == '%' || score->player_name[i] == '|') score->player_name[i] = ' ';
    }
    score->player_name[size - 1] = '\0';
}

dr_leaderboard_score_t RankedEmpty(int32_t rank) {
    dr_leaderboard_score_t score;
    memset(&score, 0, sizeof score);
    score.rank = rank;
    return score;
}

// The rank message, or a log line while no screen has the name.
void SendHighestPlayerRank(const char* category, int32_t rank) {
    if (!Screen::FindScreen(kScreen)) {
        if (dr && dr->DR_Log) dr->DR_Log(3, "LeaderboardsManager: no \"%s\" screen for rank %d.", kScreen, rank);
        return;
    }
    ScreenManager::Instance().SendScreenMessageByNameFormat(kScreen, "HighestPlayerRank", "%s,%d", category, rank);
}

}  // namespace

// ---- Cache. ----

void LeaderboardCache::Resize(int32_t count) {
    if (count < 0) count = 0;
    while (scores.Count() > count) scores.RemoveAt(scores.Count() - 1);
    while (scores.Count() < count) scores.Add(RankedEmpty(scores.Count() + 1));
}

bool LeaderboardCache::HandleResult(const dr_leaderboard_scores_event_t& result) {
    if (pending_requests > 0) pending_requests--;
    const uint32_t now = Now();
    if (!result.result) {
        DebugPrint("Leaderboards error result received.");
        request_state = kIdle;
        next_request_time = now + kRetryAfterErrorMs;
        return true;
    }
    const int32_t first = result.first_rank;
    const int32_t total = result.category_score_count;
    const int32_t count = result.score_count;
    bool stored = false;
    if (first >= 1 && first <= total && count >= 1 && total >= 1 && result.scores) {
        Resize(total < kMaxScores ? total : kMaxScores);
        for (int32_t i = 0; i < count; i++) {
            // Ranks past the kept length are dropped (first <= total, so no overflow below).
            if (first > kMaxScores - i) break;
            const int32_t position = first + i - 1;
            dr_leaderboard_score_t score = result.scores[i];
            CleanName(&score);
            while (scores.Count() <= position) scores.Add(RankedEmpty(scores.Count() + 1));
            scores[position] = score;
        }
        stored = true;
    }

    if (request_state == kRequestSent) request_state = kIdle;
    if (request_state == kMoreWanted) {
        request_state = kIdle;
        dr_leaderboards_api_t* api = Leaderboards();
        const bool retry_due = IsAtOrAfter(now, next_request_time);
        if (total != 0 && count <= 0 && retry_due && api && api->DR_Leaderboards_RequestScores) {
            const int32_t length = scores.Count();
            const int32_t wanted = length + 1 < request_limit ? length + 1 : request_limit;
            const int32_t n = length == 0 || length > request_limit ? request_limit : wanted;
            if (api->DR_Leaderboards_RequestScores(1, n, filter, category.c_str())) {
                last_request_time = now;
                request_state = kRequestSent;
                pending_requests++;
            }
        }
    } else if (stored) {
        next_request_time = now + kNextRequestMs;
        const LeaderboardsManager& manager = LeaderboardsManager::Instance();
        for (int32_t i = 0; i < count; i++) {
            if (manager.GetLocalPlayerIndex(result.scores[i].score_id) < 0) continue;
            player_rank = result.scores[i].rank;
            const int32_t at_least_one = player_rank > 1 ? player_rank : 1;
            visible_count = scores.Count() < at_least_one ? scores.Count() : at_least_one;
            SendHighestPlayerRank(category.c_str(), player_rank);
            break;
        }
    }
    return true;
}

// ---- Manager. ----

LeaderboardsManager& LeaderboardsManager::Instance() {
    static LeaderboardsManager manager;
    return manager;
}

void LeaderboardsManager::Init() {
    if (initialized) return;
    DebugPrint("LeaderboardsManager Initializing.");
    const char* tag = ProgramInfo::GetProductValue("gamecenter_tag");
    platform_id_key = tag && *tag ? tag : "id";
    initialized = true;
}

void LeaderboardsManager::Shutdown() {
    for (LeaderboardCache* cache : caches) delete cache;
    caches.Reset();
    last_error = String();
    has_last_error = false;
    platform_id_key = String();
    initialized = false;
}

LeaderboardCache* LeaderboardsManager::GetCache(const char* category, int32_t filter) {
    if (!category) return nullptr;
    for (LeaderboardCache* cache : caches) {
        if (cache->filter == filter && strcmp(cache->category.c_str(), category) == 0) return cache;
    }
    dr_leaderboards_api_t* api = Leaderboards();
    int32_t limit = api && api->DR_Leaderboards_GetScoreRequestLimit ? api->DR_Leaderboards_GetScoreRequestLimit()
                                                                       : kDefaultRequestLimit;
    LeaderboardCache* cache = new LeaderboardCache;
    cache->category = category;
    cache->filter = filter;
    cache->request_limit = limit < kMaxRequestLimit ? limit : kMaxRequestLimit;
    cache->scores.shrink = true;  // halves its storage when a quarter full
    cache->lowest_score_first = api && api->DR_Leaderboards_IsCategoryLowestScoreFirst &&
                                api->DR_Leaderboards_IsCategoryLowestScoreFirst(category);
    caches.Add(cache);
    return cache;
}

int32_t LeaderboardsManager::GetLocalPlayerIndex(const char* online_id) const {
    dr_leaderboards_api_t* api = Leaderboards();
    if (!online_id || !*online_id || !api || !api->DR_Leaderboards_GetPlayerId) return -1;
    for (int player = 0; player < kMaxLocalPlayers; player++) {
        const char* id = api->DR_Leaderboards_GetPlayerId(player);
        if (id && strcmp(id, online_id) == 0) return player;
    }
    return -1;
}

bool LeaderboardsManager::HandleEvent(const dr_event_t* event) {
    if (!initialized || !event || event->type != DR_EVENT_LEADERBOARD_SCORES) return false;
    dr_leaderboard_scores_event_t result;
    memcpy(&result, event, sizeof result);
    if (!result.result) {
        ScreenManager& screens = ScreenManager::Instance();
        const bool differs = !result.error || !has_last_error || strcmp(result.error, last_error.c_str()) != 0;
        if (screens.IsNamedScreenInStack(kScreen) && differs) {
            last_error = result.error ? result.error : "";
            has_last_error = result.error != nullptr;
            screens.ShowPopup("High Scores", last_error.c_str(), nullptr, nullptr, nullptr);
            screens.PopScreenByName(kScreen);
        }
        if (!result.category) return false;
    }
    LeaderboardCache* cache = GetCache(result.category, result.filter);
    return cache ? cache->HandleResult(result) : false;
}
