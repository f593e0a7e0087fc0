// The "StashEquippedInfo" screen: the panel of the item a player wears, shown over the stash
// while the stash is open.
#pragma once

#include "framework/screens/screen.h"

class GXItem;

class ScreenStashEquippedInfo : public Screen {
public:
    static constexpr const char* kName = "StashEquippedInfo";

    // Named "StashEquippedInfo"; its UI ("item_info", where the panel goes) is
    // "ui/StashEquippedInfo.xml".
    ScreenStashEquippedInfo();

    bool OnLoad() override;
    // The components, then (with an item and "item_info") the depth buffer cleared and the
    // item's panel drawn into "item_info".
    void OnDraw() override;
    // The game's menu-open sound.
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnEvent(const dr_event_t*) override { return false; }
    // "item": the item to show (not owned).
    void OnScreenPointer(const char* key, void* value) override;

    const GXItem* item = nullptr;
};
