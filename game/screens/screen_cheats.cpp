// The cheats screen: its switches written into the game's settings cache, the type lists and
// their filters, the behaviour check boxes and the actions on the players and their stage.
#include "game/screens/screen_cheats.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "game/items/affix_type.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/wall_culler_module.h"
#include "game/modules/world_state_base.h"

namespace {

const int kKeyControl = 17;

ScreenManager& Screens() { return ScreenManager::Instance(); }
GloomkinGame& Game() { return GloomkinGame::Instance(); }

bool ControlHeld() { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyControl) != 0; }

// The stage the spawns go to: the active one, else the player's own.
Stage* SpawnStage(SOActor* player) {
    Stage* stage = Stage::GetActive();
    return stage ? stage : player->stage;
}

const float* PositionOf(const SOActor* player) { return player->transform.stage_position; }

// The item lies in the world at the player, or is deleted when no collectible could carry it.
void SpawnItemAt(GXItem* item, SOActor* player) {
    if (!item) return;
    const float* at = PositionOf(player);
    if (!item->SpawnCollectible(SpawnStage(player), at[0], at[1], at[2])) delete item;
}

void SpawnAffixAt(GXItemAffix* affix, SOActor* player) {
    if (!affix) return;
    const float* at = PositionOf(player);
    if (!affix->SpawnCollectible(SpawnStage(player), at[0], at[1], at[2])) delete affix;
}

// The number a text shows; 0 for an empty text.
int32_t NumberIn(const String& text) { return static_cast<int32_t>(atoi(text.c_str())); }

struct TypeLine {
    std::string id;
    std::string name;
};

// The rarity a "rarity" button shows: its name in the player's language, or its id.
int32_t ShownRarity(const String& text) {
    const char* shown = text.c_str() ? text.c_str() : "";
    for (int32_t rarity = RARITY_COMMON; rarity <= RARITY_LEGENDARY; rarity++) {
        const String name = LocalizationManager::GetTextById(GetRarityName(rarity));
        if (strcmp(shown, GetRarityName(rarity)) == 0 || (name.c_str() && strcmp(shown, name.c_str()) == 0)) return rarity;
    }
    return GetRarityByName(shown);
}

// What the button shows for a rarity: a player's word, the empty value's id otherwise.
String RarityText(int32_t rarity) {
    if (rarity < RARITY_COMMON || rarity > RARITY_LEGENDARY) return String(GetRarityName(rarity));
    return LocalizationManager::GetTextById(GetRarityName(rarity));
}

}  // namespace

bool ScreenCheats::all_behaviors_on = true;

ScreenCheats::ScreenCheats() { SetName(kName); }

bool ScreenCheats::OnLoad() {
    LoadUI("ui");
    behavior_checkboxes.Clear();
    if (!ui_set) return true;
    FillTypeDropDown(kItemTypesFile, "items");
    FillTypeDropDown(kAffixesFile, "affixes");
    ScreenManager& screens = Screens();
    if (UIComp* button = GetComp("rarity")) {
        screens.SetCompText(button, "%s", RarityText(ShownRarity(screens.GetCompText(button, ""))).c_str());
    }
    if (UIComp* box = GetComp("autoaim")) screens.SetCheckboxValue(box, true);
    if (UIComp* box = GetComp("autoaim_offscreen")) screens.SetCheckboxValue(box, true);
    return true;
}

void ScreenCheats::OnEnter() {
    // The behaviour boxes are made on the first entry, on the main thread: making a component
    // touches the pointers, which the loading thread that loads the screen must not.
    if (behavior_checkboxes.Count() == 0) AddBehaviorCheckboxes();
    const GloomkinSettingsCache* cache = GetGloomkinSettingsCache();
    if (UIComp* box = GetComp("cam_lerp")) Screens().SetCompText(box, "%.3f", cache ? cache->camera_blend_rate : 1.0f);
}

void ScreenCheats::OnLeave() {
    GloomkinSettingsCache* cache = GetGloomkinSettingsCache();
    UIComp* box = GetComp("cam_lerp");
    if (!cache || !box) return;
    const String text = Screens().GetCompText(box, "");
    cache->camera_blend_rate = text.IsEmpty() ? 1.0f : static_cast<float>(atof(text.c_str()));
}

void ScreenCheats::OnBackAction() { Screens().PopScreen(this); }

void ScreenCheats::FillTypeDropDown(const char* database_file, const char* list_name) {
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(database_file);
    UIComp* comp = GetComp(list_name);
    if (!comp || comp->type != UICOMP_DROPDOWNLIST) return;
    UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
    list->RemoveAllLines();
    ScreenManager& screens = Screens();
    const UIComp* perks_box = GetComp(String::Format("cb_perks_%s", list_name).c_str());
    const UIComp* others_box = GetComp(String::Format("cb_others_%s", list_name).c_str());
    const bool hide_perks = perks_box && !screens.GetCheckboxValue(perks_box, true);
    const bool hide_others = others_box && !screens.GetCheckboxValue(others_box, true);
    std::vector<TypeLine> lines;
    for (int i = 0; database && i < database->GetArrayCount(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        if (!array || !array->GetId()) continue;
        const int32_t slot = GetItemSlotIndex(array->GetNodeValue("info", "slot"));
        if (slot == ITEM_SLOT_GLOBAL ? hide_perks : hide_others) continue;
        const char* name = array->GetNodeValue("info", "name");
        lines.push_back({array->GetId(), name ? name : ""});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TypeLine& a, const TypeLine& b) { return strcmp(a.name.c_str(), b.name.c_str()) < 0; });
    for (const TypeLine& line : lines) list->AddLine(line.id.c_str(), line.name.c_str());
}

void ScreenCheats::AddBehaviorCheckboxes() {
    behavior_checkboxes.Clear();
    ScreenManager& screens = Screens();
    // Making a component focuses it and picks it in the designer; neither is wanted here.
    UIComp* const focus = screens.pointers[0].focus;
    UIComp* const designer_selected = screens.designer_selected;
    UIComp* const aligner = GetComp("behalign");
    UIComp* const checkbox_template = screens.GetTemplate("InspectorCheckbox");
    for (int i = 0; i < AIBehavior::GetAIBehaviorCount(); i++) {
        const AIBehavior* behavior = AIBehavior::GetAIBehaviorAt(i);
        if (!behavior) continue;
        UIComp* comp = screens.CreateComponent(UICOMP_CHECKBOX, 0.0f, 0.0f, this);
        if (!comp) continue;
        if (checkbox_template) screens.ChangeComponentInheritTemplate(comp, checkbox_template);
        // Scaled with the window like the screen's other controls (a template keeps the made
        // component's own scale type).
        comp->scale_type = UI_SCALE_RELATIVE_TO_SCREEN_SIZE;
        comp->SetLocalize(false);
        comp->name = behavior->GetName();
        comp->UpdateNameHash();
        static_cast<UICompCheckbox*>(comp)->SetText("%s", behavior->GetName());
        screens.SetCheckboxValue(comp, true);
        if (aligner) comp->SetParent(aligner);
        comp->SetAlign(UI_ALIGN_VCENTER);
        comp->save_to_ui_xml = false;
        comp->Refresh();
        behavior_checkboxes.Add(comp);
    }
    screens.pointers[0].focus = focus;
    screens.designer_selected = designer_selected;
}

bool ScreenCheats::IsBehaviorCheckbox(const UIComp* comp) const {
    for (int i = 0; i < behavior_checkboxes.Count(); i++) {
        if (behavior_checkboxes[i] == comp) return true;
    }
    return false;
}

void ScreenCheats::SetBehaviorSwitch(UIComp* checkbox) {
    SettingsCache* cache = GameSettings::Instance().GetSettingsCache();
    if (!cache || !checkbox) return;
    cache->behavior_switches.SetKeyValueBoolean(checkbox->name.c_str(), Screens().GetCheckboxValue(checkbox, true));
}

bool ScreenCheats::OnClick(UIComp* comp) {
    if (!comp) return false;
    ScreenManager& screens = Screens();
    if (IsBehaviorCheckbox(comp)) {
        SetBehaviorSwitch(comp);
        return true;
    }
    const char* name = comp->name.c_str();
    if (strcmp(name, "all_beh") == 0) {
        all_behaviors_on = !all_behaviors_on;
        for (int i = 0; i < behavior_checkboxes.Count(); i++) {
            screens.SetCheckboxValue(behavior_checkboxes[i], all_behaviors_on);
            SetBehaviorSwitch(behavior_checkboxes[i]);
        }
        return true;
    }
    if (strncmp(name, "cb_", 3) == 0) {
        ToggleFilter(comp);
        return true;
    }

    GloomkinSettingsCache* cache = GetGloomkinSettingsCache();
    const bool ticked = screens.GetCheckboxValue(comp, false);
    if (strcmp(name, "mega_items") == 0) {
        SpawnMegaItems();
    } else if (strcmp(name, "godmode") == 0) {
        if (cache) cache->god_mode = ticked;
    } else if (strcmp(name, "enemy_coins") == 0) {
        if (cache) cache->enemy_coins = ticked;
    } else if (strcmp(name, "autoaim") == 0) {
        if (cache) cache->auto_aim = ticked;
    } else if (strcmp(name, "autoaim_offscreen") == 0) {
        if (cache) cache->auto_aim_onscreen_only = ticked;
    } else if (strcmp(name, "cinema") == 0) {
        SetCinemaMode(ticked);
    } else if (strcmp(name, "heal") == 0) {
        HealPlayers();
    } else if (strcmp(name, "bloodstone") == 0) {
        if (Game().world_state) Game().world_state->AddBloodStones(1);
    } else if (strcmp(name, "gen_i") == 0) {
        GenerateItem();
    } else if (strcmp(name, "gen_a") == 0) {
        GenerateAffix();
    } else if (strcmp(name, "rarity") == 0) {
        CycleRarity();
    } else if (strcmp(name, "plus") == 0) {
        StepLevel(ControlHeld() ? 10 : 1);
    } else if (strcmp(name, "minus") == 0) {
        StepLevel(ControlHeld() ? -10 : -1);
    } else {
        return false;
    }
    return true;
}

// The handler turns the filter over (the box does not toggle itself); one of the pair always
// stays ticked. Only the affix list is refilled; the item list keeps its lines until the UI is
// loaded again.
void ScreenCheats::ToggleFilter(UIComp* comp) {
    ScreenManager& screens = Screens();
    const bool ticked = !screens.GetCheckboxValue(comp, false);
    screens.SetCheckboxValue(comp, ticked);
    if (!ticked) {
        String partner = comp->name;
        if (strstr(partner.c_str(), "others")) {
            partner.Replace("others", "perks");
        } else {
            partner.Replace("perks", "others");
        }
        if (UIComp* other = GetComp(partner.c_str())) screens.SetCheckboxValue(other, true);
    }
    FillTypeDropDown(kAffixesFile, "affixes");
}

void ScreenCheats::StepLevel(int32_t step) {
    UIComp* box = GetComp("lvl");
    if (!box) return;
    ScreenManager& screens = Screens();
    int32_t level = NumberIn(screens.GetCompText(box, "")) + step;
    if (level < 1) level = 1;
    screens.SetCompText(box, "%d", level);
}

void ScreenCheats::CycleRarity() {
    UIComp* button = GetComp("rarity");
    if (!button) return;
    ScreenManager& screens = Screens();
    int32_t rarity = ShownRarity(screens.GetCompText(button, ""));
    if (rarity >= RARITY_COMMON && rarity <= RARITY_LEGENDARY) {
        rarity = rarity == RARITY_LEGENDARY ? RARITY_COMMON : rarity + 1;
    }
    screens.SetCompText(button, "%s", RarityText(rarity).c_str());
}

void ScreenCheats::SetCinemaMode(bool on) {
    if (GloomkinSettingsCache* cache = GetGloomkinSettingsCache()) cache->cinema_mode = on;
    if (Game().wall_culler) Game().wall_culler->SetEnabled(!on);
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("draw_ui", !on);
}

void ScreenCheats::HealPlayers() {
    PlayerManager& players = Game().players;
    for (int i = 0; i < players.GetPlayerCount(); i++) {
        SOActor* player = players.GetLivingPlayer(i);
        if (!player) continue;
        DamageRules::HealActor(player, player, player->attributes.max_hit_points);
        CombatAIStateView view;
        if (GetCombatAIStateView(player, &view) && view.shield_points && view.shield_points_max) {
            *view.shield_points = *view.shield_points_max;
        }
        players.RefreshPlayerBar(player);
    }
}

GXItem* ScreenCheats::MakeItem(const char* type_id, int32_t level) {
    ItemDatabase& items = ItemDatabase::Instance();
    GXItem* item = items.CreateItem(type_id, level, -1);
    if (!item || !type_id || strcmp(type_id, "TRINKET") != 0) return item;
    const Array<AffixType*> types = items.GetAffixTypesForSlot(ITEM_SLOT_TRINKET, -1, false);
    if (types.Count() == 0) return item;
    const uint32_t count = static_cast<uint32_t>(types.Count());
    const int index = count == 1 ? 0 : static_cast<int>(Game().random.Next() % count);
    const AffixType* type = types[index];
    if (type) item->AddAffix(items.CreateAffix(type->id, 1, RARITY_COMMON));
    return item;
}

// A perk takes the chosen rarity (common when none is chosen) at level 1; a trinket affix is
// level 1 and common; any other affix takes the entered level and is common.
GXItemAffix* ScreenCheats::MakeAffix(const char* type_id, int32_t level, int32_t rarity) {
    ItemDatabase& items = ItemDatabase::Instance();
    const AffixType* type = type_id ? items.GetAffixType(type_id) : nullptr;
    if (!type) return nullptr;
    int32_t used_level = level;
    int32_t used_rarity = RARITY_COMMON;
    if (type->slot == ITEM_SLOT_GLOBAL) {
        used_level = 1;
        if (rarity >= RARITY_COMMON && rarity <= RARITY_LEGENDARY) used_rarity = rarity;
    } else if (type->slot == ITEM_SLOT_TRINKET) {
        used_level = 1;
    }
    return items.CreateAffix(type_id, used_level, used_rarity);
}

void ScreenCheats::GenerateItem() {
    SOActor* player = Game().players.GetFirstLivingPlayer();
    UIComp* comp = GetComp("items");
    if (!player || !comp || comp->type != UICOMP_DROPDOWNLIST) return;
    const UICompDropDownList::Line* line = static_cast<UICompDropDownList*>(comp)->GetSelectedLine();
    if (!line) return;
    const int32_t level = NumberIn(Screens().GetCompText(GetComp("lvl"), ""));
    SpawnItemAt(MakeItem(line->id.c_str(), level), player);
}

void ScreenCheats::GenerateAffix() {
    SOActor* player = Game().players.GetFirstLivingPlayer();
    UIComp* comp = GetComp("affixes");
    if (!player || !comp || comp->type != UICOMP_DROPDOWNLIST) return;
    const UICompDropDownList::Line* line = static_cast<UICompDropDownList*>(comp)->GetSelectedLine();
    if (!line) return;
    ScreenManager& screens = Screens();
    const int32_t level = NumberIn(screens.GetCompText(GetComp("lvl"), ""));
    const int32_t rarity = ShownRarity(screens.GetCompText(GetComp("rarity"), ""));
    SpawnAffixAt(MakeAffix(line->id.c_str(), level, rarity), player);
}

void ScreenCheats::SpawnMegaItems() {
    SOActor* player = Game().players.GetFirstLivingPlayer();
    if (!player) return;
    for (const char* type_id : {"SWORD", "WIZARD_HAT"}) {
        SpawnItemAt(ItemDatabase::Instance().CreateItem(type_id, kMegaItemLevel, -1), player);
    }
}
