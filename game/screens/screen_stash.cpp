// The stash "Stash": every item the players own, in pages of 24 slots, filtered by equipment
// slot; items nobody wears are sold (one through the action dialog, or all at once) or equipped.
#include "game/screens/screen_stash.h"

#include <errno.h>
#include <float.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/actors/actor_combat.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/items/gx_item.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/stats_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"
#include "game/screens/run_results.h"

namespace {

const char kSlotPrefix[] = "item_";
const char kSlotParent[] = "stash_marker";
const char kMobileFeature[] = "MOBILE_UI";
const char kSellAllMessage[] = "sell_all_confirm";
// The render state that lets a depth clear through while the UI draws.
const int kDepthClearState = 4;
// Align flags 12: centred both ways.
const int32_t kCentred = 12;
const float kLabelScale = 0.24f;
const float kLabelGap = 6.0f;
// Equipment slots 0 (WEAPON) to 4 (TRINKET) are what a player wears.
const int32_t kWornSlots = 5;

GloomkinGame& Game() { return GloomkinGame::Instance(); }
ItemStash& Stash() { return ItemStash::Instance(); }

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

void PlayMenuSound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

// A stash item put on a player.
void PlayEquipSound() {
    if (dr && dr->audio && dr->audio->DR_Audio_GetSound) PlayMenuSound(dr->audio->DR_Audio_GetSound("sfx/ui/ui-equip"));
}

void SetVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

void RemoveItemInfoOverlay() { ScreenManager::Instance().RemoveOverlayScreenByName(ItemInfoTooltip::kScreenName); }

// A sold item may still be shown by a fading information overlay: it goes at once, before the
// item does.
void DropItemInfoOverlayNow() {
    ScreenManager& screens = ScreenManager::Instance();
    Screen* item_info = Screen::FindScreen(ItemInfoTooltip::kScreenName);
    if (item_info && screens.IsScreenInOverlayStack(item_info)) screens.PopScreen(item_info, false);
}

// The number of a slot button's name: the text after the first "_" up to the next one or the
// end; -1 when there is no number.
int32_t IndexOfName(const char* name) {
    String digits;
    if (!GetComponentNamePart(name, &digits) || digits.Length() >= 16) return -1;
    return ScreenStash::ParseIndex(digits.c_str());
}

// The stash item a slot button shows; null for a blank slot.
GXItem* ItemOfButton(const UIComp* comp) {
    return Stash().GetItemAt(ScreenStash::ParseIndex(comp->user_string.c_str()));
}

int32_t SlotOf(const GXItem* item) { return item && item->item_type ? item->item_type->slot : -1; }

}  // namespace

// ---- Slot buttons. ----

// ---- The screen. ----

ScreenStash::ScreenStash() { SetName(kName); }

bool ScreenStash::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenStash::OnDraw() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (g && g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 1);
    if (g && g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
    if (g && g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 0);
    DrawComponents();
}

void ScreenStash::OnUpdate(float dt) {
    (void)dt;
    const bool gamepad = ScreenManager::Instance().active_control_interface == PROGRAM_INTERFACE_GAMEPAD;
    SetVisible(GetComp("prev"), !gamepad);
    SetVisible(GetComp("next"), !gamepad);
    SetVisible(GetComp("prev_hint"), gamepad);
    SetVisible(GetComp("next_hint"), gamepad);
}

void ScreenStash::OnEnter() {
    filter = kAllSlots;
    page = 0;
    PlayMenuSound(Game().resources.sound_ui_open_screen);
    RefreshPage();
}

void ScreenStash::OnBeforeLeave() {
    PlayMenuSound(Game().resources.sound_ui_close_screen);
    RemoveItemInfoOverlay();
}

void ScreenStash::OnLeave() {
    hovered = nullptr;
    ProfileServicesSaveProfiles();
}

void ScreenStash::OnBackAction() {
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

void ScreenStash::OnScreenPushedAbove(Screen* above) {
    (void)above;
    RemoveItemInfoOverlay();
}

void ScreenStash::OnCompRemoved(UIComp* comp) {
    if (comp == hovered) hovered = nullptr;
}

// ---- Pages and the filter. ----

bool ScreenStash::MatchesFilter(int32_t entry) const {
    if (filter >= kAllSlots) return true;
    const GXItem* item = Stash().GetItemAt(entry);
    return item && SlotOf(item) == filter;
}

int32_t ScreenStash::GetLastPage() const {
    int32_t matching = 0;
    for (int32_t k = 0; k < Stash().Count(); k++) {
        if (MatchesFilter(k)) matching++;
    }
    // An empty list still has page 0.
    return matching > 0 ? (matching - 1) / kPageSize : 0;
}

int32_t ScreenStash::GetNextFilter() const {
    int32_t next = filter;
    for (;;) {
        next = next == kAllSlots ? ITEM_SLOT_WEAPON : next < ITEM_SLOT_BOOTS ? next + 1 : kAllSlots;
        if (next == kAllSlots) return next;
        for (int32_t k = 0; k < Stash().Count(); k++) {
            if (SlotOf(Stash().GetItemAt(k)) == next) return next;
        }
    }
}

void ScreenStash::RefreshFilterButton() {
    UICompButton* button = GetComp<UICompButton>("filter");
    if (!button) return;
    const String text = filter == kAllSlots
                            ? LocalizationManager::GetTextById("ALL_SLOTS")
                            : LocalizationManager::GetTextById(
                                  String::Format("ITEM_SLOT_NAME_%s", GetItemSlotName(filter)).c_str());
    button->SetText("%s", text.c_str());
}

void ScreenStash::RefreshPage() {
    RefreshFilterButton();
    if (UIComp* sell_all = GetComp("sell_all")) {
        bool any_unequipped = false;
        for (int32_t k = Stash().Count() - 1; k >= 0 && !any_unequipped; k--) {
            any_unequipped = FindEquippingPlayer(Stash().GetItemAt(k)) < 0;
        }
        sell_all->active = any_unequipped;
    }
    // A sale may have emptied the last page: the page moves back to the new last one.
    const int32_t last = GetLastPage();
    if (page > last) page = last;
    if (page < 0) page = 0;
    if (UICompTextbox* number = GetComp<UICompTextbox>("page")) {
        const String text = FormatLocalized("PAGE_NUM", "dd", page + 1, last + 1);
        number->SetText("%s", text.c_str());
    }
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    hovered = nullptr;
    UIComp* parent = GetComp(kSlotParent);
    int32_t made = 0;
    int32_t skipped = 0;
    for (int32_t k = 0; k < Stash().Count() && made < kPageSize; k++) {
        if (!MatchesFilter(k)) continue;
        if (skipped++ < page * kPageSize) continue;
        if (CreateItemSlotButton(this, k, parent)) made++;
    }
    for (int32_t blank = 0; made + blank < kPageSize; blank++) {
        UIComp* button = CreateItemSlotButton(this, kFirstBlankIndex - (made + blank), parent);
        if (button) button->interactive = false;
    }
    if (parent) parent->MarkForRelayout();
}

void ScreenStash::TurnPage(int32_t step) {
    const int32_t target = page + step;
    if (target < 0 || target > GetLastPage()) return;
    page = target;
    RefreshPage();
}

// ---- Who wears what. ----

int32_t ScreenStash::FindEquippingPlayer(const GXItem* item) {
    if (!item) return -1;
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return -1;
    for (int32_t player = 0; player < PlayerManager::kMaxPlayers; player++) {
        const PlayerData* data = world->GetWorldPlayerData(player);
        for (int32_t slot = 0; data && slot < kWornSlots; slot++) {
            const GXItem* worn = data->inventory.GetItemInSlot(slot);
            if (worn && worn->uid == item->uid) return player;
        }
    }
    return -1;
}

int32_t ScreenStash::ParseIndex(const char* text) {
    if (!text || !*text) return -1;
    errno = 0;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > INT32_MAX) return -1;
    return static_cast<int32_t>(value);
}

// ---- Drawing. ----

void ScreenStash::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetGraphicsAlpha(comp->GetFinalAlpha());
    ScreenManager& manager = ScreenManager::Instance();
    if (TextStartsWith(comp->name.c_str(), kSlotPrefix)) {
        manager.ResetLineWidth();
        ItemSlotDisplay record;
        record.InitEmpty();
        record.empty_image = Game().resources.bitmap_empty_inventory_container_2;
        if (GXItem* item = ItemOfButton(comp)) record.InitWithItem(item);
        record.Draw(comp);
        const int32_t player = FindEquippingPlayer(record.item);
        if (player >= 0) DrawEquippedLabel(comp, player);
    }
    manager.ResetLineWidth();
    SetGraphicsAlpha(1.0f);
}

void ScreenStash::DrawEquippedLabel(UIComp* comp, int32_t player) const {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    comp->PushTransform();
    float rgba[4];
    GetPlayerColor(player, rgba);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&rgba[0], &rgba[1], &rgba[2]);
    SetGraphicsAlpha(comp->GetFinalAlpha());
    const int align = kCentred;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    const float scale = kLabelScale, angle = 0.0f;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    // Centred just below the slot, in the slot's own units.
    const float x = comp->width_before_scaling * 0.5f;
    const float y = comp->height_before_scaling + kLabelGap;
    const String label = LocalizationManager::GetTextById("EQUIPPED");
    if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(Game().resources.font_medium, &x, &y, "%s", label.c_str());
    comp->PopTransform();
}

// ---- Hover. ----

void ScreenStash::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || ScreenManager::Instance().GetScreenFromTop(0) != this) return;
    if (!TextStartsWith(comp->name.c_str(), kSlotPrefix)) return;
    if (const GXItem* item = Stash().GetItemAt(IndexOfName(comp->name.c_str()))) {
        ItemInfoTooltip::ShowItem(comp, &hovered, item);
    }
}

void ScreenStash::OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || ScreenManager::Instance().GetScreenFromTop(0) != this) return;
    ItemInfoTooltip::Hide(comp, &hovered);
}

// ---- Clicks. ----

bool ScreenStash::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    if (TextStartsWith(comp_name, kSlotPrefix)) {
        ClickSlot(comp);
    } else if (strcmp(comp_name, "prev") == 0) {
        TurnPage(-1);
    } else if (strcmp(comp_name, "next") == 0) {
        TurnPage(1);
    } else if (strcmp(comp_name, "filter") == 0) {
        filter = GetNextFilter();
        page = 0;
        RefreshPage();
    } else if (strcmp(comp_name, "sell_all") == 0) {
        AskToSellAll();
        RefreshPage();
    }
    return false;
}

void ScreenStash::ClickSlot(UIComp* comp) {
    GXItem* item = ItemOfButton(comp);
    if (!item) return;
    if (FindEquippingPlayer(item) >= 0) ShowEquippedNotice(item);
    else OpenDialog(item);
}

void ScreenStash::ShowEquippedNotice(GXItem* item) {
    ScreenManager& screens = ScreenManager::Instance();
    if (ProgramInfo::ProductFeatureExists(kMobileFeature)) {
        Screen* info = Screen::GetScreen(kEquippedInfoScreen);
        if (!info) return;
        screens.SendScreenPointer(info, "item", item);
        screens.PushScreen(info, 0);
        return;
    }
    PopupMessageRequest request;
    request.title = LocalizationManager::GetTextById("ITEM_EQUIPPED_TITLE");
    request.text = LocalizationManager::GetTextById("ITEM_EQUIPPED_TEXT");
    request.click_script = "function OnClick(id) { UI_PopScreen(); }";
    PopupMessageButton ok;
    ok.id = "ok";
    ok.label = "ok";
    request.buttons.Add(ok);
    screens.ShowPopupMessage(request);
}

void ScreenStash::OpenDialog(GXItem* item) {
    Screen* dialog = Screen::GetScreen(kDialogScreen);
    if (!dialog) return;
    selected_item = item;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageFormat(dialog, "sell_price", "%d", item->GetSellValue());
    screens.SendScreenPointer(dialog, "item", item);
    screens.PushScreen(dialog, 0);
}

void ScreenStash::AskToSellAll() {
    int32_t count = 0;
    int32_t total = 0;
    for (int32_t k = Stash().Count() - 1; k >= 0; k--) {
        const GXItem* item = Stash().GetItemAt(k);
        if (!item || FindEquippingPlayer(item) >= 0) continue;
        count++;
        total += item->GetSellValue();
    }
    PopupMessageRequest request;
    request.message_key = kSellAllMessage;
    request.target_screen = this;
    request.title = LocalizationManager::GetTextById("CONFIRM_ITEMS_SELL_TITLE");
    const char* text_id = count > 1 ? "CONFIRM_ITEMS_SELL_TEXT_PLURAL" : "CONFIRM_ITEMS_SELL_TEXT_SINGLE";
    request.text = FormatLocalized(text_id, "dd", count, total);
    PopupMessageButton sell;
    sell.id = "sell";
    sell.label = LocalizationManager::GetTextById("CONFIRM_ITEMS_SELL");
    request.buttons.Add(sell);
    PopupMessageButton cancel;
    cancel.id = "cancel";
    cancel.label = LocalizationManager::Localize("Cancel");
    request.buttons.Add(cancel);
    ScreenManager::Instance().ShowPopupMessage(request);
}

bool ScreenStash::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    if (event->key.key == kNextPageKey) {
        RemoveItemInfoOverlay();
        TurnPage(1);
    } else if (event->key.key == kPrevPageKey) {
        RemoveItemInfoOverlay();
        TurnPage(-1);
    }
    return false;
}

// ---- Answers: equipping and selling. ----

void ScreenStash::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (SelectedStashItem()) {
        if (strcmp(key, "equip") == 0) {
            // The player comes from a button's name: only the four player slots are players.
            const int32_t player = ParseIndex(value);
            if (player >= 0 && player < PlayerManager::kMaxPlayers) {
                EquipSelected(player);
                selected_item = nullptr;
                RefreshPage();
            }
        } else if (strcmp(key, "sell") == 0) {
            Sell(selected_item, true);
            selected_item = nullptr;
            RefreshPage();
        } else {
            RefreshPage();
        }
    }
    if (strcmp(key, kSellAllMessage) == 0 && value && strcmp(value, "sell") == 0) {
        SellAllUnequipped();
        RefreshPage();
    }
}

GXItem* ScreenStash::SelectedStashItem() {
    for (int32_t k = 0; selected_item && k < Stash().Count(); k++) {
        if (Stash().GetItemAt(k) == selected_item) return selected_item;
    }
    selected_item = nullptr;
    return nullptr;
}

void ScreenStash::EquipSelected(int32_t player) {
    const GXItem* item = selected_item;
    if (item) PlayEquipSound();
    GloomkinModuleWorldState* world = GetWorldState();
    PlayerData* saved = world ? world->GetWorldPlayerData(player) : nullptr;
    if (saved) {
        // A copy of the same uid; the item it replaces is deleted, not dropped into the world.
        saved->EquipItem(item->Clone(), true);
        saved->inventory.SaveItems(player);
        saved->RestoreArmor(FLT_MAX);
        saved->ApplyStatsToActor();
    }
    if (player != 0) return;
    // Player 0 in play wears it at once as well.
    PlayerData* live = dynamic_cast<PlayerData*>(Game().players.GetPlayerData(0));
    SOActor* actor = live ? Game().players.GetPlayer(0) : nullptr;
    if (!live || !actor) return;
    live->inventory.EquipItemFor(item->Clone(), true, actor);
    live->RestoreArmor(FLT_MAX);
    live->ApplyStatsToActor();
}

void ScreenStash::Sell(GXItem* item, bool with_sound) {
    if (!item) return;
    if (with_sound) PlayMenuSound(Game().resources.sound_sell);
    const int32_t price = item->GetSellValue();
    if (GloomkinModuleWorldState* world = GetWorldState()) world->AddCoins(price);
    const float gained = static_cast<float>(price);
    if (GloomkinModuleStats* stats = Game().stats) stats->AddMoneyGained(&gained);
    if (item == selected_item) selected_item = nullptr;
    DropItemInfoOverlayNow();
    Stash().RemoveByUid(item->uid);
}

void ScreenStash::SellAllUnequipped() {
    int32_t sold = 0;
    for (int32_t k = Stash().Count() - 1; k >= 0; k--) {
        GXItem* item = Stash().GetItemAt(k);
        if (!item || FindEquippingPlayer(item) >= 0) continue;
        // The selection goes with its item (Sell clears it).
        Sell(item, false);
        sold++;
    }
    if (sold > 0) PlayMenuSound(Game().resources.sound_sell);
}
