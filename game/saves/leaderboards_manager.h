// The game's side of the platform leaderboards: per category and filter a cache of the scores
// received, the best-placed local player told to the "Leaderboards" screen, errors as a popup.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/dr_event.h"
#include "engine/core/string.h"

// The scores of one category and filter, indexed by rank - 1.
struct LeaderboardCache {
    // Request state values.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kMoreWanted = 1;
    static constexpr int32_t kRequestSent = 2;
    // The longest score list kept, whatever total a result reports.
    static constexpr int32_t kMaxScores = 10000;

    // Takes one score event of this cache's key: the scores into the list, the request state
    // and the player rank. True: the result was taken.
    bool HandleResult(const dr_leaderboard_scores_event_t& result);
    // Exactly count entries: new ones zeroed with their rank, extra ones removed from the end.
    void Resize(int32_t count);

    String category;
    int32_t filter = 0;
    int32_t request_limit = 0;
    bool lowest_score_first = false;
    float display_time = 20.0f;  // display timing kept for the screens
    int32_t pending_requests = 0;
    int32_t visible_count = 0;
    Array<dr_leaderboard_score_t> scores;
    uint32_t last_request_time = 0;  // engine milliseconds
    uint32_t next_request_time = 0;
    int32_t player_rank = 0;
    int32_t request_state = kIdle;
};

class LeaderboardsManager {
public:
    static constexpr int32_t kMaxRequestLimit = 100;

    static LeaderboardsManager& Instance();

    // Once: the platform id key; initialised. A second call does nothing.
    void Init();
    // Back to the zeroed start: the caches, the error text and the key freed.
    void Shutdown();
    // Event 19 into its cache; true when a cache took it.
    bool HandleEvent(const dr_event_t* event);
    // The cache of the category and filter, made when missing.
    LeaderboardCache* GetCache(const char* category, int32_t filter);
    // The local player 0-3 whose platform player id is the non-empty online id, else -1.
    int32_t GetLocalPlayerIndex(const char* online_id) const;

    String platform_id_key;
    bool initialized = false;
    String last_error;
    bool has_last_error = false;
    Array<LeaderboardCache*> caches;  // owned
};
