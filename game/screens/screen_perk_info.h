// The perk collection "PerkInfo": one framed icon for every perk of the game in display order;
// perks already seen show their icon, a tick once taken from a chest and their info on hover.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "framework/screens/screen.h"

class AffixType;
struct dr_bitmap_t;

class ScreenPerkInfo : public Screen {
public:
    static constexpr const char* kName = "PerkInfo";
    // The buttons the screen builds: "perk_<position in display order>".
    static constexpr const char* kButtonPrefix = "perk_";
    static constexpr const char* kButtonTemplate = "InvisibleButton";
    static constexpr float kButtonSize = 77.0f;
    static constexpr float kButtonScale = 0.8f;

    // Named "PerkInfo"; its UI ("aligner", the buttons' container) is "ui/PerkInfo.xml".
    ScreenPerkInfo();

    // ---- Screen operations. ----
    // The UI, then every GLOBAL perk of any difficulty sorted in display order.
    bool OnLoad() override;
    // On a clear depth buffer.
    void OnDraw() override;
    // A perk button: the framed icon and its check box (seen perks) or the placeholder, and
    // the co-op label of perks that need two players or more.
    void OnDrawComp(UIComp* comp) override;
    // The opening sound, the taken perks read again, one button per perk.
    void OnEnter() override;
    // The closing sound; the "ItemInfo" overlay goes.
    void OnBeforeLeave() override;
    // The perk buttons go.
    void OnLeave() override;
    void OnBackAction() override;
    // Only while this screen is the top: a seen perk's button shows its "ItemInfo" overlay.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    // Only while this screen is the top: leaving the button the overlay follows closes it.
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    // A screen pushed above closes the overlay.
    void OnScreenPushedAbove(Screen* above) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // Whether a comes before b: the perk the game setting DEFAULT_CHARACTER_PERK names first,
    // then the larger damage group, then fewer required players, then the lower forced rarity.
    static bool ComparePerkDisplayOrder(const AffixType* a, const AffixType* b);
    // The damage type a perk is grouped by: its required capability's damage type, else the
    // resistable type of that capability's status effect, else its own damage type.
    static int32_t GetDamageGroup(const AffixType* perk);

    UIComp* tooltip_owner = nullptr;  // the button the overlay follows
    Array<AffixType*> perks;          // display order
    Array<const AffixType*> taken_perks;

private:
    bool IsTop() const;
    bool IsTaken(const AffixType* perk) const;
    void CreatePerkButton(UIComp* aligner, AffixType* perk, int32_t index);
    void DrawCheckBox(UIComp* comp, bool taken) const;
    void DrawCoopLabel(UIComp* comp) const;

    dr_bitmap_t* checkbox_full = nullptr;
    dr_bitmap_t* checkbox_empty = nullptr;
};
