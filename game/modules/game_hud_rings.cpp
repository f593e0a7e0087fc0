// The in-game HUD's bars over a player's head (the hold of a skull recall) and its rings: the
// skull throw's aiming ring with its target bone and the level exit's wave.
#include "game/modules/game_hud.h"

#include <math.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/shape_drawer.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"
#include "game/modules/indicator.h"
#include "game/modules/player_data_base.h"

using namespace hud_drawing;

namespace {

// Ring thickness of the aiming ring and the exit wave, stage units.
constexpr float kRingWidth = 10.0f;
// A ring radius from outside is cut to this before it becomes a whole number.
constexpr float kMaxRingRadius = 1000000.0f;

void SetDefaultDepth(float depth) {
    if (Graphics() && Graphics()->DR_Graphics_SetDepthDefault) Graphics()->DR_Graphics_SetDepthDefault(&depth);
}

void SetColour(const float rgba[4]) {
    if (!Graphics()) return;
    if (Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&rgba[0], &rgba[1], &rgba[2]);
    if (Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&rgba[3]);
}

// 0..1; NaN counts as 0.
float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// The radius as the whole number the shape drawer takes; -1 (nothing drawn) for NaN.
int WholeRadius(float radius) {
    if (isnan(radius)) return -1;
    if (radius > kMaxRingRadius) radius = kMaxRingRadius;
    if (radius < -1.0f) radius = -1.0f;
    return static_cast<int>(radius);
}

// Default depth 0 and the drawing colour (rgba); then the ring of the bitmap around (x, y) at
// height z from the start angle in that colour.
void DrawRing(dr_bitmap_t* bitmap, float x, float y, float z, float radius, const float colour[4], float start) {
    SetDefaultDepth(0.0f);
    SetColour(colour);
    if (!bitmap) return;
    ShapeDrawer shapes;
    shapes.SetBitmap(bitmap);
    shapes.DrawCircle(WholeRadius(radius), colour, x, y, z, kRingWidth, start);
}

// The player data's bar at scale_factor of the UI scale showing the fraction, centred over the
// player at the height (negative is up), projected by the player's stage's active camera.
void DrawBarOverHead(SOActor* player, float fraction, float scale_factor, float height) {
    SetAlpha(1.0f);
    // The line width needs no reset here: this engine keeps none between calls (each line
    // drawing takes its own widths).
    if (!player || !player->stage) return;
    PlayerDataBase* data = GloomkinGame::Instance().players.GetPlayerDataOfActor(player);
    BarSolid* bar = data ? data->GetHeadBar() : nullptr;
    if (!bar) return;
    const float shown = Clamp01(fraction);
    bar->scale = scale_factor * ScreenManager::Instance().ui_scale;
    bar->maximum = 1.0f;
    bar->displayed = shown;
    bar->target = shown;
    vec3_t point = GetStagePosition(player);
    point.z = height;
    const vec3_t screen = player->stage->ProjectStagePointToScreen(point);
    bar->DrawBar(screen.x - bar->width * bar->scale / 2.0f, screen.y, shown, shown);
}

}  // namespace

void GameHud::DrawPlayerBar(SOActor* player, float fraction) { DrawBarOverHead(player, fraction, 0.4f, -60.0f); }

void GameHud::DrawPlayerBarSmall(SOActor* player, float fraction) {
    DrawBarOverHead(player, fraction, 0.28f, -45.0f);
}

void GameHud::DrawAimingRing(float x, float y, float z, float radius, float red, float green, float blue) {
    const float colour[4] = {red, green, blue, 0.5f};
    DrawRing(bone, x, y, z, radius, colour, clock);
    dr_graphics_api_t* graphics = Graphics();
    if (!targeting_bone || !graphics || !graphics->DR_Graphics_DrawBitmapRS) return;
    // The target bone turns against the ring, in the ring's colour.
    const float angle = -clock, scale = 0.3f;
    graphics->DR_Graphics_DrawBitmapRS(targeting_bone, &x, &y, &angle, &scale);
}

void GameHud::DrawExitWave(float x, float y, float z, float radius) {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawRing(exit_wave, x, y, z, radius, white, 0.0f);
}
