// The "Trinkets" screen: one button per trinket type of the game, unlocked ones with their icon
// and an "EQUIPPED" label for each player who wears them; choosing one equips it on every player.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "framework/screens/screen.h"

class AffixType;

class ScreenTrinkets : public Screen {
public:
    static constexpr const char* kName = "Trinkets";
    // Unlocked buttons: "trinket_<position in the world state's unlocked list>"; locked ones:
    // "locked_<position among all trinket types>".
    static constexpr const char* kUnlockedPrefix = "trinket_";
    static constexpr const char* kLockedPrefix = "locked_";

    // Named "Trinkets"; its UI ("aligner", the buttons' container) is "ui/Trinkets.xml".
    ScreenTrinkets();

    // ---- Screen operations. ----
    // The one unlocked button when exactly one trinket is unlocked, else none.
    UIComp* GetDefaultFocusComp(ScreenPointer* pointer) override;
    bool OnLoad() override;
    // The locked placeholder, or the unlocked icon with its wearers' labels.
    void OnDrawComp(UIComp* comp) override;
    // The menu-open sound, then the buttons built again from the world state.
    void OnEnter() override;
    // The menu-close sound; the "ItemInfo" overlay goes.
    void OnBeforeLeave() override;
    // The live players get the chosen trinket.
    void OnLeave() override;
    void OnBackAction() override;
    // Only while this screen is the top: an unlocked button opens the overlay of its type.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    // Only while this screen is the top: leaving the button the overlay follows closes it.
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    // A screen pushed above closes the overlay.
    void OnScreenPushedAbove(Screen* above) override;
    // An unlocked button equips its trinket on every player (and returns to the loadout when
    // it is below); "cheat_all" unlocks every trinket, in developer mode only.
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t*) override { return false; }

    // ---- Pieces open for their tests. ----
    // The number after the first '_' of a name up to the next '_' (at most 1022 characters);
    // 0 when there is none or it is no number, held to the int32 range.
    static int32_t ReadNameNumber(const char* name);
    // The unlocked trinket type at the position of the world state's list; null outside it.
    static const AffixType* GetUnlockedType(int32_t index);
    // Every trinket type in database order, locked or not.
    static Array<AffixType*> GetAllTypes();

    UIComp* info_anchor = nullptr;   // the button the overlay follows
    UIComp* default_focus = nullptr;

private:
    bool IsTop() const;
    void ShowInfo(UIComp* comp);
    void BuildButtons();
    void Equip(const AffixType* type);
    void DrawLocked(UIComp* comp);
    void DrawUnlocked(UIComp* comp, const AffixType* type);
};
