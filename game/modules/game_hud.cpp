// The in-game HUD's ground marks (players, thrown skulls, glows), its sprite batch, the hold pie
// and the stage-screen counters.
#include "game/modules/game_hud.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/data/tags.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/render/damager_thing_drawing.h"
#include "framework/render/quad_batcher.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"
#include "game/modules/localized_format.h"
#include "game/modules/player_data_base.h"

using namespace hud_drawing;

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float value) { return std::min(1.0f, std::max(0.0f, value)); }

// The ground marks' sprites add their light to the ground.
constexpr int32_t kGroundMarkBlend = BLEND_ADDITIVE;
// What the stage's ground query gives where there is no ground.
constexpr float kNoGround = 10000.0f;

// The actor's slot colour (rgb): its player data's, red without.
void GetSlotColour(const SOActor* actor, float colour[3]) {
    float rgba[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    if (PlayerDataBase* data = FindActorPlayerData(actor)) data->GetColor(rgba);
    for (int i = 0; i < 3; i++) colour[i] = rgba[i];
}

// The renderer's batch for sprites at ground level.
QuadBatcher* GroundBatch(StageRenderer* renderer) { return renderer ? renderer->GetQuadBatcherForLayer(0.0f) : nullptr; }

dr_bitmap_t* LoadBitmap(const char* name) {
    dr_graphics_api_t* graphics = Graphics();
    return graphics && graphics->DR_Graphics_GetBitmap ? graphics->DR_Graphics_GetBitmap(name) : nullptr;
}


}  // namespace

void GameHud::ClearDraws() {
    for (int32_t& count : draws) count = 0;
}

void GameHud::LoadResources(dr_font_t* hud_font) {
    font = hud_font;
    enemy_bar_empty = LoadBitmap("ui/gfx/enemy-hp-bar-empty.png");
    enemy_bar_full = LoadBitmap("ui/gfx/enemy-hp-bar-full.png");
    dash_charge = LoadBitmap("core_game_gfx/dash-charge.png");
    dash_charge_empty = LoadBitmap("core_game_gfx/dash-charge-empty.png");
    coloured_base = LoadBitmap("core_game_gfx/player-coloredbase.png");
    bone = LoadBitmap("core_game_gfx/bone.png");
    exit_wave = LoadBitmap("core_game_gfx/exit_wave.png");
    key_ring = LoadBitmap("ui/gfx/key-ring.png");
    targeting_bone = LoadBitmap("core_game_gfx/targeting-bone.png");
    item_background = LoadBitmap("ui/gfx/item-bg.png");
    light_blob = LoadBitmap("effects/gfx/lightblob.png");
}

float GameHud::GetBirthFade(float birth_progress, float teleport_elapsed) {
    float fade = 1.0f;
    if (birth_progress >= 0.0f) fade = birth_progress < 0.9f ? 0.0f : std::min(1.0f, (birth_progress - 0.9f) * 10.0f);
    if (teleport_elapsed >= 0.0f) fade *= 1.0f - Clamp01(5.0f * teleport_elapsed);
    return fade;
}

bool GameHud::ShowsPlayerBases(int32_t player_count, bool is_hub) { return player_count > 1 && !is_hub; }

float GameHud::GetDashPipX(int32_t pip, int32_t count, float player_x) {
    if (count <= 1) return player_x;
    const float width = 5.0f * static_cast<float>(count) + 4.0f;
    return player_x - width / 2.0f + width * static_cast<float>(pip - 1) / static_cast<float>(count - 1);
}

void GameHud::QueuePlayerMarks(QuadBatcher* batch, const PlayerMark& mark) const {
    if (!batch || mark.fade <= 0.0f) return;
    if (mark.base) QueuePlayerBase(batch, mark.x, mark.y, mark.angle, mark.colour, mark.fade * 0.95f);
    const float colour[4] = {mark.colour[0], mark.colour[1], mark.colour[2], mark.fade};
    for (int32_t pip = 1; pip <= mark.charges; pip++) {
        dr_bitmap_t* bitmap = mark.available >= pip ? dash_charge : dash_charge_empty;
        batch->AddRotatedQuad(bitmap, GetDashPipX(pip, mark.charges, mark.x), mark.y + 25.0f, -1.0f, 0.0f, 0.33f,
                              kGroundMarkBlend, colour);
    }
}

void GameHud::QueuePlayerBase(QuadBatcher* batch, float x, float y, float angle, const float* colour,
                              float alpha) const {
    if (!batch) return;
    const float rgba[4] = {colour[0], colour[1], colour[2], alpha};
    batch->AddRotatedQuad(coloured_base, x, y, -1.0f, angle, 0.3f, kGroundMarkBlend, rgba);
}

GameHud::PlayerMark GameHud::GetPlayerMark(SOActor* player, Stage* stage) const {
    PlayerMark mark;
    const float* p = player->transform.stage_position;
    mark.x = p[0], mark.y = p[1], mark.angle = player->transform.angles[2];
    GetSlotColour(player, mark.colour);
    float birth = -1.0f, teleport = -1.0f;
    if (ActorAnimationTrack* track = player->FindPlayingAnimationByCategory("BIRTH")) {
        const float length = track->GetLength();
        birth = length > 0.0f ? track->GetPlaybackPosition() / length : 1.0f;
    }
    if (ActorAnimationTrack* track = player->FindPlayingAnimation("teleport_away")) {
        teleport = track->GetPlaybackPosition();
    }
    mark.fade = GetBirthFade(birth, teleport);
    const bool hub = stage && stage->key_values.GetKeyValueBoolean("is_hub", false);
    mark.base = game && ShowsPlayerBases(game->players.count, hub);
    if (!game || !game->services.get_dash_charges ||
        !game->services.get_dash_charges(player, &mark.charges, &mark.available)) {
        mark.charges = mark.available = 0;
    }
    mark.charges = std::min(std::max(mark.charges, 0), kMaxDashPips);
    return mark;
}

void GameHud::DrawPlayerBase(StageRenderer* renderer, SOActor* actor, float alpha) const {
    QuadBatcher* batch = GroundBatch(renderer);
    if (!batch || !actor || IsCinemaModeOn()) return;
    float colour[3];
    GetSlotColour(actor, colour);
    const float* p = actor->transform.stage_position;
    QueuePlayerBase(batch, p[0], p[1], actor->transform.angles[2], colour, alpha);
}

float GameHud::GetSkullMarkerScale(float at_clock) { return 0.5f + 0.1f * sinf(7.0f * at_clock); }

void GameHud::QueueSkullMarker(QuadBatcher* batch, const SOActor* skull, SOActor* owner, float alpha) const {
    if (!batch || !skull || !PlayerManager::IsLiving(owner)) return;
    float colour[3];
    GetSlotColour(owner, colour);
    const float rgba[4] = {colour[0], colour[1], colour[2], alpha};
    const float* p = skull->transform.stage_position;
    batch->AddRotatedQuad(coloured_base, p[0], p[1], -1.0f, 0.0f, GetSkullMarkerScale(clock), kGroundMarkBlend, rgba);
}

bool GameHud::GetGroundGlow(float actor_z, float ground_z, float random_value, float stage_ms, GroundGlow* glow) {
    if (!glow || !(ground_z <= 0.0f)) return false;
    const float h = actor_z - ground_z;
    glow->scale = 1.2f - 0.02f * h;
    if (!(glow->scale > 0.0f)) return false;
    const float pulse = sinf(3.0f * random_value + stage_ms * 0.005f);
    glow->alpha = std::min(1.0f, Clamp01(0.01f * h + 1.0f) * 0.7f + 0.2f * pulse);
    glow->angle = 3.0f * random_value - stage_ms * 0.001f;
    return glow->alpha > 0.0f;
}

void GameHud::QueueGroundGlow(QuadBatcher* batch, Stage* stage, SOActor* actor, int32_t glow_tag) const {
    if (!batch || !stage || !actor->actor_type || !actor->tags.HasTag(glow_tag)) return;
    dr_bitmap_t* bitmap = actor->actor_type->custom_key_values.GetKeyValueBitmap("ground_glow_bm", nullptr);
    if (!bitmap) return;
    const float* p = actor->transform.stage_position;
    const vec3_t at = {p[0], p[1], p[2]};
    GroundGlow glow;
    if (!GetGroundGlow(p[2], stage->GetGroundZAtPosition(at, kNoGround), actor->random_phase,
                       static_cast<float>(stage->stage_time), &glow)) {
        return;
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, glow.alpha};
    batch->AddRotatedQuad(bitmap, p[0], p[1], 0.0f, glow.angle, glow.scale, kGroundMarkBlend, white);
}

void GameHud::DrawGroundMarks(StageRenderer* renderer, Stage* stage) {
    QuadBatcher* batch = GroundBatch(renderer);
    if (batch && stage) {
        const bool player_marks = !IsCinemaModeOn();
        const int32_t glow_tag = game ? game->resources.tag_ground_glow : -1;
        for (int i = 0; i < stage->GetNumActors(); i++) {
            SOActor* actor = stage->GetActorByIndex(i);
            if (!actor || !SOActor::HasGloomkinAIState(actor)) continue;
            const int32_t kind = SOActor::GetActorKind(actor);
            SOActor* owner = nullptr;
            float value = 0.0f;
            PlayerAIFlags flags;
            if (kind == ACTOR_KIND_THROWN_SKULL && game && game->services.get_skull_marker &&
                game->services.get_skull_marker(actor, &owner, &value)) {
                QueueSkullMarker(batch, actor, owner, value * 0.8f);
            } else if (kind == ACTOR_KIND_PLAYER && player_marks && game &&
                       !(game->services.get_player_ai_flags && game->services.get_player_ai_flags(actor, &flags) &&
                         flags.inactive)) {
                QueuePlayerMarks(batch, GetPlayerMark(actor, stage));
            }
            if (glow_tag >= 0) QueueGroundGlow(batch, stage, actor, glow_tag);
        }
    }
    RefillSpriteBatch();
}

void GameHud::RefillSpriteBatch() {
    if (!sprite_batch) sprite_batch.reset(new QuadBatcher);
    sprite_batch->Reset();
    DrawDamagerThings(sprite_batch.get());
}

void GameHud::DrawSpriteBatch() {
    if (sprite_batch && sprite_batch->GetQuadCount() > 0) sprite_batch->Flush();
}

void GameHud::ResetSpriteBatch() {
    if (sprite_batch) sprite_batch->Reset();
}

void GameHud::FreeSpriteBatch() { sprite_batch.reset(); }

int32_t GameHud::GetSpriteBatchQuadCount() const { return sprite_batch ? sprite_batch->GetQuadCount() : 0; }

String GameHud::FormatCoins(int64_t coins) {
    char text[96];
    if (coins < 1000000) {
        snprintf(text, sizeof(text), "|#ffff00|%lld|#ffffff||img src='ui/gfx/coin.png' scale=0.4|",
                 static_cast<long long>(coins));
    } else {
        snprintf(text, sizeof(text), "|#ffff00|%.2fM|#ffffff||img src='ui/gfx/coin.png' scale=0.4|",
                 static_cast<double>(coins) * 0.000001);
    }
    return String(text);
}

float GameHud::GetHoldPieEnd(float elapsed, float duration) {
    if (duration <= 0.0f) return 1.5f * kPi;
    return std::min(elapsed, duration) * 2.0f * kPi / duration - kPi / 2.0f;
}

float GameHud::GetHoldBubbleGrowth(float elapsed) { return Clamp01(3.0f * elapsed); }

int32_t GameHud::GetPieSegments(float rx, float ry, float start, float end) {
    return static_cast<int32_t>((end - start) / (2.0f * kPi) * (rx + ry) / 10.0f + 5.0f);
}

void GameHud::DrawPie(dr_bitmap_t* bitmap, const float* colour, float x, float y, float scale, float alpha,
                      float start, float end) const {
    dr_graphics_api_t* graphics = Graphics();
    if (!bitmap || !graphics || !graphics->DR_Graphics_DrawBitmapQuad || end <= start) return;
    const float rx = static_cast<float>(bitmap->width) * scale / 2.0f;
    const float ry = static_cast<float>(bitmap->height) * scale / 2.0f;
    if (bitmap->width % 2 != 0) x -= 0.5f;
    if (bitmap->height % 2 != 0) y -= 0.5f;
    const uint32_t packed = colour ? PackQuadColor(colour[0], colour[1], colour[2], alpha)
                                   : PackQuadColor(1.0f, 1.0f, 1.0f, Clamp01(alpha));
    const int32_t segments = std::max(1, GetPieSegments(rx, ry, start, end));
    const float step = (end - start) / static_cast<float>(segments);
    for (int32_t i = 0; i < segments; i++) {
        const float a0 = start + step * static_cast<float>(i), a1 = a0 + step;
        const dr_batch_vertex_t quad[4] = {
            {x + cosf(a0) * rx, y + sinf(a0) * ry, 0.0f, packed, cosf(a0) * 0.5f + 0.5f, sinf(a0) * 0.5f + 0.5f},
            {x + cosf(a1) * rx, y + sinf(a1) * ry, 0.0f, packed, cosf(a1) * 0.5f + 0.5f, sinf(a1) * 0.5f + 0.5f},
            {x, y, 0.0f, packed, 0.5f, 0.5f},
            {x, y, 0.0f, packed, 0.5f, 0.5f},
        };
        graphics->DR_Graphics_DrawBitmapQuad(bitmap, quad);
    }
}

void GameHud::DrawCoins(UIComp* comp, int64_t coins) {
    Draw(kCoins);
    if (!comp) return;
    comp->ui_scale_modifier = 0.0f;
    SetTextStyle(DR_ALIGN_RIGHT, 1.0f);
    DrawPlainText(font, comp->width * comp->scale, 0.0f, FormatCoins(coins).c_str());
}

void GameHud::DrawBloodstones(UIComp* comp, int32_t bloodstones) {
    Draw(kBloodstones);
    if (!comp) return;
    comp->ui_scale_modifier = 0.0f;
    SetTextStyle(DR_ALIGN_LEFT, 1.0f);
    char text[32];
    snprintf(text, sizeof(text), "%d", static_cast<int>(bloodstones));
    DrawPlainText(font, 0.0f, 0.0f, text);
}

void GameHud::DrawLevelInfo(UIComp* comp, int32_t level_index, int32_t level_count, float play_seconds) {
    Draw(kPlayerInfo);
    if (!comp || level_count <= 0) return;
    const float centre_x = comp->width / 2.0f, centre_y = comp->height / 2.0f;
    SetTextStyle(DR_ALIGN_CENTER, 0.7f);
    SetColour(0.6f, 0.6f, 0.6f);
    const String level = FormatLocalized("LEVEL_NUM_OF_TOTAL", "dd", static_cast<int>(level_index + 1),
                                         static_cast<int>(level_count));
    const float width = DrawPlainText(font, centre_x, centre_y, level.c_str());
    const float wanted = std::max(width + 3.0f, 64.0f);
    if (wanted != comp->width) comp->SetSize(wanted, comp->height);
    const int64_t milliseconds = static_cast<int64_t>(play_seconds * 1000.0f);
    const char* time = LocalizationManager::Instance().FormatTime(milliseconds);
    DrawPlainText(font, centre_x, centre_y + 13.0f, time ? time : "");
}

void GameHud::DrawKeys(float alpha, dr_bitmap_t* const* key_icons, int32_t key_count) {
    Draw(kKeys);
    if (!key_icons || key_count <= 0) return;
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(alpha);
    DrawBitmapAt(key_ring, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t i = 0; i < key_count; i++) {
        const float theta = 2.0f - 0.33f * static_cast<float>(i);
        DrawBitmapAt(key_icons[i], 20.0f * cosf(theta), 20.0f * sinf(theta), 0.4f - 0.33f * static_cast<float>(i),
                     0.7f);
    }
}
