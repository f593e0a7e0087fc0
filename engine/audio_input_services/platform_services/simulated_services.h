// Simulated leaderboards, cloud and social network for development without online services,
// and the "Simulation" extension module that creates them by product feature. They give the
// same answers and events real services give.
#pragma once

#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/extension_module.h"
#include "engine/audio_input_services/platform_services/simulated_cloud_format.h"

struct dr_mutex_t;

class SimulatedLeaderboardsImplementation : public LeaderboardsImplementation {
public:
    SimulatedLeaderboardsImplementation();
    const char* GetDisplayName() const override { return "Simulated"; }
    // Invents the scores of every category; false without LEADERBOARDS or categories.
    bool Initialize() override;
    void Shutdown() override { categories_.clear(); }
    void SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) override;
    // Answers on a "SimulatedLeaderboards" thread after 0.5 to 3 seconds.
    bool RequestScores(int first_rank, int count, int filter, const char* category_id) override;
    bool RequestScoresAroundUser(int player, int count, const char* category_id) override;
    const char* GetPlayerId(int player) override;
    void Login(int player) override { (void)player; }
    int GetLoginState(int player) override { return (void)player, 2; }
    bool CanShowLeaderboards() override { return false; }
    void ShowLeaderboards(int player, const char* category_id) override { (void)player, (void)category_id; }

private:
    struct Category {
        std::string id;
        std::vector<dr_leaderboard_score_t> scores;
    };
    Category* FindCategory(const char* category_id);
    void SortAndRank(Category* category);
    void RunActivity(Category* category);
    dr_leaderboard_score_t InventScore(int k, const char* score_id, int points);

    std::vector<Category> categories_;
    std::vector<std::string> friend_ids_;
    std::vector<std::string> name_pool_;
    std::string player_ids_[4];
};

class SimulatedCloudImplementation : public CloudImplementation {
public:
    const char* GetDisplayName() const override { return "Simulated"; }
    // Loads "user://simulated.cloud"; a missing or foreign file leaves the store empty.
    bool Initialize() override;
    void SetData(const char* key, const void* bytes, int size) override;
    dr_buffer_t* GetData(const char* key) override;
    // Deletes the entry and writes the file, so the key stays deleted after a restart.
    void RemoveData(const char* key) override;

private:
    void Store(const char* key, const uint8_t* bytes, size_t size);
    void Save();

    dr_cloud_entries_t entries_;
};

class SimulatedSocialImplementation : public SocialImplementation {
public:
    ~SimulatedSocialImplementation() override;
    const char* GetDisplayName() const override { return "Simulated"; }
    bool Initialize() override;
    void Login() override;
    void Logout() override;
    int GetLoginState() override;
    void SetUserValue(int value) override;
    void RequestFriends() override;
    // Only digit-only user ids are put into the picture address; others answer null.
    dr_bitmap_t* GetProfilePicture(const char* user_id, int size) override;

private:
    struct User {
        std::string id;
        std::string name;
        int value;
    };
    int state_ = 0;
    // Guards state_, users_ and has_local_user_ ("SocialImplementation").
    dr_mutex_t* mutex_ = nullptr;
    bool has_local_user_ = false;
    std::vector<User> users_;  // the local user first
};

// The address GetProfilePicture loads: plain HTTP, path "/<id>/picture", query
// "width=<size>&height=<size>&return_ssl_resources=0"; empty for an id that is not all digits.
std::string DRI_SimulatedProfilePictureUrl(const char* user_id, int size);

class ExtensionModuleSimulated : public ExtensionModule {
public:
    ~ExtensionModuleSimulated() override;
    const char* GetName() const override { return "Simulation"; }
    // Creates the simulated cloud (SIMULATED_CLOUD), leaderboards (SIMULATED_LEADERBOARDS) and
    // social network (SIMULATED_SOCIAL).
    bool Initialize(dr_api_t* api) override;
    void Shutdown() override;
    // "GetPlayerOnlineID" gives "SimulatedPlayer" when the simulated leaderboards exist.
    const char* HandleCommand(const char* command, const char* parameter) override;
    BaseImplementation* GetImplementation(int kind) override;

private:
    SimulatedCloudImplementation* cloud_ = nullptr;
    SimulatedLeaderboardsImplementation* leaderboards_ = nullptr;
    SimulatedSocialImplementation* social_ = nullptr;
};
