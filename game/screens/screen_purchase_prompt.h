// The purchase prompt "PurchasePrompt": asks the players to confirm unlocking a locked quest with
// in-game currency (bloodstones when the quest has a bloodstone price, else coins); buying pays,
// adds the quest to the world's unlocked quests and tells the world map to refresh its quests.
#pragma once

#include <cstdint>

#include "framework/screens/screen.h"

class Quest;

class ScreenPurchasePrompt : public Screen {
public:
    static constexpr const char* kName = "PurchasePrompt";

    // Named "PurchasePrompt"; the UI is loaded from "ui/PurchasePrompt.xml" when preloaded.
    ScreenPurchasePrompt();

    bool OnLoad() override;
    void OnDraw() override;
    // Draws nothing of its own: the drawing alpha follows the screen's transition, then back to 1.
    void OnDrawComp(UIComp* comp) override;
    void OnEnter() override;
    // "buy"; every click counts as not handled.
    bool OnClick(UIComp* comp) override;
    // Consumes no input.
    bool OnEvent(const dr_event_t* event) override;
    // "quest_to_purchase": the quest to unlock (not owned), then a refresh.
    void OnScreenPointer(const char* key, void* value) override;

    // The prompt's text and whether "buy" is active (nothing without a quest).
    void Refresh();
    // Pays the price, unlocks the quest and tells "WorldMap"; false when it could not be bought.
    bool Buy();

    Quest* quest = nullptr;
};
