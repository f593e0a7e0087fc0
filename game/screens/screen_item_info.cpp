// The "ItemInfo" overlay: the panel of one item, affix or perk type next to the component under
// the pointer, kept inside the virtual screen, with a purchase button for touch play at the vendor.
#include "game/screens/screen_item_info.h"

#include <string.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "game/items/gx_item.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/screens/item_info_panel.h"

namespace {

const char kMobileFeature[] = "MOBILE_UI";
const char kDrawPrefix[] = "draw_marker";
// The render state that lets a depth clear through while the UI draws.
const int kDepthClearState = 4;

// The panel's screen-edge rules: fractions of the virtual screen height.
const float kBottomLimit = 0.95f;
const float kUpperPart = 0.55f;
const float kEdgeGap = 0.05f;
const float kBelowAnchor = 0.06f;

void SetDrawingAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

// The depth buffer cleared to 1 with the UI's depth-clear state on for the clear only.
void ClearDepth() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 1);
    if (g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 0);
}

bool Is(const char* key, const char* wanted) { return key && strcmp(key, wanted) == 0; }

}  // namespace

ScreenItemInfo::ScreenItemInfo() { SetName(kName); }

bool ScreenItemInfo::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenItemInfo::OnDraw() {
    ClearDepth();
    DrawComponents();
}

void ScreenItemInfo::OnDrawComp(UIComp* comp) {
    if (!comp || strncmp(comp->name.c_str(), kDrawPrefix, strlen(kDrawPrefix)) != 0) return;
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

void ScreenItemInfo::OnLeave() { source_screen = nullptr; }

void ScreenItemInfo::OnBackAction() {
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsScreenInStack(this)) screens.PopScreen(this);
}

bool ScreenItemInfo::OnClick(UIComp* comp) {
    if (!comp || !Is(comp->name.c_str(), "purchase") || !source_screen) return false;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessage(source_screen, "purchase", "ok");
    if (screens.IsScreenInStack(this)) screens.PopScreen(this);
    return false;
}

void ScreenItemInfo::OnScreenMessage(const char* key, const char* value) {
    (void)value;
    if (Is(key, "NotifyUpdate")) Refresh();
}

void ScreenItemInfo::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "source_screen")) {
        source_screen = static_cast<Screen*>(value);
        return;
    }
    const bool is_item = Is(key, "item");
    const bool is_affix = Is(key, "affix");
    const bool is_type = Is(key, "affix_type");
    if (!is_item && !is_affix && !is_type) return;
    // The overlay only reads what it is given.
    item = is_item ? static_cast<const GXItem*>(value) : nullptr;
    affix = is_affix ? static_cast<const GXItemAffix*>(value) : nullptr;
    affix_type = is_type ? static_cast<const AffixType*>(value) : nullptr;
    Refresh();
}

bool ScreenItemInfo::OffersPurchase(const Screen* source, bool mobile_ui, bool touch_in_use) {
    return source && mobile_ui && touch_in_use && Is(source->GetName(), kVendorName);
}

int32_t ScreenItemInfo::GetPanelHeight() const {
    // An item without a type is no trinket.
    const bool trinket = item && item->item_type && item->item_type->slot == ITEM_SLOT_TRINKET;
    if (item && !trinket) return item->affixes.Count() * 20 + 160;
    return 130;
}

void ScreenItemInfo::Refresh() {
    if (UICompButton* purchase = GetComp<UICompButton>("purchase")) {
        purchase->SetVisible(OffersPurchase(source_screen, ProgramInfo::ProductFeatureExists(kMobileFeature),
                                            ControllerButtons::Global().IsTouchInUse()));
    }
    UICompMarker* marker = GetComp<UICompMarker>("info_marker");
    UICompNinePatch* panel = GetComp<UICompNinePatch>("panel");
    if (marker && panel) PlaceMarker(marker, panel);
}

// The marker's offsets, fractions of the virtual screen (the marker has no parent), move the
// panel up when it would reach below the bottom edge and sideways back inside the screen.
void ScreenItemInfo::PlaceMarker(UIComp* marker, UICompNinePatch* panel) const {
    marker->position_offset_x = 0.0f;
    marker->position_offset_y = 0.0f;
    marker->Refresh();
    // The designed width stays even when the panel's picture is missing.
    panel->SetSize(static_cast<float>(panel->rectangle_width), static_cast<float>(GetPanelHeight()));

    const ScreenManager& sm = ScreenManager::Instance();
    const float w = static_cast<float>(sm.virtual_width), h = static_cast<float>(sm.virtual_height);
    const float u = sm.ui_scale;
    float y = 0.0f;
    marker->GetScreenPosition(nullptr, &y);
    float k = 1.0f;
    if (ProgramInfo::ProductFeatureExists(kMobileFeature)) k = sm.ui_scale_modifier * panel->ui_scale_modifier + 1.0f;

    const float ph = k * panel->height_before_scaling * u;
    float offset_y = kBelowAnchor;
    if (y + ph > kBottomLimit * h) {
        offset_y = -kEdgeGap - ph / h;
        if (y < kUpperPart * h) offset_y *= 0.5f;
    }
    float x = 0.0f;
    panel->GetTopLeft(&x, nullptr);
    float offset_x = 0.0f;
    if (x < 0.0f) {
        offset_x = -x / w;
    } else {
        const float right = x + k * panel->width_before_scaling * u;
        if (right > w) offset_x = -(right - w) / w;
    }
    marker->position_offset_x = offset_x;
    marker->position_offset_y = offset_y;
}
