// Building and posting leaderboard score events.
#include "engine/audio_input_services/platform_services/leaderboard_events.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/platform_services/platform_implementations.h"

namespace {

char* HeapCopy(const char* text) {
    if (!text) return nullptr;
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy) memcpy(copy, text, size);
    return copy;
}

const char* Text(const char* text) { return text ? text : "(null)"; }

}  // namespace

void DRI_PostLeaderboardScores(const char* category_id, int total, int filter, int first_rank,
                               dr_leaderboard_score_t* scores, int count) {
    if (!scores || count <= 0) {
        free(scores);
        scores = nullptr;
        count = 0;
        dr->DR_DebugPrint("Sending event with no scores (%d scores in category) for category '%s' with filter '%s'",
                          total, Text(category_id), DRI_LeaderboardFilterName(filter));
    } else {
        dr->DR_DebugPrint("Sending event with scores %d..%d (%d scores of %d) for category '%s' with filter '%s'",
                          first_rank, first_rank + count - 1, count, total, Text(category_id),
                          DRI_LeaderboardFilterName(filter));
    }
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_LEADERBOARD_SCORES);
    dr_leaderboard_scores_event_t& e = event.leaderboard_scores;
    e.result = 1;
    e.category = HeapCopy(category_id);
    e.category_score_count = total;
    e.filter = filter;
    e.first_rank = first_rank;
    e.score_count = count;
    e.scores = scores;
    dr->DR_PostEvent(&event);
}

void DRI_PostLeaderboardError(const char* category_id, int filter, const char* reason) {
    dr->DR_DebugPrint("Sending leaderboards error event for category '%s' filter '%s' with reason '%s'.",
                      Text(category_id), DRI_LeaderboardFilterName(filter), Text(reason));
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_LEADERBOARD_SCORES);
    dr_leaderboard_scores_event_t& e = event.leaderboard_scores;
    e.result = 0;
    e.error = HeapCopy(reason);
    e.category = HeapCopy(category_id);
    e.filter = filter;
    dr->DR_PostEvent(&event);
}
