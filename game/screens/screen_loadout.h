// The loadout screen "Loadout": one player at a time, dressed in a preview stage, with the
// player's bars, the five equipment slots' cards, the character's perk, the player's perks and
// the upgrade table's stat lines; the players are switched in turn, and new items arrive here.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"
#include "game/items/item_preview.h"
#include "game/modules/player_hud.h"
#include "game/screens/player_preview_stage.h"

class GXItem;
class PlayerData;
class UIComp;

class ScreenLoadOut : public Screen {
public:
    static constexpr const char* kName = "Loadout";
    // The stage shown when no biome was sent.
    static constexpr const char* kDefaultPreviewStage = "stages/default-player-preview.xml";

    // Named "Loadout"; its UI is "ui/Loadout.xml".
    ScreenLoadOut();
    // Takes the screen off the preview owners; the preview frees its stage with it.
    ~ScreenLoadOut() override;

    // ---- Screen operations. ----
    // The screen offers no default focus.
    UIComp* GetDefaultFocusComp(ScreenPointer*) override { return nullptr; }
    // The UI, the preview's owner registration and the world state's player slots.
    bool OnLoad() override;
    // The depth buffer cleared, then the components.
    void OnDraw() override;
    // "Preview", "player_hud_0", the "details_<slot>" cards, the character perk's card and the
    // perk entries' icons in the components whose user string is their number.
    void OnDrawComp(UIComp* comp) override;
    // The preview, the bars, the controller hints and the shown data's menu clock.
    void OnUpdate(float dt) override;
    // The open sound, the switcher, the preview and both panels built anew.
    void OnEnter() override;
    // The preview takes over the stage.
    void OnEnterFinished() override;
    // The preview dresses again (a trinket may have changed on a screen above).
    void OnBecameTop() override;
    // The close sound; the item information closes.
    void OnBeforeLeave() override;
    // The in-game flag clears and the preview is released.
    void OnLeave() override;
    void OnBackAction() override;
    // A perk button shows its perk's information; leaving it closes it again.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    // Another screen above: the item information closes.
    void OnScreenPushedAbove(Screen* above) override;
    // "close" (true), "item_TRINKET" on the world map, "prev", "next", the perk buttons and on
    // touch screens the slot cards; false for everything but "close".
    bool OnClick(UIComp* comp) override;
    // Stick and pad focus the only perk button; the back button closes; the shoulders switch
    // players. Every event counts as handled.
    bool OnEvent(const dr_event_t* event) override;
    // "set_player_index", "biome", "modify", "in_game".
    void OnScreenMessage(const char* key, const char* value) override;
    // "item_selected", "item_removed" (GXItem), "perk" (GXItemAffix); null is ignored.
    void OnScreenPointer(const char* key, void* value) override;

    // ---- What the screen shows and decides. ----
    // The player shown: the stats applied, the bars bound, the title "Player <n>". An index
    // outside the four player slots is held to them.
    void SetPlayerIndex(int32_t index);
    // The previous or next player in turn, wrapping; nothing with one player or none.
    void PreviousPlayer();
    void NextPlayer();
    // The perk entries as the live player's inventory sends them, and a button for each.
    void BuildPerkPanel();
    // The upgrade table's stat lines for the shown data and the character's name; "-" for both
    // without a character.
    void BuildStatsPanel();
    // The slot named between the first '_' and the next (or the end); 6 (none) without '_'.
    static int32_t GetSlotFromName(const char* name);
    // The live player's data for an index below the live player count, else the world state's
    // record of the slot; null when there is neither.
    PlayerData* GetShownData() const;
    // The live players in a running game (in-game flag), else the saved players.
    int32_t GetSwitchablePlayerCount() const;
    // The number a component's user string holds (digits only), or -1.
    static int32_t GetUserNumber(const UIComp* comp);

    // ---- Fields. ----
    PlayerPreviewStage preview;
    PlayerHud hud;
    int32_t player_index = 0;
    String biome;
    bool modify = false;
    bool in_game = false;
    // The component whose item information is open; null otherwise.
    UIComp* info_anchor = nullptr;
    // One per perk of the shown player, each holding its perk (the "perk" messages' affixes).
    Array<ItemSlotDisplay> perk_entries;
    // The buttons made for the perk entries, in the same order; the UI set owns them.
    Array<UIComp*> perk_buttons;
    int32_t switchable_players = 1;

private:
    void SwitchTo(int32_t index);
    UIComp* CreatePerkButton(UIComp* aligner, int32_t number);
    void AddStatLine(UIComp* aligner, float scale_multiplier, const char* text, bool fitted);
    void RemoveTemporaryComponents();
    void CloseItemInfo();
    void FocusOnlyPerkButton();
    void ShowPerkInfo(UIComp* comp);
    void ShowSlotItemInfo(UIComp* comp);
    void SelectItem(GXItem* item);
};
