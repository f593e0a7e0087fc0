// The stash's action dialog "StashActionDialog": one item nobody wears, its card, a sell button
// with the price and an equip button per saved player; the choice goes back to the stash.
#include "game/screens/screen_stash_action_dialog.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "game/items/item_preview.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/player_manager.h"
#include "game/screens/game_screens.h"
#include "game/screens/item_info_panel.h"

namespace {

const char kCard[] = "item_info";
const char kEquipPrefix[] = "equip_";
// The render state that lets a depth clear through while the UI draws.
const int kDepthClearState = 4;

void ClearDepth() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 1);
    if (g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 0);
}

void SetButtonText(UICompButton* button, const String& text) {
    if (button) button->SetText("%s", text.c_str());
}

// A decimal price; 0 without one or for text that is no whole number in range.
int32_t PriceOf(const char* text) {
    if (!text || !*text) return 0;
    errno = 0;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

ScreenStashActionDialog::ScreenStashActionDialog() { SetName(kName); }

bool ScreenStashActionDialog::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenStashActionDialog::OnDraw() {
    DrawComponents();
    UIComp* card = GetComp(kCard);
    if (!item || !card_shown || !card) return;
    ClearDepth();
    ItemInfoPanel::DrawItemCard(&ItemPreview::Instance(), item, card);
}

void ScreenStashActionDialog::OnEnter() {
    if (dr_sound_t* sound = GloomkinGame::Instance().resources.sound_ui_open_screen) {
        AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
    }
    SetButtonText(GetComp<UICompButton>("sell"), FormatLocalized("SELL_ITEM", "d", sell_price));
    RefreshEquipButtons();
}

void ScreenStashActionDialog::RefreshEquipButtons() {
    const int32_t players = PlayerManager::CountInitialisedPlayerSlots();
    UIComp* single_parent = GetComp(card_shown ? "aligner_1" : "aligner_2");
    for (int32_t i = 0; i < kEquipButtons; i++) {
        UICompButton* button = GetComp<UICompButton>(String::Format("%s%d", kEquipPrefix, i).c_str());
        if (!button) continue;
        if (players == 1) {
            button->SetVisible(i == 0);
            SetButtonText(button, LocalizationManager::GetTextById("EQUIP"));
            if (single_parent) button->SetParent(single_parent);
        } else {
            button->SetVisible(players > i);
            SetButtonText(button, FormatLocalized("EQUIP_FOR_PLAYER", "d", i + 1));
        }
    }
}

void ScreenStashActionDialog::OnLeave() {
    item = nullptr;
    card_shown = false;
}

void ScreenStashActionDialog::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

String ScreenStashActionDialog::PlayerTextOf(const char* name) {
    String player;
    GetComponentNamePart(name, &player);
    return player;
}

bool ScreenStashActionDialog::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    ScreenManager& screens = ScreenManager::Instance();
    if (strncmp(comp_name, kEquipPrefix, strlen(kEquipPrefix)) == 0) {
        const String player = PlayerTextOf(comp_name);
        screens.SendScreenMessageByName(kStashScreen, "equip", player.c_str());
        screens.PopScreen(this);
    } else if (strcmp(comp_name, "sell") == 0) {
        item = nullptr;
        screens.SendScreenMessageByName(kStashScreen, "sell", "");
        screens.PopScreen(this);
    }
    return false;
}

void ScreenStashActionDialog::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "sell_price") == 0) sell_price = PriceOf(value);
}

void ScreenStashActionDialog::OnScreenPointer(const char* key, void* value) {
    if (!key || strcmp(key, "item") != 0) return;
    item = static_cast<const GXItem*>(value);
    UIComp* card = GetComp(kCard);
    card_shown = card && ProgramInfo::MeetsRequirements(card->required_features.c_str(),
                                                         card->required_control_interfaces.c_str());
}
