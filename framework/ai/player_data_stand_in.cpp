#include "framework/ai/player_data_stand_in.h"

#include <cstdio>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"

namespace {

struct Attachment {
    SOActor* actor;
    PlayerData* data;
};

Array<Attachment>& Attachments() {
    static Array<Attachment> attachments;
    return attachments;
}

}  // namespace

PlayerData* GetActorPlayerData(SOActor* actor) {
    if (!actor) return nullptr;
    for (const Attachment& a : Attachments()) {
        if (a.actor == actor) return a.data;
    }
    return nullptr;
}

void AttachActorPlayerData(SOActor* actor, PlayerData* data) {
    Array<Attachment>& attachments = Attachments();
    for (int i = 0; i < attachments.Count(); i++) {
        if (attachments[i].actor == actor) {
            attachments.RemoveAt(i);
            break;
        }
    }
    if (actor && data) attachments.Add(Attachment{actor, data});
}

// ---- Items and inventory. ----

PlayerItemStandIn* PlayerItemStandIn::Clone() const {
    PlayerItemStandIn* copy = new PlayerItemStandIn;
    copy->type = type;
    copy->level = level;
    copy->uid = uid;
    copy->slot = slot;
    copy->armor = armor;
    copy->armor_max = armor_max;
    for (uint8_t flag : affix_run_flags) copy->affix_run_flags.Add(flag);
    return copy;
}

Inventory::~Inventory() {
    ClearEquipment();
    DestroyItems();
}

PlayerItemStandIn* Inventory::GetEquipped(int32_t slot) const {
    return slot >= 0 && slot < INVENTORY_SLOT_COUNT ? equipped[slot] : nullptr;
}

void Inventory::EquipItem(PlayerItemStandIn* item) {
    if (!item || item->slot < 0 || item->slot >= INVENTORY_SLOT_COUNT) {
        delete item;
        return;
    }
    if (equipped[item->slot] != item) delete equipped[item->slot];
    equipped[item->slot] = item;
}

void Inventory::ClearEquipment() {
    for (PlayerItemStandIn*& item : equipped) {
        delete item;
        item = nullptr;
    }
}

void Inventory::RestoreEquippedArmor(float amount) {
    for (PlayerItemStandIn* item : equipped) {
        if (!item) continue;
        // Added so that a huge amount cannot overflow past the maximum.
        item->armor = amount >= item->armor_max - item->armor ? item->armor_max : item->armor + amount;
    }
}

void Inventory::EndItemEffects() {
    effects_ended++;
    for (PlayerItemStandIn* item : equipped) {
        if (item) item->effects_ended++;
    }
}

void Inventory::HandItemsToActor(SOActor* actor) {
    handed_to_actor++;
    for (PlayerItemStandIn* item : equipped) {
        if (item) item->SetOwner(actor);
    }
}

void Inventory::DestroyItems() {
    for (PlayerItemStandIn* item : items) delete item;
    items.Clear();
}

float Inventory::GetEquippedArmor() const {
    float total = 0.0f;
    for (const PlayerItemStandIn* item : equipped) {
        if (item) total += item->armor;
    }
    return total;
}

// ---- Player data. ----

bool PlayerData::HasCapability(int32_t kind) const {
    for (int32_t held : capabilities) {
        if (held == kind) return true;
    }
    return false;
}

void PlayerData::EquipItem(PlayerItemStandIn* item, bool apply) {
    if (!item) return;
    equips++;
    inventory.EquipItem(item);
    if (apply) ApplyStatsToActor(attached_actor);
}

void PlayerData::ApplyStatsToActor(SOActor*) { stats_applied++; }

void PlayerData::GetColor(float* rgba) const {
    static const float kColors[4][4] = {
        {0.85f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.45f, 0.9f, 1.0f}, {0.25f, 0.8f, 0.3f, 1.0f}, {0.9f, 0.8f, 0.2f, 1.0f}};
    const float* color = slot >= 0 && slot < 4 ? kColors[slot] : kColors[0];
    for (int i = 0; i < 4; i++) rgba[i] = color[i];
}

namespace {

void ArrayName(char* out, size_t size, const char* prefix, int32_t player_slot) {
    snprintf(out, size, "%s_%d", prefix, player_slot);
}

DMNode* GetOrAddNode(DMDatabase* database, const char* array_id, const char* node_id) {
    DMArray* array = database->FindArray(array_id);
    if (!array) array = database->AddArray(array_id);
    return array->GetOrAddNode(node_id);
}

}  // namespace

void PlayerData::LoadFromProfile(Profile* profile, int32_t player_slot) {
    loads++;
    if (!profile || !profile->database) return;
    char name[32];
    ArrayName(name, sizeof name, "playerdata", player_slot);
    if (const DMNode* node = profile->database->FindNode(name, "player_data")) saved_values.ReadFromNode(node);
    ArrayName(name, sizeof name, "playerstats", player_slot);
    if (const DMNode* node = profile->database->FindNode(name, "game_stats")) run_stats.ReadFromNode(node);
}

void PlayerData::SaveToProfile(Profile* profile, int32_t player_slot) const {
    if (!profile || !profile->database) return;
    char name[32];
    ArrayName(name, sizeof name, "playerdata", player_slot);
    saved_values.WriteToNode(GetOrAddNode(profile->database, name, "player_data"));
    SaveRunStats(profile, player_slot);
    profile->modified = true;
}

void PlayerData::SaveRunStats(Profile* profile, int32_t player_slot) const {
    if (!profile || !profile->database) return;
    char name[32];
    ArrayName(name, sizeof name, "playerstats", player_slot);
    DMNode* node = GetOrAddNode(profile->database, name, "game_stats");
    node->ClearValues();
    run_stats.WriteToNode(node);
    profile->modified = true;
}
