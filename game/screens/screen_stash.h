// The stash "Stash": every item the players own, in pages of 24 slots, filtered by equipment
// slot; items nobody wears are sold (one through the action dialog, or all at once) or equipped.
#pragma once

#include <cstdint>

#include "framework/screens/screen.h"

class GXItem;
class UIComp;
struct dr_event_t;

class ScreenStash : public Screen {
public:
    static constexpr const char* kName = "Stash";
    static constexpr const char* kDialogScreen = "StashActionDialog";
    static constexpr const char* kEquippedInfoScreen = "StashEquippedInfo";
    static constexpr int32_t kPageSize = 24;
    // The filter that shows every slot.
    static constexpr int32_t kAllSlots = 6;
    // Gamepad 0's shoulder buttons turn the pages.
    static constexpr int32_t kPrevPageKey = 824;
    static constexpr int32_t kNextPageKey = 825;
    // Blank slots count down from here, so they never name a stash entry.
    static constexpr int32_t kFirstBlankIndex = 2147483647;

    // Named "Stash"; its UI is "ui/Stash.xml".
    ScreenStash();

    bool OnLoad() override;
    // The depth buffer cleared (the slots draw 3D models), then the components.
    void OnDraw() override;
    // A slot: its item or the blank picture, and "EQUIPPED" in the wearer's colour.
    void OnDrawComp(UIComp* comp) override;
    // The page buttons without the gamepad, the shoulder hints with it.
    void OnUpdate(float dt) override;
    // All slots, page 0, the open sound and the page built.
    void OnEnter() override;
    // The close sound; the item information overlay goes.
    void OnBeforeLeave() override;
    // The profiles are saved (sales and equips changed them).
    void OnLeave() override;
    void OnBackAction() override;
    // On the top screen: the hovered item slot's information at the slot.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompRemoved(UIComp* comp) override;
    // The dialog or the equipped item's screen above: the item information overlay goes.
    void OnScreenPushedAbove(Screen* above) override;
    // Item slots, "prev", "next", "filter" and "sell_all"; never takes the click.
    bool OnClick(UIComp* comp) override;
    // Gamepad 0's shoulder buttons turn pages; every event goes on to the screen manager.
    bool OnEvent(const dr_event_t* event) override;
    // "equip" (player 0-3 as text) and "sell" from the dialog, "sell_all_confirm" from the popup.
    void OnScreenMessage(const char* key, const char* value) override;

    // The filter button's text, "sell_all", the page number (the page clamped to the last one)
    // and the page's slot buttons under "stash_marker", blanks filling the page.
    void RefreshPage();
    void RefreshFilterButton();
    // Every item nobody wears is sold, from the last entry; one sale sound when any was sold.
    void SellAllUnequipped();
    // The player 0-3 whose saved equipment holds an item of the same uid; -1 for none.
    static int32_t FindEquippingPlayer(const GXItem* item);

    // The last page index for the filter: 0 for up to 24 matching entries.
    int32_t GetLastPage() const;
    // The filter after the current one that some entry's slot matches; all slots in the end.
    int32_t GetNextFilter() const;
    // Whether the stash entry is shown with the filter.
    bool MatchesFilter(int32_t entry) const;
    // Whole decimal text only; -1 for anything else.
    static int32_t ParseIndex(const char* text);

    int32_t filter = kAllSlots;
    // The slot whose information the overlay shows; none otherwise.
    UIComp* hovered = nullptr;
    // The stash item the action dialog is about; the stash's own, not owned here.
    GXItem* selected_item = nullptr;
    int32_t page = 0;

private:
    void ClickSlot(UIComp* comp);
    void AskToSellAll();
    void ShowEquippedNotice(GXItem* item);
    void OpenDialog(GXItem* item);
    // The selected item when it is still one of the stash's entries; else the selection goes.
    GXItem* SelectedStashItem();
    void EquipSelected(int32_t player);
    // Coins and money gained for the item, then the stash entry of its uid deleted.
    void Sell(GXItem* item, bool with_sound);
    void TurnPage(int32_t step);
    void DrawEquippedLabel(UIComp* comp, int32_t player) const;
};
