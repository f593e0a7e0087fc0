// The perk picker "PerkPicker": the perk cards a chest offers one player (the offer is stored on
// the chest); taking one gives the perk to the player's actor and uses the chest up.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/player_hud.h"
#include "game/screens/multiplayer_screen_base.h"

class AffixType;
class PlayerDataBase;
class SOActor;
struct dr_event_t;

class ScreenPerkPicker : public MultiplayerScreenBase {
public:
    static constexpr const char* kName = "PerkPicker";
    // The cards perk_0 .. perk_3.
    static constexpr int32_t kCardCount = 4;
    // Cards shown to a player without the key value "num_perk_picks".
    static constexpr int32_t kDefaultPicks = 2;
    // The level every taken perk is given at.
    static constexpr int32_t kPerkLevel = 1;
    // The longest number text read from a card's name; a longer one reads as card 0.
    static constexpr size_t kMaxNumberText = 1022;

    // Named "PerkPicker"; the UI is loaded from "ui/PerkPicker.xml" when the screen is preloaded.
    ScreenPerkPicker();

    // ---- Screen operations. ----
    bool OnLoad() override;
    // Title and Text shown again, the art notes hidden (the browsing flag stays).
    void OnEditModeToggled() override;
    void OnDraw() override;
    // The framed icon of each filled card; the player's bars into "player_data".
    void OnDrawComp(UIComp* comp) override;
    // The player's tint and input, the opening sound, the bars, the offer read from the chest.
    void OnEnter() override;
    // Browsing ends; the art notes hidden, Title and Text shown.
    void OnLeave() override;
    void OnBackAction() override;
    // "perk_<n>" takes that card's perk; "close" closes; "reroll" and "browse" are developer aids
    // (developer mode only).
    bool OnClick(UIComp* comp) override;
    // In developer mode R rerolls and B browses; every event is taken.
    bool OnEvent(const dr_event_t* event) override;
    // "interaction_id": the id of the chest's interaction that opened the screen (copied).
    void OnScreenMessage(const char* key, const char* value) override;
    // "player_data" (the looting player's PlayerDataBase) and "looted_actor" (the chest).
    void OnScreenPointer(const char* key, void* value) override;

    // ---- The cards. ----
    // Shows the offered perks on the cards, up to the player's number of picks (all four
    // while browsing); marks each shown perk seen, and its card new when it was not yet.
    void RefreshPerkCards();
    // A new random offer for the player (not stored on the chest).
    void RerollPerks();
    // Developer view: the next four perk and trinket types with their art notes.
    void BrowsePerks();
    void HideArtNotes();

    // The number after the first '_' of a name up to the next '_' ("perk_2" gives 2); 0 when
    // there is none, it is no number, or it is longer than kMaxNumberText characters.
    static int32_t ReadCardNumber(const char* name);
    // The chest's key of the offer slot n (1-4): "force_rarity_<id>_<n>" or "force_perk_<id>_<n>".
    static String RarityKey(const char* interaction_id, int32_t n);
    static String PerkKey(const char* interaction_id, int32_t n);

    SOActor* GetLootedActor() const;

    // ---- Fields. ----
    PlayerDataBase* player_data = nullptr;  // not owned
    StageObjectHandle looted_actor;         // the chest; empty once it is gone
    String interaction_id;
    // One per filled card, in card order: 1 when the perk was seen before this fill.
    Array<uint8_t> seen_flags;
    Array<String> offered_ids;
    // One per offer slot; a slot whose perk was unknown keeps its rarity here.
    Array<int32_t> offered_rarities;
    PlayerHud player_hud;
    int32_t browse_index = -1;
    bool browsing = false;

private:
    void ReadStoredOffer(SOActor* chest);
    // The chest's interaction of this screen is disabled; with no other enabled one it is used up.
    void UseUpChest(SOActor* chest);
    bool TakePerk(UIComp* card);
    void FillCard(int32_t index);
    void SetTitlesVisible(bool on);
    void Close();
};
