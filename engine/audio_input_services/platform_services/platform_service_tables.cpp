// Front ends of the platform services: each slot fetches its service's picked implementation
// and forwards, or answers the service's default when nothing was picked.
#include "engine/audio_input_services/platform_services/platform_service_tables.h"

#include "engine/audio_input_services/platform_services/extension_module.h"
#include "engine/audio_input_services/platform_services/leaderboard_categories.h"

namespace {

constexpr int kPlayerCount = 4;
constexpr int kMinProfilePictureSize = 4;
constexpr int kDefaultScoreRequestLimit = 30;

// --- Achievements ---

void DR_Achievements_UnlockAchievement(int player, const char* achievement_id) {
    if (AchievementImplementation* a = DRI_GetAchievementImplementation()) a->UnlockAchievement(player, achievement_id);
}
void DR_Achievements_SetAchievementProgress(int player, const char* achievement_id, float percent) {
    if (AchievementImplementation* a = DRI_GetAchievementImplementation()) {
        a->SetAchievementProgress(player, achievement_id, percent);
    }
}
bool DR_Achievements_CanShowAchievements() {
    AchievementImplementation* a = DRI_GetAchievementImplementation();
    return a && a->CanShowAchievements();
}
void DR_Achievements_ShowAchievements(int player) {
    if (AchievementImplementation* a = DRI_GetAchievementImplementation()) a->ShowAchievements(player);
}
void DR_Achievements_PassValueToImplementation(void* pointer, int value) {
    if (AchievementImplementation* a = DRI_GetAchievementImplementation()) a->PassValue(pointer, value);
}
void* DR_Achievements_PassPointerToImplementation(void* pointer) {
    AchievementImplementation* a = DRI_GetAchievementImplementation();
    return a ? a->PassPointer(pointer) : nullptr;
}

// --- Cloud ---

bool DR_Cloud_IsAvailable() { return DRI_GetCloudImplementation() != nullptr; }
void DR_Cloud_SetData(const char* key, const void* data, int size) {
    if (CloudImplementation* c = DRI_GetCloudImplementation()) c->SetData(key, data, size);
}
dr_buffer_t* DR_Cloud_GetData(const char* key) {
    CloudImplementation* c = DRI_GetCloudImplementation();
    return c ? c->GetData(key) : nullptr;
}
void DR_Cloud_RemoveData(const char* key) {
    if (CloudImplementation* c = DRI_GetCloudImplementation()) c->RemoveData(key);
}

// --- Leaderboards ---

const char* Text(const char* text) { return text ? text : "(null)"; }

void DR_Leaderboards_SubmitScore(int player, const dr_leaderboard_score_t* score, const char* category_id) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    if (!l || !score) return;
    dr->DR_DebugPrint("Submitting score of %d points to category '%s'", score->points, Text(category_id));
    dr_leaderboard_score_t copy = *score;
    l->SubmitScore(player, &copy, category_id);
}

bool DR_Leaderboards_RequestScores(int first_rank, int count, int filter, const char* category_id) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    if (!l) return false;
    dr->DR_DebugPrint("Requesting scores %d..%d (%d scores) for category '%s' with filter '%s'", first_rank,
                      first_rank + count - 1, count, Text(category_id), DRI_LeaderboardFilterName(filter));
    if (l->RequestScores(first_rank, count, filter, category_id)) return true;
    dr->DR_DebugPrint("RequestScores returned false. No return event will be sent.");
    return false;
}

bool DR_Leaderboards_RequestScoresAroundUserRank(int player, int count, const char* category_id) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    if (!l) return false;
    dr->DR_DebugPrint("Requesting %d scores around user #%d for category '%s'", count, player, Text(category_id));
    if (l->RequestScoresAroundUser(player, count, category_id)) return true;
    dr->DR_DebugPrint("RequestScoresAroundUserRank returned false. No return event will be sent.");
    return false;
}

bool DR_Leaderboards_CanShowLeaderboards() {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    return l && l->CanShowLeaderboards();
}
void DR_Leaderboards_ShowLeaderboards(int player, const char* category_id) {
    if (LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation()) l->ShowLeaderboards(player, category_id);
}
const char* DR_Leaderboards_GetPlayerId(int player) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    if (!l || player < 0 || player >= kPlayerCount) return nullptr;
    return l->GetPlayerId(player);
}
int DR_Leaderboards_GetLoginState(int player) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    return l ? l->GetLoginState(player) : 0;
}
void DR_Leaderboards_Login(int player) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    if (!l) {
        dr->DR_Popup(1,
                     "No leaderboard implementation defined while calling dr->leaderboards->Login. Requires feature "
                     "LEADERBOARDS and a leaderboards implementation. Use fallback feature LOCAL_LEADERBOARDS for "
                     "local score lists.");
        return;
    }
    if (l->GetLoginState(player) != 0) return;
    dr->DR_DebugPrint("Login for player %d", player);
    l->Login(player);
    if (dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) DRI_CheckLeaderboardCategoryIds();
}
int DR_Leaderboards_QueryImplementationValue() {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    return l ? l->QueryImplementationValue() : 0;
}
void DR_Leaderboards_PassTextToImplementation(const char* text) {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    if (l && text && text[0]) l->PassText(text);
}
int DR_Leaderboards_GetScoreRequestLimit() {
    LeaderboardsImplementation* l = DRI_GetLeaderboardsImplementation();
    return l ? l->GetScoreRequestLimit() : kDefaultScoreRequestLimit;
}

// --- Notifications ---

bool DR_Notifications_IsAvailable() { return DRI_GetNotificationImplementation() != nullptr; }
void DR_Notifications_RegisterForNotifications() {
    if (NotificationImplementation* n = DRI_GetNotificationImplementation()) n->RegisterForNotifications();
}
void DR_Notifications_RemoveAllLocalNotifications() {
    if (NotificationImplementation* n = DRI_GetNotificationImplementation()) n->RemoveAllLocalNotifications();
}
void DR_Notifications_SetLocalNotification(const char* id, const char* title, const char* text, int seconds) {
    if (NotificationImplementation* n = DRI_GetNotificationImplementation()) {
        n->SetLocalNotification(id, title, text, seconds);
    }
}

// --- Social ---

bool DR_Social_IsAvailable() { return DRI_GetSocialImplementation() != nullptr; }
void DR_Social_Login() {
    if (SocialImplementation* s = DRI_GetSocialImplementation()) s->Login();
}
void DR_Social_Logout() {
    if (SocialImplementation* s = DRI_GetSocialImplementation()) s->Logout();
}
void DR_Social_RequestFriends() {
    if (SocialImplementation* s = DRI_GetSocialImplementation()) s->RequestFriends();
}
void DR_Social_SetUserValue(int value) {
    if (SocialImplementation* s = DRI_GetSocialImplementation()) s->SetUserValue(value);
}
dr_bitmap_t* DR_Social_GetProfilePicture(const char* user_id, int size) {
    SocialImplementation* s = DRI_GetSocialImplementation();
    if (!s || !user_id || size < kMinProfilePictureSize) return nullptr;
    return s->GetProfilePicture(user_id, size);
}

// --- Statistics ---

void DR_Statistics_SendEvent(int player, int value, const char* event_name, const dr_string_list_t* parameters) {
    if (StatisticImplementation* s = DRI_GetStatisticImplementation()) s->SendEvent(player, value, event_name, parameters);
}

// --- User-generated content ---

bool DR_UGC_IsEnabled() {
    UGCImplementation* u = DRI_GetUGCImplementation();
    return u && u->IsAvailable();
}
void DR_UGC_RefreshItems() {
    if (UGCImplementation* u = DRI_GetUGCImplementation()) u->RefreshItems();
}
bool DR_UGC_IsItemListReady() {
    UGCImplementation* u = DRI_GetUGCImplementation();
    return u ? u->IsItemListReady() : true;
}
int DR_UGC_GetItemCount() {
    UGCImplementation* u = DRI_GetUGCImplementation();
    return u ? u->GetItemCount() : 0;
}
dr_ugc_item_t* DR_UGC_GetItem(int index) {
    UGCImplementation* u = DRI_GetUGCImplementation();
    return u ? u->GetItem(index) : nullptr;
}
void DR_UGC_PassItemToImplementation(void* item) {
    if (UGCImplementation* u = DRI_GetUGCImplementation()) u->PassItem(item);
}
void DR_UGC_UnsubscribeItem(const char* item_id) {
    if (UGCImplementation* u = DRI_GetUGCImplementation()) u->UnsubscribeItem(item_id);
}
void* DR_UGC_PublishItem(const dr_ugc_item_t* description) {
    UGCImplementation* u = DRI_GetUGCImplementation();
    return u ? u->PublishItem(description) : nullptr;
}
void DR_UGC_BrowseItems() {
    if (UGCImplementation* u = DRI_GetUGCImplementation()) u->BrowseItems();
}

}  // namespace

void DRI_FillAchievementsTable(dr_achievements_api_t* t) {
    t->DR_Achievements_UnlockAchievement = DR_Achievements_UnlockAchievement;
    t->DR_Achievements_SetAchievementProgress = DR_Achievements_SetAchievementProgress;
    t->DR_Achievements_CanShowAchievements = DR_Achievements_CanShowAchievements;
    t->DR_Achievements_ShowAchievements = DR_Achievements_ShowAchievements;
    t->DR_Achievements_PassValueToImplementation = DR_Achievements_PassValueToImplementation;
    t->DR_Achievements_PassPointerToImplementation = DR_Achievements_PassPointerToImplementation;
}

void DRI_FillCloudTable(dr_cloud_api_t* t) {
    t->DR_Cloud_IsAvailable = DR_Cloud_IsAvailable;
    t->DR_Cloud_SetData = DR_Cloud_SetData;
    t->DR_Cloud_GetData = DR_Cloud_GetData;
    t->DR_Cloud_RemoveData = DR_Cloud_RemoveData;
}

void DRI_FillLeaderboardsTable(dr_leaderboards_api_t* t) {
    t->DR_Leaderboards_SubmitScore = DR_Leaderboards_SubmitScore;
    t->DR_Leaderboards_RequestScores = DR_Leaderboards_RequestScores;
    t->DR_Leaderboards_RequestScoresAroundUserRank = DR_Leaderboards_RequestScoresAroundUserRank;
    t->DR_Leaderboards_CanShowLeaderboards = DR_Leaderboards_CanShowLeaderboards;
    t->DR_Leaderboards_ShowLeaderboards = DR_Leaderboards_ShowLeaderboards;
    t->DR_Leaderboards_GetPlayerId = DR_Leaderboards_GetPlayerId;
    t->DR_Leaderboards_GetLoginState = DR_Leaderboards_GetLoginState;
    t->DR_Leaderboards_Login = DR_Leaderboards_Login;
    t->DR_Leaderboards_QueryImplementationValue = DR_Leaderboards_QueryImplementationValue;
    t->DR_Leaderboards_PassTextToImplementation = DR_Leaderboards_PassTextToImplementation;
    t->DR_Leaderboards_GetCategoryCount = DR_Leaderboards_GetCategoryCount;
    t->DR_Leaderboards_GetCategoryId = DR_Leaderboards_GetCategoryId;
    t->DR_Leaderboards_GetCategoryIndex = DR_Leaderboards_GetCategoryIndex;
    t->DR_Leaderboards_IsCategoryLowestScoreFirst = DR_Leaderboards_IsCategoryLowestScoreFirst;
    t->DR_Leaderboards_GetScoreRequestLimit = DR_Leaderboards_GetScoreRequestLimit;
    t->DR_Leaderboards_GetCategoryParameter = DR_Leaderboards_GetCategoryParameter;
}

void DRI_FillNotificationsTable(dr_notifications_api_t* t) {
    t->DR_Notifications_IsAvailable = DR_Notifications_IsAvailable;
    t->DR_Notifications_RegisterForNotifications = DR_Notifications_RegisterForNotifications;
    t->DR_Notifications_RemoveAllLocalNotifications = DR_Notifications_RemoveAllLocalNotifications;
    t->DR_Notifications_SetLocalNotification = DR_Notifications_SetLocalNotification;
}

void DRI_FillSocialTable(dr_social_api_t* t) {
    t->DR_Social_IsAvailable = DR_Social_IsAvailable;
    t->DR_Social_Login = DR_Social_Login;
    t->DR_Social_Logout = DR_Social_Logout;
    t->DR_Social_RequestFriends = DR_Social_RequestFriends;
    t->DR_Social_SetUserValue = DR_Social_SetUserValue;
    t->DR_Social_GetProfilePicture = DR_Social_GetProfilePicture;
}

void DRI_FillStatisticsTable(dr_statistics_api_t* t) { t->DR_Statistics_SendEvent = DR_Statistics_SendEvent; }

void DRI_FillUGCTable(dr_ugc_api_t* t) {
    t->DR_UGC_IsEnabled = DR_UGC_IsEnabled;
    t->DR_UGC_RefreshItems = DR_UGC_RefreshItems;
    t->DR_UGC_IsItemListReady = DR_UGC_IsItemListReady;
    t->DR_UGC_GetItemCount = DR_UGC_GetItemCount;
    t->DR_UGC_GetItem = DR_UGC_GetItem;
    t->DR_UGC_PassItemToImplementation = DR_UGC_PassItemToImplementation;
    t->DR_UGC_UnsubscribeItem = DR_UGC_UnsubscribeItem;
    t->DR_UGC_PublishItem = DR_UGC_PublishItem;
    t->DR_UGC_BrowseItems = DR_UGC_BrowseItems;
}
