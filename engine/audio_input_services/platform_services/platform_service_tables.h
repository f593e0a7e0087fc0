// The seven platform-service sub-tables of the services table: thin front ends that forward to
// the implementation picked for each service and answer fixed defaults without one.
#pragma once

#include "engine/core/dr_api.h"

void DRI_FillAchievementsTable(dr_achievements_api_t* t);
void DRI_FillCloudTable(dr_cloud_api_t* t);
void DRI_FillLeaderboardsTable(dr_leaderboards_api_t* t);
void DRI_FillNotificationsTable(dr_notifications_api_t* t);
void DRI_FillSocialTable(dr_social_api_t* t);
void DRI_FillStatisticsTable(dr_statistics_api_t* t);
void DRI_FillUGCTable(dr_ugc_api_t* t);
