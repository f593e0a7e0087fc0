// The game core's component hook for the stage screen: the HUD components drawn by name (the
// overlays layer, the player panels, the level line, the counters, the key ring, the developer
// panel), then every module's own component hook.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/player_data_base.h"

namespace {

void SetDrawAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

void SetDrawBlend(int mode) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(mode);
}

// The HUD's counters, level line and key ring draw in their component's space: the screen calls
// the component hook outside the component's transform, so the transform is pushed here for the
// drawing and popped after it, and the components drawn next find the default depth again.
class ComponentSpace {
public:
    explicit ComponentSpace(UIComp* comp) : comp_(comp) { comp_->PushTransform(); }
    ~ComponentSpace() {
        comp_->PopTransform();
        ScreenManager::Instance().ResetDefaultDepth();
    }
    ComponentSpace(const ComponentSpace&) = delete;
    ComponentSpace& operator=(const ComponentSpace&) = delete;

private:
    UIComp* comp_;
};

}  // namespace

bool GloomkinGame::DrawStageScreenComponent(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    const float a = GetHudAlpha();
    static const char kPlayerHud[] = "player_hud_";
    if (strcmp(name, "Overlays") == 0) {
        // Each living player's inventory draws its overlay effects; then the HUD the players'
        // status icons over them.
        SOActor* slots[kMaxPlayers] = {};
        for (int slot = 0; slot < kMaxPlayers; slot++) {
            slots[slot] = players.GetLivingPlayer(slot);
            if (!slots[slot]) continue;
            if (PlayerDataBase* data = players.GetPlayerData(slot)) data->DrawOverlay();
        }
        hud.DrawPlayerStatusIcons(slots, kMaxPlayers);
        hud.Draw(GameHud::kOverlayLayer);
        enemy_bars.Draw(comp, Stage::GetActive());
        taunts.Draw();
        boss_bars.Draw(comp);
        notifications.Draw();
    } else if (strncmp(name, kPlayerHud, sizeof(kPlayerHud) - 1) == 0) {
        // The player manager draws the HUD of a slot of the run's players.
        SetDrawAlpha(comp->GetFinalAlpha() * a);
        players.DrawPlayerHud(comp, a);
        // The HUD's transforms leave the drawing depth off the components' plane; the components
        // drawn after it expect that plane.
        ScreenManager::Instance().ResetDefaultDepth();
    } else if (strcmp(name, "info_for_players") == 0) {
        SetDrawAlpha(comp->GetFinalAlpha() * 0.8f * a);
        if (comp->type == UICOMP_MARKER) {
            // The level line follows the user's UI scale modifier, but never shrinks with it.
            comp->ui_scale_modifier = std::min(1.0f, std::max(0.0f, ScreenManager::Instance().ui_scale_modifier));
            ComponentSpace space(comp);
            DrawHudLevelInfo(comp);
        }
    } else if (strcmp(name, "bloodstones_display") == 0) {
        SetDrawAlpha(comp->GetFinalAlpha() * a);
        ComponentSpace space(comp);
        hud.DrawBloodstones(comp, CountPlayersBloodstones());
    } else if (strcmp(name, "coin_display") == 0) {
        SetDrawAlpha(comp->GetFinalAlpha() * a);
        ComponentSpace space(comp);
        hud.DrawCoins(comp, services.get_coin_total ? services.get_coin_total() : 0);
    } else if (strcmp(name, "keys") == 0) {
        ComponentSpace space(comp);
        DrawHudKeys(comp->GetFinalAlpha() * a);
    } else if (strcmp(name, "info") == 0) {
        // The level information panel is a developer's aid: nothing shows outside developer mode
        // or while the engine setting "level_info_panel" is off.
        SetDrawBlend(DR_BLEND_NORMAL);
        SetDrawAlpha(0.4f);
        if (GloomkinGame::IsDeveloperMode() &&
            CobaltfernFramework::Instance().settings.GetKeyValueBoolean("level_info_panel", false)) {
            hud.DrawDebugPanel();
        }
    }
    bool drawn = false;
    for (int i = 0; i < modules.Count(); i++) {
        if (modules[i]) drawn = modules[i]->OnDrawComponent(comp);
    }
    return drawn;
}

int32_t GloomkinGame::CountPlayersBloodstones() {
    int32_t sum = 0;
    for (int slot = 0; slot < kMaxPlayers; slot++) {
        if (PlayerDataBase* data = players.GetPlayerData(slot)) sum += std::max(0, data->GetBloodStones());
    }
    return sum;
}

void GloomkinGame::DrawHudLevelInfo(UIComp* comp) {
    Quest* quest = level_flow.current_quest;
    const int32_t count = quest ? quest->GetLength() : 0;
    hud.DrawLevelInfo(comp, quest ? quest->current_level : 0, count,
                      services.get_play_seconds ? services.get_play_seconds() : 0.0f);
}

void GloomkinGame::DrawHudKeys(float alpha) {
    dr_bitmap_t* icons[kHudKeyIcons] = {};
    const int32_t count = services.get_key_icons ? services.get_key_icons(icons, kHudKeyIcons) : 0;
    hud.DrawKeys(alpha, icons, std::min(std::max(count, 0), static_cast<int32_t>(kHudKeyIcons)));
}
