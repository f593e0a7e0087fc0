// The bestiary screen "Bestiary": one page per enemy type (bosses last), met enemies in full, the
// others as a question mark and "???", with the enemy's leveling as text and as a developer chart.
#include "game/screens/screen_bestiary.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_model.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state.h"
#include "game/screens/enemy_type_list.h"

namespace {

const char kNoDescription[] = "No string 'desc' key value set for actor type";
const int kLongestBiomeId = 1022;
// The right stick's horizontal axis of gamepad 0, and the left mouse button.
const int kRightStickX = 806;
const int kLeftMouseButton = 510;
const int kLeftShoulders[] = {824, 888, 952, 1016};
const int kRightShoulders[] = {825, 889, 953, 1017};
const float kScissorMargin = 16.0f;
const int kTextCentred = 12;

dr_graphics_api_t* G() { return dr ? dr->graphics : nullptr; }

void SetColor(float r, float g, float b) {
    if (G() && G()->DR_Graphics_SetColor) G()->DR_Graphics_SetColor(&r, &g, &b);
}

void SetAlpha(float alpha) {
    if (G() && G()->DR_Graphics_SetAlpha) G()->DR_Graphics_SetAlpha(&alpha);
}

void SetTextScale(float scale) {
    const float angle = 0.0f;
    if (G() && G()->DR_Graphics_SetTextTransform) G()->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
}

void Line(float x0, float y0, float x1, float y1) {
    if (G() && G()->DR_Graphics_DrawLine) G()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}

void Text(dr_font_t* font, float x, float y, const char* text) {
    if (G() && G()->DR_Graphics_DrawText) G()->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

dr_font_t* SmallFont() { return GloomkinGame::Instance().resources.font_small; }
// The game's ordinary UI font.
dr_font_t* DefaultFont() { return GloomkinGame::Instance().resources.font_medium; }

// The multiplier that shows a model's largest extent (height, length or width) at the given size
// in the layout's units: enemy models come in world units (a player is 40 tall), the question mark
// is one unit high, and each page shows its model filling the same part of the frame.
float FittedScale(const Model* model, float shown_size) {
    if (!model) return shown_size;
    float extent = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float length = model->bounds_max[k] - model->bounds_min[k];
        if (length > extent) extent = length;
    }
    return extent > 0.0f && extent < 1e6f ? shown_size / extent : shown_size;
}

bool IsBoss(const ActorType* type) { return type->tags.HasTag(GloomkinGame::Instance().resources.tag_boss); }

bool InBestiary(const ActorType* type) { return type->custom_key_values.GetKeyValueBoolean("in_bestiary", true); }

const Biome* HomeBiome(const ActorType* type) {
    const String id = ScreenBestiary::HomeBiomeId(type);
    return id.IsEmpty() ? nullptr : BiomeDatabase::GetBiome(id.c_str());
}

bool DeveloperChartShown() {
    return GloomkinGame::IsDeveloperMode() && ProgramInfo::ProductFeatureExists("DEVELOPER_UI");
}

bool IsKey(int key, const int (&keys)[4]) {
    for (int k : keys) {
        if (k == key) return true;
    }
    return false;
}

// The number after the last "_" of the name; -1 when it is not a whole decimal number.
int NumberAfterUnderscore(const char* name) {
    const char* underscore = strrchr(name, '_');
    if (!underscore || !underscore[1]) return -1;
    char* end = nullptr;
    const long number = strtol(underscore + 1, &end, 10);
    if (!end || *end || number < 0 || number > 1000) return -1;
    return static_cast<int>(number);
}

void FlipCheckbox(UIComp* comp) {
    if (!comp || comp->type != UICOMP_CHECKBOX) return;
    UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(comp);
    checkbox->state = checkbox->state ? 0 : 1;
}

bool CheckboxOn(const UIComp* comp) {
    return comp && comp->type == UICOMP_CHECKBOX && static_cast<const UICompCheckbox*>(comp)->state != 0;
}

}  // namespace

ScreenBestiary::ScreenBestiary() { SetName(kName); }

bool ScreenBestiary::OnLoad() {
    LoadUI("ui");
    question_mark = ModelManager::FindOrAddModel(kQuestionMarkModel);
    const char* folder = GameSettings::Instance().GetString("ENEMY_DIR");
    enemies = ListEnemyTypes(folder, EnemyTypeSource::kLoaded, InBestiary);
    // The order can hold cycles: a sort that tolerates any comparison.
    SortEnemyTypes(&enemies, ComesBefore);
    return true;
}

String ScreenBestiary::HomeBiomeId(const ActorType* type) {
    if (!type) return String();
    const char* biomes = type->custom_key_values.GetKeyValueString("compatible_biomes", "");
    if (biomes && *biomes) {
        size_t length = strcspn(biomes, ",");
        if (length > static_cast<size_t>(kLongestBiomeId)) length = kLongestBiomeId;
        if (length > 0) return String(biomes).Substring(0, static_cast<int>(length));
    }
    const char* reference = type->custom_key_values.GetKeyValueString("reference_biome", "");
    return String(reference ? reference : "");
}

bool ScreenBestiary::ComesBefore(const ActorType* a, const ActorType* b) {
    const bool a_boss = IsBoss(a), b_boss = IsBoss(b);
    if (a_boss != b_boss) return !a_boss;
    const Biome* a_biome = HomeBiome(a);
    const Biome* b_biome = HomeBiome(b);
    if (a_biome && b_biome && a_biome != b_biome) return a_biome->min_diff < b_biome->min_diff;
    return a->attributes.max_hit_points < b->attributes.max_hit_points;
}

float ScreenBestiary::StatValue(const EnemyLevelRow& row, int kind) {
    switch (kind) {
        case 0: return row.attack_speed_multiply;
        case 1: return row.threat_value;
        case 2: return row.hit_points_multiply;
        case 3: return row.damage_multiply;
        case 4: return row.shield_multiply;
        case 5: return row.shield_points;
        default: return 0.0f;
    }
}

String ScreenBestiary::StatLine(const Array<EnemyLevelRow>& rows, int kind) {
    float lo = 3.4028235e38f, hi = 0.0f;
    int32_t lowest = 32767, highest = 0;
    for (const EnemyLevelRow& row : rows) {
        if (!row.valid) continue;
        const float value = StatValue(row, kind);
        if (value < lo) lo = value;
        if (value > hi) hi = value;
        if (row.level < lowest) lowest = row.level;
        if (row.level > highest) highest = row.level;
    }
    const int32_t span = highest - lowest;
    double ratio = 0.0, growth = 0.0, per_level = 0.0;
    if (lo > 0.0f) ratio = static_cast<double>(hi) / lo;
    // A single level (or none) has no growth: 0 per level rather than a division by zero.
    if (span > 0) {
        per_level = (static_cast<double>(hi) - lo) / span;
        if (lo > 0.0f) growth = (pow(ratio, 1.0 / span) - 1.0) * 100.0;
    }
    const String name = GetLevelStatName(kind);
    // The line is shown literally, so the percent sign is a plain "%".
    return String::Format("%s: %.2f-%.2f (%.1f) %.2f per/lvl +%.0f%% per/lvl\n", name.c_str(), lo, hi, ratio,
                          per_level, growth);
}

bool ScreenBestiary::IsMet(const ActorType* type) const {
    if (show_all) return true;
    const auto* world = dynamic_cast<const GloomkinModuleWorldState*>(GloomkinGame::Instance().world_state);
    return world && type && world->data.encounters.Contains(type);
}

void ScreenBestiary::ShowModel(const ActorType* type, bool met) {
    UICompModel* model = GetComp<UICompModel>("model");
    if (!model) return;
    Model* shown = met ? type->model : question_mark;
    model->SetLoadedModel(shown);
    model->scale_multiplier = FittedScale(shown, met ? kEnemyShownSize : kQuestionMarkShownSize);
    model->UpdateLayout();
    vec3_t offset{0.0f, 0.0f, 0.0f};
    if (met) {
        const char* wanted = type->custom_key_values.GetKeyValueString("bestiary_animation", "idle");
        const ActorAnimation* animation = type->FindAnimation(wanted ? wanted : "idle");
        const SkeletonAnimation* clip = animation ? animation->skeleton_animation : nullptr;
        model->SetAnimation(clip ? clip->file_name.c_str() : "");
        offset = type->custom_key_values.GetKeyValueFloat3("bestiary_offset", offset);
    } else {
        model->SetAnimation("");
    }
    model->position_offset_x = offset.x;
    model->position_offset_y = offset.y + CentringOffset(model);
    model->position_offset_z = offset.z;
    model->angle_offset_x = model->angle_offset_y = model->angle_offset_z = 0.0f;
    model->angle_z = kBaseAngle;
}

float ScreenBestiary::CentringOffset(const UICompModel* comp) {
    const Model* shown = comp ? comp->model : nullptr;
    const UIComp* parent = comp ? comp->parent : nullptr;
    if (!shown || !parent) return 0.0f;
    // The model stands up (-z drawn toward the top): its height's middle lies above its origin by
    // that many model units, each drawn at the component's scale in its parent's units.
    const float middle_z = 0.5f * (shown->bounds_min[2] + shown->bounds_max[2]);
    if (!(fabsf(middle_z) < 1e6f)) return 0.0f;
    const float parent_height = parent->height_before_scaling * parent->scale_type_factor;
    if (!(parent_height > 0.0f)) return 0.0f;
    return -middle_z * comp->own_scale * comp->scale_type_factor / parent_height;
}

void ScreenBestiary::Refresh() {
    if (selected < 0 || selected >= enemies.Count()) return;
    ActorType* type = enemies[selected];
    for (int k = 0; k < kStatKinds; k++) {
        const String name = String::Format("chartcb_%d", k);
        if (UIComp* checkbox = GetComp(name.c_str())) chart_flags[k] = CheckboxOn(checkbox);
    }
    level_rows = LevelGenerator::Get().enemy_leveling.GetLevelRows(type, kLevelCount, true);
    const bool met = IsMet(type);
    if (UICompTextbox* name = GetComp<UICompTextbox>("name")) {
        const String shown = type->display_name.IsEmpty() ? type->GetDefaultDisplayName() : type->display_name;
        const String text = LocalizationManager::Localize(shown.c_str());
        name->SetText("%s", text.c_str() ? text.c_str() : shown.c_str());
    }
    if (UICompTextbox* desc = GetComp<UICompTextbox>("desc")) {
        if (met) {
            const char* key = type->custom_key_values.GetKeyValueString("desc", kNoDescription);
            // The key is a text id: its reference text is the English one, a translation replaces it.
            const String text = LocalizationManager::GetTextById(key ? key : kNoDescription);
            desc->SetText("%s", text.c_str() ? text.c_str() : key);
        } else {
            desc->SetText("%s", "???");
        }
    }
    if (UICompTextbox* info = GetComp<UICompTextbox>("info")) {
        String lines;
        for (int k = 0; k < kStatKinds; k++) lines.AppendFormat("%s", StatLine(level_rows, k).c_str());
        info->SetText("%s", lines.c_str());
    }
    ShowModel(type, met);
}

void ScreenBestiary::Page(int32_t index) {
    if (enemies.Count() == 0) return;
    if (index < 0) index = 0;
    if (index > enemies.Count() - 1) index = enemies.Count() - 1;
    selected = index;
    Refresh();
}

void ScreenBestiary::OnDraw() { DrawComponents(); }

void ScreenBestiary::OnUpdate(float dt) {
    ScreenManager& screens = ScreenManager::Instance();
    if (UIComp* scissor = GetComp("scissor")) scissor->position_offset_y = (1.0f - transition_phase) * 1.25f;
    if (UIComp* model = GetComp("model")) {
        const float stick = dr && dr->DR_GetKeyStatef ? dr->DR_GetKeyStatef(kRightStickX) : 0.0f;
        model->angle_z += stick * dt * -3.0f;
    }
    const bool gamepad = screens.active_control_interface == UI_CONTROL_GAMEPAD;
    for (const char* name : {"page_prev", "page_next"}) {
        if (UIComp* comp = GetComp(name)) comp->SetVisible(!gamepad);
    }
    for (const char* name : {"prev_hint", "next_hint"}) {
        if (UIComp* comp = GetComp(name)) comp->SetVisible(gamepad);
    }
}

void ScreenBestiary::OnEnter() { Refresh(); }

void ScreenBestiary::OnLeave() { selected = 0; }

void ScreenBestiary::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenBestiary::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    if (TextStartsWith(name, "page_")) {
        Page(strstr(name, "prev") ? selected - 1 : selected + 1);
    } else if (strcmp(name, "cb_absolute") == 0) {
        FlipCheckbox(comp);
        Refresh();
    } else if (TextStartsWith(name, "chartcb_")) {
        if (NumberAfterUnderscore(name) >= 0) {
            FlipCheckbox(comp);
            Refresh();
        }
    } else if (strcmp(name, "dev_show") == 0) {
        // A developer aid: every enemy shown in full from the next page on.
        if (GloomkinGame::IsDeveloperMode()) show_all = !show_all;
    }
    return true;
}

bool ScreenBestiary::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    UICompModel* model = GetComp<UICompModel>("model");
    switch (event->type) {
        case DR_EVENT_POINTER_DOWN: {
            UIComp* scissor = GetComp("scissor");
            const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
            if (model && scissor && scissor->ContainsPointWithRadius(x, y, kScissorMargin)) {
                dragging = true;
                drag_start_x = event->pointer.x;
                drag_start_angle = model->angle_z;
            }
            break;
        }
        case DR_EVENT_POINTER_MOVE: {
            const bool held = dr && dr->DR_GetKeyStatef && dr->DR_GetKeyStatef(kLeftMouseButton) != 0.0f;
            if (model && dragging && held) {
                model->angle_offset_z = static_cast<float>(drag_start_x - event->pointer.x) * 0.01f;
            }
            break;
        }
        case DR_EVENT_POINTER_UP:
            if (dragging) {
                dragging = false;
                if (model) {
                    model->angle_z = drag_start_angle + model->angle_offset_z;
                    model->angle_offset_z = 0.0f;
                }
            }
            break;
        case DR_EVENT_KEY_DOWN: {
            const int32_t last = enemies.Count() - 1;
            if (IsKey(event->key.key, kLeftShoulders)) {
                const int32_t capped = selected < enemies.Count() ? selected : enemies.Count();
                selected = selected < 1 ? 0 : capped - 1;
                Refresh();
            } else if (IsKey(event->key.key, kRightShoulders)) {
                selected = selected < -1 ? 0 : (selected + 1 < last ? selected + 1 : last);
                Refresh();
            }
            break;
        }
        default: break;
    }
    return true;
}

void ScreenBestiary::OnScreenPointer(const char* key, void* value) {
    if (!key || strcmp(key, "type") != 0) return;
    int found = -1;
    for (int i = 0; i < enemies.Count() && found < 0; i++) {
        if (enemies[i] == value) found = i;
    }
    if (found < 0) {
        selected = -1;
        ScreenManager::Instance().PopScreen(this, true);
        return;
    }
    selected = found;
    Refresh();
}

// ---- The developer chart. ----

void ScreenBestiary::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    if (strcmp(comp->name.c_str(), "viz_marker") == 0 && DeveloperChartShown()) DrawChart(comp);
    ScreenManager::Instance().ResetLineWidth();
    SetAlpha(1.0f);
}

void ScreenBestiary::DrawChart(UIComp* comp) {
    dr_graphics_api_t* g = G();
    if (!g) return;
    SetAlpha(transition_phase);
    const float w = comp->width_before_scaling, h = comp->height_before_scaling;
    const int n = level_rows.Count();
    const auto x_of = [w, n](int i) { return n > 0 ? w / static_cast<float>(n) * static_cast<float>(i) : 0.0f; };
    comp->PushTransform();
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    SetColor(0.2f, 0.2f, 0.2f);
    const int centred = kTextCentred;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&centred);
    for (int i = 0; i < n; i++) {
        Line(x_of(i), 0.0f, x_of(i), h);
        SetTextScale(0.3f);
        Text(SmallFont(), x_of(i), h + 6.0f, String::Format("%d", level_rows[i].level).c_str());
    }
    Line(0.0f, 0.0f, 0.0f, h);
    Line(0.0f, h, w, h);
    UIComp* absolute_box = GetComp("cb_absolute");
    const bool absolute = CheckboxOn(absolute_box);
    for (int k = 0; k < kStatKinds; k++) {
        if (chart_flags[k]) DrawCurve(k, w, h, absolute);
    }
    for (int i = 0; i < n; i++) {
        if (!level_rows[i].valid || level_rows[i].min_diff <= 0) continue;
        Text(DefaultFont(), x_of(i), -12.0f, String::Format("%d", level_rows[i].min_diff).c_str());
    }
    SetTextScale(0.4f);
    for (int k = 0; k < kStatKinds; k++) {
        float rgba[4];
        GetLevelStatColor(k, rgba);
        SetColor(rgba[0], rgba[1], rgba[2]);
        const float y = 20.0f * static_cast<float>(k);
        Line(-50.0f, y, -45.0f, y);
        Text(DefaultFont(), -25.0f, y, GetLevelStatName(k).c_str());
    }
    comp->PopTransform();
}

void ScreenBestiary::DrawCurve(int kind, float w, float h, bool absolute) {
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (const EnemyLevelRow& row : level_rows) {
        if (!absolute && !row.valid) continue;
        for (int k = 0; k < kStatKinds; k++) {
            if (absolute ? !chart_flags[k] : k != kind) continue;
            const float value = StatValue(row, k);
            if (value < lo) lo = value;
            if (value > hi) hi = value;
        }
    }
    if (!(hi > 0.0f)) return;
    const int n = level_rows.Count();
    const float range = hi - lo;
    float rgba[4];
    GetLevelStatColor(kind, rgba);
    SetColor(rgba[0], rgba[1], rgba[2]);
    float previous_x = 0.0f, previous_y = 0.0f;
    bool first = true;
    int first_index = -1, last_index = -1;
    for (int i = 0; i < n; i++) {
        const EnemyLevelRow& row = level_rows[i];
        if (!row.valid) continue;
        const float x = w / static_cast<float>(n) * static_cast<float>(i);
        // A flat curve (one value throughout) lies on the base line.
        const float y = range > 0.0f ? h - (StatValue(row, kind) - lo) / range * h : h;
        if (!first) Line(previous_x, previous_y, x, y);
        first = false;
        previous_x = x, previous_y = y;
        if (first_index < 0) first_index = i;
        last_index = i;
    }
    if (!absolute || first_index < 0) return;
    SetTextScale(0.32f);
    for (int i : {first_index, last_index}) {
        const float x = w / static_cast<float>(n) * static_cast<float>(i);
        const float value = StatValue(level_rows[i], kind);
        const float y = range > 0.0f ? h - (value - lo) / range * h : h;
        Text(DefaultFont(), x, y + 5.0f, String::Format("%.2f", value).c_str());
        if (first_index == last_index) break;
    }
}
