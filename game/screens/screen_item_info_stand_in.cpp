// The "ItemInfo" overlay: the card of one item, affix or perk next to the component the item
// info tooltip follows, drawn through the item information panel.
#include "game/screens/screen_item_info_stand_in.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "game/items/item_preview.h"
#include "game/screens/item_info_panel.h"

namespace {

void SetDrawingAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

}  // namespace

ScreenItemInfo::ScreenItemInfo() { SetName(kName); }

bool ScreenItemInfo::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenItemInfo::OnDrawComp(UIComp* comp) {
    if (!comp || strcmp(comp->name.c_str(), "card") != 0) return;
    SetDrawingAlpha(transition_phase);
    if (item) {
        ItemInfoPanel::DrawItemCard(&ItemPreview::Instance(), item, comp);
    } else if (affix) {
        ItemInfoPanel::DrawPerkCardForAffix(affix, comp);
    } else if (affix_type) {
        ItemInfoPanel::DrawPerkCardForType(affix_type, comp);
    }
    ScreenManager::Instance().ResetLineWidth();
    SetDrawingAlpha(1.0f);
}

bool ScreenItemInfo::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenItemInfo::OnScreenPointer(const char* key, void* value) {
    if (!key) return;
    if (strcmp(key, "source_screen") == 0) {
        source_screen = static_cast<Screen*>(value);
        return;
    }
    // The last thing sent is the one card shown.
    const bool is_item = strcmp(key, "item") == 0;
    const bool is_affix = strcmp(key, "affix") == 0;
    const bool is_type = strcmp(key, "affix_type") == 0;
    if (!is_item && !is_affix && !is_type) return;
    item = is_item ? static_cast<const GXItem*>(value) : nullptr;
    affix = is_affix ? static_cast<const GXItemAffix*>(value) : nullptr;
    affix_type = is_type ? static_cast<const AffixType*>(value) : nullptr;
}
