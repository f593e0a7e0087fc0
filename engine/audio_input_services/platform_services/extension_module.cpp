// The extension-module registry and the choice of one implementation per service.
#include "engine/audio_input_services/platform_services/extension_module.h"

#include <vector>

namespace {

// Main-thread state: filled at start-up, read by the front ends, emptied at shutdown.
std::vector<ExtensionModule*> modules;          // priority order
std::vector<BaseImplementation*> resolved;      // in the order picked

AchievementImplementation* achievements = nullptr;
CloudImplementation* cloud = nullptr;
LeaderboardsImplementation* leaderboards = nullptr;
NotificationImplementation* notifications = nullptr;
SocialImplementation* social = nullptr;
StatisticImplementation* statistics = nullptr;
UGCImplementation* ugc = nullptr;

bool FeatureExists(const char* token) {
    return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token);
}

// The first module's answer for the kind, with that module's name.
BaseImplementation* FindImplementation(int kind, const char** module_name) {
    for (ExtensionModule* module : modules) {
        BaseImplementation* implementation = module->GetImplementation(kind);
        if (implementation) {
            *module_name = module->GetName();
            return implementation;
        }
    }
    return nullptr;
}

// Picks the kind's implementation, logs the pick and lists it. The implementation must be of
// the service's class: a module answers a kind only with an implementation of that kind.
template <typename T>
T* Pick(int kind, const char* service_name, bool log_not_print) {
    const char* module_name = "";
    BaseImplementation* found = FindImplementation(kind, &module_name);
    if (!found) return nullptr;
    T* implementation = dynamic_cast<T*>(found);
    if (!implementation) return nullptr;
    if (log_not_print) {
        dr->DR_Log(3, "Using %s implementation from module '%s'", service_name, module_name);
    } else {
        dr->DR_DebugPrint("Using %s implementation from module '%s'", service_name, module_name);
    }
    resolved.push_back(implementation);
    return implementation;
}

void ForgetPicks() {
    resolved.clear();
    achievements = nullptr;
    cloud = nullptr;
    leaderboards = nullptr;
    notifications = nullptr;
    social = nullptr;
    statistics = nullptr;
    ugc = nullptr;
}

}  // namespace

const char* DRI_ImplementationKindName(int kind) {
    switch (kind) {
        case DR_IMPLEMENTATION_NULL: return "Null";
        case DR_IMPLEMENTATION_CLOUD: return "Cloud";
        case DR_IMPLEMENTATION_LEADERBOARDS: return "Leaderboards";
        case DR_IMPLEMENTATION_ACHIEVEMENT: return "Achievement";
        case DR_IMPLEMENTATION_SOCIAL: return "Social";
        case DR_IMPLEMENTATION_UGC: return "UGC";
        case DR_IMPLEMENTATION_NOTIFICATION: return "Notification";
        case DR_IMPLEMENTATION_STATISTIC: return "Statistic";
        default: return "Unknown";
    }
}

const char* DRI_LeaderboardFilterName(int filter) {
    if (filter == DR_LEADERBOARD_GLOBAL) return "GLOBAL";
    if (filter == DR_LEADERBOARD_FRIENDS) return "FRIENDS";
    return "ERROR";
}

void DRI_RegisterExtensionModule(ExtensionModule* module) {
    if (!module) return;
    dr->DR_DebugPrint("Registering extension module '%s'.", module->GetName());
    modules.insert(modules.begin(), module);
}

void DRI_InitializeExtensionModulesInList(dr_api_t* api) {
    for (ExtensionModule* module : modules) {
        dr->DR_Log(3, "Initializing extension module '%s'...", module->GetName());
        if (!module->Initialize(api)) dr->DR_Popup(1, "Failed to initialize extension '%s'", module->GetName());
    }
}

void DRI_ResolveExtensionImplementations() {
    dr->DR_Log(3, "Resolving implementations inside extensions modules...");
    ForgetPicks();
    cloud = Pick<CloudImplementation>(DR_IMPLEMENTATION_CLOUD, "Cloud", true);
    if (FeatureExists("LEADERBOARDS")) {
        leaderboards = Pick<LeaderboardsImplementation>(DR_IMPLEMENTATION_LEADERBOARDS, "Leaderboards", false);
    }
    if (FeatureExists("ACHIEVEMENTS")) {
        achievements = Pick<AchievementImplementation>(DR_IMPLEMENTATION_ACHIEVEMENT, "Achievements", false);
    }
    statistics = Pick<StatisticImplementation>(DR_IMPLEMENTATION_STATISTIC, "Statistic", false);
    social = Pick<SocialImplementation>(DR_IMPLEMENTATION_SOCIAL, "Social", false);
    ugc = Pick<UGCImplementation>(DR_IMPLEMENTATION_UGC, "UGC", false);
    notifications = Pick<NotificationImplementation>(DR_IMPLEMENTATION_NOTIFICATION, "Notification", false);
}

void DRI_InitializeExtensionImplementations() {
    dr->DR_Log(3, "Initializing resolved implementations inside extensions modules...");
    for (BaseImplementation* implementation : resolved) {
        dr->DR_Log(3, "Initializing %s implementation '%s'...", DRI_ImplementationKindName(implementation->GetKind()),
                   implementation->GetDisplayName());
        implementation->Initialize();
    }
    if (notifications && FeatureExists("REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH")) {
        notifications->RegisterForNotifications();
    }
}

float DRI_UpdateExtensionModules(float dt) {
    bool frozen = false;
    for (ExtensionModule* module : modules) frozen = module->IsTimeFrozen() || frozen;
    if (frozen) dt = 0.0f;
    for (ExtensionModule* module : modules) module->Update(dt);
    for (BaseImplementation* implementation : resolved) implementation->Update();
    return dt;
}

void DRI_ShutdownExtensionModules() {
    for (BaseImplementation* implementation : resolved) implementation->Shutdown();
    ForgetPicks();
    for (ExtensionModule* module : modules) module->Shutdown();
    for (ExtensionModule* module : modules) delete module;
    modules.clear();
}

const char* DRI_HandleExtensionModuleCommand(const char* command, const char* parameter) {
    for (ExtensionModule* module : modules) {
        const char* answer = module->HandleCommand(command, parameter);
        if (answer) return answer;
    }
    return nullptr;
}

int DRI_GetExtensionModuleCount() { return static_cast<int>(modules.size()); }

ExtensionModule* DRI_GetExtensionModuleAt(int index) {
    if (index < 0 || index >= DRI_GetExtensionModuleCount()) return nullptr;
    return modules[static_cast<size_t>(index)];
}

AchievementImplementation* DRI_GetAchievementImplementation() { return achievements; }
CloudImplementation* DRI_GetCloudImplementation() { return cloud; }
LeaderboardsImplementation* DRI_GetLeaderboardsImplementation() { return leaderboards; }
NotificationImplementation* DRI_GetNotificationImplementation() { return notifications; }
SocialImplementation* DRI_GetSocialImplementation() { return social; }
StatisticImplementation* DRI_GetStatisticImplementation() { return statistics; }
UGCImplementation* DRI_GetUGCImplementation() { return ugc; }
