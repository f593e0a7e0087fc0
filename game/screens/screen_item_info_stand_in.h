// The "ItemInfo" overlay: the card of one item, affix or perk next to the component the item
// info tooltip follows, drawn through the item information panel.
#pragma once

#include "framework/screens/screen.h"

class AffixType;
class GXItem;
class GXItemAffix;

// stand-in(game_screens): the item information screen is not built yet; this one only keeps
// what the tooltip sends and draws that one card at its marker.
class ScreenItemInfo : public Screen {
public:
    static constexpr const char* kName = "ItemInfo";

    // Named "ItemInfo"; the UI ("info_marker" with the card under it) is loaded from
    // "ui/ItemInfo.xml" when the screen is preloaded.
    ScreenItemInfo();

    bool OnLoad() override;
    // The card: the item, else the affix, else the perk type last sent, at the drawing alpha
    // of the screen's fade, which goes back to 1 afterwards.
    void OnDrawComp(UIComp* comp) override;
    // Consumes no input: the overlay never takes the pointer from the screen below.
    bool OnEvent(const dr_event_t* event) override;
    // "item", "affix" and "affix_type" (not owned): each replaces what is shown; "source_screen":
    // the screen of the component followed.
    void OnScreenPointer(const char* key, void* value) override;

    const GXItem* item = nullptr;
    const GXItemAffix* affix = nullptr;
    const AffixType* affix_type = nullptr;
    Screen* source_screen = nullptr;
};
