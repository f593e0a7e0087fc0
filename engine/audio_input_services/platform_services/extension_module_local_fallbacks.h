// The lowest-priority extension module: services this device can give on its own.
#pragma once

#include "engine/audio_input_services/platform_services/extension_module.h"

class LocalLeaderboardsImplementation;

class ExtensionModuleLocalFallbacks : public ExtensionModule {
public:
    ~ExtensionModuleLocalFallbacks() override;
    const char* GetName() const override { return "Local Fallbacks"; }
    // Creates the local leaderboards with the feature LOCAL_LEADERBOARDS.
    bool Initialize(dr_api_t* api) override;
    void Shutdown() override;
    // Kind 2 with the local leaderboards; null for every other kind.
    BaseImplementation* GetImplementation(int kind) override;

private:
    LocalLeaderboardsImplementation* leaderboards_ = nullptr;
};
