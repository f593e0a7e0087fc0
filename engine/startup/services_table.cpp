// The engine services table: its one root record and the fill of every sub-table and root
// slot, in order. Each engine area fills its own sub-table.
#include "engine/startup/services_table.h"

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/core_services.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/http_client.h"
#include "engine/core/log.h"
#include "engine/startup/program_config.h"
#include "engine/startup/reinitialize.h"
#include "engine/core/root_services.h"
#include "engine/startup/string_commands.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/audio_input_services/audio/audio_table.h"
#include "engine/graphics/graphics_table.h"
#include "engine/audio_input_services/input/input_services.h"
#include "engine/audio_input_services/platform_services/platform_service_tables.h"
#include "platform/platform.h"

dr_api_t DRI_ServicesTable{};

namespace {

dr_achievements_api_t achievements_table;
dr_cloud_api_t cloud_table;
dr_file_system_api_t file_system_table;
dr_leaderboards_api_t leaderboards_table;
dr_notifications_api_t notifications_table;
dr_social_api_t social_table;
dr_statistics_api_t statistics_table;
dr_threading_api_t threading_table;
dr_ugc_api_t ugc_table;

}  // namespace

void DRI_FillServicesTable(dr_api_t* table) {
    DRI_FillAchievementsTable(&achievements_table);
    table->achievements = &achievements_table;
    DRI_FillAudioTable(table);
    DRI_FillCloudTable(&cloud_table);
    table->cloud = &cloud_table;
    DRI_FillFileSystemTable(&file_system_table);
    table->fs = &file_system_table;
    DRI_FillGraphicsTable(table);
    DRI_FillInputServices(table);
    DRI_FillLeaderboardsTable(&leaderboards_table);
    table->leaderboards = &leaderboards_table;
    DRI_FillNotificationsTable(&notifications_table);
    table->notifications = &notifications_table;
    DRI_FillSocialTable(&social_table);
    table->social = &social_table;
    DRI_FillStatisticsTable(&statistics_table);
    table->statistics = &statistics_table;
    DRI_FillThreadingTable(&threading_table);
    table->threading = &threading_table;
    DRI_FillUGCTable(&ugc_table);
    table->ugc = &ugc_table;

    // Root slots: the core's, then the three the start-up layer answers.
    DRI_FillCoreRootSlots(table);
    table->DR_Call = DR_Call;
    table->DR_GetProgramParameter = DR_GetProgramParameter;
    table->DR_ReinitializeWithParameters = DR_ReinitializeWithParameters;
}
