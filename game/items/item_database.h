// The item database: the one registry of every item type ("items/item_types.xml") and affix
// type ("items/affixes.xml"). It makes items and affixes by type id, sets up items loaded
// from a profile and answers the queries of loot, vendors and screens. Filled once at start,
// freed at shutdown; items and affixes keep plain pointers to its types.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class AffixType;
class Biome;
class DMNode;
class GXItem;
class GXItemAffix;
class GXItemFunction;
class ItemType;

class ItemDatabase {
public:
    static ItemDatabase& Instance();

    ItemDatabase() = default;
    ~ItemDatabase();
    ItemDatabase(const ItemDatabase&) = delete;
    ItemDatabase& operator=(const ItemDatabase&) = delete;

    // Affix types first: item types look up their forced affix among them.
    void Init();
    // One affix type per array of "items/affixes.xml", appended in order. Result: the number
    // added (a missing file adds none).
    int LoadAffixTypes();
    // One item type per array of "items/item_types.xml", the default types remembered and the
    // editor templates "item_type" and "startitem_0" .. "startitem_4" registered.
    int LoadItemTypes();
    // Deletes every item and affix type.
    void Free();

    // ---- Making items and affixes. ----
    // Null with the popup "No item type found by id %s" for a null or unknown id.
    GXItem* CreateItem(const char* type_id, int32_t level, int32_t uid);
    GXItem* CreateItemOfType(ItemType* type, int32_t level, int32_t uid);
    // Type, levels, armour at its maximum, uid (a negative one takes a new one) and functions;
    // nothing for a null type.
    void SetupItem(GXItem* item, ItemType* type, int32_t level, int32_t original_level, int32_t uid);
    // As SetupItem by id; an unknown id gives the popup and leaves the item without type.
    void SetupItemFromTypeId(GXItem* item, const char* type_id, int32_t level, int32_t original_level, int32_t uid);
    // A new item read from the node's values; null (the item destroyed) when it has no type.
    GXItem* LoadItem(const DMNode* node);
    // A level-1 item of the type "TRINKET" with one affix of that type at level 1, rarity 1.
    // Null, with the popup "No item type found by id TRINKET", when there is no such type.
    GXItem* CreateTrinket(const AffixType* affix_type);
    // The item function of the kind name for the item: "MELEE_COMBO", "SHOOT_PROJECTILES",
    // "BALLISTIC_PROJECTILES", "SKULL_THROW", "SKULL_AIMING_THROW"; null for none or any other
    // name.
    GXItemFunction* CreateItemFunction(const char* kind, GXItem* item);
    // A new affix of the type of that id (null type when none has it); rarity 0 becomes 1.
    GXItemAffix* CreateAffix(const char* type_id, int32_t level, int32_t rarity);
    void SetupAffix(GXItemAffix* affix, const char* type_id, int32_t level, int32_t rarity);

    // ---- Queries; lists in database order. ----
    ItemType* GetItemType(const char* id) const;
    AffixType* GetAffixType(const char* id) const;
    int GetItemTypeCount() const { return item_types.Count(); }
    ItemType* GetItemTypeAt(int index) const;
    int GetAffixTypeCount() const { return affix_types.Count(); }
    AffixType* GetAffixTypeAt(int index) const;
    // Flag bit 0 keeps the types that are never generated.
    void GetItemTypesForSlot(int32_t slot, Array<ItemType*>* out, int32_t flags) const;
    void GetGeneratableItemTypes(Array<ItemType*>* out) const;
    // Slot 6 is any slot; a biome of none, or any new game after the first, blocks nothing.
    void GetItemTypesForDay(Array<ItemType*>* out, int32_t day, const Biome* biome, int32_t slot) const;
    // Difficulty below 0 is any difficulty.
    Array<AffixType*> GetAffixTypesForSlot(int32_t slot, int32_t difficulty, bool booth_mode) const;
    int CountTrinketAffixTypes() const;

    Array<ItemType*> item_types;
    Array<AffixType*> affix_types;
    ItemType* default_hat_type = nullptr;
    ItemType* no_boots_type = nullptr;
    ItemType* sword_type = nullptr;
    // The next item uid: the world state's (kept with the world) when the game has one; without
    // one (tools, tests of the items alone) the database counts its own from 0.
    int32_t NextItemUid();
    int32_t next_item_uid = 0;
};
