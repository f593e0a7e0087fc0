// The purchase prompt "PurchasePrompt": asks the players to confirm unlocking a locked quest with
// in-game currency (bloodstones when the quest has a bloodstone price, else coins); buying pays,
// adds the quest to the world's unlocked quests and tells the world map to refresh its quests.
#include "game/screens/screen_purchase_prompt.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/quest.h"
#include "game/saves/world_state.h"

namespace {

// A price counts from 1 up; the bloodstone price (REQUIRED_XP) comes before the coin price
// (REQUIRED_COIN).
struct Price {
    enum Kind { kNone, kBloodstones, kCoins };
    Kind kind = kNone;
    int32_t amount = 0;
};

Price PriceOf(const Quest& quest) {
    Price price;
    if (quest.required_xp >= 1) {
        price.kind = Price::kBloodstones;
        price.amount = quest.required_xp;
    } else if (quest.required_coins >= 1) {
        price.kind = Price::kCoins;
        price.amount = quest.required_coins;
    }
    return price;
}

// Whether the world holds the price: the current bloodstones, or the current coins ("COIN"),
// the amount a purchase pays from.
bool CanPay(GloomkinModuleWorldState* world, const Price& price) {
    if (!world || price.kind == Price::kNone) return false;
    const int32_t held =
        price.kind == Price::kBloodstones ? world->GetBloodStones() : world->currencies.GetCurrencyValue("COIN");
    return held >= price.amount;
}

// A quest bought rings the coins; a price the purse does not reach is refused aloud.
void PlayNamedSound(const char* name) {
    dr_sound_t* sound = dr && dr->audio && dr->audio->DR_Audio_GetSound ? dr->audio->DR_Audio_GetSound(name) : nullptr;
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

void SetDrawingAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

}  // namespace

ScreenPurchasePrompt::ScreenPurchasePrompt() { SetName(kName); }

bool ScreenPurchasePrompt::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenPurchasePrompt::OnDraw() { DrawComponents(); }

void ScreenPurchasePrompt::OnDrawComp(UIComp* comp) {
    (void)comp;
    // The renderer keeps the UI's line width; there is none to reset.
    SetDrawingAlpha(transition_phase);
    SetDrawingAlpha(1.0f);
}

void ScreenPurchasePrompt::OnEnter() { Refresh(); }

bool ScreenPurchasePrompt::OnClick(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "buy") == 0) Buy();
    return false;
}

bool ScreenPurchasePrompt::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenPurchasePrompt::OnScreenPointer(const char* key, void* value) {
    if (!key || strcmp(key, "quest_to_purchase") != 0) return;
    quest = static_cast<Quest*>(value);
    Refresh();
}

void ScreenPurchasePrompt::Refresh() {
    if (!quest) return;
    const Price price = PriceOf(*quest);
    if (UICompTextbox* prompt = GetComp<UICompTextbox>("prompt")) {
        if (price.kind == Price::kBloodstones) {
            prompt->SetText("Unlock quest with %d bloodstones?", price.amount);
        } else if (price.kind == Price::kCoins) {
            prompt->SetText("Unlock quest with %d coins?", price.amount);
        } else {
            prompt->SetText("purchase error, all is zero");
        }
    }
    UICompButton* buy = GetComp<UICompButton>("buy");
    if (buy && price.kind != Price::kNone) buy->active = CanPay(GetWorldState(), price);
}

bool ScreenPurchasePrompt::Buy() {
    GloomkinModuleWorldState* world = GetWorldState();
    if (!quest || !world) return false;
    const Price price = PriceOf(*quest);
    if (!CanPay(world, price)) {
        PlayNamedSound("sfx/ui/ui-fail");
        return false;
    }
    PlayNamedSound("sfx/ui/ui-purchase");
    if (price.kind == Price::kBloodstones) {
        world->SpendBloodStones(price.amount);
    } else {
        world->AddCoins(-price.amount);
    }
    String& unlocks = world->data.unlocks;
    if (!unlocks.IsEmpty()) unlocks = unlocks + ",";
    unlocks = unlocks + quest->id.c_str();
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenPointer(Screen::FindScreen("WorldMap"), "quests_updated", quest);
    screens.PopScreen(this, true);
    return true;
}
