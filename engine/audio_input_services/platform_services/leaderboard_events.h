// The leaderboard score event (19) as every leaderboards implementation posts it, with the
// developer-console line that announces it.
#pragma once

#include "engine/core/dr_api.h"

// Posts a successful score event. scores (count records, from DR_Alloc or malloc) belongs to
// the event from here on; null or a count of 0 posts no records. Prints "Sending event with
// scores ..." or, without records, "Sending event with no scores ...".
void DRI_PostLeaderboardScores(const char* category_id, int total, int filter, int first_rank,
                               dr_leaderboard_score_t* scores, int count);
// Posts an error score event with the reason, after printing "Sending leaderboards error event ...".
void DRI_PostLeaderboardError(const char* category_id, int filter, const char* reason);
