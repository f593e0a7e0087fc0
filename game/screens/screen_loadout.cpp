// The loadout screen "Loadout": one player at a time, dressed in a preview stage, with the
// player's bars, the five equipment slots' cards, the character's perk, the player's perks and
// the upgrade table's stat lines; the players are switched in turn, and new items arrive here.
#include "game/screens/screen_loadout.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"
#include "game/screens/item_info_panel.h"
#include "game/screens/run_results.h"

namespace {

const char kItemInfoScreen[] = "ItemInfo";
const char kWorldMapScreen[] = "WorldMap";
const char kTrinketsScreen[] = "Trinkets";
const char kDetailsPrefix[] = "details_";
const char kCharacterPerkSuffix[] = "CHARPERK";
// Centred both ways.
const int32_t kCentred = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
const int32_t kRenderStateDepth = 4;
// The longest user string or index text read as a number.
const size_t kMaxNumberText = 9;
// Stick codes (804-807) and pad codes (810-813) of gamepad 0, the shoulders (824, 825); each
// gamepad's codes lie 64 further on.
const int32_t kFirstStickCode = 804, kLastStickCode = 807;
const int32_t kFirstPadCode = 810, kLastPadCode = 813;
const int32_t kLeftShoulderCode = 824, kRightShoulderCode = 825;
const int32_t kGamepadCodeStride = 64;
const int32_t kGamepadSlots = 4;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

bool EndsWith(const char* text, const char* suffix) {
    const size_t length = strlen(text), suffix_length = strlen(suffix);
    return length >= suffix_length && strcmp(text + length - suffix_length, suffix) == 0;
}

// "1", "true" and "TRUE" only.
bool IsTrueText(const char* value) {
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

// A decimal integer text with an optional sign and at most kMaxNumberText digits; false for
// anything else.
bool ParseIndex(const char* text, int32_t* out) {
    if (!text || !*text || strnlen(text, kMaxNumberText + 2) > kMaxNumberText + 1) return false;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0') return false;
    *out = static_cast<int32_t>(value);
    return true;
}

void PlaySound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

// An item put on: its own sound when its type has one, else the menu's equip click.
void PlayEquipSound(const GXItem* item) {
    if (item->item_type && item->item_type->interaction_sound) {
        item->PlayInteractionSound();
    } else if (dr && dr->audio && dr->audio->DR_Audio_GetSound) {
        PlaySound(dr->audio->DR_Audio_GetSound("sfx/ui/ui-equip"));
    }
}

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

void SetVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

bool CodeOfAnyPad(int32_t code, int32_t pad_0_code) {
    for (int32_t slot = 0; slot < kGamepadSlots; slot++) {
        if (code == pad_0_code + kGamepadCodeStride * slot) return true;
    }
    return false;
}

// A stick or direction-pad code of the gamepad in that device slot.
bool IsStickOrPadCode(int32_t code, int32_t device_slot) {
    const int32_t base = code - kGamepadCodeStride * device_slot;
    return (base >= kFirstStickCode && base <= kLastStickCode) || (base >= kFirstPadCode && base <= kLastPadCode);
}

// The key bound to the button that closes the loadout: the inventory button, which opens it.
bool IsBackKey(int32_t key, int32_t player, int32_t control_type) {
    const int button = g_game_buttons.inventory;
    return button >= 0 && ControllerButtons::Global().IsKeyBoundToButton(key, player, control_type, button);
}

}  // namespace

// ---- The screen. ----

ScreenLoadOut::ScreenLoadOut() {
    SetName(kName);
    preview.default_stage_file = kDefaultPreviewStage;
}

ScreenLoadOut::~ScreenLoadOut() { PlayerPreviewStage::ForgetOwnerScreen(this); }

bool ScreenLoadOut::OnLoad() {
    LoadUI("ui");
    PlayerPreviewStage::RegisterOwnerScreen(this);
    if (GloomkinModuleWorldState* world = GetWorldState()) world->InitPlayerSlots();
    return true;
}

void ScreenLoadOut::OnDraw() {
    if (dr && dr->graphics) {
        if (dr->graphics->DR_Graphics_SetRenderState) dr->graphics->DR_Graphics_SetRenderState(kRenderStateDepth, 1);
        if (dr->graphics->DR_Graphics_ClearDepth) dr->graphics->DR_Graphics_ClearDepth(1.0f);
        if (dr->graphics->DR_Graphics_SetRenderState) dr->graphics->DR_Graphics_SetRenderState(kRenderStateDepth, 0);
    }
    DrawComponents();
}

void ScreenLoadOut::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetGraphicsAlpha(transition_phase);
    const char* comp_name = comp->name.c_str();
    const PlayerData* shown = GetShownData();
    if (strcmp(comp_name, "Preview") == 0) {
        preview.DrawToComp(comp, true, 2.0f);
    } else if (strcmp(comp_name, "player_hud_0") == 0) {
        hud.Draw(comp, comp->GetFinalAlpha());
    } else if (TextStartsWith(comp_name, kDetailsPrefix) && !EndsWith(comp_name, kCharacterPerkSuffix)) {
        const int32_t slot = GetSlotFromName(comp_name);
        const GXItem* item = shown ? shown->GetItemInSlot(slot) : nullptr;
        if (!item || item->IsPlainBodyPart()) {
            ItemInfoPanel::DrawEmptySlotCard(slot, comp);
        } else {
            ItemInfoPanel::DrawItemCard(&ItemPreview::Instance(), item, comp);
        }
    } else if (TextStartsWith(comp_name, kDetailsPrefix)) {
        const GloomkinModuleWorldState* world = GetWorldState();
        if (world && world->GetCharacterSeed() >= 0 && world->character.perk) {
            ItemInfoPanel::DrawPerkCardForType(world->character.perk, comp);
        }
    }
    const int32_t number = GetUserNumber(comp);
    if (number >= 0 && number < perk_entries.Count()) perk_entries[number].Draw(comp);
    ScreenManager::Instance().ResetLineWidth();
    SetGraphicsAlpha(1.0f);
}

void ScreenLoadOut::OnUpdate(float dt) {
    preview.Update(dt);
    // The bars ease toward the values a new item gave them.
    hud.Update(dt, nullptr);
    const bool hints = ScreenManager::Instance().active_control_interface == PROGRAM_INTERFACE_GAMEPAD;
    SetVisible(GetComp("prev"), !hints);
    SetVisible(GetComp("next"), !hints);
    SetVisible(GetComp("prev_hint"), hints);
    SetVisible(GetComp("next_hint"), hints);
    if (PlayerData* shown = GetShownData()) shown->AdvanceMenuClock(dt);
}

void ScreenLoadOut::OnEnter() {
    PlaySound(Game().resources.sound_ui_open_screen);
    switchable_players = GetSwitchablePlayerCount();
    SetVisible(GetComp("switcher_aligner"), switchable_players > 1);
    preview.Load(player_index, this, biome.IsEmpty() ? nullptr : biome.c_str());
    RemoveTemporaryComponents();
    BuildPerkPanel();
    BuildStatsPanel();
}

void ScreenLoadOut::OnEnterFinished() { preview.Activate(); }

void ScreenLoadOut::OnBecameTop() { preview.Activate(); }

void ScreenLoadOut::OnBeforeLeave() {
    PlaySound(Game().resources.sound_ui_close_screen);
    CloseItemInfo();
}

void ScreenLoadOut::OnLeave() {
    in_game = false;
    preview.Release();
}

void ScreenLoadOut::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

void ScreenLoadOut::OnCompHoverEnter(ScreenPointer*, UIComp* comp) { ShowPerkInfo(comp); }

void ScreenLoadOut::OnCompHoverLeave(ScreenPointer*, UIComp* comp) { ItemInfoTooltip::Hide(comp, &info_anchor); }

void ScreenLoadOut::OnScreenPushedAbove(Screen*) { CloseItemInfo(); }

bool ScreenLoadOut::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* comp_name = comp->name.c_str();
    ScreenManager& screens = ScreenManager::Instance();
    if (strcmp(comp_name, "close") == 0) {
        screens.PopScreen(this);
        return true;
    }
    if (strcmp(comp_name, "item_TRINKET") == 0 && screens.IsNamedScreenInStack(kWorldMapScreen)) {
        CloseItemInfo();
        if (Screen* trinkets = Screen::FindScreen(kTrinketsScreen)) screens.PushScreen(trinkets, 0);
    }
    if (strcmp(comp_name, "prev") == 0) PreviousPlayer();
    if (strcmp(comp_name, "next") == 0) NextPlayer();
    if (TextStartsWith(comp_name, "item_")) ShowPerkInfo(comp);
    if (TextStartsWith(comp_name, kDetailsPrefix) && !EndsWith(comp_name, kCharacterPerkSuffix) &&
        ProgramInfo::ProductFeatureExists("MOBILE_UI")) {
        ShowSlotItemInfo(comp);
    }
    return false;
}

bool ScreenLoadOut::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    ControllerButtons& buttons = ControllerButtons::Global();
    if (event->type == DR_EVENT_KEY_DOWN) {
        const int32_t code = event->key.key;
        const int type = buttons.GetLastControlType(player_index);
        if (type == ControllerButtons::GAMEPAD && IsStickOrPadCode(code, buttons.GetLastDeviceSlot(player_index))) {
            FocusOnlyPerkButton();
        } else if (IsBackKey(code, player_index, type)) {
            OnBackAction();
        } else if (CodeOfAnyPad(code, kLeftShoulderCode)) {
            PreviousPlayer();
        } else if (CodeOfAnyPad(code, kRightShoulderCode)) {
            NextPlayer();
        }
    } else if (event->type == DR_EVENT_POINTER_DOWN) {
        if (IsBackKey(event->pointer.button_key, player_index, ControllerButtons::WASDMOUSE)) OnBackAction();
    }
    return true;
}

void ScreenLoadOut::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "set_player_index") == 0) {
        int32_t index = 0;
        if (!ParseIndex(value, &index)) index = 0;
        SetPlayerIndex(index);
    } else if (strcmp(key, "biome") == 0) {
        biome = value ? value : "";
    } else if (strcmp(key, "modify") == 0) {
        modify = IsTrueText(value);
    } else if (strcmp(key, "in_game") == 0) {
        // A message without a value (or an empty one) means a running game.
        in_game = !value || !*value || IsTrueText(value);
    }
}

void ScreenLoadOut::OnScreenPointer(const char* key, void* value) {
    if (!key || !value) return;
    if (strcmp(key, "item_selected") == 0) {
        SelectItem(static_cast<GXItem*>(value));
    } else if (strcmp(key, "item_removed") == 0) {
        if (GloomkinModuleWorldState* world = GetWorldState()) world->RemoveItemFromPlayers(static_cast<GXItem*>(value));
        hud.UpdateValues();
    } else if (strcmp(key, "perk") == 0) {
        ItemSlotDisplay entry;
        entry.InitEmpty();
        entry.perk = static_cast<const GXItemAffix*>(value);
        perk_entries.Add(entry);
    }
}

// ---- Players. ----

void ScreenLoadOut::SetPlayerIndex(int32_t index) {
    player_index = index < 0 ? 0 : index >= PlayerManager::kMaxPlayers ? PlayerManager::kMaxPlayers - 1 : index;
    PlayerData* shown = GetShownData();
    if (shown) shown->ApplyStatsToActor();
    hud.SetPlayer(shown);
    // The loadout shows the perks in its own panel, not in the bars' row.
    hud.show_perks = false;
    hud.outside_hub = false;
    if (UICompTextbox* title = GetComp<UICompTextbox>("title")) {
        const String text = FormatLocalized("PLAYER_NUM", "d", static_cast<int>(player_index + 1));
        title->SetText("%s", text.c_str());
    }
}

PlayerData* ScreenLoadOut::GetShownData() const {
    const PlayerManager& players = Game().players;
    if (player_index < players.GetPlayerCount() && player_index >= 0 && player_index < PlayerManager::kMaxPlayers) {
        if (PlayerData* live = dynamic_cast<PlayerData*>(players.GetPlayerData(player_index))) return live;
    }
    GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetWorldPlayerData(player_index) : nullptr;
}

int32_t ScreenLoadOut::GetSwitchablePlayerCount() const {
    return in_game ? Game().players.GetPlayerCount() : PlayerManager::CountInitialisedPlayerSlots();
}

void ScreenLoadOut::PreviousPlayer() {
    const int32_t count = GetSwitchablePlayerCount();
    if (count <= 1) return;
    const int32_t previous = player_index - 1;
    SwitchTo(previous < 0 || previous >= count ? count - 1 : previous);
}

void ScreenLoadOut::NextPlayer() {
    const int32_t count = GetSwitchablePlayerCount();
    if (count <= 1) return;
    const int32_t next = player_index + 1;
    SwitchTo(next >= count ? 0 : next);
}

void ScreenLoadOut::SwitchTo(int32_t index) {
    preview.RemovePlayer(player_index);
    RemoveTemporaryComponents();
    SetPlayerIndex(index);
    preview.AddPlayer(player_index);
    BuildPerkPanel();
    BuildStatsPanel();
}

// ---- Panels. ----

void ScreenLoadOut::BuildPerkPanel() {
    perk_entries.Clear();
    perk_buttons.Clear();
    Game().players.SendPerksToScreen(this, player_index);
    const int32_t count = perk_entries.Count();
    if (UIComp* panel = GetComp("panel")) panel->position_offset_y = count == 0 ? 0.0f : -0.02f;
    SetVisible(GetComp("panel_perks"), count > 0);
    UIComp* aligner = GetComp("perk_aligner");
    for (int32_t k = 0; k < count; k++) {
        if (UIComp* button = CreatePerkButton(aligner, k)) perk_buttons.Add(button);
    }
}

UIComp* ScreenLoadOut::CreatePerkButton(UIComp* aligner, int32_t number) {
    return CreateItemSlotButton(this, number, aligner);
}

void ScreenLoadOut::BuildStatsPanel() {
    GloomkinModuleWorldState* world = GetWorldState();
    UIComp* aligner = GetComp("stats_aligner");
    UICompTextbox* name = GetComp<UICompTextbox>("name");
    if (!world || world->GetCharacterSeed() < 0) {
        if (name) name->SetText("%s", "-");
        if (aligner) AddStatLine(aligner, 0.9f, "-", false);
        return;
    }
    const Array<String> lines = world->upgrades.GetStatTexts(GetShownData());
    if (aligner) {
        for (const String& line : lines) {
            // Every line is a percentage.
            const String text = String::Format("%s%%", line.c_str());
            AddStatLine(aligner, 0.5f, text.c_str(), true);
        }
    }
    if (name) name->SetText("%s", world->character.name.c_str());
}

void ScreenLoadOut::AddStatLine(UIComp* aligner, float scale_multiplier, const char* text, bool fitted) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* comp = manager.CreateComponent(UICOMP_TEXTBOX, 0.0f, 0.0f, this);
    if (!comp) return;
    if (manager.designer_selected == comp) manager.designer_selected = nullptr;
    manager.SetKeyboardFocusComp(nullptr);
    if (comp->type != UICOMP_TEXTBOX) return;
    UICompTextbox* line = static_cast<UICompTextbox*>(comp);
    line->SetLocalize(false);
    line->scale_multiplier = scale_multiplier;
    line->save_to_ui_xml = false;
    line->SetParent(aligner);
    line->SetAlign(kCentred);
    line->SetText("%s", text);
    if (!fitted) return;
    line->SetTextAlign(kCentred);
    line->SetTextboxWidth(120);
    line->SetFitInsideTextbox(true);
}

void ScreenLoadOut::RemoveTemporaryComponents() {
    // The perk buttons and stat lines go; an open information stays with no anchor.
    if (info_anchor && !info_anchor->save_to_ui_xml) info_anchor = nullptr;
    perk_buttons.Clear();
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
}

int32_t ScreenLoadOut::GetSlotFromName(const char* name) {
    String slot_name;
    if (!GetComponentNamePart(name, &slot_name)) return ITEM_SLOT_NONE;
    return GetItemSlotIndex(slot_name.c_str());
}

int32_t ScreenLoadOut::GetUserNumber(const UIComp* comp) {
    if (!comp) return -1;
    const char* text = comp->user_string.c_str();
    const size_t length = strnlen(text, kMaxNumberText + 1);
    if (length == 0 || length > kMaxNumberText) return -1;
    for (size_t i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9') return -1;
    }
    return static_cast<int32_t>(atoi(text));
}

// ---- Item information and items. ----

void ScreenLoadOut::CloseItemInfo() {
    ScreenManager& screens = ScreenManager::Instance();
    Screen* item_info = Screen::FindScreen(kItemInfoScreen);
    if (item_info && screens.IsScreenInOverlayStack(item_info)) screens.RemoveOverlayScreen(item_info);
}

void ScreenLoadOut::FocusOnlyPerkButton() {
    if (perk_buttons.Count() == 1) ScreenManager::Instance().SetHoverCompForAllPointers(perk_buttons[0]);
}

void ScreenLoadOut::ShowPerkInfo(UIComp* comp) {
    const int32_t number = GetUserNumber(comp);
    if (number < 0 || number >= perk_entries.Count() || !perk_entries[number].perk) return;
    ItemInfoTooltip::ShowAffix(comp, &info_anchor, perk_entries[number].perk);
}

void ScreenLoadOut::ShowSlotItemInfo(UIComp* comp) {
    const PlayerData* shown = GetShownData();
    const GXItem* item = shown ? shown->GetItemInSlot(GetSlotFromName(comp->name.c_str())) : nullptr;
    if (item && !item->IsPlainBodyPart()) ItemInfoTooltip::ShowItemDetails(comp, &info_anchor, item);
}

void ScreenLoadOut::SelectItem(GXItem* item) {
    GloomkinModuleWorldState* world = GetWorldState();
    PlayerData* record = world ? world->GetWorldPlayerData(player_index) : nullptr;
    if (!record) return;
    world->RemoveItemFromPlayers(item);
    // An item that has no equipment slot is deleted by the inventory: it makes no sound then.
    const bool equipped = record->EquipItem(item, false);
    record->ApplyStatsToActor();
    hud.UpdateValues();
    if (equipped) PlayEquipSound(item);
}
