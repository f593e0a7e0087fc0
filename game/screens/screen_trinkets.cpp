// The "Trinkets" screen: one button per trinket type of the game, unlocked ones with their icon
// and an "EQUIPPED" label for each player who wears them; choosing one equips it on every player.
#include "game/screens/screen_trinkets.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_set.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"
#include "game/screens/item_info_panel.h"
#include "game/screens/run_results.h"

namespace {

const char kItemInfoScreen[] = "ItemInfo";
const char kLoadoutScreen[] = "Loadout";
const char kButtonTemplate[] = "TransparentButtonUpgrades";
const char kEquipSound[] = "sfx/equip-trinket";
const char kLockedIcon[] = "ui/gfx/unknown-trinket.png";
const char kBorder[] = "ui/gfx/perk-border.png";
// The longest number text read from a component name.
const size_t kMaxNumberText = 1022;
// The trinket slot of a player's inventory.
const int32_t kTrinketSlot = ITEM_SLOT_TRINKET;
const int32_t kPlayerSlots = 4;
const float kButtonSize = 64.0f;
// Pictures fill this much of the button's width.
const float kIconWidth = 0.8f;
const int32_t kCentred = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
const float kLabelScale = 0.2f;
const int kBlendNormal = 1;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(float alpha) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&alpha);
}

void SetColour(const float rgba[4]) {
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&rgba[0], &rgba[1], &rgba[2]);
}

dr_bitmap_t* Bitmap(const char* name) {
    return Graphics() && Graphics()->DR_Graphics_GetBitmap ? Graphics()->DR_Graphics_GetBitmap(name) : nullptr;
}

// The bitmap centred at (c, c) of the component's own units, scaled to 0.8 of its width w.
void DrawFitted(dr_bitmap_t* bitmap, float c, float w) {
    dr_graphics_api_t* g = Graphics();
    if (!bitmap || bitmap->width <= 0 || !g || !g->DR_Graphics_DrawBitmapRS) return;
    const float angle = 0.0f;
    const float scale = kIconWidth * w / static_cast<float>(bitmap->width);
    g->DR_Graphics_DrawBitmapRS(bitmap, &c, &c, &angle, &scale);
}

void PlaySound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

void PlayNamedSound(const char* name) {
    if (dr && dr->audio && dr->audio->DR_Audio_GetSound) PlaySound(dr->audio->DR_Audio_GetSound(name));
}

bool HasPrefix(const UIComp* comp, const char* prefix) {
    return comp && strncmp(comp->name.c_str(), prefix, strlen(prefix)) == 0;
}

void RemoveItemInfo() {
    if (Screen* item_info = Screen::FindScreen(kItemInfoScreen)) ScreenManager::Instance().RemoveOverlayScreen(item_info);
}

// The type's position in the world state's unlocked list; -1 when it is locked.
int UnlockedPosition(const GloomkinModuleWorldState* world, const AffixType* type) {
    for (int j = 0; world && j < world->data.trinkets.Count(); j++) {
        if (world->data.trinkets[j] == type) return j;
    }
    return -1;
}

// One trinket button in the aligner: the template's look, 64 x 64, custom drawn, not saved;
// usable only when unlocked.
UIComp* CreateButton(Screen* screen, UIComp* aligner, const char* name, bool unlocked) {
    UIComp* button = ScreenManager::Instance().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, screen);
    if (!button) return nullptr;
    button->ApplyTemplate(kButtonTemplate);
    button->name = name;
    button->UpdateNameHash();
    if (aligner) button->SetParent(aligner);
    button->SetAlign(kCentred);
    button->SetSize(kButtonSize, kButtonSize);
    button->SetVisible(true);
    button->custom_draw = true;
    button->save_to_ui_xml = false;
    static_cast<UICompButton*>(button)->text_offset[0] = 0.0f;
    static_cast<UICompButton*>(button)->text_offset[1] = -5.0f;
    button->interactive = unlocked;
    button->active = unlocked;
    return button;
}

// Whether the player's worn trinket carries the type.
bool Wears(GloomkinModuleWorldState* world, int32_t slot, const AffixType* type) {
    PlayerDataBase* record = world->GetPlayerData(slot);
    const GXItem* trinket = record ? record->GetItemInSlot(kTrinketSlot) : nullptr;
    return trinket && trinket->HasAffixType(type);
}

}  // namespace

ScreenTrinkets::ScreenTrinkets() { SetName(kName); }

UIComp* ScreenTrinkets::GetDefaultFocusComp(ScreenPointer* pointer) {
    (void)pointer;
    return default_focus;
}

bool ScreenTrinkets::OnLoad() {
    LoadUI("ui");
    return true;
}

// ---- Building the buttons. ----

int32_t ScreenTrinkets::ReadNameNumber(const char* name) {
    String text;
    if (!GetComponentNamePart(name, &text)) return 0;
    if (static_cast<size_t>(text.Length()) > kMaxNumberText) text = text.Substring(0, static_cast<int>(kMaxNumberText));
    const long value = strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

const AffixType* ScreenTrinkets::GetUnlockedType(int32_t index) {
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!world || index < 0 || index >= world->data.trinkets.Count()) return nullptr;
    return world->data.trinkets[index];
}

Array<AffixType*> ScreenTrinkets::GetAllTypes() {
    return ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_TRINKET, -1, false);
}

void ScreenTrinkets::OnEnter() {
    PlaySound(Game().resources.sound_ui_open_screen);
    BuildButtons();
}

void ScreenTrinkets::BuildButtons() {
    // The old buttons go; the overlay no longer follows any of them.
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    info_anchor = nullptr;
    default_focus = nullptr;
    UIComp* aligner = GetComp("aligner");
    const GloomkinModuleWorldState* world = GetWorldState();
    const Array<AffixType*> all = GetAllTypes();
    UIComp* first_unlocked = nullptr;
    for (int i = 0; i < all.Count(); i++) {
        const int j = UnlockedPosition(world, all[i]);
        char name[32];
        snprintf(name, sizeof(name), "%s%d", j >= 0 ? kUnlockedPrefix : kLockedPrefix, j >= 0 ? j : i);
        UIComp* button = CreateButton(this, aligner, name, j >= 0);
        if (button && j >= 0 && !first_unlocked) first_unlocked = button;
    }
    if (first_unlocked && world && world->data.trinkets.Count() == 1) default_focus = first_unlocked;
}

// ---- Drawing. ----

void ScreenTrinkets::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetAlpha(transition_phase);
    if (HasPrefix(comp, kLockedPrefix)) {
        DrawLocked(comp);
    } else if (HasPrefix(comp, kUnlockedPrefix)) {
        if (const AffixType* type = GetUnlockedType(ReadNameNumber(comp->name.c_str()))) DrawUnlocked(comp, type);
    }
    ScreenManager::Instance().ResetLineWidth();
    SetAlpha(1.0f);
}

void ScreenTrinkets::DrawLocked(UIComp* comp) {
    const float w = comp->width_before_scaling;
    comp->PushTransform();
    DrawFitted(Bitmap(kLockedIcon), 0.5f * w, w);
    DrawFitted(Bitmap(kBorder), 0.5f * w, w);
    comp->PopTransform();
}

void ScreenTrinkets::DrawUnlocked(UIComp* comp, const AffixType* type) {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SetAlpha(comp->GetFinalAlpha());
    SetColour(kWhite);
    const float w = comp->width_before_scaling;
    comp->PushTransform();
    // The perk row's framed icon, 0.8 of the button wide.
    if (type->icon && type->icon->width > 0) {
        ItemInfoPanel::DrawPerkIcon(type, 0, 0.5f * w, 0.5f * comp->height_before_scaling,
                                    kIconWidth * w / static_cast<float>(type->icon->width));
    }
    // The framed icon leaves the blend additive; the labels draw normally.
    if (Graphics() && Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(kBlendNormal);
    GloomkinModuleWorldState* world = GetWorldState();
    dr_graphics_api_t* g = Graphics();
    const String label = LocalizationManager::GetTextById("EQUIPPED");
    for (int32_t slot = 0; world && g && slot < kPlayerSlots; slot++) {
        if (!Wears(world, slot, type)) continue;
        float rgba[4];
        world->GetPlayerData(slot)->GetColor(rgba);
        SetColour(rgba);
        const float angle = 0.0f, scale = kLabelScale, x = 0.5f * w, y = comp->height_before_scaling;
        if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&kCentred);
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
        dr_font_t* font = Game().resources.font_medium ? Game().resources.font_medium : Game().resources.font_small;
        if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &x, &y, "%s", label.c_str() ? label.c_str() : "");
    }
    comp->PopTransform();
    SetColour(kWhite);
}

// ---- Leaving, hovering and covering. ----

void ScreenTrinkets::OnBeforeLeave() {
    PlaySound(Game().resources.sound_ui_close_screen);
    RemoveItemInfo();
}

void ScreenTrinkets::OnLeave() {
    default_focus = nullptr;
    info_anchor = nullptr;
    Game().players.EquipTrinketOnPlayers();
}

void ScreenTrinkets::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

bool ScreenTrinkets::IsTop() const { return ScreenManager::Instance().GetScreenFromTop(0) == this; }

void ScreenTrinkets::ShowInfo(UIComp* comp) {
    if (!HasPrefix(comp, kUnlockedPrefix)) return;
    const AffixType* type = GetUnlockedType(ReadNameNumber(comp->name.c_str()));
    if (type) ItemInfoTooltip::ShowAffixType(comp, &info_anchor, type);
}

void ScreenTrinkets::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (IsTop()) ShowInfo(comp);
}

void ScreenTrinkets::OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (IsTop()) ItemInfoTooltip::Hide(comp, &info_anchor);
}

void ScreenTrinkets::OnScreenPushedAbove(Screen* above) {
    (void)above;
    RemoveItemInfo();
}

// ---- Choosing. ----

bool ScreenTrinkets::OnClick(UIComp* comp) {
    if (HasPrefix(comp, kUnlockedPrefix)) {
        // Touch play has no hover: the click shows what is chosen.
        if (ProgramInfo::ProductFeatureExists("MOBILE_UI")) ShowInfo(comp);
        if (const AffixType* type = GetUnlockedType(ReadNameNumber(comp->name.c_str()))) Equip(type);
    } else if (comp && strcmp(comp->name.c_str(), "cheat_all") == 0 && UIDeveloperMode()) {
        GloomkinModuleWorldState* world = GetWorldState();
        const Array<AffixType*> all = GetAllTypes();
        for (int i = 0; world && i < all.Count(); i++) world->UnlockTrinket(all[i]);
        OnEnter();
    }
    return false;
}

void ScreenTrinkets::Equip(const AffixType* type) {
    GloomkinModuleWorldState* world = GetWorldState();
    if (!world) return;
    PlayNamedSound(kEquipSound);
    world->EquipTrinket(type);
    world->SavePlayerLoadouts();
    Game().players.EquipTrinketOnPlayers();
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsNamedScreenInStack(kLoadoutScreen)) screens.PopScreen(this);
}
