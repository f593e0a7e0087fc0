// The item stash: a copy of every distinct item the players have owned, its profile array, and
// the one-time upgrade that gives uids to the items of older saves.
#include "game/saves/item_stash.h"

#include "engine/core/service_messages.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"

namespace {

constexpr const char* kStashArray = "stash_items";
constexpr const char* kUidKey = "key.INTEGER.uid";

// The stash made every copy it shows, so the copy is the stash's own to save and delete.
GXItem* OwnedItem(const ItemSlotDisplay* entry) { return const_cast<GXItem*>(entry->item); }

ItemSlotDisplay* NewEntry(GXItem* item) {
    ItemSlotDisplay* entry = new ItemSlotDisplay;
    entry->InitWithItem(item);
    return entry;
}

void DeleteEntry(ItemSlotDisplay* entry) {
    delete OwnedItem(entry);
    delete entry;
}

// Gives the inventory item of the node, when it has no uid and a saved loadout item is the
// same, one new uid in both arrays.
void UpgradeNode(Profile* profile, const String& inventory_id, const DMNode* node, const String& loadout_id,
                 const DMArray& loadout) {
    if (!node->GetId() || node->GetValue(kUidKey)) return;
    GXItem* item = ItemDatabase::Instance().LoadItem(node);
    if (!item) return;
    for (int i = 0; i < loadout.GetNodeCount(); i++) {
        const DMNode* saved = loadout.GetNodeAt(i);
        GXItem* other = saved && saved->GetId() ? ItemDatabase::Instance().LoadItem(saved) : nullptr;
        const bool same = other && item->IsSameAs(other);
        delete other;
        if (!same) continue;
        const int32_t uid = ItemDatabase::Instance().NextItemUid();
        profile->SetValueFormat(inventory_id.c_str(), node->GetId(), kUidKey, "%d", uid);
        profile->SetValueFormat(loadout_id.c_str(), saved->GetId(), kUidKey, "%d", uid);
        break;
    }
    delete item;
}

}  // namespace

ItemStash& ItemStash::Instance() {
    static ItemStash stash;
    return stash;
}

ItemStash::~ItemStash() { Clear(); }

void ItemStash::Add(const GXItem* item) {
    if (!item || !item->item_type) return;
    if (item->item_type->slot == ITEM_SLOT_TRINKET || item->IsPlainBodyPart()) return;
    for (const ItemSlotDisplay* entry : entries) {
        if (entry->item && entry->item->uid == item->uid) return;
    }
    if (GXItem* copy = item->Clone()) entries.Add(NewEntry(copy));
}

void ItemStash::RemoveByUid(int32_t uid) {
    for (int i = 0; i < entries.Count(); i++) {
        if (!entries[i]->item || entries[i]->item->uid != uid) continue;
        DeleteEntry(entries[i]);
        entries.RemoveAt(i);
        return;
    }
}

void ItemStash::Clear() {
    for (ItemSlotDisplay* entry : entries) DeleteEntry(entry);
    entries.Clear();
}

void ItemStash::Save() {
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    profile->RemoveArray(kStashArray);
    for (int j = 0; j < entries.Count(); j++) {
        GXItem* item = OwnedItem(entries[j]);
        if (item) item->SaveToProfile(kStashArray, String::Format("item_%d", j).c_str());
    }
}

void ItemStash::Load() {
    Clear();
    const Profile* profile = Profile::GetCurrent();
    DMArray* saved = profile ? profile->CopyArray(kStashArray) : nullptr;
    if (!saved) return;
    for (int i = 0; i < saved->GetNodeCount(); i++) {
        const DMNode* node = saved->GetNodeAt(i);
        GXItem* item = node ? ItemDatabase::Instance().LoadItem(node) : nullptr;
        if (item) {
            entries.Add(NewEntry(item));
        } else {
            SERVICE_LOG(1, "Stash item %s makes no item; skipped", node && node->GetId() ? node->GetId() : "(no id)");
        }
    }
    delete saved;
}

void ItemStash::UpgradeItemUids() {
    Clear();
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    for (int p = 0; p < 4; p++) {
        const String inventory_id = String::Format("inventory_items_%d", p);
        const String loadout_id = String::Format("player_saved_loadout_%d", p);
        DMArray* inventory = profile->CopyArray(inventory_id.c_str());
        DMArray* loadout = profile->CopyArray(loadout_id.c_str());
        for (int i = 0; inventory && loadout && i < inventory->GetNodeCount(); i++) {
            if (const DMNode* node = inventory->GetNodeAt(i))
                UpgradeNode(profile, inventory_id, node, loadout_id, *loadout);
        }
        delete inventory;
        delete loadout;
    }
}

GXItem* ItemStash::GetItemAt(int index) const {
    return index >= 0 && index < entries.Count() ? OwnedItem(entries[index]) : nullptr;
}
