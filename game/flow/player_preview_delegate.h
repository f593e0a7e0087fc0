// The delegate "PlayerPreview": active while a menu's stage preview shows the player
// character; registered right after the game's delegate.
#pragma once

#include "framework/flow/cobaltfern_delegate.h"
#include "game/modules/gloomkin_game.h"

class PlayerPreviewDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "PlayerPreview"; }
    // The preview shares the game's graphics presets and stage-screen messages.
    void ApplyDetailLevel(const char* level) override { GloomkinGame::Instance().ApplyDetailLevel(level); }
    void OnStageScreenMessage(const char* key, const char* value) override {
        GloomkinGame::Instance().OnStageScreenMessage(key, value);
    }
    // stand-in(game_core): the preview's spawned-actor handling, ground glow, ground detail
    // texture and tooltips hand over to the game core once it has them; until then the
    // framework's defaults stand.
};
