// Extension modules: objects that create platform-service implementations, and the registry
// that keeps them in priority order and picks one implementation per service.
#pragma once

#include "engine/audio_input_services/platform_services/platform_implementations.h"
#include "engine/core/dr_api.h"

// The interface version every built-in module reports: 15.57.3 packed as
// major x 2^22 + minor x 2^12 + patch.
constexpr int kDREngineInterfaceVersion = (15 << 22) + (57 << 12) + 3;

class ExtensionModule {
public:
    virtual ~ExtensionModule() = default;
    virtual int GetModuleInterfaceVersion() const { return 2; }
    virtual int GetEngineInterfaceVersion() const { return kDREngineInterfaceVersion; }
    virtual const char* GetName() const = 0;
    // Creates the module's implementations.
    virtual bool Initialize(dr_api_t* api) = 0;
    // Destroys the implementations the module created.
    virtual void Shutdown() {}
    virtual bool IsTimeFrozen() { return false; }
    virtual void Update(float dt) { (void)dt; }
    virtual const char* HandleCommand(const char* command, const char* parameter) {
        (void)command, (void)parameter;
        return nullptr;
    }
    virtual BaseImplementation* GetImplementation(int kind) = 0;
};

// Prints "Registering extension module '%s'." and puts the module in front of the list (the
// last registered module has the highest priority). The registry owns it from then on.
void DRI_RegisterExtensionModule(ExtensionModule* module);
// Initialises every module in list order; a failing one is reported and stays listed.
void DRI_InitializeExtensionModulesInList(dr_api_t* api);
// Picks one implementation per service: the first module in list order that offers one.
// Leaderboards need the feature LEADERBOARDS, achievements ACHIEVEMENTS.
void DRI_ResolveExtensionImplementations();
// Initialises the picked implementations; registers for notifications when asked to.
void DRI_InitializeExtensionImplementations();
// The frame: when any module freezes time the step becomes 0; every module gets the step,
// then every picked implementation its frame hook. Answers the step to use.
float DRI_UpdateExtensionModules(float dt);
// Every picked implementation's shutdown, every module's shutdown, then the modules are
// deleted and every pick forgotten.
void DRI_ShutdownExtensionModules();
// The first non-null answer of the modules in list order.
const char* DRI_HandleExtensionModuleCommand(const char* command, const char* parameter);

int DRI_GetExtensionModuleCount();
ExtensionModule* DRI_GetExtensionModuleAt(int index);

// The picked implementations; null for a service nobody supplies.
AchievementImplementation* DRI_GetAchievementImplementation();
CloudImplementation* DRI_GetCloudImplementation();
LeaderboardsImplementation* DRI_GetLeaderboardsImplementation();
NotificationImplementation* DRI_GetNotificationImplementation();
SocialImplementation* DRI_GetSocialImplementation();
StatisticImplementation* DRI_GetStatisticImplementation();
UGCImplementation* DRI_GetUGCImplementation();
