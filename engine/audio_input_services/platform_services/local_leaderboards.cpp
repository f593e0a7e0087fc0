// Local leaderboards: scores stored per category in a user database, ranked on request.
#include "engine/audio_input_services/platform_services/local_leaderboards.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_input_services/platform_services/leaderboard_categories.h"
#include "engine/audio_input_services/platform_services/leaderboard_events.h"
#include "engine/data/data_manager.h"

namespace {

constexpr char kDatabaseFile[] = "user://leaderboards-db.xml";
constexpr int kMaxScoresPerCategory = 100;
constexpr int kMaxDataBytes = 188;

int ReadPoints(const DMNode* node) {
    const char* points = node->GetValue("points");
    return points ? static_cast<int>(strtol(points, nullptr, 10)) : 0;
}

// The "data" value: decimal numbers separated by blanks, each cut to a byte; more than 188
// numbers give no bytes at all.
int ReadDataBytes(const char* text, uint8_t* bytes) {
    if (!text) return 0;
    int count = 0;
    const char* at = text;
    while (true) {
        char* end = nullptr;
        const long value = strtol(at, &end, 10);
        if (end == at) break;
        if (count >= kMaxDataBytes) return 0;
        bytes[count++] = static_cast<uint8_t>(value);
        at = end;
    }
    return count;
}

// Removes the node at index by rebuilding the array from copies of the others' values (the
// database gives no way to delete a node without an id).
void RemoveNodeAt(DMArray* array, int index) {
    std::vector<std::vector<std::pair<std::string, std::string>>> kept;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        if (i == index) continue;
        const DMNode* node = array->GetNodeAt(i);
        std::vector<std::pair<std::string, std::string>> values;
        for (int v = 0; v < node->GetValueCount(); v++) {
            const char* key = node->GetKeyAt(v);
            const char* value = node->GetValueAt(v);
            values.emplace_back(key ? key : "", value ? value : "");
        }
        kept.push_back(std::move(values));
    }
    array->ClearNodes();
    for (const auto& values : kept) {
        DMNode* node = array->AppendNode();
        for (const auto& value : values) node->SetValue(value.first.c_str(), value.second.c_str());
    }
}

bool IsDeveloperMode() { return dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

}  // namespace

LocalLeaderboardsImplementation::LocalLeaderboardsImplementation() : database_(nullptr), mutex_(nullptr) {
    DataManager& manager = DataManager::GetEngineInstance();
    if (dr->fs && dr->fs->DR_FileSystem_FileExists(kDatabaseFile)) {
        database_ = manager.GetDatabase(kDatabaseFile);
    } else {
        database_ = manager.CreateDatabase(kDatabaseFile);
    }
    mutex_ = dr->threading->DR_Threading_CreateMutex("LOCAL_LEADERBOARDS");
    submission_counter_ = 1;
    SetIdText();
}

void LocalLeaderboardsImplementation::SetIdText() {
    snprintf(id_text_, sizeof(id_text_), "%d_%d", static_cast<int>(dr->DR_GetTimeSecondsElapsedSinceEpoch()),
             submission_counter_);
}

void LocalLeaderboardsImplementation::SubmitScore(int player, dr_leaderboard_score_t* score,
                                                  const char* category_id) {
    (void)player;
    if (!score) return;
    dr->threading->DR_Threading_LockMutex(mutex_);
    submission_counter_++;
    SetIdText();
    snprintf(score->score_id, sizeof(score->score_id), "%s", id_text_);
    dr->threading->DR_Threading_UnlockMutex(mutex_);
    StoreScore(score, category_id);
}

void LocalLeaderboardsImplementation::StoreScore(dr_leaderboard_score_t* score, const char* category_id) {
    if (!database_ || !category_id) return;
    dr->threading->DR_Threading_LockMutex(mutex_);
    DMArray* array = database_->FindArray(category_id);
    if (!array) array = database_->AddArray(category_id);

    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char when[64];  // at most 30 characters are kept
    snprintf(when, sizeof(when), "%d-%.2d-%.2d %.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour, local.tm_min);
    snprintf(score->player_name, sizeof(score->player_name), "%.30s", when);

    DMNode* node = array->AppendNode();
    node->SetValue("player", score->player_name);
    node->SetValueFormat("points", "%d", score->points);
    const int data_size = score->data_size < 0 ? 0 : (score->data_size > kMaxDataBytes ? kMaxDataBytes : score->data_size);
    if (data_size > 0) {
        std::string data;
        for (int i = 0; i < data_size; i++) {
            if (i > 0) data += ' ';
            data += std::to_string(score->data[i]);
        }
        node->SetValue("data", data.c_str());
    }

    if (array->GetNodeCount() > kMaxScoresPerCategory) {
        const bool lowest_first = DR_Leaderboards_IsCategoryLowestScoreFirst(category_id);
        int worst = 0;
        for (int i = 1; i < array->GetNodeCount(); i++) {
            const int points = ReadPoints(array->GetNodeAt(i));
            const int worst_points = ReadPoints(array->GetNodeAt(worst));
            // Among equal points the later node goes.
            if (lowest_first ? points >= worst_points : points <= worst_points) worst = i;
        }
        RemoveNodeAt(array, worst);
    }
    database_->Save(kDatabaseFile, IsDeveloperMode() ? 0 : DM_SAVE_SCRAMBLED);
    dr->threading->DR_Threading_UnlockMutex(mutex_);
}

bool LocalLeaderboardsImplementation::RequestScores(int first_rank, int count, int filter, const char* category_id) {
    if (!database_) {
        DRI_PostLeaderboardError(category_id, filter, "Not yet initialized.");
        return true;
    }
    if (filter != DR_LEADERBOARD_GLOBAL) {
        DRI_PostLeaderboardScores(category_id, 0, filter, 0, nullptr, 0);
        return true;
    }
    dr->threading->DR_Threading_LockMutex(mutex_);
    DMArray* array = category_id ? database_->FindArray(category_id) : nullptr;
    if (!array) {
        dr->DR_DebugPrint("No scores in category '%s', returning 0 scores.", category_id ? category_id : "(null)");
        DRI_PostLeaderboardScores(category_id, 0, filter, 0, nullptr, 0);
        dr->threading->DR_Threading_UnlockMutex(mutex_);
        return true;
    }
    const bool lowest_first = DR_Leaderboards_IsCategoryLowestScoreFirst(category_id);
    std::vector<dr_leaderboard_score_t> ranked;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        dr_leaderboard_score_t record{};
        snprintf(record.score_id, sizeof(record.score_id), "%llx",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(node)));
        const char* player = node->GetValue("player");
        snprintf(record.player_name, sizeof(record.player_name), "%s", player ? player : "");
        record.points = ReadPoints(node);
        record.data_size = ReadDataBytes(node->GetValue("data"), record.data);
        // After every record with equal points: ties keep the database order.
        size_t at = ranked.size();
        while (at > 0 && (lowest_first ? ranked[at - 1].points > record.points : ranked[at - 1].points < record.points)) {
            at--;
        }
        ranked.insert(ranked.begin() + static_cast<long>(at), record);
    }
    const int total = static_cast<int>(ranked.size());
    dr_leaderboard_score_t* scores = nullptr;
    int delivered = 0;
    if (count > 0) {
        scores = static_cast<dr_leaderboard_score_t*>(calloc(static_cast<size_t>(count), sizeof(dr_leaderboard_score_t)));
        for (long long rank = first_rank; scores && rank < static_cast<long long>(first_rank) + count; rank++) {
            if (rank < 1 || rank > total) continue;
            scores[delivered] = ranked[static_cast<size_t>(rank - 1)];
            scores[delivered].rank = static_cast<int32_t>(rank);
            delivered++;
        }
    }
    DRI_PostLeaderboardScores(category_id, total, filter, first_rank, scores, delivered);
    dr->threading->DR_Threading_UnlockMutex(mutex_);
    return true;
}

bool LocalLeaderboardsImplementation::RequestScoresAroundUser(int player, int count, const char* category_id) {
    (void)player;
    return RequestScores(1, count, DR_LEADERBOARD_GLOBAL, category_id);
}

const char* LocalLeaderboardsImplementation::GetPlayerId(int player) {
    (void)player;
    // A submission on another thread rewrites the id: each thread reads its own copy, taken
    // under the lock, which stays as it is until that thread asks again.
    thread_local char copy[sizeof id_text_];
    dr->threading->DR_Threading_LockMutex(mutex_);
    memcpy(copy, id_text_, sizeof copy);
    dr->threading->DR_Threading_UnlockMutex(mutex_);
    return copy;
}
