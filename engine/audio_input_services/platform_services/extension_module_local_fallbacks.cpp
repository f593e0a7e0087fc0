#include "engine/audio_input_services/platform_services/extension_module_local_fallbacks.h"

#include "engine/audio_input_services/platform_services/local_leaderboards.h"

ExtensionModuleLocalFallbacks::~ExtensionModuleLocalFallbacks() { delete leaderboards_; }

bool ExtensionModuleLocalFallbacks::Initialize(dr_api_t* api) {
    if (api->DR_ProductFeatureExists("LOCAL_LEADERBOARDS") && !leaderboards_) {
        leaderboards_ = new LocalLeaderboardsImplementation();
    }
    return true;
}

void ExtensionModuleLocalFallbacks::Shutdown() {
    delete leaderboards_;
    leaderboards_ = nullptr;
}

BaseImplementation* ExtensionModuleLocalFallbacks::GetImplementation(int kind) {
    return kind == DR_IMPLEMENTATION_LEADERBOARDS ? leaderboards_ : nullptr;
}
