// The stash's action dialog "StashActionDialog": one item nobody wears, its card, a sell button
// with the price and an equip button per saved player; the choice goes back to the stash.
#pragma once

#include <cstdint>

#include "framework/screens/screen.h"

class GXItem;
struct dr_event_t;

class ScreenStashActionDialog : public Screen {
public:
    static constexpr const char* kName = "StashActionDialog";
    static constexpr const char* kStashScreen = "Stash";
    static constexpr int32_t kEquipButtons = 4;

    // Named "StashActionDialog"; its UI is "ui/StashActionDialog.xml".
    ScreenStashActionDialog();

    bool OnLoad() override;
    // The components, then the item's card in "item_info" on a cleared depth buffer.
    void OnDraw() override;
    // The open sound, the sell button's price and the equip buttons for the saved players.
    void OnEnter() override;
    // The item and the card are forgotten.
    void OnLeave() override;
    void OnBackAction() override;
    // "equip_<player>" and "sell" answer the stash and close the dialog.
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t*) override { return false; }
    // "sell_price": the price shown, as decimal text.
    void OnScreenMessage(const char* key, const char* value) override;
    // "item": the stash's item (not owned).
    void OnScreenPointer(const char* key, void* value) override;

    // One saved player: a single "EQUIP" button under "aligner_1" beside the card (or
    // "aligner_2" without it); otherwise one "EQUIP_FOR_PLAYER" button per saved player.
    void RefreshEquipButtons();

    bool card_shown = false;
    const GXItem* item = nullptr;
    int32_t sell_price = 0;

private:
    // The text between the first "_" and the next one (or the end) of the button's name.
    static String PlayerTextOf(const char* name);
};
