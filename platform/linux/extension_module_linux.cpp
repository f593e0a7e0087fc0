#include "platform/linux/extension_module_linux.h"

#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "platform/linux/file_cloud_linux.h"
#include "platform/linux/game_services_linux.h"
#include "platform/linux/local_notifications_linux.h"
#include "platform/linux/local_ugc_linux.h"

ExtensionModuleLinux::~ExtensionModuleLinux() { Shutdown(); }

bool ExtensionModuleLinux::Initialize(dr_api_t* api) {
    if (api->DR_ProductFeatureExists("GAME_CENTER")) {
        if (!leaderboards_) leaderboards_ = new LeaderboardsLinux();
        if (!achievements_) achievements_ = new AchievementsLinux();
    }
    if (api->DR_ProductFeatureExists("CLOUD") && !cloud_) {
        cloud_ = new FileCloudLinux(ConvertPathToNativePath(DRI_SCHEME_USER, "user://cloud").c_str());
    }
    if (api->DR_ProductFeatureExists("LOCAL_NOTIFICATIONS") && !notifications_) {
        notifications_ = new LocalNotificationsLinux();
    }
    // No configured folder, no user-content service.
    const char* ugc_folder = api->DR_GetProgramParameter ? api->DR_GetProgramParameter("ugc_folder") : nullptr;
    if (ugc_folder && ugc_folder[0] && !ugc_) ugc_ = new LocalUGCLinux(ugc_folder);
    return true;
}

void ExtensionModuleLinux::Shutdown() {
    delete achievements_;
    delete leaderboards_;
    delete cloud_;
    delete notifications_;
    delete ugc_;
    ugc_ = nullptr;
    achievements_ = nullptr;
    leaderboards_ = nullptr;
    cloud_ = nullptr;
    notifications_ = nullptr;
}

BaseImplementation* ExtensionModuleLinux::GetImplementation(int kind) {
    switch (kind) {
        case DR_IMPLEMENTATION_CLOUD: return cloud_;
        case DR_IMPLEMENTATION_LEADERBOARDS: return leaderboards_;
        case DR_IMPLEMENTATION_ACHIEVEMENT: return achievements_;
        case DR_IMPLEMENTATION_NOTIFICATION: return notifications_;
        case DR_IMPLEMENTATION_UGC: return ugc_;
        default: return nullptr;
    }
}

ExtensionModule* DRI_CreateExtensionModuleLinux() { return new ExtensionModuleLinux(); }
