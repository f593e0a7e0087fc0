#include "game/screens/screen_upgrades.h"

#include <math.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/items/upgrades.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/player_data_base.h"
#include "game/saves/world_state.h"

namespace {

const char kCardTemplate[] = "TransparentButtonUpgrades";
const char kCardParent[] = "upgrades_aligner";
const char kMobileFeature[] = "MOBILE_UI";
// A level the shrine does not offer (not yet unlocked, or the last one bought) thuds; a price
// the coins do not reach is the shop's refusal; a bought level rings the coins and the shrine.
const char kFailSound[] = "sfx/upgrade-fail";
const char kNoCoinsSound[] = "sfx/ui/ui-fail";
const char kPurchaseSound[] = "sfx/ui/ui-purchase";
const char kSuccessSound[] = "sfx/upgrade-success";
const int32_t kCentred = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
const int kBlendNormal = 1;
const int kBlendAdd = 2;
const float kPi = 3.14159265358979f;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

dr_graphics_api_t* G() { return dr ? dr->graphics : nullptr; }

Upgrades& Table() { return Upgrades::Game(); }

bool MobileLayout() { return ProgramInfo::ProductFeatureExists(kMobileFeature); }

bool TouchInUse() { return ControllerButtons::Global().IsTouchInUse(); }

int32_t Coins() {
    GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->currencies.GetCurrencyValue("COIN") : 0;
}

void PlaySound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

// Looked up by name when played.
void PlayNamedSound(const char* name) {
    if (dr && dr->audio && dr->audio->DR_Audio_GetSound) PlaySound(dr->audio->DR_Audio_GetSound(name));
}

// ---- Drawing state. ----

void SetAlpha(float alpha) {
    if (G() && G()->DR_Graphics_SetAlpha) G()->DR_Graphics_SetAlpha(&alpha);
}

void SetColour(float r, float g, float b) {
    if (G() && G()->DR_Graphics_SetColor) G()->DR_Graphics_SetColor(&r, &g, &b);
}

void SetBlend(int mode) {
    if (G() && G()->DR_Graphics_SetBlend) G()->DR_Graphics_SetBlend(mode);
}

void SetTextScale(float scale) {
    const float angle = 0.0f;
    if (G() && G()->DR_Graphics_SetTextTransform) G()->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
}

void SetTextAlignCentre() {
    const int align = kCentred;
    if (G() && G()->DR_Graphics_SetTextAlign) G()->DR_Graphics_SetTextAlign(&align);
}

void Picture(const char* name, float x, float y, float scale) {
    dr_graphics_api_t* g = G();
    if (!g || !g->DR_Graphics_GetBitmap || !g->DR_Graphics_DrawBitmapRS) return;
    dr_bitmap_t* bitmap = g->DR_Graphics_GetBitmap(name);
    const float angle = 0.0f;
    if (bitmap) g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

void Text(dr_font_t* font, float x, float y, const char* text) {
    if (G() && G()->DR_Graphics_DrawText) G()->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

float TextWidth(dr_font_t* font, const char* text) {
    return G() && G()->DR_Graphics_GetTextWidth ? G()->DR_Graphics_GetTextWidth(font, "%s", text) : 0.0f;
}

float TextHeight(dr_font_t* font, const char* text) {
    return G() && G()->DR_Graphics_GetTextHeight ? G()->DR_Graphics_GetTextHeight(font, "%s", text) : 0.0f;
}

dr_font_t* UIFont() { return Game().resources.font_medium; }
dr_font_t* SmallFont() { return Game().resources.font_small; }

}  // namespace

ScreenUpgrades::ScreenUpgrades() { SetName(kScreenName); }

bool ScreenUpgrades::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenUpgrades::OnEnter() {
    PlaySound(Game().resources.sound_ui_open_screen);
    BuildUpgradeList();
    RefreshCoins();
}

void ScreenUpgrades::OnBeforeLeave() {
    PlaySound(Game().resources.sound_ui_close_screen);
    GloomkinModuleWorldState* world = GetWorldState();
    if (world) world->SaveWorldState();
    if (PlayerDataBase* player = Game().players.GetPlayerData(0)) player->ApplyStatsToActor();
}

void ScreenUpgrades::OnBackAction() {
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

void ScreenUpgrades::RefreshCoins() {
    GloomkinModuleWorldState* world = GetWorldState();
    if (world) world->ShowCoins(GetComp<UICompTextbox>("coins"), true);
}

bool ScreenUpgrades::IsCard(const UIComp* comp) {
    return comp && TextStartsWith(comp->name.c_str(), kCardPrefix) && Table().FindDefinition(comp->user_string.c_str());
}

// ---- The cards. ----

void ScreenUpgrades::BuildUpgradeList() {
    // The panel hangs under a card: it is put aside before the cards go.
    if (UIComp* panel = GetComp("upgrade_desc")) {
        panel->SetParent(nullptr);
        panel->SetVisible(false);
    }
    selected_card = nullptr;
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    const DMArray* array = DataManager::GetProgramInstance().GetArray(Upgrades::kFile, "upgrades");
    if (!array) return;
    UIComp* parent = GetComp(kCardParent);
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node || !node->GetId()) continue;
        UIComp* card = CreateUpgradeButton(i, parent, node->GetId());
        const char* icon = node->GetValue("icon");
        dr_bitmap_t* bitmap = icon && G() && G()->DR_Graphics_GetBitmap ? G()->DR_Graphics_GetBitmap(icon) : nullptr;
        if (card && bitmap && card->type == UICOMP_BUTTON) static_cast<UICompButton*>(card)->SetBitmap(bitmap);
    }
    if (parent) parent->MarkForRelayout();
}

UIComp* ScreenUpgrades::CreateUpgradeButton(int32_t index, UIComp* parent, const char* id) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* card = manager.CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, this);
    if (!card) return nullptr;
    // A new component takes the designer's selection and the focus; cards take neither.
    if (manager.designer_selected == card) manager.designer_selected = nullptr;
    manager.SetKeyboardFocusComp(nullptr);
    if (UIComp* look = manager.GetTemplate(kCardTemplate)) manager.ChangeComponentInheritTemplate(card, look);
    if (parent) card->SetParent(parent);
    card->name = String::Format("%s%d", kCardPrefix, index);
    card->UpdateNameHash();
    card->save_to_ui_xml = false;
    card->SetAlign(kCentred);
    card->user_string = String::Format("%s", id ? id : "");
    card->interactive = true;
    card->custom_draw = true;
    card->active = true;
    card->SetVisible(true);
    card->SetSize(kCardSize, kCardSize);
    return card;
}

// ---- Buying. ----

void ScreenUpgrades::BuyUpgrade(const char* id) {
    Upgrades& table = Table();
    // An undefined upgrade (a component sharing the card prefix) is not for sale.
    if (!table.FindDefinition(id)) return;
    const int32_t bought = table.GetBoughtLevel(id);
    const float price = table.GetPrice(id, bought);
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world || !table.IsLevelAvailable(id, bought)) {
        PlayNamedSound(kFailSound);
        return;
    }
    if (price > static_cast<float>(Coins())) {
        PlayNamedSound(kNoCoinsSound);
        return;
    }
    // The price's fraction is dropped: 10.5 costs 10.
    world->AddCoins(-static_cast<int32_t>(price));
    PlayNamedSound(kPurchaseSound);
    PlayNamedSound(kSuccessSound);
    table.BuyLevel(id, true);
}

// ---- Drawing. ----

void ScreenUpgrades::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetAlpha(transition_phase);
    if (IsCard(comp)) DrawCard(comp);
    ScreenManager::Instance().ResetLineWidth();
    SetAlpha(1.0f);
}

void ScreenUpgrades::DrawCard(UIComp* card) {
    const Upgrades& table = Table();
    const char* id = card->user_string.c_str();
    const float w = card->width_before_scaling, h = card->height_before_scaling;
    card->PushTransform();
    SetColour(1.0f, 1.0f, 1.0f);
    SetTextAlignCentre();
    SetTextScale(0.7f);
    const int32_t bought = table.GetBoughtLevel(id);
    const int32_t skill = table.GetCharacterSkillLevel(id);
    const int32_t max = table.GetMaxLevel(id);
    if (table.IsLevelAvailable(id, bought)) {
        const String increase = table.GetIncreaseText(id);
        const String price = table.GetPriceText(id, Coins());
        const String line = FormatLocalized("BUY_UPGRADE_INFO", "ss", increase.c_str(), price.c_str());
        Text(UIFont(), 0.5f * w, -0.04f * h, line.c_str());
    }
    Picture("ui/gfx/upgrade-border.png", 0.5f * w, 0.5f * h, 1.0f);
    DrawLevelJewels(max + skill, bought, skill, bought - max, 0.5f * w, 1.12f * h);
    SetColour(1.0f, 1.0f, 1.0f);
    SetBlend(kBlendNormal);
    Picture("ui/gfx/pill.png", 0.5f * w, 1.18f * h, 1.2f);
    SetTextScale(1.05f);
    const String value = table.GetValueText(id, bought + skill, 0.0f);
    Text(UIFont(), 0.5f * w, 1.17f * h, String::Format("%s%%", value.c_str()).c_str());
    // The name is squeezed to 0.7 of the card's drawn width.
    const String name = table.GetDisplayName(id);
    float name_scale = 0.8f;
    const float limit = card->final_scale > 0.0f ? 0.7f * card->width / card->final_scale : 0.0f;
    const float width = TextWidth(SmallFont(), name.c_str());
    if (width > limit && width > 0.0f) name_scale = 0.8f * limit / width;
    SetTextScale(name_scale);
    Text(UIFont(), 0.5f * w, 0.83f * h, name.c_str());
    card->PopTransform();
}

void ScreenUpgrades::DrawLevelJewels(int32_t n, int32_t bought, int32_t skill, int32_t extra, float x, float y) {
    int32_t boost_x = 0;
    for (int32_t j = 0; j < n; j++) {
        const float xj = x - 60.0f + static_cast<float>(j) * 120.0f / static_cast<float>(n);
        SetBlend(kBlendNormal);
        SetColour(1.0f, 1.0f, 1.0f);
        Picture("ui/gfx/upgrade-jewel-slot.png", xj, y, 0.7f);
        if (j >= skill + bought) continue;
        // The character's own levels come first.
        const char* jewel = j < skill ? "ui/gfx/upgrade-jewel-char.png" : "ui/gfx/upgrade-jewel.png";
        SetBlend(kBlendAdd);
        Picture(jewel, xj, y, 0.77f);
        Picture(jewel, xj, y, 0.9f);
        boost_x = static_cast<int32_t>(xj - 3.0f);
    }
    if (extra <= 0) return;
    SetBlend(kBlendNormal);
    SetColour(1.0f, 1.0f, 0.0f);
    SetTextScale(0.7f);
    const float bx = static_cast<float>(boost_x);
    Picture("ui/gfx/boost.png", bx, y, 0.7f);
    Text(SmallFont(), bx, y, String::Format("+%d", extra).c_str());
}

// ---- Pointer, clicks and frames. ----

void ScreenUpgrades::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!IsCard(comp)) return;
    selected_card = comp;
    if (GloomkinGame::IsDeveloperMode()) SERVICE_DEBUG("OnCursorOverEntersComponent comp %s", comp->name.c_str());
    if (Table().GetMaxLevel(comp->user_string.c_str()) >= 1) ShowHelpPanel(comp);
}

void ScreenUpgrades::ShowHelpPanel(UIComp* card) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* panel = GetComp("upgrade_desc");
    if (panel) {
        panel->SetParent(card);
        panel->SetVisible(true);
        panel->position_x = 0.0f;
        panel->position_y = MobileLayout() ? 0.15f : 0.68f;
        manager.MoveComponentToFront(panel);
    }
    if (UICompTextbox* help = GetComp<UICompTextbox>("upghelp")) {
        const String text = LocalizationManager::Localize(Table().GetHelp(card->user_string.c_str()).c_str());
        help->SetText("%s", text.c_str());
        manager.MoveComponentToFront(help);
        if (panel) {
            const float wrap = static_cast<float>(help->textbox_width);
            if (G() && G()->DR_Graphics_SetTextWrapWidth) G()->DR_Graphics_SetTextWrapWidth(&wrap);
            const float height = TextHeight(SmallFont(), text.c_str());
            panel->SetSize(kPanelWidth, fmaxf(height + 60.0f, kPanelMinHeight));
        }
    }
    if (UIComp* purchase = GetComp("touch_purchase")) {
        purchase->user_string = card->user_string;
        manager.SetCompVisible(purchase, TouchInUse());
        manager.MoveComponentToFront(purchase);
    }
    UIComp* selector = GetComp("upgrade_selector");
    if (selector && selector->parent && selector->parent->width > 0.0f && selector->parent->height > 0.0f) {
        float card_x = 0.0f, card_y = 0.0f, parent_x = 0.0f, parent_y = 0.0f;
        card->GetCenter(&card_x, &card_y);
        selector->parent->GetCenter(&parent_x, &parent_y);
        selector->position_x = (card_x - parent_x) / selector->parent->width;
        selector->position_y = (card_y - parent_y) / selector->parent->height;
        manager.MoveComponentToFront(selector);
    }
}

void ScreenUpgrades::OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp) return;
    if (comp == selected_card && !MobileLayout()) selected_card = nullptr;
    if (GloomkinGame::IsDeveloperMode()) SERVICE_DEBUG("OnCursorOverLeavesComponent comp %s", comp->name.c_str());
    UIComp* panel = GetComp("upgrade_desc");
    if (panel && !selected_card) panel->SetVisible(false);
}

bool ScreenUpgrades::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    if (strcmp(name, "touch_purchase") == 0) {
        if (selected_card) {
            BuyUpgrade(comp->user_string.c_str());
            RefreshCoins();
        }
        return false;
    }
    // Only a component that names a defined upgrade is a card.
    if (!TextStartsWith(name, "upgrade") || !Table().FindDefinition(comp->user_string.c_str())) return false;
    if (MobileLayout() && TouchInUse()) {
        // A tap selects the card; the purchase button buys it.
        OnCompHoverEnter(comp->highlight_slot, comp);
        return true;
    }
    BuyUpgrade(comp->user_string.c_str());
    RefreshCoins();
    return true;
}

void ScreenUpgrades::OnUpdate(float dt) {
    (void)dt;
    if (!MobileLayout()) return;
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* selector = GetComp("upgrade_selector");
    if (selected_card && selector) selector->alpha = sinf(2.0f * kPi * manager.phase) * 0.4f + 0.6f;
    manager.FadeCompVisible(GetComp("touch_purchase"), selected_card && TouchInUse());
}
