// Leaderboards kept on this device: at most 100 scores per category in the user database
// "user://leaderboards-db.xml", answered with the same score events online services give.
#pragma once

#include "engine/audio_input_services/platform_services/platform_implementations.h"

class DMDatabase;
struct dr_mutex_t;

class LocalLeaderboardsImplementation : public LeaderboardsImplementation {
public:
    // Loads the database when its file exists, else creates an empty one.
    LocalLeaderboardsImplementation();

    const char* GetDisplayName() const override { return "LocalDatabase"; }
    void SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) override;
    bool RequestScores(int first_rank, int count, int filter, const char* category_id) override;
    // Ranks 1..count of the global list; the player is not looked at.
    bool RequestScoresAroundUser(int player, int count, const char* category_id) override;
    // The id of the latest submission, for any player: the calling thread's copy, valid until
    // that thread calls again.
    const char* GetPlayerId(int player) override;
    void Login(int player) override { (void)player; }
    int GetLoginState(int player) override { return (void)player, 2; }
    bool CanShowLeaderboards() override { return false; }
    void ShowLeaderboards(int player, const char* category_id) override { (void)player, (void)category_id; }

private:
    void StoreScore(dr_leaderboard_score_t* score, const char* category_id);
    void SetIdText();

    DMDatabase* database_;
    // Guards every use of the database ("LOCAL_LEADERBOARDS").
    dr_mutex_t* mutex_;
    int submission_counter_;
    char id_text_[64];  // under mutex_
};
