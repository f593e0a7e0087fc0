// The three small vocabularies items, affix types and perks share: the equipment slot an item
// or affix belongs to, the rarity of an affix (its colour, rich-text colour tag and value
// factor) and the trigger kind that decides which game event fires an affix.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

// Item slots; 0 to 4 are the five equipment slots of an inventory. 5 and 6 carry no name of
// their own ("NONE"); 6 is also the slot of a missing or unknown name and stands for any slot
// in item-type queries. GLOBAL is not worn: perks act on the player as a whole.
enum ItemSlot : int32_t {
    ITEM_SLOT_WEAPON = 0,
    ITEM_SLOT_TORSO = 1,
    ITEM_SLOT_HEAD = 2,
    ITEM_SLOT_BOOTS = 3,
    ITEM_SLOT_TRINKET = 4,
    ITEM_SLOT_UNUSED = 5,
    ITEM_SLOT_NONE = 6,
    ITEM_SLOT_GLOBAL = 7,
};

// Rarities of affixes; 0 is none.
enum ItemRarity : int32_t {
    RARITY_NONE = 0,
    RARITY_COMMON = 1,
    RARITY_RARE = 2,
    RARITY_EPIC = 3,
    RARITY_LEGENDARY = 4,
};

// Trigger kinds: the game event that fires an affix; 0 is none.
enum TriggerKind : int32_t {
    TRIGGER_NONE = 0,
    TRIGGER_DASH = 1,
    TRIGGER_RECEIVED_DAMAGE = 2,
    TRIGGER_RECEIVED_DAMAGE_TO_HP = 3,
    TRIGGER_RECEIVED_DAMAGE_TO_SHIELD = 4,
    TRIGGER_ATTACK_PRIMARY = 5,
    TRIGGER_ATTACK_SECONDARY = 6,
    TRIGGER_SKULL_HIT_ENEMY = 7,
    TRIGGER_SKULL_HIT_ANYTHING = 8,
    TRIGGER_PLAYER_DIE = 9,
    TRIGGER_AFFIX_GAINED = 10,
    TRIGGER_QUEST_START = 11,
    TRIGGER_LEVEL_START = 12,
    TRIGGER_BREAKABLE_BROKEN = 13,
    TRIGGER_HEAL = 14,
    TRIGGER_HEAL_AT_FULL_HP = 15,
    TRIGGER_SKULL_PICKUP = 16,
    TRIGGER_SKULL_RECALL = 17,
    TRIGGER_SACRIFICE = 18,
    TRIGGER_ENEMY_SHIELD_DESTROYED = 19,
    TRIGGER_HIT_PROJECTILE = 20,
    TRIGGER_LAST_FRIEND_DIED = 21,
    TRIGGER_KEY_PICKED = 22,
    TRIGGER_CHALLENGE_STARTED = 23,
    TRIGGER_LEVEL_CLEARED = 24,
    TRIGGER_DODGE = 25,
};

// The slot's name for 0 to 7 ("NONE" for 5 and 6); "NONE" for any other number.
const char* GetItemSlotName(int32_t slot);
// Exact, case-sensitive: WEAPON, TORSO, HEAD, BOOTS, TRINKET, GLOBAL; null or any other text 6.
int32_t GetItemSlotIndex(const char* name);

// Exact, case-sensitive name of the kinds 1 to 25; null or any other text 0.
int32_t GetTriggerKindByName(const char* name);

// "RARITY_COMMON" 1 .. "RARITY_LEGENDARY" 4; null or any other text 0. Other code calls it
// GetRarityFromName.
int32_t GetRarityByName(const char* name);
// The rarity's name for 1 to 4, "NONE" otherwise.
const char* GetRarityName(int32_t rarity);
// Rarity 0: empty; 1 to 4: the localisation mapping of the rarity's name; any other: the
// mapping of "NONE".
String GetRarityDisplayName(int32_t rarity);
// The rich-text colour tag put in front of perk and affix names: rare, epic and legendary have
// their own, every other rarity (common included) the grey one.
const char* GetRarityColorTag(int32_t rarity);
// The rarity's colour (white for common and any rarity outside 2 to 4).
void GetRarityColor(int32_t rarity, float rgba[4]);
// 2 x rarity - 2 for rarities 2 to 4; 1 for any other. Affix and perk values grow with it.
int32_t GetRarityFactor(int32_t rarity);
// Trinkets show this fixed colour instead of a rarity colour.
void GetTrinketColor(float rgba[4]);
