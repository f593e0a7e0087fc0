// The "ItemInfo" overlay: the panel of one item, affix or perk type next to the component under
// the pointer, kept inside the virtual screen, with a purchase button for touch play at the vendor.
#pragma once

#include "framework/screens/screen.h"

class AffixType;
class GXItem;
class GXItemAffix;
class UICompNinePatch;

class ScreenItemInfo : public Screen {
public:
    static constexpr const char* kName = "ItemInfo";
    // The one screen whose purchases the touch button answers.
    static constexpr const char* kVendorName = "GearVendor";

    // Named "ItemInfo"; its UI ("purchase", "info_marker", the nine-patch "panel" and the
    // custom-drawn "draw_marker..." components) is "ui/ItemInfo.xml".
    ScreenItemInfo();

    // ---- Screen operations. ----
    bool OnLoad() override;
    // Clears the depth buffer first, so the preview model of the panel lies over the screens below.
    void OnDraw() override;
    // A component named "draw_marker..." gets the panel of the item, else the affix, else the
    // perk type; the line width and drawing alpha go back to the UI defaults afterwards.
    void OnDrawComp(UIComp* comp) override;
    // Forgets the source screen; what is shown stays until the next opening replaces it.
    void OnLeave() override;
    // Pops the screen when it was pushed; as an overlay it does nothing.
    void OnBackAction() override;
    // "purchase" with a source screen: "purchase" = "ok" to it, then a pushed screen pops.
    bool OnClick(UIComp* comp) override;
    // Consumes no input: the overlay never takes the pointer from the screen below.
    bool OnEvent(const dr_event_t*) override { return false; }
    // "NotifyUpdate": Refresh.
    void OnScreenMessage(const char* key, const char* value) override;
    // "item", "affix", "affix_type" (not owned): the one thing shown, then Refresh;
    // "source_screen": the screen that opened the overlay (no refresh).
    void OnScreenPointer(const char* key, void* value) override;

    // ---- What the overlay decides. ----
    // The purchase button's visibility, then the marker placed so that the panel stays inside
    // the virtual screen. Missing components are passed over.
    void Refresh();
    // Affix count x 20 + 160 for a shown item that is no trinket; 130 otherwise.
    int32_t GetPanelHeight() const;
    // Whether the touch purchase button shows: a source screen named "GearVendor", the product
    // feature "MOBILE_UI" and touch input in use.
    static bool OffersPurchase(const Screen* source, bool mobile_ui, bool touch_in_use);

    Screen* source_screen = nullptr;  // not owned
    const GXItem* item = nullptr;
    const GXItemAffix* affix = nullptr;
    const AffixType* affix_type = nullptr;

private:
    void PlaceMarker(UIComp* marker, UICompNinePatch* panel) const;
};
