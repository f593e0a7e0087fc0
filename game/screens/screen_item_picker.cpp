// The item picker "ItemPicker": an item a player walked onto, or bought at the gear vendor, next
// to the one worn in that slot; keep the old or take the new (a purchase equips copies and pays).
#include "game/screens/screen_item_picker.h"

#include <errno.h>
#include <float.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/items/gx_item.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/stats_module.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "game/screens/item_info_panel.h"

namespace {

const char kPriceFormat[] = "%d|img src='ui/gfx/coin.png' scale=0.4|";
const float kFullRepair = FLT_MAX;

void SetVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

bool Is(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.c_str(), name) == 0; }

// A stage-object handle from a script's text: a whole decimal number in the handle range, else 0
// (no object).
so_handle ParseHandle(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (errno != 0 || end == text || value <= 0 || value > 0xFFFFFFFFll) return 0;
    return static_cast<so_handle>(value);
}

// The actor of the handle on the current stage, or null.
SOActor* ActorOfHandle(so_handle handle) {
    Stage* stage = Stage::GetActive();
    StageObject* object = stage && handle ? stage->GetStageObjectByHandle(handle) : nullptr;
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

// The collectible's state for an actor of kind COLLECTIBLE that has one, else null: a script may
// send the handle of any object, and only a collectible's state holds an item to offer.
CollectibleAIState* CollectibleStateOf(SOActor* actor) {
    if (!actor || SOActor::GetActorKind(actor) != ACTOR_KIND_COLLECTIBLE) return nullptr;
    return dynamic_cast<CollectibleAIState*>(actor->ai_state);
}

SOActor* ActorOf(const StageObjectHandle& handle) {
    StageObject* object = GetStageObject(handle);
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

PlayerData* LivePlayerData(int32_t slot) {
    return dynamic_cast<PlayerData*>(GloomkinGame::Instance().players.GetPlayerData(slot));
}

PlayerData* SavedPlayerData(int32_t slot) {
    GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetWorldPlayerData(slot) : nullptr;
}

}  // namespace

ScreenItemPicker::ScreenItemPicker() { SetName(kName); }

bool ScreenItemPicker::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenItemPicker::OnDraw() {
    // The item cards draw on a clear depth buffer.
    if (dr && dr->graphics) {
        if (dr->graphics->DR_Graphics_SetRenderState) dr->graphics->DR_Graphics_SetRenderState(4, 1);
        if (dr->graphics->DR_Graphics_ClearDepth) dr->graphics->DR_Graphics_ClearDepth(1.0f);
        if (dr->graphics->DR_Graphics_SetRenderState) dr->graphics->DR_Graphics_SetRenderState(4, 0);
    }
    DrawComponents();
}

void ScreenItemPicker::OnDrawComp(UIComp* comp) {
    const GXItem* item = Is(comp, "old") ? old_item : Is(comp, "new") ? GetNewItem() : nullptr;
    if (!item) return;
    SetGraphicsAlpha(transition_phase);
    ItemInfoPanel::DrawItemCard(&ItemPreview::Instance(), item, comp);
    ScreenManager::Instance().ResetLineWidth();
    SetGraphicsAlpha(1.0f);
}

void ScreenItemPicker::OnEnter() {
    ShowForPlayer(shop_mode ? 0 : collector);
    if (dr_sound_t* sound = GloomkinGame::Instance().resources.sound_item_picker_opened) {
        AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
    }
    Refresh();
}

void ScreenItemPicker::OnLeave() {
    shop_mode = false;
    collector = -1;
}

void ScreenItemPicker::OnBackAction() { KeepOld(); }

bool ScreenItemPicker::OnClick(UIComp* comp) {
    if (Is(comp, "old")) KeepOld();
    else if (Is(comp, "new")) TakeNew();
    else if (Is(comp, "prev")) SwitchCollector(-1);
    else if (Is(comp, "next")) SwitchCollector(1);
    return false;
}

bool ScreenItemPicker::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return true;
    for (int pad = 0; pad < 4; pad++) {
        if (event->key.key == kPrevKey + 64 * pad) SwitchCollector(-1);
        if (event->key.key == kNextKey + 64 * pad) SwitchCollector(1);
    }
    return true;
}

void ScreenItemPicker::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "collectible") == 0) {
        // Only a collectible is kept; anything else leaves the picker without a new item.
        SOActor* actor = ActorOfHandle(ParseHandle(value));
        collectible.Set(CollectibleStateOf(actor) ? actor : nullptr);
    } else if (strcmp(key, "collector") == 0) {
        collector = GloomkinGame::Instance().players.GetPlayerIndex(ActorOfHandle(ParseHandle(value)));
    }
}

void ScreenItemPicker::OnScreenPointer(const char* key, void* value) {
    if (!key || !value) return;
    if (strcmp(key, "set_shop_item") == 0) {
        collectible.Set(nullptr);
        new_item = static_cast<GXItem*>(value);
        shop_mode = true;
    } else if (strcmp(key, "collector_actor") == 0) {
        collector = GloomkinGame::Instance().players.GetPlayerIndex(static_cast<SOActor*>(value));
    }
}

GXItem* ScreenItemPicker::GetNewItem() const {
    if (shop_mode) return new_item;
    CollectibleAIState* state = CollectibleStateOf(ActorOf(collectible));
    return state ? state->item : nullptr;
}

PlayerData* ScreenItemPicker::CollectorData() const {
    return shop_mode ? SavedPlayerData(collector) : LivePlayerData(collector);
}

void ScreenItemPicker::Refresh() {
    if (!shop_mode) new_item = GetNewItem();
    old_item = nullptr;
    PlayerData* data = new_item && new_item->item_type ? CollectorData() : nullptr;
    GXItem* worn = data ? data->inventory.GetItemInSlot(new_item->item_type->slot) : nullptr;
    // A plain body part is what a player wears with nothing in the slot: no old item to keep.
    if (worn && !worn->IsPlainBodyPart()) old_item = worn;
    const bool has_old = old_item != nullptr;
    SetVisible(GetComp("old"), has_old);
    SetVisible(GetComp("newitem_title"), !shop_mode);
    SetVisible(GetComp("newitem_subtitle"), !shop_mode && has_old);
    SetVisible(GetComp("purchase_title"), shop_mode);
    UIComp* subtitle = GetComp("purchase_subtitle");
    SetVisible(subtitle, shop_mode);
    if (subtitle) subtitle->scale_multiplier = shop_mode ? 1.5f : 1.0f;
    UICompTextbox* price = shop_mode ? GetComp<UICompTextbox>("purchase_subtitle") : nullptr;
    if (price && new_item) price->SetText(kPriceFormat, new_item->GetPrice());
    RefreshPlayerSwitch();
}

void ScreenItemPicker::RefreshPlayerSwitch() {
    if (UICompTextbox* number = GetComp<UICompTextbox>("p_num")) {
        // The localised pattern takes exactly one number; a translation that asks for more is not used.
        const String text = FormatLocalized("PLAYER_NUM", "d", collector + 1);
        number->SetText("%s", text.c_str());
    }
    saved_player_count = PlayerManager::CountInitialisedPlayerSlots();
    SetVisible(GetComp("switcher_aligner"), shop_mode && saved_player_count > 1);
}

void ScreenItemPicker::SwitchCollector(int direction) {
    // Only the buyer changes: an item lying in the world goes to the player who walked onto it.
    const int32_t count = saved_player_count;
    if (!shop_mode || count < 2) return;
    if (direction < 0) collector = (collector > 0 ? collector : count) - 1;
    else collector = collector >= count - 1 ? 0 : collector + 1;
    Refresh();
}

String ScreenItemPicker::DesignEventText(const char* what, const GXItem* item) {
    const char* type_id = item && item->item_type ? item->item_type->id.c_str() : "";
    return String::Format("item:%s:%s:%d", what ? what : "", type_id, item ? item->affixes.Count() : 0);
}

void ScreenItemPicker::LogItemEvent(const char* what, const GXItem* item) const {
    GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
    if (!stats || !item) return;
    const String text = DesignEventText(what, item);
    stats->LogDesignEvent(text.c_str());
}

void ScreenItemPicker::KeepOld() {
    if (!shop_mode) {
        LogItemEvent("picked", old_item);
        LogItemEvent("not_picked", GetNewItem());
    }
    ScreenManager::Instance().PopScreen(this);
}

void ScreenItemPicker::TakeNew() {
    if (shop_mode) BuyNew();
    else PickUpNew();
    new_item = nullptr;
    ScreenManager::Instance().PopScreen(this);
}

// A copy for the collector's saved record, another for player 0 in play when it buys; the price
// is charged once, and only when a copy was equipped.
void ScreenItemPicker::BuyNew() {
    GXItem* item = new_item;
    if (!item) return;
    LogItemEvent("bought", item);
    bool equipped = false;
    if (PlayerData* saved = SavedPlayerData(collector)) {
        if (saved->EquipItem(item->Clone(), true)) equipped = true;
        saved->inventory.SaveItems(collector);
        saved->RestoreArmor(kFullRepair);
        saved->ApplyStatsToActor();
        old_item = nullptr;
    }
    PlayerData* live = collector == 0 ? LivePlayerData(0) : nullptr;
    SOActor* actor = live ? GloomkinGame::Instance().players.GetPlayer(0) : nullptr;
    if (live && actor) {
        if (live->inventory.EquipItemFor(item->Clone(), true, actor)) equipped = true;
        live->RestoreArmor(kFullRepair);
        live->ApplyStatsToActor();
        old_item = nullptr;
    }
    if (!equipped) return;
    if (GloomkinModuleWorldState* world = GetWorldState()) world->AddCoins(-item->GetPrice());
    ScreenManager::Instance().SendScreenMessageByName(kVendorScreen, "sold", "");
}

// The collector's inventory takes the collectible's item through the queued command.
void ScreenItemPicker::PickUpNew() {
    GXItem* item = GetNewItem();
    if (old_item && item) {
        LogItemEvent("picked", item);
        LogItemEvent("not_picked", old_item);
    } else if (old_item) {
        LogItemEvent("not_picked", old_item);
    } else {
        LogItemEvent("picked_single_option", item);
    }
    SOActor* player = GloomkinGame::Instance().players.GetPlayer(collector);
    SOActor* target = ActorOf(collectible);
    const uint16_t word = GetCommandWordId(kPlayerCommandCollect);
    if (!word || !player || !player->stage || !CollectibleStateOf(target)) return;
    Command command;
    command.InitWithCommandWord(word);
    command.object.Set(target);
    player->stage->QueueActorCommand(player, &command);
}
