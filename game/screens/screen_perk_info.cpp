// The perk collection "PerkInfo": one framed icon for every perk of the game in display order;
// perks already seen show their icon, a tick once taken from a chest and their info on hover.
#include "game/screens/screen_perk_info.h"

#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/status_effects.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_set.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/screens/item_info_panel.h"
#include "game/screens/run_results.h"

namespace {

const char kCheckboxFull[] = "ui/gfx/checkbox-perk-full.png";
const char kCheckboxEmpty[] = "ui/gfx/checkbox-perk-empty.png";
const char kCoopLabel[] = "COOP_PERK";
const char kDefaultPerkSetting[] = "DEFAULT_CHARACTER_PERK";
const int32_t kCentred = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
const int kBlendNormal = 1;
const int kDepthWrite = 4;
// The check box sits this far from the centre towards the lower right corner, in sizes.
const float kCheckBoxOffset = 0.35f;
const float kCoopTextScale = 0.6f;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(float alpha) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&alpha);
}

void SetBlend(int mode) {
    if (Graphics() && Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(mode);
}

void SetWhite() {
    const float one = 1.0f;
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&one, &one, &one);
}

void PlaySound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

dr_bitmap_t* Bitmap(const char* name) {
    return Graphics() && Graphics()->DR_Graphics_GetBitmap ? Graphics()->DR_Graphics_GetBitmap(name) : nullptr;
}

bool IsPerkButton(const UIComp* comp) {
    const size_t length = strlen(ScreenPerkInfo::kButtonPrefix);
    return comp && strncmp(comp->name.c_str(), ScreenPerkInfo::kButtonPrefix, length) == 0;
}

void RemoveItemInfo() { ScreenManager::Instance().RemoveOverlayScreenByName(ItemInfoTooltip::kScreenName); }

// The display order with the default character perk's id given (null: none).
bool ComesBefore(const AffixType* a, const AffixType* b, const char* default_id) {
    const bool a_default = default_id && a->id && strcmp(a->id, default_id) == 0;
    const bool b_default = default_id && b->id && strcmp(b->id, default_id) == 0;
    if (a_default != b_default) return a_default;
    const int32_t a_group = ScreenPerkInfo::GetDamageGroup(a);
    const int32_t b_group = ScreenPerkInfo::GetDamageGroup(b);
    if (a_group != b_group) return a_group > b_group;
    if (a->require_min_players != b->require_min_players) return a->require_min_players < b->require_min_players;
    return a->forced_rarity < b->forced_rarity;
}

}  // namespace

ScreenPerkInfo::ScreenPerkInfo() { SetName(kName); }

int32_t ScreenPerkInfo::GetDamageGroup(const AffixType* perk) {
    if (!perk) return 0;
    const int32_t damage_type = ActorCombat::GetDamageTypeOfCapability(perk->require_capability);
    if (damage_type != 0) return damage_type;
    const int32_t effect = ActorCombat::GetStatusEffectOfCapability(perk->require_capability);
    const StatusEffectType* type = effect != 0 ? StatusEffectType::FindByType(effect) : nullptr;
    if (type && type->resistable_type != 0) return type->resistable_type;
    return perk->damage_type;
}

bool ScreenPerkInfo::ComparePerkDisplayOrder(const AffixType* a, const AffixType* b) {
    if (!a || !b) return a && !b;
    return ComesBefore(a, b, GameSettings::Instance().GetString(kDefaultPerkSetting));
}

bool ScreenPerkInfo::OnLoad() {
    LoadUI("ui");
    checkbox_full = Bitmap(kCheckboxFull);
    checkbox_empty = Bitmap(kCheckboxEmpty);
    perks = ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false);
    for (int32_t i = perks.Count() - 1; i >= 0; i--) {
        if (!perks[i]) perks.RemoveAt(i);
    }
    // The setting is read once for the whole sort.
    const char* default_id = perks.Count() > 1 ? GameSettings::Instance().GetString(kDefaultPerkSetting) : nullptr;
    std::stable_sort(perks.begin(), perks.end(),
                     [default_id](const AffixType* a, const AffixType* b) { return ComesBefore(a, b, default_id); });
    return true;
}

// ---- Entering and leaving. ----

void ScreenPerkInfo::OnEnter() {
    PlaySound(Game().resources.sound_ui_open_screen);
    // Buttons left from an entry that never left go first, so names stay unique.
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    tooltip_owner = nullptr;
    UIComp* aligner = GetComp<UICompAligner>("aligner");
    taken_perks.Clear();
    if (GloomkinModuleStats* stats = Game().stats) taken_perks = stats->GetUsedPerks();
    for (int32_t i = 0; i < perks.Count(); i++) CreatePerkButton(aligner, perks[i], i);
}

void ScreenPerkInfo::CreatePerkButton(UIComp* aligner, AffixType* perk, int32_t index) {
    GloomkinModuleStats* stats = Game().stats;
    const bool seen = stats && stats->IsPerkSeen(perk);
    UIComp* button = ScreenManager::Instance().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, this);
    if (!button) return;
    button->ApplyTemplate(kButtonTemplate);
    if (aligner) button->SetParent(aligner);
    button->name = String::Format("%s%d", kButtonPrefix, index);
    button->UpdateNameHash();
    button->SetAlign(kCentred);
    button->SetSize(kButtonSize, kButtonSize);
    button->scale = kButtonScale;
    button->custom_draw = true;
    button->save_to_ui_xml = false;
    button->interactive = seen;
    button->active = seen;
    button->SetVisible(true);
    button->user_pointer = perk;
    button->user_value = seen ? 1 : 0;
}

void ScreenPerkInfo::OnBeforeLeave() {
    PlaySound(Game().resources.sound_ui_close_screen);
    RemoveItemInfo();
}

void ScreenPerkInfo::OnLeave() {
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    // The button the overlay followed is gone with the others.
    tooltip_owner = nullptr;
}

void ScreenPerkInfo::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

bool ScreenPerkInfo::OnClick(UIComp* comp) {
    (void)comp;
    return false;
}

bool ScreenPerkInfo::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenPerkInfo::OnScreenMessage(const char* key, const char* value) { (void)key, (void)value; }

// ---- Hovering and covering. ----

bool ScreenPerkInfo::IsTop() const { return ScreenManager::Instance().GetScreenFromTop(0) == this; }

void ScreenPerkInfo::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!IsTop() || !IsPerkButton(comp) || comp->user_value <= 0) return;
    ItemInfoTooltip::ShowAffixType(comp, &tooltip_owner, static_cast<const AffixType*>(comp->user_pointer));
}

void ScreenPerkInfo::OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (IsTop()) ItemInfoTooltip::Hide(comp, &tooltip_owner);
}

void ScreenPerkInfo::OnScreenPushedAbove(Screen* above) {
    (void)above;
    RemoveItemInfo();
}

// ---- Drawing. ----

void ScreenPerkInfo::OnDraw() {
    dr_graphics_api_t* g = Graphics();
    if (g) {
        if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthWrite, 1);
        if (g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
        if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthWrite, 0);
    }
    DrawComponents();
}

void ScreenPerkInfo::OnDrawComp(UIComp* comp) {
    if (!IsPerkButton(comp)) return;
    const AffixType* perk = static_cast<const AffixType*>(comp->user_pointer);
    SetBlend(kBlendNormal);
    SetWhite();
    SetAlpha(comp->GetFinalAlpha());
    if (comp->user_value >= 1 && perk) {
        ItemInfoPanel::DrawPerkIconInComponent(perk, comp, perk->forced_rarity);
        SetBlend(kBlendNormal);
        DrawCheckBox(comp, IsTaken(perk));
    } else {
        ItemInfoPanel::DrawPerkIconInComponent(nullptr, comp, 1);
    }
    if (perk && perk->require_min_players >= 2) DrawCoopLabel(comp);
    ScreenManager::Instance().ResetLineWidth();
    SetBlend(kBlendNormal);
    SetAlpha(1.0f);
}

bool ScreenPerkInfo::IsTaken(const AffixType* perk) const {
    for (const AffixType* taken : taken_perks) {
        if (taken == perk) return true;
    }
    return false;
}

void ScreenPerkInfo::DrawCheckBox(UIComp* comp, bool taken) const {
    dr_graphics_api_t* g = Graphics();
    dr_bitmap_t* bitmap = taken ? checkbox_full : checkbox_empty;
    if (!g || !g->DR_Graphics_DrawBitmapRS || !bitmap) return;
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    x += kCheckBoxOffset * comp->width;
    y += kCheckBoxOffset * comp->height;
    const float angle = 0.0f;
    const float scale = ScreenManager::Instance().ui_scale;
    g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

void ScreenPerkInfo::DrawCoopLabel(UIComp* comp) const {
    dr_graphics_api_t* g = Graphics();
    dr_font_t* font = Game().resources.font_small;
    if (!g || !g->DR_Graphics_DrawText || !font) return;
    const int align = DR_ALIGN_HCENTER;
    const float scale = kCoopTextScale * ScreenManager::Instance().ui_scale;
    const float angle = 0.0f;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    y += 0.5f * comp->height;
    const String label = LocalizationManager::GetTextById(kCoopLabel);
    g->DR_Graphics_DrawText(font, &x, &y, "%s", label.c_str() ? label.c_str() : "");
}
