// The item picker "ItemPicker": an item a player walked onto, or bought at the gear vendor, next
// to the one worn in that slot; keep the old or take the new (a purchase equips copies and pays).
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/screens/multiplayer_screen_base.h"

class GXItem;
class PlayerData;
class SOActor;
struct dr_event_t;

class ScreenItemPicker : public MultiplayerScreenBase {
public:
    static constexpr const char* kName = "ItemPicker";
    static constexpr const char* kVendorScreen = "GearVendor";
    // Gamepad k's shoulder keys are these codes plus 64 k.
    static constexpr int kPrevKey = 824;
    static constexpr int kNextKey = 825;

    // Named "ItemPicker"; the UI is loaded from "ui/ItemPicker.xml" when the screen is preloaded.
    ScreenItemPicker();

    bool OnLoad() override;
    void OnDraw() override;
    // "old" and "new": the card of the old and of the new item, when there is one.
    void OnDrawComp(UIComp* comp) override;
    // Restricted to the collector (player 0 in shop mode), the item-picker sound, Refresh.
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    // "old" keeps the old item, "new" takes the new one, "prev"/"next" switch the buying player.
    bool OnClick(UIComp* comp) override;
    // Gamepad shoulder keys switch the buying player; every event is taken.
    bool OnEvent(const dr_event_t* event) override;
    // "collectible" and "collector": stage-object handle numbers as text.
    void OnScreenMessage(const char* key, const char* value) override;
    // "set_shop_item" (a GXItem the vendor keeps) and "collector_actor" (a player actor).
    void OnScreenPointer(const char* key, void* value) override;

    void Refresh();
    void RefreshPlayerSwitch();
    void KeepOld();
    void TakeNew();
    // -1 for "prev", +1 for "next"; only in shop mode with two or more saved players.
    void SwitchCollector(int direction);

    // "item:<what>:<type id>:<affix count>", the design event about the item.
    static String DesignEventText(const char* what, const GXItem* item);

    // The item offered now: the shop item, or the one the collectible still carries (none once
    // the collectible is gone or carries nothing).
    GXItem* GetNewItem() const;

    StageObjectHandle collectible;
    int32_t collector = -1;
    GXItem* old_item = nullptr;   // the collector's, not owned
    GXItem* new_item = nullptr;   // the shop item (the vendor's), not owned
    bool shop_mode = false;
    int32_t saved_player_count = 1;

private:
    // The player data the old item comes from: the saved record in shop mode, else the live one.
    PlayerData* CollectorData() const;
    void LogItemEvent(const char* what, const GXItem* item) const;
    void BuyNew();
    void PickUpNew();
};
