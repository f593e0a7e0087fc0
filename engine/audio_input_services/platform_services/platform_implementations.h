// The implementation objects behind the platform services (achievements, cloud, leaderboards,
// notifications, social, statistics, user content): one base and one interface per service.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"

// Kind codes an implementation answers with GetKind.
enum dr_implementation_kind_t {
    DR_IMPLEMENTATION_NULL = 0,
    DR_IMPLEMENTATION_CLOUD = 1,
    DR_IMPLEMENTATION_LEADERBOARDS = 2,
    DR_IMPLEMENTATION_ACHIEVEMENT = 3,
    DR_IMPLEMENTATION_SOCIAL = 5,
    DR_IMPLEMENTATION_UGC = 6,
    DR_IMPLEMENTATION_NOTIFICATION = 7,
    DR_IMPLEMENTATION_STATISTIC = 8,
};

// The kind's name in log lines: "Null", "Cloud", ... ; "Unknown" for any other value.
const char* DRI_ImplementationKindName(int kind);

// Leaderboard request filters.
enum { DR_LEADERBOARD_GLOBAL = 0, DR_LEADERBOARD_FRIENDS = 1 };

// "GLOBAL", "FRIENDS", or "ERROR" for any other filter.
const char* DRI_LeaderboardFilterName(int filter);

class BaseImplementation {
public:
    virtual ~BaseImplementation() = default;
    virtual int GetKind() const = 0;
    virtual const char* GetDisplayName() const = 0;
    virtual bool Initialize() { return true; }
    // Once for every chosen implementation when the engine shuts down.
    virtual void Shutdown() {}
    // Once per frame for every chosen implementation, after the modules' update.
    virtual void Update() {}
    virtual bool IsAvailable() { return true; }
};

class AchievementImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_ACHIEVEMENT; }
    virtual void UnlockAchievement(int player, const char* achievement_id) = 0;
    virtual void SetAchievementProgress(int player, const char* achievement_id, float percent) = 0;
    virtual bool CanShowAchievements() = 0;
    virtual void ShowAchievements(int player) = 0;
    virtual void PassValue(void* pointer, int value) { (void)pointer, (void)value; }
    virtual void* PassPointer(void* pointer) { return (void)pointer, nullptr; }
};

class CloudImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_CLOUD; }
    virtual void SetData(const char* key, const void* bytes, int size) = 0;
    // A new buffer the caller releases with DR_ReleaseBuffer, or null.
    virtual dr_buffer_t* GetData(const char* key) = 0;
    virtual void RemoveData(const char* key) = 0;
};

class LeaderboardsImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_LEADERBOARDS; }
    virtual void SubmitScore(int player, dr_leaderboard_score_t* score, const char* category_id) = 0;
    // True when the request was taken: exactly one score event (19) follows.
    virtual bool RequestScores(int first_rank, int count, int filter, const char* category_id) = 0;
    virtual bool RequestScoresAroundUser(int player, int count, const char* category_id) = 0;
    virtual const char* GetPlayerId(int player) = 0;
    virtual int QueryImplementationValue() { return 0; }
    virtual void PassText(const char* text) { (void)text; }
    virtual void Login(int player) = 0;
    virtual int GetLoginState(int player) = 0;
    virtual bool CanShowLeaderboards() = 0;
    virtual void ShowLeaderboards(int player, const char* category_id) = 0;
    virtual int GetScoreRequestLimit() { return 30; }
};

class NotificationImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_NOTIFICATION; }
    virtual void RegisterForNotifications() = 0;
    virtual void RemoveAllLocalNotifications() = 0;
    virtual void SetLocalNotification(const char* id, const char* title, const char* text, int seconds) = 0;
};

class SocialImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_SOCIAL; }
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual int GetLoginState() = 0;
    virtual void SetUserValue(int value) = 0;
    // The answer comes as event 38.
    virtual void RequestFriends() = 0;
    virtual dr_bitmap_t* GetProfilePicture(const char* user_id, int size) = 0;
};

// What a module supplies for statistics; no built-in module does.
class StatisticImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_STATISTIC; }
    virtual void SendEvent(int player, int value, const char* event_name, const dr_string_list_t* parameters) = 0;
};

// What a module supplies for user-generated content.
class UGCImplementation : public BaseImplementation {
public:
    int GetKind() const override { return DR_IMPLEMENTATION_UGC; }
    virtual void RefreshItems() = 0;
    virtual bool IsItemListReady() = 0;
    virtual int GetItemCount() = 0;
    virtual dr_ugc_item_t* GetItem(int index) = 0;
    virtual void PassItem(void* item) = 0;
    virtual void UnsubscribeItem(const char* item_id) = 0;
    virtual void* PublishItem(const dr_ugc_item_t* description) = 0;
    virtual void BrowseItems() = 0;
};
