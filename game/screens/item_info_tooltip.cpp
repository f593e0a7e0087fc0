// The "ItemInfo" overlay that follows the item, affix or perk under the pointer: the overlay
// gets what to show and where, and stays while the pointer moves from one component to the
// next; it fades out only when the component it follows is left.
#include <string.h>

#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "game/screens/run_results.h"

namespace {

bool HasPrefix(const UIComp* comp, const char* prefix) {
    return comp && strncmp(comp->name.c_str(), prefix, strlen(prefix)) == 0;
}

Screen* ItemInfoScreen() { return Screen::GetScreen(ItemInfoTooltip::kScreenName); }

// The overlay gets the pointer under the key, then is placed at the component.
bool ShowPointer(UIComp* comp, UIComp** slot, const char* key, const void* value) {
    Screen* item_info = ItemInfoScreen();
    if (!item_info) return false;
    // The overlay only reads what it is given.
    ScreenManager::Instance().SendScreenPointer(item_info, key, const_cast<void*>(value));
    return ItemInfoTooltip::ShowAtComponent(comp, slot, item_info);
}

}  // namespace

namespace ItemInfoTooltip {

bool ShowAtComponent(UIComp* comp, UIComp** slot, Screen* item_info) {
    if (!comp || !item_info) return false;
    if (slot) *slot = comp;
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* marker = item_info->GetComp("info_marker");
    float x = 0.0f, y = 0.0f;
    comp->GetScreenPosition(&x, &y);
    screens.SendScreenPointer(item_info, "source_screen", comp->screen);
    if (marker) {
        // The marker's position is a fraction of its parent's (or the screen's) pixel size.
        marker->ToParentFraction(x, y, &marker->position_x, &marker->position_y);
        screens.SendScreenMessage(item_info, "NotifyUpdate", "");
    }
    screens.SendScreenMessage(item_info, "disable_interactions", "");
    if (screens.IsScreenInOverlayStack(item_info) || screens.IsScreenInStack(item_info)) {
        // An overlay fading out comes back instead of being stacked a second time.
        item_info->CancelLeaving();
    } else {
        screens.AddOverlayScreen(item_info);
    }
    return true;
}

bool ShowItemDetails(UIComp* comp, UIComp** slot, const GXItem* item) {
    return HasPrefix(comp, "details") && ShowPointer(comp, slot, "item", item);
}

bool ShowItem(UIComp* comp, UIComp** slot, const GXItem* item) {
    return HasPrefix(comp, "item") && ShowPointer(comp, slot, "item", item);
}

bool ShowAffix(UIComp* comp, UIComp** slot, const GXItemAffix* affix) {
    return HasPrefix(comp, "item") && ShowPointer(comp, slot, "affix", affix);
}

bool ShowAffixType(UIComp* comp, UIComp** slot, const AffixType* type) {
    return comp && ShowPointer(comp, slot, "affix_type", type);
}

void Hide(UIComp* comp, UIComp** slot) {
    if (!comp || !slot || *slot != comp) return;
    ScreenManager& screens = ScreenManager::Instance();
    Screen* item_info = Screen::FindScreen(kScreenName);
    if (item_info && screens.IsScreenInOverlayStack(item_info)) screens.RemoveOverlayScreenByName(kScreenName);
}

}  // namespace ItemInfoTooltip
