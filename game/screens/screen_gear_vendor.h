// The gear vendor "GearVendor": the hub's coin shop. It offers one newly built item per kind of
// equipment the player has found, the same stock all world day; buying goes through the item
// picker, which charges the coins and tells the vendor the offer was sold.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "framework/screens/screen.h"
#include "game/items/item_preview.h"

class GXItem;
class UIComp;

class ScreenGearVendor : public Screen {
public:
    static constexpr const char* kScreenName = "GearVendor";
    // The prefix of the offer buttons, which are named "item_%d" by offer index.
    static constexpr const char* kOfferPrefix = "item_";
    // A day's seed step: the seed of position i on day d is creation time + i - d * kDaySeedStep.
    static constexpr int32_t kDaySeedStep = 10000;

    // Named "GearVendor"; its UI is "ui/GearVendor.xml".
    ScreenGearVendor();
    // The offered items are destroyed with the screen.
    ~ScreenGearVendor() override;

    // ---- Screen operations. ----
    bool OnLoad() override;
    // The depth buffer cleared (the item models draw in 3D), then the components.
    void OnDraw() override;
    // An offer button: its slot picture and the price line.
    void OnDrawComp(UIComp* comp) override;
    // The menu-open sound; the stock rebuilt from scratch and the buttons made again.
    void OnEnter() override;
    // The menu-close sound; the item info overlay goes.
    void OnBeforeLeave() override;
    // The profiles are saved (a sale changed the world state).
    void OnLeave() override;
    void OnBackAction() override;
    // On the top screen: the hovered offer's item information at the button.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    // On the top screen, without the touch layout: the information of the left button goes.
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    // Another screen above (the picker): the item info overlay goes.
    void OnScreenPushedAbove(Screen* above) override;
    // "touch_purchase", the offer buttons and the developer's "cheat_unlock".
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t*) override { return false; }
    // "purchase" (from the item info overlay) and "sold" (from the item picker).
    void OnScreenMessage(const char* key, const char* value) override;

    // ---- The stock. ----
    // One offer per non-trinket generatable item type, filled while found types remain at the
    // same position, seeded per position and world day; offers sold today stay empty.
    void BuildStock();
    // "day_num", the offer buttons under "vendor_aligner" (an empty offer's is inactive),
    // "coins" and "empty_note", shown while no offer holds an item (nothing found yet, or all
    // sold today), so that the shop says why its shelves are bare.
    void BuildOfferButtons();
    // The offer's button "item_%d" under the parent; null when it cannot be made.
    UIComp* CreateOfferButton(int32_t index, UIComp* parent);
    // The offer of the number in the text goes to the item picker when the coins reach its
    // price; otherwise nothing happens.
    void Purchase(const char* user_string);
    // Every offered and sold item destroyed and the offers emptied.
    void ClearOffers();

    // The item an offer holds; null for an empty offer or an index out of range.
    const GXItem* GetOfferItem(int32_t index) const;
    int32_t GetOfferCount() const { return offers.Count(); }
    // The price line under an offer: red when the coins fall short of the price, else yellow.
    static String BuildPriceLine(int32_t price, int32_t coins);
    // The player's coins ("COIN"); 0 without a world state.
    static int32_t GetCoins();
    // The world day ("WS_TIME"); 0 without a world state.
    static int32_t GetWorldDay();

    // The component whose item information is open; none otherwise.
    UIComp* info_anchor = nullptr;
    // The offer the player last tried to buy; -1 none.
    int32_t selected_offer = -1;
    // One per offer position; the items are the screen's own.
    Array<ItemSlotDisplay> offers;
    // The actor that receives bought items (player 0).
    StageObjectHandle collector;
    // Sold offers' items, kept until the stock is rebuilt (other screens may still show them).
    Array<GXItem*> sold_items;

private:
    void ShowCoins();
    void DrawPrice(UIComp* comp, const GXItem* item) const;
    // Records the sold offer in the world state's sold list of the current day.
    void RecordSale(int32_t index);
    void OnSold();
};
