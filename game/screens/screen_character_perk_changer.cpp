// The character perk altar "CharacterPerkChanger": the altar's offer (drawn once and kept in the
// altar's key values), the cards, and taking a perk, which pays the altar's bloodstone cost,
// gives the perk to the selected character and uses the altar up.
#include "game/screens/screen_character_perk_changer.h"

#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/stats_module.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"
#include "game/screens/item_info_panel.h"

namespace {

// Every card of the altar shows its perk at this rarity and level.
const int32_t kCardRarity = RARITY_COMMON;
const int32_t kCardLevel = 1;
// The difficulty the altar's candidates are taken at.
const int32_t kCandidateDifficulty = 1;
const int32_t kRerollKey = 0x52;  // 'R'
const char kCardPrefix[] = "perk_";
const char kCostFormat[] = "%d |img src='ui/gfx/bloodstone.png' valign='center' scale=0.5|";

GloomkinGame& Game() { return GloomkinGame::Instance(); }

void PlaySound(dr_sound_t* sound) {
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

void SetDrawingAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

String CardName(const char* kind, int32_t index) { return String::Format("%s_%d", kind, index); }

// The selected character's perk; none while no character is selected.
const AffixType* CurrentCharacterPerk() {
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!world || world->GetCharacterSeed() < 0) return nullptr;
    return world->data.character_perk;
}

void RemoveAll(Array<AffixType*>* list, const AffixType* type) {
    for (int i = list->Count() - 1; i >= 0; i--) {
        if ((*list)[i] == type) list->RemoveAt(i);
    }
}

}  // namespace

ScreenCharacterPerkChanger::ScreenCharacterPerkChanger() { SetName(kName); }

bool ScreenCharacterPerkChanger::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenCharacterPerkChanger::OnDraw() { DrawComponents(); }

SOActor* ScreenCharacterPerkChanger::GetPlayer() const { return GetActor(player); }

SOActor* ScreenCharacterPerkChanger::GetAltar() const { return GetActor(altar); }

PlayerDataBase* ScreenCharacterPerkChanger::GetPlayerData() const { return FindActorPlayerData(GetPlayer()); }

void ScreenCharacterPerkChanger::OnScreenPointer(const char* key, void* value) {
    if (!key) return;
    if (strcmp(key, "player") == 0) player.Set(static_cast<SOActor*>(value));
    if (strcmp(key, "altar") == 0) altar.Set(static_cast<SOActor*>(value));
}

// ---- Entering: the cost, the player's bars and the offer. ----

void ScreenCharacterPerkChanger::OnEnter() {
    SOActor* altar_actor = GetAltar();
    cost = ActorCombat::GetSacrificeCost(altar_actor);
    if (UICompTextbox* price = GetComp<UICompTextbox>("cost")) price->SetText(kCostFormat, cost);
    PlaySound(Game().resources.sound_perk_picker_opened);
    const bool has_player = GetPlayer() != nullptr;
    // Without a player the bars are unbound, so they keep no data of an earlier opening.
    player_hud.SetPlayer(has_player ? GetPlayerData() : nullptr);
    offered_perks.Clear();
    if (altar_actor) ReadOrDrawOffer();
    if (UIComp* frame = GetComp("np_player_data")) frame->SetVisible(has_player);
    RefreshPerkCards();
}

void ScreenCharacterPerkChanger::ReadOrDrawOffer() {
    KeyValueStore& store = GetAltar()->key_values;
    const AffixType* current = CurrentCharacterPerk();
    for (int32_t n = 1; n <= card_count; n++) {
        const String key = String::Format(kOfferKeyFormat, n);
        if (store.FindKeyValueString(key.c_str())) {
            // A stored id that names no perk leaves its card out.
            const AffixType* stored = ItemDatabase::Instance().GetAffixType(store.GetKeyValueString(key.c_str(), ""));
            if (stored) offered_perks.Add(stored);
            continue;
        }
        // When the candidates run out the altar offers fewer cards.
        const AffixType* drawn = DrawOfferedPerk(current);
        if (!drawn) continue;
        store.SetKeyValueString(key.c_str(), drawn->id);
        offered_perks.Add(drawn);
    }
}

const AffixType* ScreenCharacterPerkChanger::DrawOfferedPerk(const AffixType* current) {
    // The draw is made among the candidates that are neither the current perk nor already
    // offered, so it is one draw and ends also when too few candidates are left.
    GloomkinModuleLoot* loot = GetLootModule();
    if (!loot) return nullptr;
    Array<AffixType*> candidates =
        ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, kCandidateDifficulty, false);
    GloomkinModuleLoot::FilterCharacterPerks(&candidates);
    if (current) RemoveAll(&candidates, current);
    for (const AffixType* offered : offered_perks) RemoveAll(&candidates, offered);
    if (candidates.Count() == 0) return nullptr;
    return candidates[loot->RandomIndex(candidates.Count())];
}

// ---- The cards. ----

void ScreenCharacterPerkChanger::RefreshPerkCards() {
    PlayerDataBase* data = GetPlayerData();
    const int32_t limit = data ? data->stat_modifiers.GetKeyValueInteger(kCardLimitKey, kDefaultCardLimit) : card_count;
    const bool affordable = CanPay();
    GloomkinModuleStats* stats = Game().stats;
    seen_flags.Clear();
    for (int32_t i = 0; i < card_count; i++) {
        UIComp* card = GetComp(CardName("perk", i).c_str());
        if (i >= limit) {
            if (card) card->SetVisible(false);
            continue;
        }
        const bool filled = i < offered_perks.Count();
        if (card) card->SetVisible(filled);
        if (!filled) continue;
        const AffixType* perk = offered_perks[i];
        const bool seen = stats && stats->IsPerkSeen(perk);
        seen_flags.Add(seen ? 1 : 0);
        if (stats) stats->AddSeenPerk(perk);
        FillCard(i, perk, affordable);
    }
}

void ScreenCharacterPerkChanger::FillCard(int32_t index, const AffixType* perk, bool affordable) {
    if (UICompButton* card = GetComp<UICompButton>(CardName("perk", index).c_str())) {
        card->SetIconBitmap(nullptr);
        card->user_string = perk->id ? perk->id : "";
        // A card the player cannot pay for cannot be taken.
        card->active = perk->slot == ITEM_SLOT_GLOBAL && affordable;
    }
    // Perk names and descriptions are texts of their own, never patterns.
    if (UICompTextbox* name = GetComp<UICompTextbox>(CardName("name", index).c_str())) {
        name->SetText("%s", LocalizationManager::Localize(perk->name.c_str()).c_str());
    }
    if (UIComp* frame = GetComp(CardName("frame", index).c_str())) GetRarityColor(kCardRarity, frame->color);
    if (UICompTextbox* rarity = GetComp<UICompTextbox>(CardName("rarity", index).c_str())) {
        rarity->SetText("%s%s", GetRarityColorTag(kCardRarity), GetRarityDisplayName(kCardRarity).c_str());
    }
    if (UICompTextbox* description = GetComp<UICompTextbox>(CardName("desc", index).c_str())) {
        description->SetText("%s", FormattedTextAsShown(perk->GetDescription(kCardLevel, kCardRarity).c_str()).c_str());
    }
    if (UIComp* seen = GetComp(CardName("seen", index).c_str())) {
        seen->SetVisible(seen_flags[seen_flags.Count() - 1] == 0);
    }
}

void ScreenCharacterPerkChanger::RerollPerks() {
    offered_perks.Clear();
    Array<AffixType*> excluded;
    GloomkinModuleLoot* loot = GetLootModule();
    PlayerDataBase* data = GetPlayerData();
    for (int32_t i = 0; i < card_count && loot; i++) {
        AffixType* perk = loot->ChoosePerk(data, excluded, kCardRarity);
        if (!perk) continue;
        excluded.Add(perk);
        offered_perks.Add(perk);
    }
    RefreshPerkCards();
}

// ---- Paying. ----

int64_t ScreenCharacterPerkChanger::GetPayableBloodStones(SOActor* payer) {
    // The same split as the game core's payment: a PLAYER's carried bloodstones, then the world's.
    const PlayerDataBase* data =
        SOActor::GetActorKind(payer) == ACTOR_KIND_PLAYER ? FindActorPlayerData(payer) : nullptr;
    const int64_t carried = data ? std::max(0, data->GetBloodStones()) : 0;
    GloomkinModuleWorldState* world = GetWorldState();
    const int64_t banked = world ? std::max(0, world->GetBloodStones()) : 0;
    return carried + banked;
}

bool ScreenCharacterPerkChanger::CanPay() const {
    SOActor* payer = GetPlayer();
    return payer && GetPayableBloodStones(payer) >= cost;
}

// ---- Input. ----

bool ScreenCharacterPerkChanger::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    if (strncmp(name, kCardPrefix, strlen(kCardPrefix)) == 0) return TakePerk(comp);
    if (strcmp(name, "close") == 0) {
        Close();
        return true;
    }
    if (strcmp(name, "reroll") == 0 && GloomkinGame::IsDeveloperMode()) RerollPerks();
    return false;
}

bool ScreenCharacterPerkChanger::TakePerk(UIComp* card) {
    SOActor* payer = GetPlayer();
    if (!payer) {
        Close();
        return false;
    }
    // Nothing is paid or given without the bloodstones for it (and for a card naming no perk).
    const AffixType* perk = ItemDatabase::Instance().GetAffixType(card->user_string.c_str());
    if (!perk || !CanPay()) return false;
    if (GetAltar()) UseUpAltar();
    if (GloomkinModuleWorldState* world = GetWorldState()) world->SetCharacterPerk(perk);
    Game().SpendBloodStones(payer, cost);
    PlaySound(Game().resources.sound_perk_picked);
    Close();
    return true;
}

void ScreenCharacterPerkChanger::UseUpAltar() {
    SOActor* used = GetAltar();
    used->SetActorFlag(ACTOR_FLAG_SOLID, false);
    used->PlayAnimation("used");
    used->StopAnimation("blood");
    const KeyValueStageObjectReference* light = used->key_values.FindKeyValueStageObjectReference(kLightKey);
    dr_stage_object_t* light_object = light ? light->GetStageObject() : nullptr;
    if (light_object && used->stage) used->stage->DeleteStageObject(static_cast<StageObject*>(light_object));
    for (ActorInteraction* interaction : used->interactions) {
        if (interaction) interaction->enabled = false;
    }
}

bool ScreenCharacterPerkChanger::OnEvent(const dr_event_t* event) {
    if (event && event->type == DR_EVENT_KEY_DOWN && GloomkinGame::IsDeveloperMode() && event->key.key == kRerollKey) {
        RerollPerks();
    }
    return true;
}

// ---- Drawing and leaving. ----

void ScreenCharacterPerkChanger::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    const float alpha = comp->GetFinalAlpha();
    SetDrawingAlpha(alpha);
    comp->PushTransform();
    for (int32_t k = 0; k < card_count && k < offered_perks.Count(); k++) {
        if (strcmp(comp->name.c_str(), CardName("perk", k).c_str()) == 0) ItemInfoPanel::DrawPerkIconInComponent(offered_perks[k], comp, kCardRarity);
    }
    comp->PopTransform();
    if (GetPlayer() && strcmp(comp->name.c_str(), "player_data") == 0) player_hud.Draw(comp, alpha);
    ScreenManager::Instance().ResetLineWidth();
    SetDrawingAlpha(1.0f);
}

void ScreenCharacterPerkChanger::OnLeave() {
    for (const char* name : {"Title", "Text"}) {
        if (UIComp* comp = GetComp(name)) comp->SetVisible(true);
    }
}

void ScreenCharacterPerkChanger::OnBackAction() { Close(); }

void ScreenCharacterPerkChanger::Close() {
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsScreenInStack(this)) screens.PopScreen(this, true);
}
