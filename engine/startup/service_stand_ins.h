// Stand-in sub-tables for the service groups of the audio, input and platform-services area,
// which is not built yet. That area replaces each with its own fill.
#pragma once

#include "engine/core/dr_api.h"

// Achievements.
void DRI_FillAchievementsTable(dr_achievements_api_t* t);
// Cloud.
void DRI_FillCloudTable(dr_cloud_api_t* t);
// Leaderboards.
void DRI_FillLeaderboardsTable(dr_leaderboards_api_t* t);
// Notifications.
void DRI_FillNotificationsTable(dr_notifications_api_t* t);
// Social.
void DRI_FillSocialTable(dr_social_api_t* t);
// Statistics.
void DRI_FillStatisticsTable(dr_statistics_api_t* t);
// UGC.
void DRI_FillUGCTable(dr_ugc_api_t* t);
