// The developer screen "EnemyInfo", the enemy encyclopedia: a table of the registered enemy types
// with their damage, threat per level and the biomes they appear in, drawn by the screen itself.
#include "game/screens/screen_enemy_info.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/enemy_type_list.h"

namespace {

const int kAlignVerticalCentre = 4;
// The biome columns, in the order they decide the table's order.
const char* const kBiomes[] = {"dungeon", "sewers", "undervault", "palace"};
const int kFirstBiomeColumn = 7;
const int kLevelColumns = 4;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }
dr_font_t* Font() { return GloomkinGame::Instance().resources.font_small; }

void SetColor(float r, float g, float b) {
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&r, &g, &b);
}

void SetTextTransform(float scale) {
    const float angle = 0.0f;
    if (Graphics() && Graphics()->DR_Graphics_SetTextTransform) {
        Graphics()->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    }
}

void SetTextAlign(int flags) {
    if (Graphics() && Graphics()->DR_Graphics_SetTextAlign) Graphics()->DR_Graphics_SetTextAlign(&flags);
}

void SetTextWrapWidth(float width) {
    if (Graphics() && Graphics()->DR_Graphics_SetTextWrapWidth) Graphics()->DR_Graphics_SetTextWrapWidth(&width);
}

// Texts come from data files (names, leveling values): always drawn and measured as plain text,
// never as a pattern.
float TextWidth(const char* text) {
    dr_graphics_api_t* g = Graphics();
    return g && g->DR_Graphics_GetTextWidth ? g->DR_Graphics_GetTextWidth(Font(), "%s", text) : 0.0f;
}

void DrawText(const char* text, float x, float y) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(Font(), &x, &y, "%s", text);
}

float MouseY() { return dr && dr->DR_GetKeyStatef ? dr->DR_GetKeyStatef(DRI_KEY_MOUSE_Y) : 0.0f; }

const char* CompatibleBiomes(const ActorType* type) {
    const char* text = type ? type->custom_key_values.GetKeyValueString("compatible_biomes", "") : "";
    return text ? text : "";
}

bool HasCompatibleBiomes(const ActorType* type) { return *CompatibleBiomes(type) != 0; }

bool HasBiome(const ActorType* type, const char* biome) { return strstr(CompatibleBiomes(type), biome) != nullptr; }

bool IsBoss(const ActorType* type) { return type->tags.HasTag(GloomkinGame::Instance().resources.tag_boss); }

// The threat texts of the levels 1 to 4 from the type's leveling array: "-" in all four without
// the array, empty for a missing node or key.
void LevelThreats(const ActorType* type, String texts[kLevelColumns]) {
    const DMArray* array = DataManager::GetProgramInstance().GetArray(ScreenEnemyInfo::kLevelingFile,
                                                                      type->GetFileName());
    char node_id[4];
    for (int level = 1; level <= kLevelColumns; level++) {
        if (!array) {
            texts[level - 1] = "-";
            continue;
        }
        snprintf(node_id, sizeof(node_id), "%d", level);
        const char* value = array->GetNodeValue(node_id, "key.FLOAT.threat_value");
        texts[level - 1] = value ? value : "";
    }
}

}  // namespace

ScreenEnemyInfo::ScreenEnemyInfo() { SetName(kName); }

bool ScreenEnemyInfo::OnLoad() {
    LoadUI("ui");
    // A reload (the designer, a mod applied) loads the UI again: the list starts empty each time
    // so that no type is listed twice.
    // Only types already registered: the table loads none itself.
    enemies = ListEnemyTypes(kEnemyFolder, EnemyTypeSource::kRegistered, HasCompatibleBiomes);
    std::stable_sort(enemies.begin(), enemies.end(), CompareEnemies);
    return true;
}

bool ScreenEnemyInfo::CompareEnemies(const ActorType* a, const ActorType* b) {
    const bool a_boss = IsBoss(a), b_boss = IsBoss(b);
    if (a_boss != b_boss) return a_boss;
    for (const char* biome : kBiomes) {
        const bool in_a = HasBiome(a, biome), in_b = HasBiome(b, biome);
        if (in_a != in_b) return in_a;
    }
    return false;
}

void ScreenEnemyInfo::OnEnter() {
    UICompTouchField* field = GetComp<UICompTouchField>("tf");
    UIComp* rows = GetComp("draw");
    if (!field || !rows) return;
    field->SetContentHeight(rows->final_scale * rowHeight * static_cast<float>(enemies.Count()) + 10.0f);
}

void ScreenEnemyInfo::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    const bool titles = strcmp(comp->name.c_str(), "titles") == 0;
    if (!titles && strcmp(comp->name.c_str(), "draw") != 0) return;
    const float s = comp->final_scale;
    float x, y;
    comp->GetCenter(&x, &y);
    SetTextTransform(s);
    SetTextAlign(kAlignVerticalCentre);
    if (titles) {
        SetColor(1.0f, 1.0f, 1.0f);
        DrawHeaderRow(x, y, s);
        return;
    }
    for (int i = 0; i < enemies.Count(); i++) {
        DrawEnemyRow(enemies[i], x, y + static_cast<float>(i) * rowHeight * s, s);
    }
}

void ScreenEnemyInfo::DrawHeaderRow(float x, float y, float s) {
    for (int column = 0; column < kColumnCount; column++) {
        DrawText(columnTitles[column], x, y);
        x += columnWidths[column] * s;
    }
}

void ScreenEnemyInfo::DrawCell(const char* text, float x, float y, float s) {
    const float area = (columnWidths[currentColumn] - 20.0f) * s;
    SetTextWrapWidth(0.0f);
    SetTextTransform(s);
    const float factor = std::min(1.0f, std::max(0.1f, area / (TextWidth(text) + 5.0f)));
    SetTextWrapWidth(area);
    SetTextTransform(factor * s);
    DrawText(text, x, y);
}

void ScreenEnemyInfo::DrawEnemyRow(const ActorType* type, float x, float y, float s) {
    if (!type) return;
    if (fabsf(MouseY() - y) < 10.0f * s) {
        SetColor(0.4f, 1.0f, 0.4f);
    } else {
        SetColor(1.0f, 1.0f, 1.0f);
    }
    char damage[64], threat[64];
    snprintf(damage, sizeof(damage), "%.2f", type->attributes.damage);
    snprintf(threat, sizeof(threat), "%g", type->custom_key_values.GetKeyValueFloat("threat_value", 0.0f));
    String levels[kLevelColumns];
    LevelThreats(type, levels);
    const char* cells[kColumnCount] = {type->display_name.c_str(), damage, threat};
    for (int i = 0; i < kLevelColumns; i++) cells[3 + i] = levels[i].c_str();
    for (int column = kFirstBiomeColumn; column < kColumnCount; column++) {
        cells[column] = HasBiome(type, columnTitles[column]) ? "X" : "";
    }
    currentColumn = 0;
    for (const char* text : cells) {
        DrawCell(text ? text : "", x, y, s);
        x += columnWidths[currentColumn] * s;
        currentColumn++;
    }
}

void ScreenEnemyInfo::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenEnemyInfo::OnClick(UIComp* comp) {
    (void)comp;
    return false;
}
