// The game's delegate "Gloomkin": registered first, before the framework starts, so it is the
// first delegate and the one made active when loading ends. It adds the game's settings and
// starts the game's systems.
#pragma once

#include "framework/flow/cobaltfern_delegate.h"

class GloomkinCobaltfernDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Gloomkin"; }
    // Developer mode: logs the registered delegates in order and the active one.
    void OnActivated() override;
    // The game's own settings (the framework's five defaults are not added).
    void SetDefaultKeyValues(KeyValueStore* settings) override;
    // The terrain chunk size, the game settings with the game's cache, and the automated
    // time-out from the features "TIME_OUT_2_MIN" and "TIME_OUT_4_MIN" (the second wins).
    void InitGame() override;
    // Deletes the game settings' cache.
    void ShutdownGame() override;

    float automated_timeout = 0.0f;  // milliseconds; 0 = none
};
