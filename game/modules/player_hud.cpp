// A player's HUD record: bars from the player's values, the heart, shield and perk row drawing
// and the bursts that greet new perks.
#include "game/modules/player_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_emitter.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"

namespace {

// The heart and shield pictures are drawn at this scale.
constexpr float kGaugeScale = 0.55f;
// The shield sits this far right of the heart.
constexpr float kShieldOffset = 46.0f;
// Text alignment: centred horizontally and vertically, on the bottom line.
constexpr int kValueTextAlign = 14;
// The renderer's normal blend mode (DR_BLEND_NORMAL).
constexpr int kBlendNormal = 1;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

float Clamp(float value, float low, float high) { return std::min(high, std::max(low, value)); }

// The user's UI scale modifier held to 0..1.
float Modifier() { return Clamp(ScreenManager::Instance().ui_scale_modifier, 0.0f, 1.0f); }

int32_t PlayerCount() { return GloomkinGame::Instance().players.count; }

void SetColor(float r, float gr, float b) {
    if (dr_graphics_api_t* g = Graphics()) {
        if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&r, &gr, &b);
    }
}

void SetTextTransform(float scale) {
    const float angle = 0.0f;
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
}

// The bar's look shared by both bars; the colour is the bar's own.
void StyleBar(BarSolid* bar, const float main[4]) {
    const GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
    for (int i = 0; i < 4; i++) {
        bar->first_color[i] = main[i];
        bar->second_color[i] = 1.0f;
        bar->pulse_color[i] = 1.0f;
    }
    bar->scale = 0.6f;
    bar->left_inset = 4;
    bar->right_inset = 4;
    bar->foreground = cache.bitmap_player_hp_bar_full;
    bar->background = cache.bitmap_player_hp_bar_empty;
}

}  // namespace

// ---- Values. ----

void PlayerHud::SetPlayer(PlayerDataBase* data) {
    player_data = data;
    present = data != nullptr;

    if (!data) return;
    float slot_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    data->GetColor(slot_color);
    static const float kArmorColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    StyleBar(&hit_point_bar, slot_color);
    StyleBar(&armor_bar, kArmorColor);
    UpdateValues();
    hit_point_bar.displayed = hit_point_bar.target;
    armor_bar.displayed = armor_bar.target;
}

void PlayerHud::UpdateValues() {
    if (!player_data) return;
    const float max_hit_points = player_data->GetMaxHitPoints();
    const float max_armor = player_data->GetMaxArmor();
    hit_point_bar.maximum = max_hit_points;
    hit_point_bar.target = Clamp(player_data->GetHitPoints(), 0.0f, std::max(0.0f, max_hit_points));
    armor_bar.maximum = max_armor;
    armor_bar.target = Clamp(player_data->GetArmor(), 0.0f, std::max(0.0f, max_armor));
    armor_bar.width = Clamp(max_armor * 0.2f + 100.0f, 100.0f, 500.0f);
}

void PlayerHud::Update(float dt, Screen* stage_screen) {
    hit_point_bar.Update(dt);
    armor_bar.Update(dt);
    if (!player_data) return;
    UIComp* hud_comp = nullptr;
    UICompEmitter* emitter = nullptr;
    if (stage_screen) {
        char name[32];
        snprintf(name, sizeof(name), "player_hud_%d", static_cast<int>(player_data->GetSlot()));
        hud_comp = stage_screen->GetComp(name);
        emitter = stage_screen->GetComp<UICompEmitter>("emitter");
    }
    GreetPerks(hud_comp, emitter);
}

// ---- Perk greeting. ----

int32_t PlayerHud::GreetPerks(UIComp* hud_comp, UICompEmitter* emitter, Array<float>* bursts) {
    if (!player_data) return 0;
    Array<GXItemAffix*> perks;
    player_data->CollectPerks(&perks);
    // Perks no longer held are forgotten, so a new perk at a freed address is greeted.
    for (int i = greeted.Count() - 1; i >= 0; i--) {
        if (!perks.Contains(const_cast<GXItemAffix*>(greeted[i]))) greeted.RemoveAt(i);
    }
    const bool has_armor = player_data->HasCapability(kArmorCapability);
    int32_t burst_count = 0;
    for (int i = 0; i < perks.Count(); i++) {
        if (greeted.Contains(perks[i])) continue;
        greeted.Add(perks[i]);
        if (!hud_comp || !emitter) continue;
        emitter->ui_scale_modifier = Modifier();
        emitter->UpdateLayout();
        float slot_x = 0.0f, slot_y = 0.0f, left = 0.0f, top = 0.0f;
        GetPerkSlotPosition(i, perks.Count(), hud_comp, has_armor, &slot_x, &slot_y);
        hud_comp->GetTopLeft(&left, &top);
        const float nudge = ScreenManager::Instance().ui_scale * hud_comp->GetUIScaleFactor();
        const float x = left + hud_comp->final_scale * slot_x - 31.0f * nudge;
        const float y = top + hud_comp->final_scale * slot_y - 32.0f * nudge;
        if (ParticleEffect* effect = GloomkinGame::Instance().resources.effect_hud_perk_upgrade)
            emitter->SpawnEffectAt(effect, x, y, true, 0.0f, 0.0f, 1.0f);
        if (bursts) bursts->Add(x), bursts->Add(y);
        burst_count++;
    }
    return burst_count;
}

// ---- Layout. ----

int32_t PlayerHud::GetPerkColumns(int32_t count, int32_t players, float modifier) {
    const float u = Clamp(modifier, 0.0f, 1.0f);
    if (players > 1 || u > 0.3f) {
        if (players > 1 || u > 0.6f) return count < 10 ? 3 : (count + 2) / 3;
        return count <= 12 ? 3 : static_cast<int32_t>(std::ceil(count * 0.25f));
    }
    return count < 16 ? 3 : (count + 4) / 5;
}

void PlayerHud::GetPerkSlotPosition(int32_t index, int32_t count, const UIComp* comp, bool has_armor, float* x,
                                    float* y) {
    const float u = Modifier();
    const int32_t columns = std::max(1, GetPerkColumns(count, PlayerCount(), u));
    const float h = (u * 0.5f + 1.0f) * 0.08f;
    const float half_width = comp ? comp->width * 0.5f : 0.0f;
    const float half_height = comp ? comp->height * 0.5f : 0.0f;
    *x = (has_armor ? 88.0f : 65.0f) + 5.0f * u + half_width + static_cast<float>(index % columns) * 300.0f * h;
    *y = half_height - 42.0f + static_cast<float>(index / columns) * 300.0f * h;
}

// ---- Drawing. ----

void PlayerHud::Draw(UIComp* comp, float alpha) {
    if (!comp || !player_data) return;
    float weight = ProgramInfo::ProductFeatureExists("VIRTUAL_CONTROLS") ? 0.3f : Modifier() * 0.6f;
    if (PlayerCount() > 1) weight *= 0.25f;
    comp->ui_scale_modifier = weight;
    DrawGauge(comp, 0.0f, true, alpha);
    if (player_data->GetMaxArmor() >= 1.0f) DrawGauge(comp, kShieldOffset, false, alpha);
    DrawPerks(comp, alpha);
}

void PlayerHud::DrawGauge(UIComp* comp, float offset_x, bool heart, float alpha) const {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
    const int32_t slot = player_data->GetSlot();
    const float maximum = heart ? player_data->GetMaxHitPoints() : player_data->GetMaxArmor();
    const float value = heart ? player_data->GetHitPoints() : player_data->GetArmor();
    // A living player never reads 0 hit points.
    const float shown = heart && player_data->GetActor() && value > 0.0f ? std::max(1.0f, value) : value;
    dr_bitmap_t* background = heart ? cache.bitmap_hud_hp_empty : cache.bitmap_hud_shield_empty;
    dr_bitmap_t* fill = !heart ? cache.bitmap_hud_shield_filled
                        : slot >= 1 ? cache.bitmap_hud_hp_filled_grey : cache.bitmap_hud_hp_filled_red;
    const float cx = comp->width * 0.5f + offset_x, cy = comp->height * 0.5f;

    comp->PushTransform();
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(kBlendNormal);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    SetTextTransform(0.8f);
    SetColor(1.0f, 1.0f, 1.0f);
    const float angle = 0.0f, scale = kGaugeScale;
    if (background && g->DR_Graphics_DrawBitmapRS) g->DR_Graphics_DrawBitmapRS(background, &cx, &cy, &angle, &scale);

    if (heart && slot >= 1) {
        float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        player_data->GetColor(rgba);
        SetColor(rgba[0], rgba[1], rgba[2]);
    }
    if (fill && fill->height >= 1 && maximum > 0.0f) {
        const float w = static_cast<float>(fill->width), h = static_cast<float>(fill->height);
        const float f = Clamp(value / maximum, 0.0f, 1.0f) * h * kGaugeScale;
        DrawBitmapRegion(fill, cx - 1.0f - kGaugeScale * w * 0.5f, cy - 3.0f - kGaugeScale * h * 0.5f - f + kGaugeScale * h,
                       0.0f, h - f / kGaugeScale, w, h, kGaugeScale, alpha);
    }

    SetColor(1.0f, 1.0f, 1.0f);
    SetTextTransform(0.6f);
    const int align = kValueTextAlign;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    // The values stand under the gauge.
    const float text_y = cy + (background ? kGaugeScale * static_cast<float>(background->height) * 0.5f + 2.0f : 0.0f);
    if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(cache.font_small, &cx, &text_y, "%.0f/%.0f", shown, maximum);
    comp->PopTransform();
}

void PlayerHud::DrawPerks(UIComp* comp, float alpha) const {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    if (!show_perks || !player_data->GetActor() || !services.draw_perk_icon) return;
    Array<GXItemAffix*> perks;
    player_data->CollectPerks(&perks);
    const float scale = (Modifier() * 0.5f + 1.0f) * 0.08f;
    const bool has_armor = player_data->HasCapability(kArmorCapability);
    comp->PushTransform();
    for (int i = 0; i < perks.Count(); i++) {
        float x = 0.0f, y = 0.0f;
        GetPerkSlotPosition(i, perks.Count(), comp, has_armor, &x, &y);
        services.draw_perk_icon(perks[i], x, y, scale, alpha);
    }
    comp->PopTransform();
}
