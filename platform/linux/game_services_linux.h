// Achievements and leaderboards of this platform. There is no online game service: unlocks
// and scores are kept on the device under the ids the game service would use (the program's
// "game_center_id" or id as prefix, categories mapped by "ios_gamecenter_id"), and logged.
#pragma once

#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/platform_implementations.h"

class LocalLeaderboardsImplementation;

// "<prefix>.<id>" with the program parameter "game_center_id", else the program's id, as
// prefix; the id alone when the prefix is empty.
std::string DRI_MakeGameCenterId(const char* id);
// The category's "ios_gamecenter_id" in "leaderboards/leaderboards.xml", else the category.
std::string DRI_MapLeaderboardCategory(const char* category_id);

class AchievementsLinux : public AchievementImplementation {
public:
    const char* GetDisplayName() const override { return "LocalAchievements"; }
    // Keeps the full id of the achievement (once) and logs it.
    void UnlockAchievement(int player, const char* achievement_id) override;
    // Only whole unlocks count; progress is not kept.
    void SetAchievementProgress(int player, const char* achievement_id, float percent) override;
    bool CanShowAchievements() override { return true; }
    // Logs the unlocked achievements.
    void ShowAchievements(int player) override;

    const std::vector<std::string>& GetUnlocked() const { return unlocked_; }

private:
    std::vector<std::string> unlocked_;
};

class LeaderboardsLinux : public LeaderboardsImplementation {
public:
    ~LeaderboardsLinux() override;
    const char* GetDisplayName() const override { return "LocalGameService"; }
    // Creates the local score lists when the feature LOCAL_IOS_LEADERBOARDS is present.
    bool Initialize() override;
    void Shutdown() override;
    // Passes the score to the local score lists, then logs it under the full category id.
    void SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) override;
    // Requests, player ids and login go to the local score lists; without them requests answer
    // false, ids null and the login state 2.
    bool RequestScores(int first_rank, int count, int filter, const char* category_id) override;
    bool RequestScoresAroundUser(int player, int count, const char* category_id) override;
    const char* GetPlayerId(int player) override;
    void Login(int player) override;
    int GetLoginState(int player) override;
    bool CanShowLeaderboards() override { return true; }
    void ShowLeaderboards(int player, const char* category_id) override;

    // The full id of the last score submitted.
    const std::string& GetLastReportedId() const { return last_reported_id_; }

private:
    LocalLeaderboardsImplementation* fallback_ = nullptr;
    std::string last_reported_id_;
};
