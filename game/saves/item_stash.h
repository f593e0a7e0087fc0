// The item stash: one copy of every distinct item the players have owned (told apart by uid),
// from which the loadout and stash screens let players equip again. Trinkets and plain body
// parts never enter it. Saved as the profile array "stash_items". The game core's one stash;
// main thread only.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "game/items/item_preview.h"

class GXItem;

class ItemStash {
public:
    static ItemStash& Instance();

    ItemStash() = default;
    ~ItemStash();
    ItemStash(const ItemStash&) = delete;
    ItemStash& operator=(const ItemStash&) = delete;

    // Keeps a copy (same uid) unless the item is a trinket or a plain body part, or an entry
    // already has its uid.
    void Add(const GXItem* item);
    // Deletes the first entry with the uid (the order of the rest kept).
    void RemoveByUid(int32_t uid);
    void Clear();
    // "stash_items": the nodes "item_<index>".
    void Save();
    // Replaces the entries by the saved ones; nodes that make no item are skipped.
    void Load();
    // At profile log-in: the stash emptied, and every saved inventory item without a uid that
    // matches an item of the same slot's saved loadout gets a new uid in both arrays.
    void UpgradeItemUids();

    int Count() const { return entries.Count(); }
    // Null outside the entries.
    GXItem* GetItemAt(int index) const;

    // Each entry owns its copy of the item.
    Array<ItemSlotDisplay*> entries;
};
