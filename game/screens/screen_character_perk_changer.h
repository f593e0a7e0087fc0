// The character perk altar "CharacterPerkChanger": at an altar a player pays bloodstones to replace
// the selected character's perk by one of up to four perks the altar offers and keeps.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"
#include "framework/screens/screen.h"
#include "game/modules/player_hud.h"

class AffixType;
class PlayerDataBase;
class SOActor;

class ScreenCharacterPerkChanger : public Screen {
public:
    static constexpr const char* kName = "CharacterPerkChanger";
    // The cards perk_0 .. perk_3.
    static constexpr int32_t kCardCount = 4;
    // The altar's keys of its stored offer ("force_perk_1" .. "force_perk_4") and of its light.
    static constexpr const char* kOfferKeyFormat = "force_perk_%d";
    static constexpr const char* kLightKey = "light";
    // The player data's number of cards shown, and its value when the key is missing.
    static constexpr const char* kCardLimitKey = "num_perk_picks";
    static constexpr int32_t kDefaultCardLimit = 2;

    // Named "CharacterPerkChanger"; its UI is "ui/CharacterPerkChanger.xml".
    ScreenCharacterPerkChanger();

    // ---- Screen operations. ----
    bool OnLoad() override;
    void OnDraw() override;
    // The offered perks' icons in their cards and the player's bars in "player_data".
    void OnDrawComp(UIComp* comp) override;
    // The cost, the opening sound, the player's bars, the altar's offer (drawn and stored on
    // the first opening) and the cards.
    void OnEnter() override;
    // Title and Text shown again.
    void OnLeave() override;
    void OnBackAction() override;
    // A card takes its perk; "close" closes; "reroll" draws a new offer for the developer.
    bool OnClick(UIComp* comp) override;
    // The developer's R rerolls in developer mode; every event counts as handled.
    bool OnEvent(const dr_event_t* event) override;
    // "player" (the paying player's actor) and "altar" (the altar actor).
    void OnScreenPointer(const char* key, void* value) override;

    // ---- The offer and the cards. ----
    // The cards from the offered perks, at most the player's card limit of them.
    void RefreshPerkCards();
    // A new random offer (not stored on the altar), for the developer.
    void RerollPerks();
    // Whether the player's carried bloodstones and the world's BLOODSTONE currency together
    // cover the cost; without a player nothing can be paid.
    bool CanPay() const;
    // The bloodstones the payer can spend: those its player data carries (a PLAYER actor only,
    // as the game core's payment takes them) plus the world's BLOODSTONE currency.
    static int64_t GetPayableBloodStones(SOActor* payer);

    const Array<const AffixType*>& GetOfferedPerks() const { return offered_perks; }
    int32_t GetCost() const { return cost; }

    // ---- Fields, in order. ----
    int32_t card_count = kCardCount;
    // The paying player's actor and the altar; weak, so an actor deleted while the screen is
    // open reads as none.
    StageObjectHandle player;
    StageObjectHandle altar;
    // One per filled card: 1 when its perk had been seen before the cards were filled.
    Array<uint8_t> seen_flags;
    Array<const AffixType*> offered_perks;
    PlayerHud player_hud;
    int32_t cost = 0;

private:
    // The offer stored on the altar, drawing and storing the slots it lacks.
    void ReadOrDrawOffer();
    // A character perk that is neither the current one nor already offered; null when none is
    // left.
    const AffixType* DrawOfferedPerk(const AffixType* current);
    void FillCard(int32_t index, const AffixType* perk, bool affordable);
    // The card's perk goes to the character and the altar is used up; false (nothing changes)
    // when it cannot be paid.
    bool TakePerk(UIComp* card);
    void UseUpAltar();
    SOActor* GetPlayer() const;
    SOActor* GetAltar() const;
    PlayerDataBase* GetPlayerData() const;
    void Close();
};
