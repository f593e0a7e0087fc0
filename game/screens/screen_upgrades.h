// The upgrade shop "Upgrades": one card per upgrade of the upgrade table with its value, level
// jewels and the next level's price; a click (or, on touch, the purchase button) buys a level.
#pragma once

#include <stdint.h>

#include "framework/screens/screen.h"

class UIComp;
struct dr_event_t;

class ScreenUpgrades : public Screen {
public:
    static constexpr const char* kScreenName = "Upgrades";
    // The cards are named "upgrade_%d" by the upgrade's position in the table.
    static constexpr const char* kCardPrefix = "upgrade_";
    static constexpr float kCardSize = 110.0f;
    // The help panel's width, and its least height.
    static constexpr float kPanelWidth = 330.0f;
    static constexpr float kPanelMinHeight = 130.0f;

    // Named "Upgrades"; its UI is "ui/Upgrades.xml".
    ScreenUpgrades();

    // ---- Screen operations. ----
    bool OnLoad() override;
    void OnDraw() override { DrawComponents(); }
    // A card: its price line, border, level jewels, value and name.
    void OnDrawComp(UIComp* comp) override;
    // With the touch layout: the selector pulses over the selected card and the purchase
    // button shows while a card is selected on a touch device.
    void OnUpdate(float dt) override;
    // The open sound, the cards built again and the coins shown.
    void OnEnter() override;
    // The close sound; the world state saved and player 0's stats applied again.
    void OnBeforeLeave() override;
    void OnBackAction() override;
    // A card hovered becomes the selected card and shows its help panel.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    // "touch_purchase" and the cards; true when a card took the click.
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t*) override { return false; }
    void OnScreenMessage(const char*, const char*) override {}

    // ---- The cards. ----
    // The help panel put aside and hidden, the old cards removed, one card per upgrade of
    // "upgrades.xml" (none when its array is missing).
    void BuildUpgradeList();
    // The card "upgrade_<index>" of the upgrade under the parent; null when it cannot be made.
    UIComp* CreateUpgradeButton(int32_t index, UIComp* parent, const char* id);
    // One level of the upgrade when it is defined, available and the coins cover its price
    // (the price's fraction is not paid); otherwise the fail sound and no change.
    void BuyUpgrade(const char* id);
    // A row of n jewel slots centred on x: the character's own levels, then the bought ones;
    // levels bought past the limit as a boost mark "+extra" after the last filled jewel.
    static void DrawLevelJewels(int32_t n, int32_t bought, int32_t skill, int32_t extra, float x, float y);
    // Whether the component is a card: named "upgrade_..." with a defined upgrade as its user
    // string (the help panel and the aligner share the prefix but are no cards).
    static bool IsCard(const UIComp* comp);

    // The card last hovered (or tapped with the touch layout); null for none.
    UIComp* selected_card = nullptr;

private:
    void DrawCard(UIComp* card);
    void ShowHelpPanel(UIComp* card);
    void RefreshCoins();
};
