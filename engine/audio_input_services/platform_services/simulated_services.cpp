// Simulated leaderboards, cloud and social network, and the module that creates them.
#include "engine/audio_input_services/platform_services/simulated_services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/platform_services/leaderboard_categories.h"
#include "engine/audio_input_services/platform_services/leaderboard_events.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

constexpr int kPlayerCount = 4;
constexpr int kMaxFakeScores = 50000;
constexpr char kOtherPlayerPrefix[] = "OTHER_PLAYER_";
constexpr char kLocalUserPrefix[] = "LOCAL_USER_";

// Given and family names the invented players are made of, split at every comma.
constexpr char kNamePool[] =
    "Aino,Bram,Cora,Dario,Edda,Fenn,Greta,Hugo,Ines,Jarno,Kaisa,Lior,Mila,Nils,Oona,Pavel,Quin,Rhea,Sami,"
    "Tove,Ulla,Viggo,Wren,Xaver,Ylva,Zeno,Alder,Birch,Crane,Dale,Eskola,Frost,Gale,Heath,Ivers,Juniper,"
    "Kestrel,Lark,Marsh,Nettle,Orr,Pike,Quarry,Reed,Stone,Thorn,Umber,Vale,Wold,Yarrow,Zinn,Moss,Brook";
// Short test names.
const char* const kTestNames[] = {"A", "B", "X", "Q", "test", "foo", "bar", "abc", "qwe"};

int Now() { return static_cast<int>(dr->DR_GetTimeSecondsElapsedSinceEpoch()); }

// A reply the "SimulatedLeaderboards" thread posts after its delay.
struct ScoreReply {
    bool success;
    std::string category;
    std::string reason;
    dr_leaderboard_score_t* scores;  // malloc block or null; goes to the event
    int first;
    int count;
    int total;
    int filter;
    int delay_ms;
};

void RunScoreReply(void* data) {
    ScoreReply* reply = static_cast<ScoreReply*>(data);
    dr->threading->DR_Threading_Sleep(reply->delay_ms);
    if (reply->success) {
        DRI_PostLeaderboardScores(reply->category.c_str(), reply->total, reply->filter, reply->first, reply->scores,
                                  reply->count);
    } else {
        DRI_PostLeaderboardError(reply->category.c_str(), reply->filter, reply->reason.c_str());
    }
    delete reply;
}

void StartScoreReply(ScoreReply* reply) {
    reply->delay_ms = rand() % 2500 + 501;
    if (dr->threading->DR_Threading_CreateThread("SimulatedLeaderboards", RunScoreReply, reply, 0) == 0) {
        // No thread: the request still ends in its one event.
        reply->delay_ms = 0;
        RunScoreReply(reply);
    }
}

char* HeapCopy(const std::string& text) {
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

// --- Simulated leaderboards ---

SimulatedLeaderboardsImplementation::SimulatedLeaderboardsImplementation() {
    const char* at = kNamePool;
    while (true) {
        const char* comma = strchr(at, ',');
        name_pool_.emplace_back(at, comma ? static_cast<size_t>(comma - at) : strlen(at));
        if (!comma) break;
        at = comma + 1;
    }
    for (const char* name : kTestNames) name_pool_.emplace_back(name);
    for (int player = 0; player < kPlayerCount; player++) {
        char id[32];
        snprintf(id, sizeof(id), "LOCAL_USER_%d", player);
        player_ids_[player] = id;
    }
}

dr_leaderboard_score_t SimulatedLeaderboardsImplementation::InventScore(int k, const char* score_id, int points) {
    dr_leaderboard_score_t record{};
    const std::string& first = name_pool_[static_cast<size_t>(rand()) % name_pool_.size()];
    const std::string& last = name_pool_[static_cast<size_t>(rand()) % name_pool_.size()];
    snprintf(record.player_name, sizeof(record.player_name), "%s %d %s", first.c_str(), k, last.c_str());
    snprintf(record.score_id, sizeof(record.score_id), "%s", score_id);
    record.points = points;
    record.rank = 1;
    record.time = Now() - rand() % 10000;
    return record;
}

bool SimulatedLeaderboardsImplementation::Initialize() {
    if (!dr->DR_ProductFeatureExists("LEADERBOARDS")) return false;
    DMArray* nodes = DRI_GetLeaderboardCategories();
    if (!nodes) return false;
    for (int i = 0; i < nodes->GetNodeCount(); i++) {
        const DMNode* node = nodes->GetNodeAt(i);
        categories_.push_back(Category{node->GetId() ? node->GetId() : "", {}});
        Category& category = categories_.back();
        const int n = rand() % (kMaxFakeScores + 1);
        dr->DR_DebugPrint("Initializing category '%s' with %d fake scores.", category.id.c_str(), n);
        category.scores.reserve(static_cast<size_t>(n));
        int points = 0;
        for (int k = 0; k < n; k++) {
            char id[32];
            snprintf(id, sizeof(id), "OTHER_PLAYER_%d", k);
            dr_leaderboard_score_t record = InventScore(k, id, points);
            record.rank = n - k;
            category.scores.push_back(record);
            points += rand() % 10000 + 1;
        }
        std::reverse(category.scores.begin(), category.scores.end());
        if (n > 0) {
            for (int player = 0; player < kPlayerCount; player++) {
                dr_leaderboard_score_t& record = category.scores[static_cast<size_t>(rand() % n)];
                snprintf(record.player_name, sizeof(record.player_name), "Local Player %d", player);
                snprintf(record.score_id, sizeof(record.score_id), "%s", player_ids_[player].c_str());
            }
        }
        if (category.scores.size() > static_cast<size_t>(i) && TextStartsWith(category.scores[static_cast<size_t>(i)].score_id, kOtherPlayerPrefix)) {
            const std::string id = category.scores[static_cast<size_t>(i)].score_id;
            if (std::find(friend_ids_.begin(), friend_ids_.end(), id) == friend_ids_.end()) friend_ids_.push_back(id);
        }
        SortAndRank(&category);
    }
    return true;
}

SimulatedLeaderboardsImplementation::Category* SimulatedLeaderboardsImplementation::FindCategory(const char* category_id) {
    if (!category_id) return nullptr;
    for (Category& category : categories_) {
        if (category.id == category_id) return &category;
    }
    return nullptr;
}

void SimulatedLeaderboardsImplementation::SortAndRank(Category* category) {
    const bool lowest_first = DR_Leaderboards_IsCategoryLowestScoreFirst(category->id.c_str());
    std::sort(category->scores.begin(), category->scores.end(),
              [lowest_first](const dr_leaderboard_score_t& a, const dr_leaderboard_score_t& b) {
                  return lowest_first ? a.points < b.points : a.points > b.points;
              });
    for (size_t i = 0; i < category->scores.size(); i++) category->scores[i].rank = static_cast<int32_t>(i + 1);
}

void SimulatedLeaderboardsImplementation::RunActivity(Category* category) {
    std::vector<dr_leaderboard_score_t>& scores = category->scores;
    for (int i = 0; i < 3 && !scores.empty(); i++) {
        dr_leaderboard_score_t& record = scores[static_cast<size_t>(rand()) % scores.size()];
        if (TextStartsWith(record.score_id, kOtherPlayerPrefix)) record.points += rand() % 50000 + 1;
    }
    if ((rand() & 3) == 0) {
        for (int k = 0; k < 3; k++) {
            char id[64];
            snprintf(id, sizeof(id), "OTHER_PLAYER_NEW_%x_%d", static_cast<unsigned>(Now()), k);
            scores.push_back(InventScore(k, id, rand() % 100000));
        }
    }
    if ((rand() & 3) == 0) {
        for (int i = 0; i < 3 && !scores.empty(); i++) {
            const size_t at = static_cast<size_t>(rand()) % scores.size();
            if (TextStartsWith(scores[at].score_id, kOtherPlayerPrefix)) scores.erase(scores.begin() + static_cast<long>(at));
        }
    }
    if (!scores.empty()) SortAndRank(category);
}

void SimulatedLeaderboardsImplementation::SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) {
    Category* category = FindCategory(category_id);
    if (!category || !score) return;
    const char* id = GetPlayerId(player);
    snprintf(score->score_id, sizeof(score->score_id), "%s", id ? id : "");
    snprintf(score->player_name, sizeof(score->player_name), "Local Player %d", player);
    bool replaced = false;
    if (id) {
        for (dr_leaderboard_score_t& record : category->scores) {
            if (strcmp(record.score_id, id) == 0) {
                record.points = score->points;
                replaced = true;
                break;
            }
        }
    }
    if (!replaced) category->scores.push_back(*score);
    RunActivity(category);
    SortAndRank(category);
}

bool SimulatedLeaderboardsImplementation::RequestScores(int first_rank, int count, int filter, const char* category_id) {
    Category* category = FindCategory(category_id);
    if (!category) {
        char reason[128];
        snprintf(reason, sizeof(reason), "Unknown leaderboard category '%s'.", category_id ? category_id : "(null)");
        StartScoreReply(new ScoreReply{false, category_id ? category_id : "", reason, nullptr, 0, 0, 0, filter, 0});
        return true;
    }
    SortAndRank(category);
    std::vector<dr_leaderboard_score_t> view;
    if (filter == DR_LEADERBOARD_FRIENDS) {
        for (const dr_leaderboard_score_t& record : category->scores) {
            const bool is_friend =
                TextStartsWith(record.score_id, kLocalUserPrefix) ||
                std::find(friend_ids_.begin(), friend_ids_.end(), record.score_id) != friend_ids_.end();
            if (!is_friend) continue;
            view.push_back(record);
            view.back().rank = static_cast<int32_t>(view.size());
        }
    } else if (filter == DR_LEADERBOARD_GLOBAL) {
        view = category->scores;
    }
    const int total = static_cast<int>(view.size());
    dr_leaderboard_score_t* scores = nullptr;
    int copied = 0;
    if (count > 0) {
        scores = static_cast<dr_leaderboard_score_t*>(dr->DR_Alloc(static_cast<size_t>(count) * sizeof(dr_leaderboard_score_t)));
        if (scores) memset(scores, 0, static_cast<size_t>(count) * sizeof(dr_leaderboard_score_t));
        for (long long rank = first_rank; scores && rank < static_cast<long long>(first_rank) + count; rank++) {
            if (rank >= 1 && rank <= total) scores[copied++] = view[static_cast<size_t>(rank - 1)];
        }
    }
    if (copied == 0) {
        dr->DR_Free(scores);
        scores = nullptr;
    }
    StartScoreReply(new ScoreReply{true, category->id, "", scores, first_rank, copied, total, filter, 0});
    return true;
}

bool SimulatedLeaderboardsImplementation::RequestScoresAroundUser(int player, int count, const char* category_id) {
    int first = 1;
    Category* category = FindCategory(category_id);
    const char* id = GetPlayerId(player);
    if (category && id) {
        for (const dr_leaderboard_score_t& record : category->scores) {
            if (strcmp(record.score_id, id) == 0) {
                first = std::max(1, record.rank - count / 2);
                break;
            }
        }
    }
    return RequestScores(first, count, DR_LEADERBOARD_GLOBAL, category_id);
}

const char* SimulatedLeaderboardsImplementation::GetPlayerId(int player) {
    if (player < 0 || player >= kPlayerCount) return nullptr;
    return player_ids_[player].c_str();
}

// --- Simulated cloud ---

namespace {
constexpr char kSimulatedCloudFile[] = "user://simulated.cloud";
}

bool SimulatedCloudImplementation::Initialize() {
    entries_.clear();
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(kSimulatedCloudFile, "r");
    if (!file) return true;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    while (true) {
        const size_t read = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof(chunk), file);
        if (read == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    dr_cloud_entries_t loaded;
    if (!DRI_ReadSimulatedCloud(bytes.data(), bytes.size(), &loaded)) {
        dr->DR_Log(2, "The simulated cloud file '%s' is not one; the cloud starts empty.", kSimulatedCloudFile);
        return true;
    }
    for (const auto& entry : loaded) Store(entry.first.c_str(), entry.second.data(), entry.second.size());
    return true;
}

void SimulatedCloudImplementation::Store(const char* key, const uint8_t* bytes, size_t size) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second.assign(bytes, bytes + size);
            return;
        }
    }
    entries_.emplace_back(key, std::vector<uint8_t>(bytes, bytes + size));
}

void SimulatedCloudImplementation::Save() {
    const std::vector<uint8_t> bytes = DRI_WriteSimulatedCloud(entries_);
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(kSimulatedCloudFile, "w");
    if (!file) {
        dr->DR_Log(1, "Cannot write the simulated cloud file '%s'.", kSimulatedCloudFile);
        return;
    }
    if (dr->fs->DR_FileSystem_WriteFile(bytes.data(), bytes.size(), file) != bytes.size()) {
        dr->DR_Log(1, "Cannot write the simulated cloud file '%s'.", kSimulatedCloudFile);
    }
    dr->fs->DR_FileSystem_CloseFile(file);
}

void SimulatedCloudImplementation::SetData(const char* key, const void* bytes, int size) {
    if (!key || size < 0 || (!bytes && size > 0)) return;
    Store(key, static_cast<const uint8_t*>(bytes), static_cast<size_t>(size));
    Save();
}

dr_buffer_t* SimulatedCloudImplementation::GetData(const char* key) {
    if (!key) return nullptr;
    for (const auto& entry : entries_) {
        if (entry.first != key) continue;
        dr_buffer_t* buffer = dr->DR_CreateBuffer(static_cast<int32_t>(entry.second.size()));
        if (buffer && buffer->data) memcpy(buffer->data, entry.second.data(), entry.second.size());
        return buffer;
    }
    return nullptr;
}

void SimulatedCloudImplementation::RemoveData(const char* key) {
    if (!key) return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            Save();
            return;
        }
    }
}

// --- Simulated social network ---

namespace {

constexpr char kLocalUserId[] = "100200300";
struct FixedFriend {
    const char* id;
    const char* name;
};
const FixedFriend kFixedFriends[] = {
    {"100200311", "Aino"}, {"100200322", "Bram"},  {"100200333", "Cora"},  {"100200344", "Dario"},
    {"100200355", "Edda"}, {"100200366", "Fenn"},  {"100200377", "Greta"}, {"100200388", "Hugo"},
    {"100200399", "Ines"}, {"10020030040050060", "Jarno"},
};

dr_social_user_t CopyUser(const std::string& id, const std::string& name, int value) {
    return dr_social_user_t{HeapCopy(id), HeapCopy(name), value};
}

}  // namespace

SimulatedSocialImplementation::~SimulatedSocialImplementation() = default;

bool SimulatedSocialImplementation::Initialize() {
    state_ = 0;
    mutex_ = dr->threading->DR_Threading_CreateMutex("SocialImplementation");
    return true;
}

void SimulatedSocialImplementation::Login() {
    dr->threading->DR_Threading_LockMutex(mutex_);
    if (state_ != 0) {
        dr->threading->DR_Threading_UnlockMutex(mutex_);
        return;
    }
    state_ = 2;
    if (!has_local_user_) {
        has_local_user_ = true;
        users_.clear();
        users_.push_back(User{kLocalUserId, "Local User", rand() % 30});
        for (const FixedFriend& fixed : kFixedFriends) users_.push_back(User{fixed.id, fixed.name, 0});
        for (size_t i = 1; i < users_.size(); i++) users_[i].value = static_cast<int>(i) + rand() % 40 + 3;
    }
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_SOCIAL_LOGIN);
    event.social_login.logged_in = 1;
    auto* user = static_cast<dr_social_user_t*>(malloc(sizeof(dr_social_user_t)));
    if (user) *user = CopyUser(users_[0].id, "Local User", users_[0].value);
    event.social_login.user = user;
    dr->DR_PostEvent(&event);
    dr->threading->DR_Threading_UnlockMutex(mutex_);
}

void SimulatedSocialImplementation::Logout() {
    dr->threading->DR_Threading_LockMutex(mutex_);
    if (state_ == 2) state_ = 0;
    dr->threading->DR_Threading_UnlockMutex(mutex_);
}

int SimulatedSocialImplementation::GetLoginState() {
    dr->threading->DR_Threading_LockMutex(mutex_);
    const int state = state_;
    dr->threading->DR_Threading_UnlockMutex(mutex_);
    return state;
}

void SimulatedSocialImplementation::SetUserValue(int value) {
    dr->threading->DR_Threading_LockMutex(mutex_);
    if (has_local_user_) users_[0].value = value;
    dr->threading->DR_Threading_UnlockMutex(mutex_);
}

void SimulatedSocialImplementation::RequestFriends() {
    dr->threading->DR_Threading_LockMutex(mutex_);
    if (state_ == 2 && has_local_user_) {
        std::vector<User> sorted = users_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const User& a, const User& b) { return a.value > b.value; });
        auto* friends = static_cast<dr_social_user_t*>(calloc(sorted.size(), sizeof(dr_social_user_t)));
        if (friends) {
            for (size_t i = 0; i < sorted.size(); i++) friends[i] = CopyUser(sorted[i].id, sorted[i].name, sorted[i].value);
            dr_event_t event;
            dr->DR_InitEvent(&event, DR_EVENT_SOCIAL_FRIENDS);
            event.social_friends.friends = friends;
            event.social_friends.count = static_cast<int32_t>(sorted.size());
            dr->DR_PostEvent(&event);
        }
    }
    dr->threading->DR_Threading_UnlockMutex(mutex_);
}

std::string DRI_SimulatedProfilePictureUrl(const char* user_id, int size) {
    if (!user_id || !user_id[0]) return std::string();
    for (const char* at = user_id; *at; at++) {
        if (*at < '0' || *at > '9') return std::string();
    }
    char query[96];
    snprintf(query, sizeof(query), "width=%d&height=%d&return_ssl_resources=0", size, size);
    return std::string("http://pictures.social.example/") + user_id + "/picture?" + query;
}

dr_bitmap_t* SimulatedSocialImplementation::GetProfilePicture(const char* user_id, int size) {
    const std::string url = DRI_SimulatedProfilePictureUrl(user_id, size);
    if (url.empty()) {
        dr->DR_Log(2, "Profile picture refused: user id '%s' is not a numeric id.", user_id ? user_id : "(null)");
        return nullptr;
    }
    if (!dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(url.c_str(), DR_CACHE_TEXTURE);
}

// --- The simulation module ---

ExtensionModuleSimulated::~ExtensionModuleSimulated() { Shutdown(); }

bool ExtensionModuleSimulated::Initialize(dr_api_t* api) {
    if (api->DR_ProductFeatureExists("SIMULATED_CLOUD") && !cloud_) cloud_ = new SimulatedCloudImplementation();
    if (api->DR_ProductFeatureExists("SIMULATED_LEADERBOARDS") && !leaderboards_) {
        leaderboards_ = new SimulatedLeaderboardsImplementation();
    }
    if (api->DR_ProductFeatureExists("SIMULATED_SOCIAL") && !social_) social_ = new SimulatedSocialImplementation();
    return true;
}

void ExtensionModuleSimulated::Shutdown() {
    delete cloud_;
    delete leaderboards_;
    delete social_;
    cloud_ = nullptr;
    leaderboards_ = nullptr;
    social_ = nullptr;
}

const char* ExtensionModuleSimulated::HandleCommand(const char* command, const char* parameter) {
    (void)parameter;
    if (leaderboards_ && command && strcmp(command, "GetPlayerOnlineID") == 0) return "SimulatedPlayer";
    return nullptr;
}

BaseImplementation* ExtensionModuleSimulated::GetImplementation(int kind) {
    switch (kind) {
        case DR_IMPLEMENTATION_CLOUD: return cloud_;
        case DR_IMPLEMENTATION_LEADERBOARDS: return leaderboards_;
        case DR_IMPLEMENTATION_SOCIAL: return social_;
        default: return nullptr;
    }
}
