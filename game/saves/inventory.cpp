// The player's inventory: equipping, dropping and picking up, the item and perk commands, the
// attack buttons, trigger events, the totals of items and perks, and the saved forms.
#include "game/saves/inventory.h"

#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/service_messages.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/achievements_module.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/modules/stats_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"

namespace {

bool IsPlayerActor(const SOActor* actor) {
    return actor && actor->actor_type && strcmp(actor->actor_type->GetFileName(), Inventory::kPlayerActorType) == 0;
}

bool IsPerk(const GXItemAffix* affix) { return affix->affix_type && affix->affix_type->slot == ITEM_SLOT_GLOBAL; }

// The equipment slot of the item's type; -1 without a type.
int32_t SlotOf(const GXItem* item) { return item->item_type ? item->item_type->slot : -1; }

bool IsWord(const char* word, const char* name) { return word && strcmp(word, name) == 0; }

// What an attack button reaches: the item slot and which of its two functions.
struct ButtonTarget {
    int32_t slot = -1;
    bool primary = true;
};

// False for a button no attack is mapped to.
bool MapButton(int32_t button, ButtonTarget* target) {
    if (button < 0) return false;
    const ControllerButtons& buttons = ControllerButtons::Global();
    if (button == buttons.GetButtonIndex("ATTACK_1")) {
        target->slot = ITEM_SLOT_WEAPON, target->primary = true;
    } else if (button == buttons.GetButtonIndex("ATTACK_2")) {
        target->slot = ITEM_SLOT_WEAPON, target->primary = false;
    } else if (button == buttons.GetButtonIndex("ATTACK_3")) {
        target->slot = ITEM_SLOT_HEAD, target->primary = true;
    } else {
        return false;
    }
    return true;
}

// The achievements hear which attack control used its item: the weapon's primary attack is
// "ATTACK_1", its secondary "ATTACK_2", the head's throw "ATTACK_3".
void TellAttackUsed(const ButtonTarget& target) {
    GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements;
    if (!achievements) return;
    if (target.slot == ITEM_SLOT_HEAD) {
        achievements->OnAttack3Used();
    } else if (target.primary) {
        achievements->OnAttack1Used();
    } else {
        achievements->OnAttack2Used();
    }
}

// Removes the "<prefix><n>" keys from n on, up to the first missing one, so a shorter list
// saved over a longer one does not read back longer.
void RemoveKeysFrom(KeyValueStore* store, const char* prefix, int first) {
    for (int n = first;; n++) {
        if (!store->RemoveKeyValue(String::Format("%s%d", prefix, n).c_str())) break;
    }
}

// The weapon type's animation, or the default without a weapon (or a type that names none).
String WeaponAnimation(const GXItem* weapon, String ItemType::*animation, const char* fallback) {
    if (weapon && weapon->item_type && !(weapon->item_type->*animation).IsEmpty()) {
        return weapon->item_type->*animation;
    }
    return String(fallback);
}

}  // namespace

Inventory::~Inventory() {
    Clear(false);
    ClearPerks();
}

void Inventory::CopyFrom(const Inventory& other) {
    if (&other == this) return;
    Clear(false);
    ClearPerks();
    for (int i = 0; i < kSlotCount; i++) {
        const GXItem* source = other.slots[i];
        GXItem* copy = source ? source->Clone() : nullptr;
        if (copy) {
            // A copy of the player's data keeps the item as it is, not as a new one.
            copy->original_level = source->original_level;
            copy->armor = source->armor;
        }
        slots[i] = copy;
    }
    for (const GXItemAffix* perk : other.perks) perks.Add(perk->Clone());
    for (AffixType* type : other.run_picks) run_picks.Add(type);
}

PlayerData* Inventory::DataOf(SOActor* actor) const {
    PlayerData* data = GetActorPlayerData(actor);
    return data ? data : player;
}

// ---- Items and slots. ----

GXItem* Inventory::GetItemInSlot(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? slots[slot] : nullptr; }

Array<GXItem*> Inventory::GetEquippedItems() const {
    Array<GXItem*> items;
    for (GXItem* item : slots) {
        if (item) items.Add(item);
    }
    return items;
}

void Inventory::Unequip(GXItem* item) {
    item->Reset();
    item->StopAttackAnimations();
    item->DetachVisuals();
}

bool Inventory::EquipItem(GXItem* item, bool delete_old) {
    if (!item) return false;
    const int32_t slot = SlotOf(item);
    if (slot < 0 || slot >= kSlotCount) {
        SERVICE_LOG(1, "Item %s has no equipment slot; it is not equipped",
                    item->item_type ? item->item_type->id.c_str() : "(no type)");
        delete item;
        return false;
    }
    GXItem* old = slots[slot];
    if (old && old != item) {
        Unequip(old);
        slots[slot] = nullptr;
        // An item nothing in the world took over is the inventory's to delete.
        if (old->IsPlainBodyPart() || delete_old || !DropItem(old)) delete old;
    }
    slots[slot] = item;
    ItemStash::Instance().Add(item);
    return true;
}

bool Inventory::EquipItemFor(GXItem* item, bool delete_old, SOActor* actor) {
    if (!EquipItem(item, delete_old)) return false;
    item->SetOwner(actor);
    const int32_t slot = SlotOf(item);
    if ((slot == ITEM_SLOT_WEAPON || slot == ITEM_SLOT_BOOTS) && slots[ITEM_SLOT_WEAPON]) {
        ApplyWeaponAnimations(actor);
    }
    item->PlayInteractionSound();
    if (PlayerData* data = DataOf(actor)) {
        data->RebuildStatModifiers();
        data->ApplyStatsToActor();
    }
    return true;
}

bool Inventory::DropItem(GXItem* item) {
    if (!item) return false;
    SOActor* owner = item->GetOwner();
    item->SetOwner(nullptr);
    if (!owner || !owner->stage) return false;
    const float* at = owner->transform.stage_position;
    SOActor* thrown = item->SpawnCollectible(owner->stage, at[0], at[1], at[2] - 10.0f);
    if (!thrown) return false;
    const vec3_t x = owner->transform.GetXAxis();
    thrown->AddLinearVelocityImpulse(vec3_t{150.0f * x.x, 150.0f * x.y, 150.0f * x.z - 400.0f});
    // Without the carrying service the collectible holds nothing and the item stays here.
    return GXItem::Services().carry_in_collectible != nullptr;
}

void Inventory::RemoveItem(GXItem* item) {
    for (GXItem*& slot : slots) {
        if (item && slot == item) slot = nullptr;
    }
}

void Inventory::Clear(bool keep_trinket) {
    for (int i = 0; i < kSlotCount; i++) {
        if (keep_trinket && i == ITEM_SLOT_TRINKET) continue;
        delete slots[i];
        slots[i] = nullptr;
    }
}

void Inventory::AttachToActor(SOActor* actor) {
    if (!actor) return;
    actor->RemoveAllProps();
    for (GXItem* item : slots) {
        if (item) item->SetOwner(actor);
    }
    ApplyWeaponAnimations(actor);
}

void Inventory::ApplyWeaponAnimations(SOActor* actor) {
    const GXItem* weapon = slots[ITEM_SLOT_WEAPON];
    if (!IsPlayerActor(actor) || !weapon || !weapon->item_type) return;
    const ItemType* type = weapon->item_type;
    if (!type->animation_idle.IsEmpty()) actor->SwitchAnimationOfCategory("idle", type->animation_idle.c_str());
    if (!type->animation_walk.IsEmpty()) actor->SwitchAnimationOfCategory("walk", type->animation_walk.c_str());
}

// ---- Perks. ----

void Inventory::AddAffix(SOActor* actor, GXItemAffix* affix) {
    if (!affix) return;
    AffixType* type = affix->affix_type;
    if (!type) {
        SERVICE_LOG(1, "Affix %s has no affix type; it is discarded", affix->GetTypeId());
        delete affix;
        return;
    }
    const bool character_perk = affix->character_perk;
    if (type->slot == ITEM_SLOT_GLOBAL) {
        perks.Add(affix);
        if (character_perk) {
            // The character perk goes first; the others keep their order behind it.
            for (int i = perks.Count() - 1; i > 0; i--) perks[i] = perks[i - 1];
            perks[0] = affix;
        }
        run_picks.Add(type);
        if (GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements) {
            achievements->CheckPerks(actor);
        }
        if (GloomkinModuleStats* stats = GloomkinGame::Instance().stats) stats->AddSeenPerk(type);
    } else if (GXItem* item = GetItemInSlot(type->slot)) {
        item->AddAffix(affix);
        item->armor += type->GetArmor(affix->level, affix->rarity);
    } else {
        delete affix;
    }
    if (PlayerData* data = DataOf(actor)) {
        data->RebuildStatModifiers();
        data->ApplyStatsToActor();
    }
    const uint16_t reveal = GetCommandWordId("behavior_invisible_trigger");
    if (type->key_values.GetKeyValueBoolean("see_invisible", false) && actor && actor->stage && reveal) {
        Command command;
        command.InitWithCommandWord(reveal);
        GloomkinGame::Instance().BroadcastCommandToEnemies(actor->stage, &command);
    }
    if (!character_perk) {
        AffixTriggerEvent event;
        event.kind = TRIGGER_AFFIX_GAINED;
        event.actor = actor;
        TriggerEvent(event);
    }
}

void Inventory::CollectPerks(Array<GXItemAffix*>* out) const {
    if (!out) return;
    for (GXItemAffix* perk : perks) out->Add(perk);
}

int32_t Inventory::CountPerks(const AffixType* type) const {
    int32_t count = 0;
    for (const GXItemAffix* perk : perks) count += perk->affix_type == type ? 1 : 0;
    return count;
}

int32_t Inventory::CountRunPicks(const AffixType* type) const {
    int32_t count = 0;
    for (const AffixType* pick : run_picks) count += pick == type ? 1 : 0;
    return count;
}

bool Inventory::HasCharacterPerk() const {
    for (const GXItemAffix* perk : perks) {
        if (perk->character_perk) return true;
    }
    return false;
}

bool Inventory::HasAffixType(const AffixType* type) const {
    if (!type) return true;
    for (const GXItem* item : slots) {
        if (item && item->HasAffixType(type)) return true;
    }
    return CountPerks(type) > 0;
}

void Inventory::SendPerksToScreen(Screen* screen) const {
    for (GXItemAffix* perk : perks) {
        if (!perk->character_perk) ScreenManager::Instance().SendScreenPointer(screen, "perk", perk);
    }
}

void Inventory::ClearPerks() {
    for (GXItemAffix* perk : perks) delete perk;
    perks.Clear();
    run_picks.Clear();
}

// ---- Events, commands and buttons. ----

void Inventory::PickUp(SOActor* actor, SOActor* collectible) {
    if (!collectible || collectible->state == ACTOR_STATE_DYING) return;
    GXItem* item = nullptr;
    GXItemAffix* affix = nullptr;
    const ItemServices& services = GXItem::Services();
    if (services.take_collectible_content) services.take_collectible_content(collectible, &item, &affix);
    if (item) PickUpItem(actor, item);
    if (affix) PickUpAffix(actor, affix);
    if (!item && !affix) PickUpKey(actor, collectible);
    if (GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap) minimap->RemoveMarkerOfObject(collectible);
    if (collectible->stage) collectible->stage->KillActor(collectible);
}

void Inventory::PickUpItem(SOActor* actor, GXItem* item) {
    if (SlotOf(item) == ITEM_SLOT_TRINKET) {
        PickUpTrinket(item);
    } else {
        EquipItemFor(item, false, actor);
    }
    GloomkinGame& game = GloomkinGame::Instance();
    if (game.is_hub) {
        game.players.CopyEquipmentToWorldState();
        game.players.SavePlayerData();
    }
}

void Inventory::PickUpTrinket(GXItem* trinket) {
    trinket->PlayInteractionSound();
    // This inventory's own trinket goes first, so a record of the world state that is this
    // inventory keeps the new one.
    if (GXItem* old = slots[ITEM_SLOT_TRINKET]) {
        slots[ITEM_SLOT_TRINKET] = nullptr;
        Unequip(old);
        if (!DropItem(old)) delete old;
    }
    const AffixType* perk = trinket->affixes.Count() > 0 ? trinket->affixes[0]->affix_type : nullptr;
    // The world state's four records get a trinket of the perk; the players in play then take
    // copies of their slot's record.
    GloomkinModuleWorldState* world = GetWorldState();
    if (perk && world) world->EquipTrinket(perk);
    GloomkinGame::Instance().players.EquipTrinketOnPlayers();
    delete trinket;
}

void Inventory::PickUpAffix(SOActor* actor, GXItemAffix* affix) {
    if (IsPerk(affix)) {
        GloomkinGame::Instance().AnnouncePerkPicked(affix->GetTypeId(), affix->level, affix->rarity);
    }
    AddAffix(actor, affix);
}

void Inventory::PickUpKey(SOActor* actor, SOActor* collectible) {
    const ActorType* type = collectible->actor_type;
    const char* key_id = type ? type->custom_key_values.GetKeyValueString("key_id", nullptr) : nullptr;
    if (!key_id) return;
    KeyRing::Instance().AddKey(key_id);
    AffixTriggerEvent event;
    event.kind = TRIGGER_KEY_PICKED;
    event.actor = actor;
    event.targets.Add(collectible);
    event.position = vec3_t{collectible->transform.stage_position[0], collectible->transform.stage_position[1],
                            collectible->transform.stage_position[2]};
    if (PlayerData* data = DataOf(actor)) {
        data->TriggerAffixes(event);
    } else {
        TriggerEvent(event);
    }
}

void Inventory::HandleCommand(SOActor* actor, Command* command) {
    if (!command) return;
    const char* word = GetCommandWordName(command->command_word);
    const KeyValueStore empty;
    const KeyValueStore& values = command->parameters ? *command->parameters : empty;
    if (IsWord(word, "interaction_pick_up")) {
        PickUp(actor, GetActor(command->object));
    } else if (IsWord(word, "generate_item_for_player")) {
        GenerateItem(actor, values);
    } else if (IsWord(word, "generate_affix_for_player")) {
        GenerateAffix(actor, values);
    } else if (IsWord(word, "remove_character_perk")) {
        RemoveCharacterPerk();
    } else {
        for (GXItem* item : slots) {
            if (item) item->HandleMessage(actor, command);
        }
    }
}

void Inventory::GenerateItem(SOActor* actor, const KeyValueStore& values) {
    const char* type_id = values.GetKeyValueString("item_type", nullptr);
    const int32_t level = values.GetKeyValueInteger("level", 1);
    // An unknown type makes no item (the database says so) and nothing is equipped.
    GXItem* item = ItemDatabase::Instance().CreateItem(type_id, level, -1);
    if (!item) return;
    EquipItemFor(item, values.GetKeyValueBoolean("del_old", false), actor);
}

void Inventory::GenerateAffix(SOActor* actor, const KeyValueStore& values) {
    const bool character_perk = values.GetKeyValueBoolean("character_perk", false);
    if (character_perk && HasCharacterPerk()) return;
    const char* type_id = values.GetKeyValueString("type", nullptr);
    if (!type_id) {
        SERVICE_LOG(1, "generate_affix_for_player names no affix type; nothing is added");
        return;
    }
    GXItemAffix* affix = ItemDatabase::Instance().CreateAffix(type_id, values.GetKeyValueInteger("level", 1),
                                                              values.GetKeyValueInteger("rarity", 1));
    if (!affix) return;
    affix->character_perk = character_perk;
    if (values.GetKeyValueBoolean("announce", true) && IsPerk(affix)) {
        GloomkinGame::Instance().AnnouncePerkPicked(affix->GetTypeId(), affix->level, affix->rarity);
    }
    AddAffix(actor, affix);
}

void Inventory::RemoveCharacterPerk() {
    for (int i = 0; i < perks.Count(); i++) {
        if (!perks[i]->character_perk) continue;
        GXItemAffix* perk = perks[i];
        perks.RemoveAt(i);
        delete perk;
        return;
    }
}

void Inventory::TriggerEvent(const AffixTriggerEvent& event) {
    for (GXItem* item : slots) {
        if (item) item->TriggerAffixes(event);
    }
    Array<const AffixType*> consumed;
    for (int i = perks.Count() - 1; i >= 0; i--) {
        // A trigger function may have changed the list; what is left is walked on.
        if (i >= perks.Count()) continue;
        GXItemAffix* perk = perks[i];
        const AffixType* type = perk->affix_type;
        if (type && consumed.Contains(type)) continue;
        if (!perk->Trigger(event) || !type || !type->single_use) continue;
        consumed.Add(type);
        for (int at = 0; at < perks.Count(); at++) {
            if (perks[at] != perk) continue;
            perks.RemoveAt(at);
            delete perk;
            break;
        }
    }
}

void Inventory::ButtonPressed(SOActor* actor, int32_t button) {
    ButtonTarget target;
    if (!MapButton(button, &target)) return;
    if (actor) actor->CancelInteractions();
    if (GXItem* item = slots[target.slot]) {
        if (target.primary) {
            item->AttackPrimary();
        } else {
            item->AttackSecondary();
        }
        TellAttackUsed(target);
    }
}

void Inventory::ButtonReleased(SOActor*, int32_t button) {
    ButtonTarget target;
    GXItem* item = MapButton(button, &target) ? slots[target.slot] : nullptr;
    if (!item) return;
    if (target.primary) {
        item->ReleasePrimary();
    } else {
        item->ReleaseSecondary();
    }
}

bool Inventory::WantsButtonRelease(int32_t button) const {
    ButtonTarget target;
    const GXItem* item = MapButton(button, &target) ? slots[target.slot] : nullptr;
    if (!item) return false;
    return target.primary ? item->PrimaryWantsRelease() : item->SecondaryWantsRelease();
}

void Inventory::AimAt(SOActor* actor, double x, double y, double z) {
    for (GXItem* item : slots) {
        if (item) item->AimAt(actor, x, y, z);
    }
}

void Inventory::Update(SOActor* actor, ActorIntent* intent, float time_step) {
    if (!IsPlayerActor(actor)) return;
    for (GXItem* item : slots) {
        if (item) item->Update(actor, intent, time_step);
    }
    for (GXItemAffix* perk : perks) perk->UpdateCooldown(time_step);
}

bool Inventory::IsBusy() const {
    for (const GXItem* item : slots) {
        if (item && item->IsBusy()) return true;
    }
    return false;
}

void Inventory::ResetItems() {
    for (GXItem* item : slots) {
        if (item) item->Reset();
    }
}

void Inventory::ResetItemsAndActions() {
    ResetItems();
    for (GXItem* item : slots) {
        if (item) item->ClearPendingActions();
    }
}

void Inventory::DrawWorld(SOActor* actor) {
    for (GXItem* item : slots) {
        if (item) item->DrawWorld(actor);
    }
}

void Inventory::DrawOverlay(SOActor* actor) {
    for (GXItem* item : slots) {
        if (item) item->DrawOverlay(actor);
    }
}

Movement* Inventory::FindMovementForAnimation(const ActorAnimation* animation) const {
    for (const GXItem* item : slots) {
        Movement* movement = item ? item->FindMovementForAnimation(animation) : nullptr;
        if (movement) return movement;
    }
    return nullptr;
}

// ---- Totals. ----

void Inventory::GetArmor(float* current, float* maximum) const {
    float sum = 0.0f, sum_max = 0.0f;
    for (const GXItem* item : slots) {
        if (!item) continue;
        sum += item->armor;
        sum_max += item->GetMaxArmor();
    }
    if (current) *current = sum;
    if (maximum) *maximum = sum_max;
}

void Inventory::AbsorbDamage(float amount) {
    for (GXItem* item : slots) {
        if (amount <= 0.0f) return;
        if (!item || item->armor <= 0.0f) continue;
        const float taken = amount < item->armor ? amount : item->armor;
        item->armor -= taken;
        amount -= taken;
    }
}

void Inventory::RestoreArmor(float amount) {
    for (GXItem* item : slots) {
        if (amount <= 0.0f) return;
        const float maximum = item ? item->GetMaxArmor() : 0.0f;
        if (maximum <= 0.0f || item->armor >= maximum) continue;
        const float room = maximum - item->armor;
        const float given = amount < room ? amount : room;
        item->armor += given;
        amount -= given;
    }
}

void Inventory::ResetAffixRunState() {
    for (GXItem* item : slots) {
        if (item) item->ResetAffixRunState();
    }
}

void Inventory::RestoreFullArmor() {
    for (GXItem* item : slots) {
        if (item) item->RestoreFullArmor();
    }
}

float Inventory::GetHealthBonus() const {
    float bonus = 0.0f;
    for (const GXItem* item : slots) bonus += item ? item->GetHealthBonus() : 0.0f;
    for (const GXItemAffix* perk : perks) {
        if (perk->affix_type) bonus += perk->affix_type->GetHitPoints(perk->level, perk->rarity);
    }
    return bonus;
}

float Inventory::GetLuck() const {
    float luck = 0.0f;
    for (const GXItem* item : slots) luck += item ? item->GetLuck() : 0.0f;
    for (const GXItemAffix* perk : perks) {
        if (perk->affix_type) luck += perk->affix_type->GetLuck(perk->level, perk->rarity);
    }
    return luck;
}

void Inventory::AddStatModifiers(KeyValueStore* store) const {
    if (!store) return;
    for (const GXItem* item : slots) {
        if (item) item->AddStatModifiers(store);
    }
    for (const GXItemAffix* perk : perks) perk->AddStatModifiers(store);
}

bool Inventory::HasCapability(int32_t capability) const {
    if (capability == 0) return true;
    for (const GXItem* item : slots) {
        if (item && item->HasCapability(capability)) return true;
    }
    for (const GXItemAffix* perk : perks) {
        if (perk->affix_type && perk->affix_type->HasCapability(capability)) return true;
    }
    return false;
}

int32_t Inventory::GetAverageGearLevel() const {
    long long sum = 0;
    int count = 0;
    for (const GXItem* item : slots) {
        if (!item) continue;
        sum += item->GetEffectiveLevel();
        count++;
    }
    return count ? static_cast<int32_t>(sum / count) : 0;
}

String Inventory::GetDeathAnimation() const {
    return WeaponAnimation(slots[ITEM_SLOT_WEAPON], &ItemType::animation_death, "death");
}

String Inventory::GetRebirthAnimation() const {
    return WeaponAnimation(slots[ITEM_SLOT_WEAPON], &ItemType::animation_rebirth, "phoenix_1h_weapon");
}

String Inventory::GetReviveAnimation() const {
    return WeaponAnimation(slots[ITEM_SLOT_WEAPON], &ItemType::animation_revive, "revive_1h_weapon");
}

// ---- Saving. ----

void Inventory::SaveItems(int32_t player_slot) const {
    SaveEquippedItems(String::Format("inventory_items_%d", player_slot).c_str());
}

void Inventory::LoadItems(int32_t player_slot) {
    LoadEquippedItems(String::Format("inventory_items_%d", player_slot).c_str());
}

void Inventory::SaveEquippedItems(const char* array_id) const {
    Profile* profile = Profile::GetCurrent();
    if (!profile || !array_id) return;
    profile->RemoveArray(array_id);
    for (int i = 0; i < kSlotCount; i++) {
        if (slots[i]) slots[i]->SaveToProfile(array_id, String::Format("item_%d", i).c_str());
    }
}

void Inventory::LoadEquippedItems(const char* array_id) {
    const Profile* profile = Profile::GetCurrent();
    DMArray* saved = profile && array_id ? profile->CopyArray(array_id) : nullptr;
    // The saved array is the whole equipment: a slot it does not fill is empty afterwards.
    Clear(false);
    if (!saved) return;
    for (int i = 0; i < saved->GetNodeCount(); i++) {
        const DMNode* node = saved->GetNodeAt(i);
        GXItem* item = node ? ItemDatabase::Instance().LoadItem(node) : nullptr;
        if (item) {
            EquipItem(item, true);
        } else {
            SERVICE_LOG(1, "Saved item %s of %s makes no item; skipped",
                        node && node->GetId() ? node->GetId() : "(no id)", array_id);
        }
    }
    delete saved;
}

void Inventory::SavePerks(KeyValueStore* store) const {
    if (!store) return;
    SaveAffixList(store, perks);
    RemoveKeysFrom(store, "affix_", perks.Count());
    SaveAffixTypeIds(store, run_picks);
    RemoveKeysFrom(store, "affix_type_", run_picks.Count());
}

void Inventory::LoadPerks(const KeyValueStore& store) {
    LoadAffixList(store, &perks);
    LoadAffixTypeIds(store, &run_picks);
}
