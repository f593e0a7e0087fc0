// Item types: the static definition of one kind of item, read once at start from an array of
// "items/item_types.xml" (its node "info" holds the attributes): its slot, price, model, the five
// stats that grow with the item's level, the props it hangs on its wearer and the descriptions
// of its two item functions.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class ActorType;
class AffixType;
class Biome;
class DMArray;
class DMNode;
class DamagerThingType;
class Model;
class SOActor;
class VizInfo;
struct dr_sound_t;

// One stat of an item type; its value at level L is base + per level x (L - 1).
struct ItemStat {
    const char* name = "";
    float base = 0.0f;
    float per_level = 0.0f;
    float GetValue(int32_t level) const;
};

// The five stats of an item type, in this order.
class ItemStats {
public:
    enum : int { kArmor = 0, kHitPoints = 1, kMoveSpeedMul = 2, kLuck = 3, kDashRechargeSpeed = 4, kCount = 5 };
    ItemStats();
    const ItemStat& Get(int index) const { return stats[index]; }
    // dash_recharge_speed and move_speed_mul at the level are added to the store's FLOAT values
    // of those names (created with the value when missing).
    void AddMovementModifiers(KeyValueStore* store, int32_t level) const;
    // Fills "{dash_recharge_speed}" (relative to the default player modifier), "{move_speed_mul}"
    // and "{luck}" as whole percentages followed by "%%" (the text setters make it one '%').
    void ReplaceStatPlaceholders(String* text, int32_t level) const;

    ItemStat stats[kCount];
};

// A prop an item hangs on a bone of its wearer.
struct ItemProp {
    String id;          // "PROP_<slot text>_<index>"
    String bone_id;
    String mount_point = "handle";
    Model* model = nullptr;  // one reference held
    ActorType* actor_type = nullptr;
};

// The description of one of an item type's two item functions (node "func_1" or "func_2").
// The per-attack lists hold one entry per name of "animations".
class ItemFunctionDescription {
public:
    ItemFunctionDescription() = default;
    ItemFunctionDescription(const ItemFunctionDescription&) = delete;
    ItemFunctionDescription& operator=(const ItemFunctionDescription&) = delete;
    // Reads the node; nothing without one.
    void Read(const DMNode* node, int32_t primary);
    int GetAttackCount() const { return damages.Count(); }

    int32_t is_primary = 0;
    String func;
    String animations;
    String movements;
    String querys;
    Array<float> damages;
    Array<float> knockbacks;
    Array<uint8_t> knockback_from_circle_center;
    Array<float> stagger_muls;
    Array<float> damages_inc_per_level;
    Array<int32_t> damage_types;
    DamagerThingType* damager_thing_type = nullptr;
    KeyValueStore key_values;
    VizInfo* viz_info = nullptr;
    int32_t impact_sounds = 0;  // DEFAULT 0, LARGE 1, SMALL 2, SMASH 3, LIQUID 4
};

class ItemType {
public:
    static constexpr const char* kFile = "items/item_types.xml";

    // Reads the type from its array; affix_types are the loaded affix types where
    // "forced_affix" is looked up.
    ItemType(const DMArray* array, const Array<AffixType*>& affix_types);
    // Gives back the models and the sound.
    ~ItemType();
    ItemType(const ItemType&) = delete;
    ItemType& operator=(const ItemType&) = delete;

    // Adds every prop to the actor, in order, with its model and an identity mount.
    void AttachProps(SOActor* actor) const;
    void RemoveProps(SOActor* actor) const;

    const ItemStat& GetStat(int index) const { return stats.Get(index); }

    String id;
    Model* model = nullptr;  // one reference held
    ActorType* collectible_actor_type = nullptr;
    ItemStats stats;
    int32_t slot = 6;
    dr_sound_t* interaction_sound = nullptr;
    AffixType* forced_affix = nullptr;
    int32_t base_price = 0;
    bool body_part = false;
    int32_t booth_mode_available_at_diff = 99999999;
    bool never_generate = false;
    int32_t min_diff_level = 0;
    int32_t min_world_day = 0;
    int32_t max_world_day = 0;
    Array<Biome*> blocked_biomes;  // may hold nulls for unknown ids
    String animation_birth, animation_death, animation_rebirth, animation_revive, animation_idle, animation_walk;
    Array<ItemProp*> props;
    String description;
    String name;
    ItemFunctionDescription primary;
    ItemFunctionDescription secondary;
};
