// The in-game HUD's developer level panel, the players' status icons drawn over them and the
// slot art of item and perk panels.
#include "game/modules/game_hud.h"

#include <stdio.h>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/status_effects.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/enemy_spawner.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"
#include "game/modules/player_manager.h"

using namespace hud_drawing;

namespace {

// The text as it stands (never used as a format) at (0, y).
void DrawPanelLine(dr_font_t* font, float y, const char* text) {
    const float x = 0.0f;
    if (Graphics() && Graphics()->DR_Graphics_DrawText) Graphics()->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

// How the level's stage is made: the two generator kinds by name, else the stage it was asked
// to use, else the pre-made layout drawn for it.
const char* GetLevelSourceName(const LevelInstructions& level) {
    if (level.mode == LEVEL_MODE_PROCEDURAL) return "PROCEDURAL";
    if (level.mode == LEVEL_MODE_HANDMADE) return "HANDMADE";
    return level.stage_path.IsEmpty() ? "LAYOUT" : level.stage_path.c_str();
}

// The level's prefab location types: the ones still required in red, the placed ones in green.
String FormatPrefabLocations(const LevelInstructions& level) {
    String line;
    for (int32_t kind : level.required_features) line.AppendFormat("|#ff0000|%s|#ffffff|-", GetPrefabTypeName(kind));
    for (int32_t kind : level.placed_features) line.AppendFormat("|#00ff00|%s|#ffffff|-", GetPrefabTypeName(kind));
    return line;
}

// The scale that makes the bitmap as wide as the width; 0 for a bitmap without width.
float FitScale(const dr_bitmap_t* bitmap, float width) {
    return bitmap && bitmap->width > 0 ? width / static_cast<float>(bitmap->width) : 0.0f;
}

}  // namespace

// The running quest is the owning game core's; without one the panel shows no quest.
void GameHud::DrawDebugPanel() {
    Draw(kLevelInfoDetailed);
    const LevelInstructions& level = LevelGenerator::Get().current;
    Quest* quest = game ? game->level_flow.current_quest : nullptr;
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    SetColour(1.0f, 1.0f, 1.0f);
    const int align = 0;
    const float transform = 1.0f, angle = 0.0f;
    if (graphics->DR_Graphics_SetTextAlign) graphics->DR_Graphics_SetTextAlign(&align);
    if (graphics->DR_Graphics_SetTextTransform) graphics->DR_Graphics_SetTextTransform(&transform, &transform, &angle);
    const float area = level.open_cell_count;
    const float threat_per_area = area > 0.0f ? level.threat_total / area : 0.0f;
    const String lines[8] = {
        String::Format("Running number: %d / %d", static_cast<int>(level.level_number),
                       quest ? static_cast<int>(quest->GetLength()) : 0),
        String::Format("Base diff: %d Curr diff: %.1f", quest ? static_cast<int>(quest->GetBaseDifficulty()) : -1,
                       static_cast<double>(GetEffectiveDifficulty(level))),
        String::Format("Seed: %d", static_cast<int>(level.seed)),
        String::Format("Players: %d Enemy living area: %0.f floor x ", static_cast<int>(level.player_count),
                       static_cast<double>(area)),
        String::Format("Stage layout: %s / %s", level.layout ? level.layout->path.c_str() : "?",
                       GetLevelSourceName(level)),
        String::Format("Threat %.1f", static_cast<double>(level.threat_total)),
        String::Format("Threat per floor area %.3f", static_cast<double>(threat_per_area)),
        FormatPrefabLocations(level),
    };
    for (int i = 0; i < 8; i++) DrawPanelLine(font, 20.0f * static_cast<float>(i), lines[i].c_str());
}

void GameHud::DrawPlayerStatusIcons(SOActor* const* players, int32_t count) {
    if (!players || count <= 0) return;
    SetBlend(DR_BLEND_ADDITIVE);
    for (int32_t i = 0; i < count; i++) {
        SOActor* player = players[i];
        if (!PlayerManager::IsLiving(player)) continue;
        Draw(kPlayerEffects);
        if (StatusEffectList* effects = ActorCombat::GetStatusEffects(player)) effects->DrawOverheadIcons(player);
    }
    SetBlend(DR_BLEND_NORMAL);
}

// Drawn inside the component's transform: its own units, centred at half its unscaled size.
void GameHud::DrawItemSlotBackground(UIComp* comp, const float* item_colour) {
    if (!comp || !item_background || item_background->width <= 0) return;
    const float alpha = comp->GetFinalAlpha();
    const float x = comp->width_before_scaling * 0.5f, y = comp->height_before_scaling * 0.5f;
    const float scale = FitScale(item_background, comp->width_before_scaling);
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(alpha);
    DrawBitmapAt(item_background, x, y, 0.0f, scale);
    if (!item_colour) return;
    // The item's glow: the light blob twice over the background in the item's colour.
    SetColour(item_colour[0], item_colour[1], item_colour[2]);
    SetAlpha(0.8f * alpha);
    DrawBitmapAt(light_blob, x, y, 0.0f, scale);
    DrawBitmapAt(light_blob, x, y, 0.0f, scale);
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(alpha);
}

// Drawn on the screen, outside the component's transform: at its centre, turned by its angle.
void GameHud::DrawSlotBitmap(UIComp* comp, dr_bitmap_t* bitmap) {
    if (!comp || !bitmap || bitmap->width <= 0) return;
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    DrawBitmapAt(bitmap, x, y, comp->GetInheritedAngle(), FitScale(bitmap, comp->width));
}
