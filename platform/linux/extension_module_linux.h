// This platform's extension module: the file cloud (CLOUD), local notifications
// (LOCAL_NOTIFICATIONS), local achievements and leaderboards (GAME_CENTER) and the user
// content folder (the program parameter "ugc_folder", a "docs://" folder).
#pragma once

#include "engine/audio_input_services/platform_services/extension_module.h"

class AchievementsLinux;
class FileCloudLinux;
class LeaderboardsLinux;
class LocalNotificationsLinux;
class LocalUGCLinux;

class ExtensionModuleLinux : public ExtensionModule {
public:
    ~ExtensionModuleLinux() override;
    const char* GetName() const override { return "Linux"; }
    // Creates what the product features ask for; always true.
    bool Initialize(dr_api_t* api) override;
    void Shutdown() override;
    // Kinds 1, 2, 3, 6 and 7 with what was made; null for every other kind.
    BaseImplementation* GetImplementation(int kind) override;

private:
    AchievementsLinux* achievements_ = nullptr;
    LeaderboardsLinux* leaderboards_ = nullptr;
    FileCloudLinux* cloud_ = nullptr;
    LocalNotificationsLinux* notifications_ = nullptr;
    LocalUGCLinux* ugc_ = nullptr;
};

// The factory start-up registers (DRI_SetExtensionModuleFactories).
ExtensionModule* DRI_CreateExtensionModuleLinux();
