// The delegate "PlayerPreview": active while a menu's stage preview shows the player
// character; registered right after the game's delegate.
#pragma once

#include "framework/flow/cobaltfern_delegate.h"

class PlayerPreviewDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "PlayerPreview"; }
    // stand-in(game_core): the preview's detail presets, spawned-actor handling, ground glow,
    // ground detail texture, tooltips and stage-screen messages hand over to the game core,
    // which does not exist yet; until then the framework's defaults stand.
};
