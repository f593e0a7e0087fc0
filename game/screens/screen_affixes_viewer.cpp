// The affixes overview: the filters and slot counts, the icon usage log and the table drawn from
// the item database every frame.
#include "game/screens/screen_affixes_viewer.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/status_effects.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/damage_types.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/game_screens.h"

namespace {

const int kAlignVerticalCentre = 4;
const int kDamageTypeColumn = 5;
const int kMinDifficultyColumn = 7;
// The row under the mouse, and the grey of a minimum difficulty of 0 or less.
const float kHoverColor[3] = {0.4f, 1.0f, 0.4f};
const float kNoMinimumGrey = 0.3f;
// The colour of a damage type without one of its own.
const float kDamageGrey = 0.6f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

dr_font_t* Font() {
    dr_font_t* font = GloomkinGame::Instance().resources.font_small;
    return font ? font : Screens().small_font;
}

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

// Names and descriptions come from data files: always measured and drawn as plain text.
float TextWidth(const char* text) {
    dr_graphics_api_t* g = Graphics();
    return g && g->DR_Graphics_GetTextWidth ? g->DR_Graphics_GetTextWidth(Font(), "%s", text) : 0.0f;
}

void DrawText(const char* text, float x, float y) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(Font(), &x, &y, "%s", text);
}

float MouseY() { return dr && dr->DR_GetKeyStatef ? dr->DR_GetKeyStatef(DRI_KEY_MOUSE_Y) : 0.0f; }

void ReleaseList(dr_string_list_t* list) {
    if (!list) return;
    if (dr && dr->DR_ReleaseStringList) {
        dr->DR_ReleaseStringList(list);
    } else {
        DR_ReleaseStringList(list);
    }
}

bool Named(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.c_str(), name) == 0; }

}  // namespace

const int32_t ScreenAffixes::kSlots[kSlotCount] = {ITEM_SLOT_WEAPON, ITEM_SLOT_TORSO,   ITEM_SLOT_HEAD,
                                                   ITEM_SLOT_BOOTS,  ITEM_SLOT_TRINKET, ITEM_SLOT_GLOBAL};

ScreenAffixes::ScreenAffixes() { SetName(kName); }

bool ScreenAffixes::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenAffixes::OnEnter() {
    CheckIconUsage();
    RefreshPanel();
}

void ScreenAffixes::OnBackAction() { Screens().PopScreen(this); }

Array<AffixType*> ScreenAffixes::ShownTypes(int32_t slot) const {
    return ItemDatabase::Instance().GetAffixTypesForSlot(slot, difficulty_filter, booth_mode);
}

void ScreenAffixes::RefreshPanel() {
    ScreenManager& screens = Screens();
    if (UIComp* booth = GetComp("booth")) booth_mode = screens.GetCheckboxValue(booth, false);
    if (difficulty_filter < 0) {
        screens.SetCompText(GetComp("diff"), "any");
    } else {
        screens.SetCompText(GetComp("diff"), "%d", difficulty_filter);
    }
    int total = 0;
    for (int32_t slot : kSlots) {
        const int count = ShownTypes(slot).Count();
        const char* name = GetItemSlotName(slot);
        const String id = String::Format("slot_%s", name);
        screens.SetCompText(GetComp(id.c_str()), "%s: %d", name, count);
        total += count;
    }
    UIComp* field = GetComp("tf");
    UIComp* rows = GetComp("draw");
    if (field && rows && field->type == UICOMP_TOUCHFIELD) {
        static_cast<UICompTouchField*>(field)->SetContentHeight(row_height * static_cast<float>(total) *
                                                                    rows->final_scale +
                                                                10.0f);
    }
}

void ScreenAffixes::CheckIconUsage() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    Array<AffixType*> with_icons = ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_TRINKET, -1, false);
    for (AffixType* type : ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false)) {
        with_icons.Add(type);
    }
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(kIconFolder, "*.*", false);
    if (!files) return;
    Array<const char*> used, unused;
    for (int i = 0; files->items && i < files->count; i++) {
        const char* file = files->items[i];
        if (!file) continue;
        bool in_use = false;
        for (const AffixType* type : with_icons) {
            if (!type->icon || type->icon_name.IsEmpty()) continue;
            if (strstr(type->icon_name.c_str(), file)) {
                in_use = true;
                break;
            }
        }
        (in_use ? used : unused).Add(file);
    }
    if (dr->DR_DebugPrint) {
        for (const char* file : used) dr->DR_DebugPrint("icon in use: %s", file);
        for (const char* file : unused) dr->DR_DebugPrint("icon NOT in use: %s", file);
    }
    ReleaseList(files);
}

bool ScreenAffixes::OnClick(UIComp* comp) {
    if (Named(comp, "diff_minus")) {
        difficulty_filter = difficulty_filter >= 0 ? difficulty_filter - 1 : -1;
    } else if (Named(comp, "diff_plus")) {
        difficulty_filter++;
    } else if (!Named(comp, "booth")) {
        return false;
    }
    RefreshPanel();
    return false;
}

int32_t ScreenAffixes::GetShownDamageType(const AffixType* type) {
    if (!type) return 0;
    if (type->status_effect.IsEmpty()) return type->damage_type;
    // An unknown id is reported by the lookup, which answers with the first record of kind 0.
    const StatusEffectType* effect = StatusEffectType::GetStatusEffectType(type->status_effect.c_str());
    return effect ? effect->resistable_type : 0;
}

void ScreenAffixes::GetCellTexts(const AffixType* type, String cells[kCellCount]) {
    cells[0] = GetItemSlotName(type->slot);
    cells[1] = type->name;
    cells[2] = FormattedTextAsShown(type->GetDescription(1, 1).c_str());
    cells[3] = type->no_leveling ? "No" : "Yes";
    cells[4] = type->forced_rarity == 0 ? "Any" : GetRarityName(type->forced_rarity);
    if (type->base_damage > 0.0f) {
        const char* damage = GetDamageTypeName(GetShownDamageType(type));
        cells[5] = damage ? damage : GetDamageTypeName(0);
    } else {
        cells[5] = "-";
    }
    cells[6] = type->trigger_event_text;
    cells[7] = String::Format("%d", type->difficulty_level_min);
    cells[8] = String::Format("%d", type->difficulty_level_max);
}

void ScreenAffixes::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    const bool titles = Named(comp, "titles");
    if (!titles && !Named(comp, "draw")) return;
    const float s = comp->final_scale;
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    SetTextTransform(s);
    SetTextAlign(kAlignVerticalCentre);
    if (titles) {
        SetColor(1.0f, 1.0f, 1.0f);
        DrawTitleRow(x, y, s);
        return;
    }
    for (int32_t slot : kSlots) {
        for (const AffixType* type : ShownTypes(slot)) {
            DrawAffixRow(type, x, y, s);
            y += row_height * s;
        }
    }
}

void ScreenAffixes::DrawTitleRow(float x, float y, float s) {
    for (int column = 0; column < kColumnCount; column++) {
        DrawText(column_titles[column], x, y);
        x += column_widths[column] * s;
    }
}

void ScreenAffixes::DrawCell(const char* text, float x, float y, float s) {
    SetTextWrapWidth(0.0f);
    const float area = (column_widths[current_column] - 20.0f) * s;
    SetTextTransform(s);
    const float fit = std::min(1.0f, std::max(0.1f, area / (TextWidth(text) + 5.0f)));
    SetTextWrapWidth(area);
    SetTextTransform(fit * s);
    DrawText(text, x, y);
}

void ScreenAffixes::DrawAffixRow(const AffixType* type, float x, float y, float s) {
    if (!type) return;
    const bool hovered = fabsf(MouseY() - y) < 10.0f * s;
    const float row[3] = {hovered ? kHoverColor[0] : 1.0f, hovered ? kHoverColor[1] : 1.0f,
                          hovered ? kHoverColor[2] : 1.0f};
    SetColor(row[0], row[1], row[2]);
    String cells[kCellCount];
    GetCellTexts(type, cells);
    current_column = 0;
    for (int column = 0; column < kCellCount; column++) {
        if (column == kDamageTypeColumn) {
            SetDrawColorForDamageType(GetShownDamageType(type), kDamageGrey, kDamageGrey, kDamageGrey, 1.0f);
        } else if (column == kMinDifficultyColumn) {
            const float shade = type->difficulty_level_min <= 0 ? kNoMinimumGrey : 1.0f;
            SetColor(shade, shade, shade);
        }
        DrawCell(cells[column].c_str(), x, y, s);
        if (column == kDamageTypeColumn || column == kMinDifficultyColumn) SetColor(row[0], row[1], row[2]);
        x += column_widths[current_column] * s;
        current_column++;
    }
}
