#include "platform/linux/game_services_linux.h"

#include <algorithm>

#include "engine/audio_input_services/platform_services/leaderboard_categories.h"
#include "engine/audio_input_services/platform_services/local_leaderboards.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"

std::string DRI_MakeGameCenterId(const char* id) {
    const char* prefix = dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter("game_center_id") : nullptr;
    if (!prefix && DRI_Program) prefix = DRI_Program->id;
    const std::string text = id ? id : "";
    if (!prefix || !prefix[0]) return text;
    return std::string(prefix) + "." + text;
}

std::string DRI_MapLeaderboardCategory(const char* category_id) {
    const std::string category = category_id ? category_id : "";
    DMArray* categories = DRI_GetLeaderboardCategories();
    if (!categories || !category_id) return category;
    for (int i = 0; i < categories->GetNodeCount(); i++) {
        const DMNode* node = categories->GetNodeAt(i);
        if (!node->GetId() || category != node->GetId()) continue;
        const char* mapped = node->GetValue("ios_gamecenter_id");
        return mapped && mapped[0] ? std::string(mapped) : category;
    }
    return category;
}

// --- Achievements ---

void AchievementsLinux::UnlockAchievement(int player, const char* achievement_id) {
    (void)player;
    const std::string id = DRI_MakeGameCenterId(achievement_id);
    if (std::find(unlocked_.begin(), unlocked_.end(), id) != unlocked_.end()) return;
    unlocked_.push_back(id);
    dr->DR_Log(3, "Achievement '%s' unlocked.", id.c_str());
}

void AchievementsLinux::SetAchievementProgress(int player, const char* achievement_id, float percent) {
    (void)player, (void)achievement_id, (void)percent;
}

void AchievementsLinux::ShowAchievements(int player) {
    (void)player;
    dr->DR_Log(3, "Achievements unlocked on this device: %d.", static_cast<int>(unlocked_.size()));
    for (const std::string& id : unlocked_) dr->DR_Log(3, "  %s", id.c_str());
}

// --- Leaderboards ---

LeaderboardsLinux::~LeaderboardsLinux() { delete fallback_; }

bool LeaderboardsLinux::Initialize() {
    if (dr->DR_ProductFeatureExists("LOCAL_IOS_LEADERBOARDS") && !fallback_) {
        fallback_ = new LocalLeaderboardsImplementation();
    }
    return true;
}

void LeaderboardsLinux::Shutdown() {
    if (fallback_) fallback_->Shutdown();
    delete fallback_;
    fallback_ = nullptr;
}

void LeaderboardsLinux::SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) {
    if (!score) return;
    if (fallback_) {
        dr_leaderboard_score_t copy = *score;
        fallback_->SubmitScore(player, &copy, category_id);
    }
    last_reported_id_ = DRI_MakeGameCenterId(DRI_MapLeaderboardCategory(category_id).c_str());
    dr->DR_Log(3, "Score of %d points reported to leaderboard '%s'.", score->points, last_reported_id_.c_str());
}

bool LeaderboardsLinux::RequestScores(int first_rank, int count, int filter, const char* category_id) {
    return fallback_ && fallback_->RequestScores(first_rank, count, filter, category_id);
}

bool LeaderboardsLinux::RequestScoresAroundUser(int player, int count, const char* category_id) {
    return fallback_ && fallback_->RequestScoresAroundUser(player, count, category_id);
}

const char* LeaderboardsLinux::GetPlayerId(int player) { return fallback_ ? fallback_->GetPlayerId(player) : nullptr; }

void LeaderboardsLinux::Login(int player) {
    if (fallback_) fallback_->Login(player);
}

int LeaderboardsLinux::GetLoginState(int player) { return fallback_ ? fallback_->GetLoginState(player) : 2; }

void LeaderboardsLinux::ShowLeaderboards(int player, const char* category_id) {
    (void)player;
    dr->DR_Log(3, "Leaderboard '%s' has no view on this platform.",
               DRI_MakeGameCenterId(DRI_MapLeaderboardCategory(category_id).c_str()).c_str());
}
