// The boss rows and the enemy bars: selection from the stage's actors, fading, floating numbers
// and drawing through the engine's graphics services.
#include "game/modules/enemy_bars.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/ai_state.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"

using namespace hud_drawing;

namespace {

const uint32_t kSeenFrames = 10;
const int kBlendNormal = 1;  // the renderer's normal alpha blend
const float kPi = 3.14159265f;
const float kWhite[4] = {1, 1, 1, 1};
const float kRed[4] = {0.9f, 0.05f, 0.05f, 1};
const float kPulse[4] = {1, 0.5f, 0.5f, 1};

bool GetAIState(SOActor* actor, CombatAIStateView* view) {
    CombatServices& services = GetCombatServices();
    return actor && services.get_ai_state && services.get_ai_state(actor, view);
}

bool HasBossTag(const SOActor* actor) {
    return actor->tags.ContainsTag("BOSS") || (actor->actor_type && actor->actor_type->tags.ContainsTag("BOSS"));
}

bool Living(const SOActor* actor) { return actor && actor->attributes.hit_points > 0.0f; }

// A combatant drawn lately and alive: what both lists start records for.
bool SeenCombatant(const SOActor* actor) {
    return actor && actor->HasActorFlag(ACTOR_FLAG_FRIEND_OR_FOE) && actor->WasDrawnWithinFrames(kSeenFrames) &&
           Living(actor);
}

// An obstacle shows a bar only once it has been damaged.
bool UndamagedObstacle(const SOActor* actor) {
    const ActorFriendGroup& obstacles = GloomkinGame::Instance().resources.friend_group_obstacles;
    if (!obstacles.group || actor->attributes.friend_group.group_id != obstacles.group_id) return false;
    return actor->attributes.hit_points >= actor->attributes.max_hit_points;
}

void SetColour(const float rgba[4], float* out) {
    for (int i = 0; i < 4; i++) out[i] = rgba[i];
}

// Both bars' maximum and target from the actor's hit points and its AI state's shield.
void RefreshBars(SOActor* actor, Indicator* hit_points, Indicator* shield) {
    const float maximum = actor->attributes.max_hit_points;
    hit_points->maximum = maximum;
    hit_points->target = std::min(std::max(actor->attributes.hit_points, 0.0f), maximum);
    CombatAIStateView view;
    const bool state = GetAIState(actor, &view);
    shield->maximum = state && view.shield_points_max ? *view.shield_points_max : 0.0f;
    shield->target = state && view.shield_points ? *view.shield_points : 0.0f;
}

void StartBars(SOActor* actor, Indicator* hit_points, Indicator* shield) {
    RefreshBars(actor, hit_points, shield);
    hit_points->displayed = hit_points->target;
    shield->displayed = shield->target;
}

// A gone or dead actor's bars drain toward empty.
void Drain(Indicator* bar) { bar->target = std::min(bar->maximum, 0.0f); }

void SetTextTransform(float size, float angle) {
    if (dr_graphics_api_t* g = Graphics()) {
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&size, &size, &angle);
    }
}

void DrawText(float x, float y, const char* text) {
    dr_graphics_api_t* g = Graphics();
    dr_font_t* font = GloomkinGame::Instance().resources.font_small;
    if (g && g->DR_Graphics_DrawText && font) g->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

void DrawIcon(dr_bitmap_t* icon, float x, float y, float scale) {
    dr_graphics_api_t* g = Graphics();
    const float angle = 0.0f;
    if (g && g->DR_Graphics_DrawBitmapRS && icon) g->DR_Graphics_DrawBitmapRS(icon, &x, &y, &angle, &scale);
}

// "%.0f" of a hit, "+%.0f" of a heal.
String NumberText(float amount) {
    char text[32];
    if (amount > 0.0f) {
        snprintf(text, sizeof(text), "%.0f", amount);
    } else {
        snprintf(text, sizeof(text), "+%.0f", -amount);
    }
    return String(text);
}

// The width of the number in the HUD font at its text size; 0 without graphics or font.
float NumberWidth(float amount, float ui_scale) {
    dr_graphics_api_t* g = Graphics();
    dr_font_t* font = GloomkinGame::Instance().resources.font_small;
    if (!g || !g->DR_Graphics_GetTextWidth || !font) return 0.0f;
    SetTextTransform(EnemyBarNumberTextSize(amount, ui_scale), 0.0f);
    return g->DR_Graphics_GetTextWidth(font, "%s", NumberText(amount).c_str());
}

void StatusIcons(SOActor* actor, Array<dr_bitmap_t*>* icons) {
    CombatAIStateView view;
    if (GetAIState(actor, &view) && view.status_effects) view.status_effects->GetIcons(icons);
}

}  // namespace

float EnemyBarNumberTextSize(float amount, float ui_scale) {
    const float base = (ProgramInfo::ProductFeatureExists("MOBILE_UI") ? 1.25f : 1.0f) * ui_scale * 0.75f;
    if (!(amount > 0.0f)) return base;
    return base * std::min(std::max(amount / 100.0f + 1.0f, 1.0f), 2.0f);
}

// ---- Enemy bars. ----

EnemyBarList::Bar* EnemyBarList::Find(const SOActor* actor) const {
    if (!actor) return nullptr;
    const auto found = by_address.find(static_cast<const dr_stage_object_t*>(actor));
    if (found == by_address.end()) return nullptr;
    const AddressRecords& records = found->second;
    if (records.count == 1) return GetActor(records.bar->actor) == actor ? records.bar : nullptr;
    // Several records for the address: the list decides which comes first.
    for (int i = 0; i < bars.Count(); i++) {
        if (GetActor(bars[i]->actor) == actor) return bars[i];
    }
    return nullptr;
}

// Before the record leaves the list: the address keeps its other record, if one is left.
void EnemyBarList::Forget(const Bar* bar) {
    const auto found = by_address.find(bar->actor.object);
    if (found == by_address.end()) return;
    AddressRecords& records = found->second;
    if (--records.count <= 0) {
        by_address.erase(found);
        return;
    }
    if (records.count > 1) return;
    for (Bar* other : bars) {
        if (other != bar && other->actor.object == bar->actor.object) records.bar = other;
    }
}

EnemyBarList::Bar* EnemyBarList::Add(SOActor* actor) {
    if (!actor) return nullptr;
    const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    Bar* bar = new Bar;
    bar->actor.Set(actor);
    StartBars(actor, &bar->hit_points, &bar->shield);
    const ActorType* type = actor->actor_type;
    const float override_length = type ? type->custom_key_values.GetKeyValueFloat("bar_length_override", 0.0f) : 0;
    const float type_hit_points = type ? type->attributes.max_hit_points : actor->attributes.max_hit_points;
    const float length = override_length > 0.0f ? override_length
                                                 : std::min(std::max(type_hit_points * 0.2f + 100.0f, 100.0f), 500.0f);
    BarSegmented2* both[2] = {&bar->hit_points, &bar->shield};
    for (BarSegmented2* segmented : both) {
        segmented->width = length;
        segmented->left_inset = 4;
        segmented->right_inset = 4;
    }
    bar->hit_points.foreground = resources.bitmap_enemy_hp_bar_full;
    bar->hit_points.background = resources.bitmap_enemy_hp_bar_empty;
    bar->shield.foreground = resources.bitmap_enemy_shield_bar_full;
    bar->shield.background = resources.bitmap_enemy_shield_bar_empty;
    bars.Add(bar);
    AddressRecords& records = by_address[bar->actor.object];
    records.bar = bar;
    records.count++;
    return bar;
}

void EnemyBarList::NotifyChange(SOActor* actor, float amount, int32_t damage_type, bool add_number) {
    Bar* bar = Find(actor);
    if (!bar) return;
    RefreshBars(actor, &bar->hit_points, &bar->shield);
    if (add_number) AddNumber(bar, amount, damage_type);
}

void EnemyBarList::AddNumber(Bar* bar, float amount, int32_t damage_type) const {
    if (!bar || bar->number_count >= kMaxNumbers) return;
    for (int i = 0; i < bar->number_count; i++) {
        FloatingNumber& number = bar->numbers[i];
        if (number.damage_type == damage_type && number.age < 0.01f) {
            number.amount += amount;
            return;
        }
    }
    FloatingNumber added;
    added.amount = amount;
    added.damage_type = damage_type;
    if (bar->number_count > 0) {
        const FloatingNumber& newest = bar->numbers[bar->number_count - 1];
        if (newest.age < 0.4f && newest.offset < 150.0f) {
            added.offset = (NumberWidth(newest.amount, ui_scale) + NumberWidth(amount, ui_scale)) / 2.0f +
                           newest.offset + 6.0f * ui_scale;
        }
    }
    bar->numbers[bar->number_count++] = added;
}

void EnemyBarList::Clear() {
    for (Bar* bar : bars) delete bar;
    bars.Clear();
    by_address.clear();
}

void EnemyBarList::SpawnShieldRepairEffect(SOActor* actor) {
    if (!actor || !actor->stage || !actor->stage->particle_system) return;
    ParticleEffect* effect = GloomkinGame::Instance().resources.effect_enemy_shield_repair;
    if (!effect) effect = ParticleEffectManager::GetEffect("effects/enemy_shield_repair.xml");
    const float* p = actor->transform.stage_position;
    const float at[3] = {p[0], p[1], p[2] - 2.0f * actor->height};
    ParticleEffectManager::SpawnEffect(effect, actor->stage->particle_system, at, 0.0f, 0.0f, 0.0f, 0.0f, actor, true);
}

void EnemyBarList::Update(Stage* stage, float dt) {
    for (int i = 0; stage && i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!SeenCombatant(actor) || HasBossTag(actor) || UndamagedObstacle(actor)) continue;
        if (SOActor::GetActorKind(actor) == ACTOR_KIND_PLAYER || Contains(actor)) continue;
        Add(actor);
    }
    for (int i = bars.Count() - 1; i >= 0; i--) UpdateBar(i, dt);
}

void EnemyBarList::UpdateBar(int index, float dt) {
    Bar* bar = bars[index];
    if (bar->dead_time < 0.1f && bar->off_screen_time < 5.0f) {
        bar->alpha = std::min(bar->alpha + 2.0f * dt, 1.0f);
    } else {
        bar->alpha = std::max(bar->alpha - 3.0f * dt, 0.0f);
        if (bar->alpha <= 0.0f && bar->number_count == 0) {
            Forget(bar);
            delete bar;
            bars[index] = bars[bars.Count() - 1];
            bars.RemoveAt(bars.Count() - 1);
            return;
        }
    }
    int kept = 0;
    for (int i = 0; i < bar->number_count; i++) {
        FloatingNumber number = bar->numbers[i];
        number.age += 0.6f * dt;
        if (number.age <= 1.0f) bar->numbers[kept++] = number;
    }
    bar->number_count = kept;
    SOActor* actor = GetActor(bar->actor);
    if (Living(actor)) {
        if (bar->alpha > 0.98f) {
            bar->hit_points.Update(dt);
            bar->shield.Update(dt);
        }
        bar->off_screen_time = actor->WasDrawnWithinFrames(kSeenFrames) ? 0.0f : bar->off_screen_time + dt;
        return;
    }
    bar->dead_time += dt;
    Drain(&bar->hit_points);
    Drain(&bar->shield);
    bar->hit_points.Update(dt);
    bar->shield.Update(dt);
}

namespace {

// Where the bar of a living actor hangs on screen: above its visual bounds, 35 pixels up.
void PlaceBar(EnemyBarList::Bar* bar, SOActor* actor, Stage* stage, float ui_scale) {
    vec3_t anchor = GetStagePosition(actor);
    const float multiplier = actor->actor_type
                                 ? actor->actor_type->custom_key_values.GetKeyValueFloat("visual_bounds_size_multiplier", 1.0f)
                                 : 1.0f;
    anchor.z += (actor->visual_bounds.max[2] - actor->visual_bounds.min[2]) * -0.3f / std::max(multiplier, 0.1f);
    bar->anchor[0] = anchor.x, bar->anchor[1] = anchor.y, bar->anchor[2] = anchor.z;
    const vec3_t screen = stage->ProjectStagePointToScreen(anchor);
    bar->screen_x = screen.x;
    bar->screen_y = screen.y - 35.0f * ui_scale;
}

void DrawLevel(const EnemyBarList::Bar& bar, SOActor* actor, float ui_scale) {
    CombatAIStateView view;
    if (!Living(actor) || !actor->stage || !GetAIState(actor, &view) || !view.level) return;
    if (*view.level < 2) return;
    const BarSegmented2& hp = bar.hit_points;
    const float height = hp.background ? static_cast<float>(hp.background->height) : 0.0f;
    char text[16];
    snprintf(text, sizeof(text), "%d", static_cast<int>(*view.level));
    hud_drawing::SetColour(1, 1, 1);
    SetTextTransform(0.75f * ui_scale, 0.0f);
    DrawText(bar.screen_x + hp.width * hp.scale * 0.5f + 6.0f * ui_scale, bar.screen_y + hp.scale * height * 0.5f,
             text);
}

// The AI state's name over the bar.
void DrawName(const EnemyBarList::Bar& bar, SOActor* actor, float ui_scale) {
    const GloomkinAIState* state = dynamic_cast<const GloomkinAIState*>(actor->ai_state);
    if (!state || state->name.IsEmpty()) return;
    hud_drawing::SetColour(1, 1, 1);
    SetTextTransform(0.8f * ui_scale, 0.0f);
    DrawText(bar.screen_x, bar.screen_y - 15.0f * ui_scale, state->name.c_str());
}

void DrawIcons(const EnemyBarList::Bar& bar, SOActor* actor, float ui_scale) {
    Array<dr_bitmap_t*> icons;
    CombatAIStateView view;
    if (GetAIState(actor, &view) && view.immunities) {
        const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        for (const DamageTypeModifier& immunity : *view.immunities) {
            if (immunity.damage_factor >= 1e-6f) continue;
            if (dr_bitmap_t* icon = resources.GetImmunityIcon(immunity.damage_type)) icons.Add(icon);
        }
    }
    StatusIcons(actor, &icons);
    const BarSegmented2& hp = bar.hit_points;
    hud_drawing::SetColour(1, 1, 1);
    for (int i = 0; i < icons.Count(); i++) {
        DrawIcon(icons[i], bar.screen_x - hp.width * hp.scale * 0.45f + 22.0f * i * ui_scale, bar.screen_y - 15.0f,
                 ui_scale);
    }
}

void DrawNumbers(const EnemyBarList::Bar& bar, float left, float alpha, float ui_scale) {
    const BarSegmented2& hp = bar.hit_points;
    const float fraction = hp.maximum != 0.0f ? hp.displayed / hp.maximum : 0.0f;
    const float base_x = left + hp.scale * (hp.left_inset + (hp.width - hp.left_inset - hp.right_inset) * fraction);
    for (int i = bar.number_count - 1; i >= 0; i--) {
        const EnemyBarList::FloatingNumber& number = bar.numbers[i];
        const float t = number.age;
        const float k = std::sin(t * kPi / 2.0f);
        const float fade = t < 0.1f ? t / 0.1f : t > 0.5f ? 1.0f - (t - 0.5f) * 2.0f : 1.0f;
        float rgba[4] = {0.3f, 1.0f, 0.3f, 1.0f};
        if (number.amount > 0.0f) {
            rgba[0] = 0.9f, rgba[1] = 0.1f, rgba[2] = 0.1f;
            if (number.damage_type >= 1 && number.damage_type <= 13) {
                GetDamageTypeColor(number.damage_type, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
            }
        }
        SetAlpha(alpha * fade);
        hud_drawing::SetColour(rgba[0], rgba[1], rgba[2]);
        const float size = EnemyBarNumberTextSize(number.amount, ui_scale);
        if (dr_graphics_api_t* g = Graphics()) {
            const float angle = 0.2f * k;
            if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&size, &size, &angle);
        }
        DrawText(base_x + number.offset, bar.screen_y - 40.0f * ui_scale * k, NumberText(number.amount).c_str());
    }
}

void DrawEnemyBar(EnemyBarList::Bar* bar, SOActor* actor, float a, float ui_scale) {
    if (IsCinemaModeOn()) return;
    SetAlpha(bar->alpha * a);
    BarSegmented2& hp = bar->hit_points;
    SetColour(kRed, hp.first_color);
    SetColour(kWhite, hp.second_color);
    SetColour(kPulse, hp.pulse_color);
    hp.scale = 0.6f * ui_scale;
    if (actor) RefreshBars(actor, &hp, &bar->shield);
    const float left = bar->screen_x - hp.scale * hp.width * 0.5f;
    hp.Draw(left, bar->screen_y);
    BarSegmented2& shield = bar->shield;
    if (shield.target > 0.0f || shield.displayed > 0.0f) {
        const float shield_colour[4] = {1, 1, 0, 1};
        SetColour(shield_colour, shield.first_color);
        SetColour(kWhite, shield.second_color);
        SetColour(kPulse, shield.pulse_color);
        shield.scale = 0.6f * ui_scale;
        const float height = hp.background ? static_cast<float>(hp.background->height) : 0.0f;
        shield.Draw(bar->screen_x - shield.scale * shield.width * 0.5f, bar->screen_y + hp.scale * height);
    }
    hud_drawing::SetColour(1, 1, 1);
    if (actor) DrawIcons(*bar, actor, ui_scale);
    DrawNumbers(*bar, left, a, ui_scale);
}

}  // namespace

void EnemyBarList::Draw(UIComp* comp, Stage* stage) {
    if (!comp || !Graphics()) return;
    ui_scale = comp->GetUIScaleFactor();
    const float a = comp->GetFinalAlpha();
    SetTextTransform(1.0f, 0.0f);
    SetTextAlign(0);
    SetAlpha(1.0f);
    hud_drawing::SetColour(1, 1, 1);
    dr_graphics_api_t* g = Graphics();
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(kBlendNormal);
    SetTextAlign(DR_ALIGN_CENTER);
    SetTextWrap(400.0f);
    for (Bar* bar : bars) {
        SOActor* actor = GetActor(bar->actor);
        if (actor && actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) continue;
        if (actor && stage) {
            PlaceBar(bar, actor, stage, ui_scale);
            DrawLevel(*bar, actor, ui_scale);
            DrawName(*bar, actor, ui_scale);
        }
        DrawEnemyBar(bar, actor, a, ui_scale);
    }
    SetTextWrap(0.0f);
    SetTextAlign(0);
    SetAlpha(1.0f);
}

// ---- Boss bars. ----

BossBarList::Bar* BossBarList::Find(const SOActor* actor) const {
    for (int i = 0; actor && i < bars.Count(); i++) {
        if (GetActor(bars[i]->actor) == actor) return bars[i];
    }
    return nullptr;
}

BossBarList::Bar* BossBarList::Add(SOActor* actor) {
    if (!actor) return nullptr;
    const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    Bar* bar = new Bar;
    bar->actor.Set(actor);
    StartBars(actor, &bar->hit_points, &bar->shield);
    BarSolid* both[2] = {&bar->hit_points, &bar->shield};
    for (BarSolid* solid : both) {
        solid->foreground = resources.bitmap_boss_hp_bar_full;
        solid->background = resources.bitmap_boss_hp_bar_empty;
    }
    const ActorType* type = actor->actor_type;
    const char* type_name = type ? type->custom_key_values.GetKeyValueString("name", type->GetFileName()) : "";
    bar->name = actor->key_values.GetKeyValueString("name", type_name);
    bars.Add(bar);
    for (int i = 0; i < bars.Count(); i++) bars[i]->row_index = i;
    return bar;
}

void BossBarList::Clear() {
    for (Bar* bar : bars) delete bar;
    bars.Clear();
}

void BossBarList::Update(Stage* stage, float dt) {
    for (int i = 0; stage && i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (SeenCombatant(actor) && HasBossTag(actor) && !Find(actor)) Add(actor);
    }
    for (int i = 0; i < bars.Count();) {
        Bar* bar = bars[i];
        if (bar->dead_time < 2.0f && bar->off_screen_time < 3.0f) {
            bar->alpha = std::min(bar->alpha + 2.0f * dt, 1.0f);
        } else {
            bar->alpha -= 3.0f * dt;
            if (bar->alpha <= 0.0f) {
                delete bar;
                bars.RemoveAt(i);
                continue;
            }
        }
        bar->row_position = bar->row_position * 0.9f + bar->row_index * 0.1f;
        bar->hit_points.Update(dt);
        bar->shield.Update(dt);
        SOActor* actor = GetActor(bar->actor);
        if (Living(actor)) {
            bar->off_screen_time = actor->WasDrawnWithinFrames(kSeenFrames) ? 0.0f : bar->off_screen_time + dt;
        } else {
            bar->dead_time += dt;
            Drain(&bar->hit_points);
            Drain(&bar->shield);
        }
        i++;
    }
}

namespace {

// The row's sizes in pixels of a 720-pixel-high screen: the 64 x 6 bitmaps stretched so the
// fill reads at a glance, centred at the top clear of the players' corners; the bitmaps' border.
constexpr float kBossBarHeight = 16.0f;
constexpr float kBossBarTop = 16.0f;
constexpr float kBossBarWidthShare = 0.45f;  // of the screen's width
constexpr float kBossNameSize = 1.5f;        // the text scale
constexpr int32_t kBossBarCap = 2;

// One boss's row in its own space, the bar's top-left at the origin: a bar filled by its hit
// points, the shield under it, the name at its left end below and the status icons at its right.
void DrawBossRow(BossBarList::Bar* bar, float width, float scale, float a) {
    SetAlpha(a * bar->alpha);
    SOActor* actor = GetActor(bar->actor);
    BarSolid& hp = bar->hit_points;
    const float height = hp.background && hp.background->height > 0 ? static_cast<float>(hp.background->height) : 6.0f;
    // The bitmaps carry their own grey and red.
    SetColour(kWhite, hp.first_color);
    SetColour(kWhite, hp.second_color);
    hp.scale = kBossBarHeight * scale / height;
    hp.width = width / hp.scale;
    hp.left_inset = hp.right_inset = kBossBarCap;
    if (actor) RefreshBars(actor, &hp, &bar->shield);
    hp.Draw(0.0f, 0.0f);
    float below = hp.scale * height;
    BarSolid& shield = bar->shield;
    const float shield_colour[4] = {0.9f, 0.95f, 0.05f, 1};
    SetColour(shield_colour, shield.first_color);
    SetColour(kWhite, shield.second_color);
    shield.scale = hp.scale * 0.5f;
    shield.width = width / shield.scale;
    shield.left_inset = shield.right_inset = kBossBarCap;
    if (shield.displayed > 0.0f && shield.maximum != 0.0f) {
        shield.Draw(0.0f, below);
        below += shield.scale * height;
    }
    // The name slides in from the left as the row fades in.
    const float x = (1.0f - std::cos((1.0f - bar->alpha) * kPi / 2.0f)) * 60.0f + 4.0f;
    if (!bar->name.IsEmpty()) {
        const float name_y = below + 3.0f * scale;
        SetTextTransform(kBossNameSize * scale, 0.0f);
        SetTextAlign(0);
        hud_drawing::SetColour(0, 0, 0);
        DrawText(x + 2.0f, name_y + 2.0f, bar->name.c_str());
        hud_drawing::SetColour(1, 1, 1);
        DrawText(x, name_y, bar->name.c_str());
    }
    if (!actor) return;
    Array<dr_bitmap_t*> icons;
    StatusIcons(actor, &icons);
    for (int i = 0; i < icons.Count(); i++) {
        DrawIcon(icons[i], width - 12.0f * scale - 24.0f * scale * i, below + 14.0f * scale, scale);
    }
}

}  // namespace

void BossBarList::Draw(UIComp* comp) {
    dr_graphics_api_t* g = Graphics();
    if (!comp || !g) return;
    const float a = comp->GetFinalAlpha();
    // The rows stand at the top centre of the screen, in the screen space the enemy bars are
    // drawn in, sized by the screen's height; a component with an area of its own is spanned.
    const ScreenManager& screens = ScreenManager::Instance();
    const float screen_width = static_cast<float>(screens.virtual_width);
    const float scale = screens.virtual_height > 0 ? static_cast<float>(screens.virtual_height) / 720.0f : 1.0f;
    const float width = comp->width > 0.0f ? comp->width : screen_width * kBossBarWidthShare;
    const float left = comp->width > 0.0f ? 0.0f : (screen_width - width) * 0.5f;
    const float row_height = std::max(BossBarList::kRowHeight, kBossBarHeight + 40.0f) * scale;
    SetAlpha(a);
    const bool taunt_focus = GameCameraCore::Instance().camera.GetFocusTime() > 0.01f;
    for (Bar* bar : bars) {
        if (!(a * bar->alpha > 0.0f)) continue;
        if (taunt_focus) {
            bar->off_screen_time = 10.0f;
            continue;
        }
        const dr_matrix4_t place = {{1, 0, 0, left, 0, 1, 0, kBossBarTop * scale + bar->row_position * row_height, 0, 0,
                                     1, 0, 0, 0, 0, 1}};
        const bool moved = g->DR_Graphics_PushWorldTransform && g->DR_Graphics_PopWorldTransform;
        if (moved) g->DR_Graphics_PushWorldTransform(&place);
        DrawBossRow(bar, width, scale, a);
        if (moved) g->DR_Graphics_PopWorldTransform();
    }
    SetAlpha(1.0f);
    hud_drawing::SetColour(1, 1, 1);
}
