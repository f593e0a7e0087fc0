// The developer screen "Cheats" for bending the game's rules while playing: god mode, enemy coin
// drops, aim assist, cinema mode (no HUD, no UI, walls opaque), the camera smoothing, healing
// the players, a bloodstone, chosen items and affixes (or two very strong items) spawned at the
// first living player, and AI behaviours switched off one by one for every actor. The switches
// live in the game's settings cache, where the game code reads them; nothing is saved. The game
// input pushes the screen with Control + 1 in developer mode.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/screens/screen.h"

class GXItem;
class GXItemAffix;
class UIComp;

// UI file "ui/Cheats.xml": check boxes "godmode", "enemy_coins", "autoaim",
// "autoaim_offscreen", "cinema", the filter pairs "cb_perks_items"/"cb_others_items" and
// "cb_perks_affixes"/"cb_others_affixes" (which do not toggle themselves: the screen does),
// drop-down lists "items" and "affixes", the edit box "cam_lerp", the text "lvl", the button
// "rarity" showing a rarity name, the buttons "heal", "bloodstone", "gen_i", "gen_a",
// "mega_items", "all_beh", "plus", "minus", and the aligner "behalign" for the behaviour
// check boxes.
class ScreenCheats : public Screen {
public:
    static constexpr const char* kName = "Cheats";
    static constexpr const char* kItemTypesFile = "items/item_types.xml";
    static constexpr const char* kAffixesFile = "items/affixes.xml";
    static constexpr int32_t kMegaItemLevel = 100000;

    ScreenCheats();
    ~ScreenCheats() override = default;

    // The UI from "ui", both type lists, the two aim-assist boxes ticked and the behaviour
    // check boxes.
    bool OnLoad() override;
    // "cam_lerp" shows the camera smoothing factor.
    void OnEnter() override;
    // The camera smoothing factor becomes the number in "cam_lerp" (1.0 for an empty text).
    void OnLeave() override;
    void OnBackAction() override;
    // Behaviour boxes, "all_beh", the "cb_" filters, then the named actions; true when the
    // name was one of the screen's.
    bool OnClick(UIComp* comp) override;

    // The drop-down list of that name emptied and filled with the database's types (id, display
    // name) sorted by display name, perks (slot GLOBAL) and the other types left out while the
    // list's filter boxes say so.
    void FillTypeDropDown(const char* database_file, const char* list_name);
    // One ticked check box per registered AI behaviour, in registry order, in "behalign".
    void AddBehaviorCheckboxes();

    // What "gen_i" spawns: a new item of the type at the level; a "TRINKET" gets one trinket
    // affix (level 1, rarity 1) of a type picked with the game's generator. Null when the
    // database has no such item type.
    static GXItem* MakeItem(const char* type_id, int32_t level);
    // What "gen_a" spawns: an affix of the type with the level and rarity its slot allows (see
    // the source). Null when there is no affix type of that id.
    static GXItemAffix* MakeAffix(const char* type_id, int32_t level, int32_t rarity);

    // The check boxes made by AddBehaviorCheckboxes (the screen's UI set owns them).
    Array<UIComp*> behavior_checkboxes;
    // The state "all_beh" last set, for the whole run.
    static bool all_behaviors_on;

private:
    bool IsBehaviorCheckbox(const UIComp* comp) const;
    void SetBehaviorSwitch(UIComp* checkbox);
    void ToggleFilter(UIComp* comp);
    void StepLevel(int32_t step);
    void CycleRarity();
    void SetCinemaMode(bool on);
    void HealPlayers();
    void GenerateItem();
    void GenerateAffix();
    void SpawnMegaItems();
};
