// Affix and perk types: the static definition of one affix. Item affixes and perks are the same
// record; a perk is a type of slot GLOBAL that a player owns directly. Every type comes from an
// array of "items/affixes.xml" (its node "info" holds the attributes), is created once at start
// in array order and never changes: where it may appear, what it adds to its owner's stat
// modifiers, what it does on an event, and how its numbers grow with level and rarity.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "game/items/affix_trigger_function.h"

class ActorType;
class Biome;
class DMArray;
class DamagerThingType;
class Model;
class VizInfo;
struct ParticleEffect;
struct dr_bitmap_t;

class AffixType {
public:
    static constexpr const char* kFile = "items/affixes.xml";

    // Fills every field from the array's node "info" (a missing key gives the default below).
    // earlier holds the types created before this one, where "require_affix" is looked up.
    AffixType(const DMArray* array, const Array<AffixType*>& earlier);
    // Gives back the icon and the override model.
    ~AffixType();
    AffixType(const AffixType&) = delete;
    AffixType& operator=(const AffixType&) = delete;

    // ---- Levelled values. L = level - 1, R = the rarity factor; without no_leveling a value
    // becomes (base + per-level increase x L) x R. ----
    // The value plus the biome's FLOAT key named by the biome value key (the given biome, else
    // the current one), levelled with the value increase and raised to modifier cap min.
    float GetModifierFloat(float value, int32_t level, int32_t rarity, const Biome* biome) const;
    // As GetModifierFloat with the biome's INTEGER key and integer parts.
    int32_t GetModifierInt(int32_t value, int32_t level, int32_t rarity, const Biome* biome) const;
    // The trigger float times its upgrade's skill value, levelled with the value increase and
    // rounded half away from zero when asked (never rounded without leveling).
    float GetTriggerFuncFloat(int32_t level, int32_t rarity) const;
    // Base armour times the skill value of "ARMOR", levelled, rounded half away from zero.
    float GetArmor(int32_t level, int32_t rarity) const;
    // Base hit points times the skill value of "HEALTH", levelled, rounded half away from zero.
    float GetHitPoints(int32_t level, int32_t rarity) const;
    float GetLuck(int32_t level, int32_t rarity) const;
    float GetDamage(int32_t level, int32_t rarity) const;
    // The base duration; level and rarity are ignored.
    float GetDuration(int32_t level, int32_t rarity) const;

    // Whether the type gives its owner the battle capability.
    bool HasCapability(int32_t capability) const;
    // The localised description with its placeholders filled in for the level and rarity.
    String GetDescription(int32_t level, int32_t rarity) const;

    const char* id;                        // the array's id text, kept by the database
    String name;                           // "name": display name id
    String art_note;                       // "art_note"
    String trigger_event_text = "-";       // "trigger_on_event" as written; "-" naming no event
    int32_t trigger_event_kind = 0;        // the trigger kind of that name
    int32_t slot = 6;                      // "slot": item slot by name
    AffixTriggerFunction trigger_function = nullptr;  // "trigger_func"
    int32_t trigger_function_id = AFFIX_TRIGGER_FUNCTION_NONE;  // the known name it gave
    float trigger_float = 0.0f;            // "trigger_func_float"
    String trigger_float_upgrade;          // "trigger_func_float_increase_with_upgrade"
    bool trigger_float_rounding = false;   // "trigger_func_float_rounding"
    VizInfo* attack_visual = nullptr;      // "viz_info"
    bool single_use = false;               // "single_use"
    String status_effect;                  // "status_effect": status effect id; empty: none
    float base_damage = 0.0f;              // "base_damage"
    float base_duration = 1.0f;            // "base_duration"
    float base_armor = 0.0f;               // "base_armor"
    float base_hit_points = 0.0f;          // "base_hp"
    float base_luck = 0.0f;                // "base_luck"
    float override_radius = 0.0f;          // "override_radius": above 0 replaces the event's radius
    int32_t damage_type = 0;               // "damage_type", else from the damager or status effect
    DamagerThingType* damager_thing_type = nullptr;  // "damager_thing_type"
    ParticleEffect* fx = nullptr;          // "fx"
    KeyValueStore key_values;              // every "key.TYPE.name" attribute: the stat modifiers
    dr_bitmap_t* icon = nullptr;           // "icon", only for slots GLOBAL and TRINKET
    String icon_name;                      // the name the icon was loaded by; empty without one
    String biome_value_key;                // "value_increase_from_biome"
    float value_increase_per_level = 0.0f;   // "value_increase_per_level"
    float damage_increase_per_level = 0.0f;  // "damage_increase_per_level"
    float armor_increase_per_level = 0.0f;   // "armor_increase_per_level"
    float hit_points_increase_per_level = 0.0f;  // "hp_increase_per_level"
    float luck_increase_per_level = 0.0f;    // "luck_increase_per_level"
    float event_cooldown = 0.0f;           // "event_cooldown": seconds after firing
    int32_t forced_rarity = 0;             // "force_rarity": rarity by name
    float modifier_cap_min = -1e8f;        // "modifier_cap_min": lower bound of levelled key values
    bool no_leveling = false;              // "no_leveling"
    int32_t max_stacking = 0;              // "max_stacking"
    int32_t max_stacking_multiplayer = 0;  // "max_stacking_multiplayer"
    bool require_damage = false;           // "require_damage"
    int32_t require_capability = 0;        // "require_capability": battle capability by name
    const AffixType* require_affix = nullptr;  // "require_affix": an earlier type
    int32_t require_min_levels_left = 0;   // "require_min_levels_left"
    ActorType* require_enemy_type_allowed = nullptr;  // "require_enemy_type_allowed"
    bool require_upgradeable_perk = false;  // "require_upgradeable_perk"
    int32_t limit_picks_per_run = 9999999;  // "limit_picks_per_run"
    int32_t require_enemy_capability = 0;  // "require_enemy_capability"
    bool require_non_boss_quest = false;   // "require_non_boss_quest"
    bool block_in_endless_challenge = false;  // "block_in_endless_challenge"
    Model* override_item_model = nullptr;  // "override_item_model", one reference held
    bool disabled_in_booth_mode = false;   // "disabled_in_booth_mode"
    int32_t require_min_players = 0;       // "require_min_players"
    int32_t min_world_day = 0;             // "min_world_day"
    int32_t difficulty_level_min = 0;      // "difficulty_level_min"
    int32_t difficulty_level_max = 9999999;  // "difficulty_level_max"
    String description;                    // "description": description text id
    bool prefers_low_health = false;       // "priority_condition" exactly "LOW_HEALTH"

private:
    // (x + increase x L) x R, or x without leveling.
    float Levelled(float x, float increase, int32_t level, int32_t rarity) const;
    // The integer leveling of GetModifierInt on a value that already holds its biome part.
    int32_t LevelledInt(int64_t value, int32_t level, int32_t rarity) const;
    // The FLOAT / INTEGER key of the biome value key in the biome (the current one for null);
    // 0 without a key name or a biome.
    float BiomeFloat(const Biome* biome) const;
    int32_t BiomeInteger(const Biome* biome) const;
    // The text of an INTEGER key value for the description.
    String DescribeInteger(int32_t value, int32_t level, int32_t rarity) const;
};
