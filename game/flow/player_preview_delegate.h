// The delegate "PlayerPreview": active while a menu's stage preview shows the player
// character; registered right after the game's delegate.
#pragma once

#include <cstring>

#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"

class PlayerPreviewDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "PlayerPreview"; }
    // The preview shares the game's graphics presets and stage-screen messages.
    void ApplyDetailLevel(const char* level) override { GloomkinGame::Instance().ApplyDetailLevel(level); }
    void OnStageScreenMessage(const char* key, const char* value) override {
        GloomkinGame::Instance().OnStageScreenMessage(key, value);
    }
    // The stage's ground detail texture as the game's delegate sets it (the framework's rule
    // without the game's delegate).
    void OnTerrainChunkModelCreated(ModelMaterial* material) override {
        if (CobaltfernDelegate* game = GameDelegate()) {
            game->OnTerrainChunkModelCreated(material);
        } else {
            CobaltfernDelegate::OnTerrainChunkModelCreated(material);
        }
    }
    // A preview stage never shows interaction tooltips; any other stage shows the game's.
    void DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade) override {
        if (IsPreviewStage(stage)) return;
        if (CobaltfernDelegate* game = GameDelegate()) {
            game->DrawInteractionTooltip(stage, tooltip, fade);
        } else {
            CobaltfernDelegate::DrawInteractionTooltip(stage, tooltip, fade);
        }
    }
    // The ground marks before the renderer's passes: on a preview stage only the coloured base
    // at 0.3 under every PLAYER actor, on any other stage the game's ground marks.
    void OnRenderableClusterPrepare(RenderableCluster* cluster, Stage* stage) override {
        StageRenderer* renderer = cluster ? cluster->renderer : nullptr;
        GloomkinGame& game = GloomkinGame::Instance();
        if (!IsPreviewStage(stage)) {
            game.hud.DrawGroundMarks(renderer, stage);
            return;
        }
        for (int i = 0; i < stage->GetNumActors(); i++) {
            SOActor* actor = stage->GetActorByIndex(i);
            if (actor && actor->tags.HasTag(game.resources.tag_player)) game.hud.DrawPlayerBase(renderer, actor, 0.3f);
        }
    }
    // The preview's actors go to the game core's handler as the game's do: the modules see them
    // placed (a wall's cull alpha, loot) and a "set_anim_end" animation starts at its end.
    void OnActorSpawned(SOActor* actor) override { GloomkinGame::Instance().OnActorSpawned(actor); }

    // A stage counts as a preview stage when its file name contains "player-preview".
    static bool IsPreviewStage(const Stage* stage) {
        return stage && strstr(stage->filename.c_str(), "player-preview") != nullptr;
    }

private:
    // The game's delegate "Gloomkin", registered before this one; null without it.
    static CobaltfernDelegate* GameDelegate() {
        const Array<CobaltfernDelegate*>& delegates = CobaltfernFramework::Instance().GetDelegates();
        for (int i = 0; i < delegates.Count(); i++) {
            if (strcmp(delegates[i]->GetName(), "Gloomkin") == 0) return delegates[i];
        }
        return nullptr;
    }
};
