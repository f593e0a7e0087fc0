// The sub-tables of services whose subsystem is not built yet: every slot reports itself
// missing once and returns zero.
#include "engine/startup/service_stand_ins.h"

#include "engine/core/missing_service.h"

// stand-in(audio_input_services): the achievements services are not built yet.
void DRI_FillAchievementsTable(dr_achievements_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Achievements_UnlockAchievement);
    DRI_INSTALL_MISSING(t, DR_Achievements_SetAchievementProgress);
    DRI_INSTALL_MISSING(t, DR_Achievements_CanShowAchievements);
    DRI_INSTALL_MISSING(t, DR_Achievements_ShowAchievements);
    DRI_INSTALL_MISSING(t, DR_Achievements_PassValueToImplementation);
    DRI_INSTALL_MISSING(t, DR_Achievements_PassPointerToImplementation);
}

// stand-in(audio_input_services): the cloud storage services are not built yet.
void DRI_FillCloudTable(dr_cloud_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Cloud_IsAvailable);
    DRI_INSTALL_MISSING(t, DR_Cloud_SetData);
    DRI_INSTALL_MISSING(t, DR_Cloud_GetData);
    DRI_INSTALL_MISSING(t, DR_Cloud_RemoveData);
}


// stand-in(audio_input_services): the leaderboards services are not built yet.
void DRI_FillLeaderboardsTable(dr_leaderboards_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Leaderboards_SubmitScore);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_RequestScores);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_RequestScoresAroundUserRank);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_CanShowLeaderboards);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_ShowLeaderboards);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetPlayerId);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetLoginState);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_Login);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_QueryImplementationValue);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_PassTextToImplementation);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryCount);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryId);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryIndex);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_IsCategoryLowestScoreFirst);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetScoreRequestLimit);
    DRI_INSTALL_MISSING(t, DR_Leaderboards_GetCategoryParameter);
}

// stand-in(audio_input_services): the local notifications services are not built yet.
void DRI_FillNotificationsTable(dr_notifications_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Notifications_IsAvailable);
    DRI_INSTALL_MISSING(t, DR_Notifications_RegisterForNotifications);
    DRI_INSTALL_MISSING(t, DR_Notifications_RemoveAllLocalNotifications);
    DRI_INSTALL_MISSING(t, DR_Notifications_SetLocalNotification);
}

// stand-in(audio_input_services): the social network services are not built yet.
void DRI_FillSocialTable(dr_social_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Social_IsAvailable);
    DRI_INSTALL_MISSING(t, DR_Social_Login);
    DRI_INSTALL_MISSING(t, DR_Social_Logout);
    DRI_INSTALL_MISSING(t, DR_Social_RequestFriends);
    DRI_INSTALL_MISSING(t, DR_Social_SetUserValue);
    DRI_INSTALL_MISSING(t, DR_Social_GetProfilePicture);
}

// stand-in(audio_input_services): the statistics services are not built yet.
void DRI_FillStatisticsTable(dr_statistics_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_Statistics_SendEvent);
}


// stand-in(audio_input_services): the user-generated content services are not built yet.
void DRI_FillUGCTable(dr_ugc_api_t* t) {
    DRI_INSTALL_MISSING(t, DR_UGC_IsEnabled);
    DRI_INSTALL_MISSING(t, DR_UGC_RefreshItems);
    DRI_INSTALL_MISSING(t, DR_UGC_IsItemListReady);
    DRI_INSTALL_MISSING(t, DR_UGC_GetItemCount);
    DRI_INSTALL_MISSING(t, DR_UGC_GetItem);
    DRI_INSTALL_MISSING(t, DR_UGC_PassItemToImplementation);
    DRI_INSTALL_MISSING(t, DR_UGC_UnsubscribeItem);
    DRI_INSTALL_MISSING(t, DR_UGC_PublishItem);
    DRI_INSTALL_MISSING(t, DR_UGC_BrowseItems);
}
