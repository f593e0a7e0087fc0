#include "game/screens/screen_gear_vendor.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/profile.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"
#include "game/screens/run_results.h"

namespace {

const char kItemInfoScreen[] = "ItemInfo";
const char kItemPickerScreen[] = "ItemPicker";
const char kOfferParent[] = "vendor_aligner";
const char kMobileFeature[] = "MOBILE_UI";
// Align flags 12: centred both ways.
const int32_t kCentred = 12;
const float kPriceScale = 0.8f;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

void PlayMenuSound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

// The shop's cues: coins paid for an offer, and an offer the coins do not reach.
const char kPurchaseSound[] = "sfx/ui/ui-purchase";
const char kFailSound[] = "sfx/ui/ui-fail";

void PlayNamedSound(const char* name) {
    if (dr && dr->audio && dr->audio->DR_Audio_GetSound) PlayMenuSound(dr->audio->DR_Audio_GetSound(name));
}

// A decimal offer index; anything else reads as 0, as the buttons' user strings are written by
// this screen alone.
int32_t OfferIndexOf(const char* text) {
    if (!text || !*text) return 0;
    const long value = strtol(text, nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX) return -1;
    return static_cast<int32_t>(value);
}

// The number of an offer button's name: the text after "item_" up to the next "_" or the end;
// -1 when there is none.
int32_t OfferIndexOfName(const char* name) {
    const char* start = name + strlen(ScreenGearVendor::kOfferPrefix);
    char* end = nullptr;
    const long value = strtol(start, &end, 10);
    if (end == start || (*end != '\0' && *end != '_')) return -1;
    if (value < 0 || value > INT32_MAX) return -1;
    return static_cast<int32_t>(value);
}

void RemoveItemInfoOverlay() {
    Screen* item_info = Screen::FindScreen(kItemInfoScreen);
    if (item_info && ScreenManager::Instance().IsScreenInOverlayStack(item_info)) {
        ScreenManager::Instance().RemoveOverlayScreen(item_info);
    }
}

bool ItemInfoShown() {
    Screen* item_info = Screen::FindScreen(kItemInfoScreen);
    return item_info && ScreenManager::Instance().IsScreenInOverlayStack(item_info);
}

// The found item types without the trinkets, in the order they were found.
Array<const ItemType*> FoundEquipmentTypes() {
    Array<const ItemType*> found;
    if (!Game().stats) return found;
    for (const ItemType* type : Game().stats->GetFoundItemTypes()) {
        if (type && type->slot != ITEM_SLOT_TRINKET) found.Add(type);
    }
    return found;
}

// Creation time + position - day * step, wrapped to 32 bits (a late day must not overflow).
int32_t OfferSeed(int32_t created, int32_t position, int32_t day) {
    const uint32_t seed = static_cast<uint32_t>(created) + static_cast<uint32_t>(position) -
                          static_cast<uint32_t>(day) * static_cast<uint32_t>(ScreenGearVendor::kDaySeedStep);
    return static_cast<int32_t>(seed);
}

}  // namespace

// ---- The screen. ----

ScreenGearVendor::ScreenGearVendor() { SetName(kScreenName); }

ScreenGearVendor::~ScreenGearVendor() { ClearOffers(); }

bool ScreenGearVendor::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenGearVendor::OnDraw() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (g && g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(4, 1);
    if (g && g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
    if (g && g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(4, 0);
    DrawComponents();
}

void ScreenGearVendor::OnEnter() {
    PlayMenuSound(Game().resources.sound_ui_open_screen);
    collector.Set(Game().players.GetPlayer(0));
    ClearOffers();
    BuildStock();
    BuildOfferButtons();
}

void ScreenGearVendor::OnBeforeLeave() {
    PlayMenuSound(Game().resources.sound_ui_close_screen);
    RemoveItemInfoOverlay();
}

void ScreenGearVendor::OnLeave() {
    info_anchor = nullptr;
    ProfileServicesSaveProfiles();
}

void ScreenGearVendor::OnBackAction() {
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

void ScreenGearVendor::OnScreenPushedAbove(Screen* above) {
    (void)above;
    RemoveItemInfoOverlay();
}

// ---- The stock. ----

void ScreenGearVendor::ClearOffers() {
    // The offers hold the items as the slot display shows them; the screen made them and
    // destroys them here.
    for (ItemSlotDisplay& offer : offers) delete const_cast<GXItem*>(offer.item);
    offers.Clear();
    for (GXItem* item : sold_items) delete item;
    sold_items.Clear();
    selected_offer = -1;
}

void ScreenGearVendor::BuildStock() {
    Array<ItemType*> generatable;
    ItemDatabase::Instance().GetGeneratableItemTypes(&generatable);
    const Array<const ItemType*> found = FoundEquipmentTypes();
    const Profile* profile = Profile::GetCurrent();
    const int32_t created = profile ? profile->GetTimeCreated() : 0;
    const int32_t day = GetWorldDay();
    const GloomkinModuleWorldState* world = GetWorldState();
    const bool sold_today = world && world->data.gear_vendor_day == day;
    GloomkinModuleLoot* loot = GetLootModule();
    int32_t index = 0;
    for (int position = 0; position < generatable.Count(); position++) {
        if (generatable[position]->slot == ITEM_SLOT_TRINKET) continue;
        ItemSlotDisplay offer;
        offer.InitEmpty();
        const bool sold = sold_today && world->data.gear_vendor_list.Contains(index);
        if (!sold && position < found.Count() && loot) {
            loot->Seed(OfferSeed(created, position, day));
            // The loot module builds from a type it does not change.
            if (GXItem* item = loot->CreateShopItem(const_cast<ItemType*>(found[position]))) offer.InitWithItem(item);
        }
        offers.Add(offer);
        index++;
    }
}

void ScreenGearVendor::BuildOfferButtons() {
    if (UICompTextbox* day = GetComp<UICompTextbox>("day_num")) day->SetText("%d", GetWorldDay());
    UIComp* parent = GetComp(kOfferParent);
    if (!parent) return;
    // The old buttons go with the temporary components; the anchor may have been one of them.
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    info_anchor = nullptr;
    bool any_offer = false;
    for (int32_t k = 0; k < offers.Count(); k++) {
        UIComp* button = CreateOfferButton(k, parent);
        if (button && !offers[k].item) button->active = false;
        any_offer = any_offer || offers[k].item;
    }
    if (UIComp* note = GetComp("empty_note")) note->SetVisible(!any_offer);
    parent->MarkForRelayout();
    ShowCoins();
}

UIComp* ScreenGearVendor::CreateOfferButton(int32_t index, UIComp* parent) {
    return CreateItemSlotButton(this, index, parent);
}

const GXItem* ScreenGearVendor::GetOfferItem(int32_t index) const {
    if (index < 0 || index >= offers.Count()) return nullptr;
    return offers[index].item;
}

int32_t ScreenGearVendor::GetCoins() {
    GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->currencies.GetCurrencyValue("COIN") : 0;
}

int32_t ScreenGearVendor::GetWorldDay() {
    const GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->data.time : 0;
}

void ScreenGearVendor::ShowCoins() {
    GloomkinModuleWorldState* world = GetWorldState();
    if (world) world->ShowCoins(GetComp<UICompTextbox>("coins"), true);
}

// ---- Buying. ----

void ScreenGearVendor::Purchase(const char* user_string) {
    const int32_t index = OfferIndexOf(user_string);
    selected_offer = index;
    const GXItem* item = GetOfferItem(index);
    if (!item) return;
    if (item->GetPrice() > GetCoins()) {
        PlayNamedSound(kFailSound);
        return;
    }
    ScreenManager& manager = ScreenManager::Instance();
    Screen* picker = Screen::FindScreen(kItemPickerScreen);
    // The picker equips copies; the offered item stays the vendor's.
    manager.SendScreenPointer(picker, "set_shop_item", const_cast<GXItem*>(item));
    manager.SendScreenPointer(picker, "collector_actor", GetActor(collector));
    if (picker) manager.PushScreen(picker, 0);
    RemoveItemInfoOverlay();
}

void ScreenGearVendor::OnScreenMessage(const char* key, const char* value) {
    (void)value;
    if (!key) return;
    if (strcmp(key, "purchase") == 0) {
        if (info_anchor) Purchase(info_anchor->user_string.c_str());
    } else if (strcmp(key, "sold") == 0) {
        OnSold();
    }
}

void ScreenGearVendor::OnSold() {
    // Only an offer of the current stock can have been sold.
    if (selected_offer < 0 || selected_offer >= offers.Count()) return;
    ItemSlotDisplay& offer = offers[selected_offer];
    // The picker and a fading item info overlay may still show the sold item this frame: it is
    // destroyed with the rest of the stock at the next entry.
    if (offer.item) sold_items.Add(const_cast<GXItem*>(offer.item));
    PlayNamedSound(kPurchaseSound);
    offer.InitEmpty();
    RecordSale(selected_offer);
    ShowCoins();
}

void ScreenGearVendor::RecordSale(int32_t index) {
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return;
    const int32_t day = world->data.time;
    if (world->data.gear_vendor_day != day) world->data.gear_vendor_list.Clear();
    world->data.gear_vendor_day = day;
    world->data.gear_vendor_list.Add(index);
}

// ---- Drawing. ----

String ScreenGearVendor::BuildPriceLine(int32_t price, int32_t coins) {
    // The colour run goes back to white with six hex digits, so the reset is not shown as text.
    const char* colour = coins < price ? "|#ff0000|" : "|#ffff00|";
    return String::Format("%s%d|#ffffff||img src='ui/gfx/coin.png' scale=0.4|", colour, price);
}

void ScreenGearVendor::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetGraphicsAlpha(transition_phase);
    ScreenManager& manager = ScreenManager::Instance();
    if (TextStartsWith(comp->name.c_str(), kOfferPrefix)) {
        const int32_t index = OfferIndexOf(comp->user_string.c_str());
        manager.ResetLineWidth();
        if (index >= 0 && index < offers.Count()) offers[index].Draw(comp);
        if (const GXItem* item = GetOfferItem(index)) DrawPrice(comp, item);
    }
    manager.ResetLineWidth();
    SetGraphicsAlpha(1.0f);
}

void ScreenGearVendor::DrawPrice(UIComp* comp, const GXItem* item) const {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    // In the component's own units, centred near its bottom edge.
    comp->PushTransform();
    SetGraphicsAlpha(comp->GetFinalAlpha());
    const int align = kCentred;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    const float scale = kPriceScale, angle = 0.0f;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    const float x = 0.5f * comp->width_before_scaling / scale;
    const float y = 0.95f * comp->height_before_scaling / scale;
    const String line = BuildPriceLine(item->GetPrice(), GetCoins());
    dr_font_t* font = Game().resources.font_medium;
    if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &x, &y, "%s", line.c_str());
    comp->PopTransform();
}

// ---- Pointer and clicks. ----

void ScreenGearVendor::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || ScreenManager::Instance().GetScreenFromTop(0) != this) return;
    if (!TextStartsWith(comp->name.c_str(), kOfferPrefix)) return;
    const GXItem* item = GetOfferItem(OfferIndexOfName(comp->name.c_str()));
    if (item) ItemInfoTooltip::ShowItem(comp, &info_anchor, item);
}

void ScreenGearVendor::OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || ScreenManager::Instance().GetScreenFromTop(0) != this) return;
    if (ProgramInfo::ProductFeatureExists(kMobileFeature)) return;
    if (comp == info_anchor && ItemInfoShown()) ItemInfoTooltip::Hide(comp, &info_anchor);
}

bool ScreenGearVendor::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    if (strcmp(comp_name, "touch_purchase") == 0) {
        if (info_anchor) Purchase(info_anchor->user_string.c_str());
    }
    if (TextStartsWith(comp_name, "item")) {
        if (ProgramInfo::ProductFeatureExists(kMobileFeature) && ControllerButtons::Global().IsTouchInUse()) {
            // The first tap shows the information; "touch_purchase" buys.
            OnCompHoverEnter(nullptr, comp);
            return true;
        }
        Purchase(comp->user_string.c_str());
    }
    if (TextStartsWith(comp_name, "cheat_unlock") && GloomkinGame::IsDeveloperMode()) {
        // A developer shortcut: every kind of item counts as found and the stock is rebuilt.
        Array<ItemType*> generatable;
        ItemDatabase::Instance().GetGeneratableItemTypes(&generatable);
        if (Game().stats) {
            for (ItemType* type : generatable) Game().stats->AddFoundItemType(type);
        }
        // The overlay may show an offered item: it goes at once, before the items do.
        Screen* item_info = Screen::FindScreen(kItemInfoScreen);
        if (ItemInfoShown()) ScreenManager::Instance().PopScreen(item_info, false);
        info_anchor = nullptr;
        ClearOffers();
        BuildStock();
    }
    return false;
}
