// The perk picker "PerkPicker": the perk cards a chest offers one player (the offer is stored on
// the chest); taking one gives the perk to the player's actor and uses the chest up.
#include "game/screens/screen_perk_picker.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/player_manager.h"
#include "game/modules/stats_module.h"
#include "game/screens/game_screens.h"
#include "game/screens/item_info_panel.h"

namespace {

const char kRarityKeyFormat[] = "force_rarity_%s_%d";
const char kPerkKeyFormat[] = "force_perk_%s_%d";
const char kDefaultRarity[] = "RARITY_COMMON";
const char kPicksKey[] = "num_perk_picks";
const char kLightKey[] = "light";
const char kArtNoteFormat[] = "%s\nArt idea/note: %s";
const int kRerollKey = 0x52;  // 'R'
const int kBrowseKey = 0x42;  // 'B'
// The framed icon fills this much of its card's width.
const float kIconWidth = 0.8f;
const int kBlendNormal = 1;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(float alpha) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&alpha);
}

void PlaySound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

void SetVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

const char* Text(const String& text) { return text.c_str() ? text.c_str() : ""; }

bool Is(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.c_str(), name) == 0; }

bool HasPrefix(const UIComp* comp, const char* prefix) {
    return comp && strncmp(comp->name.c_str(), prefix, strlen(prefix)) == 0;
}

String CompName(const char* prefix, int32_t index) { return String::Format("%s_%d", prefix, index); }

// Perk texts keep "%%" for a literal percent sign (they were written for a format pass); they
// are shown as plain text, so the pair becomes one sign and nothing in them is read as a pattern.
String PlainText(const String& text) {
    String plain(Text(text));
    plain.Replace("%%", "%");
    return plain;
}

void SetTextOf(UICompTextbox* box, const String& text) {
    if (box) box->SetText("%s", Text(text));
}

// The index of a card component "perk_0" .. "perk_3", else -1.
int32_t CardIndexOf(const UIComp* comp) {
    for (int32_t k = 0; comp && k < ScreenPerkPicker::kCardCount; k++) {
        if (Is(comp, CompName("perk", k).c_str())) return k;
    }
    return -1;
}

// The last '/'-separated part of a file name.
const char* BaseName(const String& path) {
    const char* text = Text(path);
    const char* slash = strrchr(text, '/');
    return slash ? slash + 1 : text;
}

// The perk's framed icon centred in the component's own space, 0.8 of its width wide.
void DrawPerkIconInComponentArea(const AffixType* type, UIComp* comp, int32_t rarity) {
    if (!type || !type->icon || type->icon->width <= 0) return;
    const float w = comp->width_before_scaling;
    ItemInfoPanel::DrawPerkIcon(type, rarity, 0.5f * w, 0.5f * comp->height_before_scaling,
                                kIconWidth * w / static_cast<float>(type->icon->width));
    // The framed icon leaves the blend additive; what follows draws normally.
    if (Graphics() && Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(kBlendNormal);
}

}  // namespace

ScreenPerkPicker::ScreenPerkPicker() { SetName(kName); }

bool ScreenPerkPicker::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenPerkPicker::OnEditModeToggled() {
    SetTitlesVisible(true);
    HideArtNotes();
}

void ScreenPerkPicker::OnDraw() { DrawComponents(); }

void ScreenPerkPicker::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    const float alpha = comp->GetFinalAlpha();
    SetAlpha(alpha);
    comp->PushTransform();
    const int32_t card = CardIndexOf(comp);
    if (card >= 0 && card < offered_ids.Count()) {
        const int32_t rarity = card < offered_rarities.Count() ? offered_rarities[card] : 0;
        DrawPerkIconInComponentArea(ItemDatabase::Instance().GetAffixType(offered_ids[card].c_str()), comp, rarity);
    }
    comp->PopTransform();
    if (Is(comp, "player_data") && player_data) player_hud.Draw(comp, alpha);
    ScreenManager::Instance().ResetLineWidth();
    SetAlpha(1.0f);
}

void ScreenPerkPicker::OnEnter() {
    if (player_data) SetPlayer(player_data->GetSlot());
    PlaySound(Game().resources.sound_perk_picker_opened);
    player_hud.SetPlayer(player_data);
    offered_ids.Clear();
    offered_rarities.Clear();
    if (SOActor* chest = GetLootedActor()) ReadStoredOffer(chest);
    SetVisible(GetComp<UICompNinePatch>("np_player_data"), player_data != nullptr);
    RefreshPerkCards();
}

// Every slot keeps its rarity; a slot whose perk is missing or unknown adds no perk, so the
// later perks move one card forward while the rarities stay where they were stored.
void ScreenPerkPicker::ReadStoredOffer(SOActor* chest) {
    const KeyValueStore& store = chest->key_values;
    const char* id = Text(interaction_id);
    for (int32_t n = 1; n <= kCardCount; n++) {
        offered_rarities.Add(GetRarityByName(store.GetKeyValueString(RarityKey(id, n).c_str(), kDefaultRarity)));
        const String perk_key = PerkKey(id, n);
        if (!store.FindKeyValueString(perk_key.c_str())) continue;
        const AffixType* perk = ItemDatabase::Instance().GetAffixType(store.GetKeyValueString(perk_key.c_str(), ""));
        if (perk && perk->id) offered_ids.Add(String(perk->id));
    }
}

void ScreenPerkPicker::OnLeave() {
    browsing = false;
    HideArtNotes();
    SetTitlesVisible(true);
}

void ScreenPerkPicker::OnBackAction() { Close(); }

bool ScreenPerkPicker::OnClick(UIComp* comp) {
    if (!comp) return false;
    if (HasPrefix(comp, "perk_")) return TakePerk(comp);
    if (Is(comp, "close")) {
        Close();
        return true;
    }
    // The developer's tools, like their keys, act only in developer mode.
    if (!UIDeveloperMode()) return false;
    if (Is(comp, "reroll")) RerollPerks();
    else if (Is(comp, "browse")) BrowsePerks();
    return false;
}

bool ScreenPerkPicker::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || !UIDeveloperMode()) return true;
    if (event->key.key == kRerollKey) RerollPerks();
    else if (event->key.key == kBrowseKey) BrowsePerks();
    return true;
}

void ScreenPerkPicker::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "interaction_id") == 0) interaction_id = value ? value : "";
}

void ScreenPerkPicker::OnScreenPointer(const char* key, void* value) {
    if (!key) return;
    if (strcmp(key, "player_data") == 0) {
        player_data = static_cast<PlayerDataBase*>(value);
    } else if (strcmp(key, "looted_actor") == 0) {
        looted_actor.Set(static_cast<SOActor*>(value));
    }
}

SOActor* ScreenPerkPicker::GetLootedActor() const {
    StageObject* object = GetStageObject(looted_actor);
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

// ---- The cards. ----

void ScreenPerkPicker::RefreshPerkCards() {
    int32_t limit = kCardCount;
    if (player_data && !browsing) limit = player_data->stat_modifiers.GetKeyValueInteger(kPicksKey, kDefaultPicks);
    seen_flags.Clear();
    for (int32_t i = 0; i < kCardCount; i++) {
        UIComp* card = GetComp<UICompButton>(CompName("perk", i).c_str());
        if (i >= limit) {
            SetVisible(card, false);
            continue;
        }
        const bool filled = i < offered_ids.Count();
        SetVisible(card, filled);
        if (filled) FillCard(i);
    }
}

void ScreenPerkPicker::FillCard(int32_t i) {
    const AffixType* perk = ItemDatabase::Instance().GetAffixType(offered_ids[i].c_str());
    GloomkinModuleStats* stats = Game().stats;
    const bool seen = perk && stats && stats->IsPerkSeen(perk);
    seen_flags.Add(seen ? 1 : 0);
    if (stats && perk) stats->AddSeenPerk(perk);
    if (!perk) return;
    const int32_t rarity = i < offered_rarities.Count() ? offered_rarities[i] : 0;
    if (UICompButton* card = GetComp<UICompButton>(CompName("perk", i).c_str())) {
        card->SetIconBitmap(nullptr);
        card->user_string = offered_ids[i];
        card->active = perk->slot == ITEM_SLOT_GLOBAL;
    }
    const String name = LocalizationManager::Localize(Text(perk->name));
    SetTextOf(GetComp<UICompTextbox>(CompName("name", i).c_str()), PlainText(name));
    if (UIComp* frame = GetComp(CompName("frame", i).c_str())) GetRarityColor(rarity, frame->color);
    if (UICompTextbox* box = GetComp<UICompTextbox>(CompName("rarity", i).c_str())) {
        const String rarity_name = GetRarityDisplayName(rarity);
        box->SetText("%s%s", GetRarityColorTag(rarity), Text(rarity_name));
    }
    SetTextOf(GetComp<UICompTextbox>(CompName("desc", i).c_str()), PlainText(perk->GetDescription(kPerkLevel, rarity)));
    SetVisible(GetComp<UICompTextbox>(CompName("seen", i).c_str()), !seen);
}

void ScreenPerkPicker::RerollPerks() {
    GloomkinModuleLoot* loot = GetLootModule();
    if (!loot) return;
    offered_ids.Clear();
    offered_rarities.Clear();
    Array<AffixType*> excluded;
    for (int32_t i = 0; i < kCardCount; i++) {
        const int32_t rarity = loot->ChooseRarity(player_data);
        AffixType* perk = loot->ChoosePerk(player_data, excluded, rarity);
        if (!perk || !perk->id) continue;
        excluded.Add(perk);
        offered_rarities.Add(rarity);
        offered_ids.Add(String(perk->id));
    }
    RefreshPerkCards();
}

void ScreenPerkPicker::BrowsePerks() {
    browsing = true;
    offered_ids.Clear();
    offered_rarities.Clear();
    const ItemDatabase& database = ItemDatabase::Instance();
    Array<AffixType*> sequence = database.GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false);
    const Array<AffixType*> trinkets = database.GetAffixTypesForSlot(ITEM_SLOT_TRINKET, -1, false);
    for (AffixType* type : trinkets) sequence.Add(type);
    for (int32_t i = 0; i < kCardCount && sequence.Count() > 0; i++) {
        const int32_t next = browse_index + 1;
        browse_index = next >= sequence.Count() || next < 0 ? 0 : next;
        const AffixType* type = sequence[browse_index];
        if (!type || !type->id) continue;
        offered_ids.Add(String(type->id));
        offered_rarities.Add(type->forced_rarity ? type->forced_rarity : 1);
        if (UICompTextbox* note = GetComp<UICompTextbox>(CompName("art_note", i).c_str())) {
            note->SetVisible(true);
            note->SetText(kArtNoteFormat, BaseName(type->icon_name), Text(type->art_note));
        }
    }
    SetTitlesVisible(false);
    RefreshPerkCards();
}

void ScreenPerkPicker::HideArtNotes() {
    for (int32_t i = 0; i < kCardCount; i++) SetVisible(GetComp<UICompTextbox>(CompName("art_note", i).c_str()), false);
}

void ScreenPerkPicker::SetTitlesVisible(bool on) {
    SetVisible(GetComp("Title"), on);
    SetVisible(GetComp("Text"), on);
}

void ScreenPerkPicker::Close() { ScreenManager::Instance().PopScreen(this); }

// ---- Taking a perk. ----

bool ScreenPerkPicker::TakePerk(UIComp* card) {
    if (!player_data) {
        Close();
        return false;
    }
    SOActor* actor = player_data->GetActor();
    if (!actor) return false;
    // A card that shows no offered perk gives nothing and leaves the chest as it is.
    const int32_t index = ReadCardNumber(card->name.c_str());
    const char* type_id = Text(card->user_string);
    if (index < 0 || index >= offered_rarities.Count() || !ItemDatabase::Instance().GetAffixType(type_id)) return false;
    if (SOActor* chest = GetLootedActor()) UseUpChest(chest);
    const uint16_t word = GetCommandWordId(kPlayerCommandAddPerk);
    if (word && actor->stage) {
        Command command;
        command.InitWithCommandWord(word);
        command.parameters->SetKeyValueString("type", type_id);
        command.parameters->SetKeyValueInteger("level", kPerkLevel);
        command.parameters->SetKeyValueInteger("rarity", offered_rarities[index]);
        actor->stage->QueueActorCommand(actor, &command);
    }
    if (GloomkinModuleStats* stats = Game().stats) stats->AddUsedPerkByName(type_id);
    PlaySound(Game().resources.sound_perk_picked);
    Close();
    return true;
}

void ScreenPerkPicker::UseUpChest(SOActor* chest) {
    const char* id = Text(interaction_id);
    bool other_enabled = false;
    for (ActorInteraction* interaction : chest->interactions) {
        if (!interaction) continue;
        if (*id && strcmp(Text(interaction->id), id) == 0) interaction->enabled = false;
        else if (interaction->enabled) other_enabled = true;
    }
    chest->PlayAnimation("pick");
    if (other_enabled) return;
    chest->SetActorFlag(ACTOR_FLAG_SOLID, false);
    chest->StopAnimation("idle");
    auto* light = static_cast<StageObject*>(chest->key_values.GetKeyValueStageObject(kLightKey, nullptr));
    if (light && chest->stage) chest->stage->QueueStageObjectDelete(light);
}

// ---- Names and keys. ----

int32_t ScreenPerkPicker::ReadCardNumber(const char* name) {
    String text;
    if (!GetComponentNamePart(name, &text) || static_cast<size_t>(text.Length()) > kMaxNumberText) return 0;
    const long value = strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

String ScreenPerkPicker::RarityKey(const char* interaction_id, int32_t n) {
    return String::Format(kRarityKeyFormat, interaction_id ? interaction_id : "", n);
}

String ScreenPerkPicker::PerkKey(const char* interaction_id, int32_t n) {
    return String::Format(kPerkKeyFormat, interaction_id ? interaction_id : "", n);
}
