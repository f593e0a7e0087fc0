// The item slot, rarity and trigger kind tables and their conversions.
#include "game/items/item_vocabulary.h"

#include <cstring>

#include "framework/screens/localization_manager.h"

namespace {

// Index = slot number.
const char* const kSlotNames[] = {"WEAPON", "TORSO", "HEAD", "BOOTS", "TRINKET", "NONE", "NONE", "GLOBAL"};
const int32_t kSlotCount = 8;

// Index = trigger kind; 0 has no name.
const char* const kTriggerNames[] = {
    nullptr,
    "DASH",
    "RECEIVED_DAMAGE",
    "RECEIVED_DAMAGE_TO_HP",
    "RECEIVED_DAMAGE_TO_SHIELD",
    "ATTACK_PRIMARY",
    "ATTACK_SECONDARY",
    "SKULL_HIT_ENEMY",
    "SKULL_HIT_ANYTHING",
    "PLAYER_DIE",
    "AFFIX_GAINED",
    "QUEST_START",
    "LEVEL_START",
    "BREAKABLE_BROKEN",
    "HEAL",
    "HEAL_AT_FULL_HP",
    "SKULL_PICKUP",
    "SKULL_RECALL",
    "SACRIFICE",
    "ENEMY_SHIELD_DESTROYED",
    "HIT_PROJECTILE",
    "LAST_FRIEND_DIED",
    "KEY_PICKED",
    "CHALLENGE_STARTED",
    "LEVEL_CLEARED",
    "DODGE",
};
const int32_t kTriggerCount = 26;

// Index = rarity; 0 has no name.
const char* const kRarityNames[] = {nullptr, "RARITY_COMMON", "RARITY_RARE", "RARITY_EPIC", "RARITY_LEGENDARY"};

bool IsRatedRarity(int32_t rarity) { return rarity >= RARITY_RARE && rarity <= RARITY_LEGENDARY; }

void SetColor(float rgba[4], float r, float g, float b, float a) {
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = a;
}

}  // namespace

const char* GetItemSlotName(int32_t slot) {
    return slot >= 0 && slot < kSlotCount ? kSlotNames[slot] : "NONE";
}

int32_t GetItemSlotIndex(const char* name) {
    if (!name) return ITEM_SLOT_NONE;
    for (int32_t slot = 0; slot < kSlotCount; slot++) {
        if (slot == ITEM_SLOT_UNUSED || slot == ITEM_SLOT_NONE) continue;
        if (strcmp(kSlotNames[slot], name) == 0) return slot;
    }
    return ITEM_SLOT_NONE;
}

int32_t GetTriggerKindByName(const char* name) {
    if (!name) return TRIGGER_NONE;
    for (int32_t kind = 1; kind < kTriggerCount; kind++) {
        if (strcmp(kTriggerNames[kind], name) == 0) return kind;
    }
    return TRIGGER_NONE;
}

int32_t GetRarityByName(const char* name) {
    if (!name) return RARITY_NONE;
    for (int32_t rarity = RARITY_COMMON; rarity <= RARITY_LEGENDARY; rarity++) {
        if (strcmp(kRarityNames[rarity], name) == 0) return rarity;
    }
    return RARITY_NONE;
}

const char* GetRarityName(int32_t rarity) {
    return rarity >= RARITY_COMMON && rarity <= RARITY_LEGENDARY ? kRarityNames[rarity] : "NONE";
}

String GetRarityDisplayName(int32_t rarity) {
    if (rarity == RARITY_NONE) return String("");
    return LocalizationManager::GetTextById(GetRarityName(rarity));
}

const char* GetRarityColorTag(int32_t rarity) {
    switch (rarity) {
        case RARITY_RARE: return "|#06ff88|";
        case RARITY_EPIC: return "|#5555ff|";
        case RARITY_LEGENDARY: return "|#ffff09|";
        default: return "|#bbbbbb|";
    }
}

void GetRarityColor(int32_t rarity, float rgba[4]) {
    switch (rarity) {
        case RARITY_RARE: SetColor(rgba, 0.1f, 1.0f, 0.2f, 1.0f); break;
        case RARITY_EPIC: SetColor(rgba, 0.3f, 0.3f, 1.0f, 1.0f); break;
        case RARITY_LEGENDARY: SetColor(rgba, 1.0f, 1.0f, 0.1f, 1.0f); break;
        default: SetColor(rgba, 1.0f, 1.0f, 1.0f, 1.0f); break;
    }
}

int32_t GetRarityFactor(int32_t rarity) { return IsRatedRarity(rarity) ? 2 * rarity - 2 : 1; }

void GetTrinketColor(float rgba[4]) { SetColor(rgba, 0.94f, 0.4f, 0.2f, 1.0f); }
