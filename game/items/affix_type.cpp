// Reading affix types, their levelled values, capabilities and descriptions.
#include "game/items/affix_type.h"

#include <cmath>
#include <cstring>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/viz_info.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/damage_types.h"
#include "framework/services/game_settings.h"
#include "game/items/item_vocabulary.h"
#include "game/items/node_values.h"
#include "game/items/upgrades.h"
#include "game/levelgen/biome_database.h"
#include "game/modules/gloomkin_game.h"

namespace {

bool HasText(const char* text) { return text && *text; }

// The battle capability of dodging: any type adding to a dodge value gives it.
const int32_t kCapabilityDodge = 28;

// The number of the battle capability named by the key; 0 without the key (an unknown name logs).
int32_t CapabilityOf(const DMNode* info, const char* key) {
    const char* name = item_values::Text(info, key);
    return name ? ActorCombat::GetBattleCapability(name) : 0;
}

// The integer part of a value, saturating at the int32 range.
int32_t Truncate(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float SkillValue(const char* upgrade) { return Upgrades::Game().GetSkillValue(upgrade, nullptr); }

// "{pattern}" formatted with the key, replaced in the text.
void ReplaceKeyPattern(String* text, const char* pattern, const char* key, const String& replacement) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const String formatted = String::Format(pattern, key);
#pragma GCC diagnostic pop
    text->Replace(formatted.c_str(), replacement.c_str());
}

// A percentage that keeps its "%%" for the text's later formatting.
String Percent(float value) { return String::Format("%.0f%s", static_cast<double>(value), "%%"); }

String Whole(float value) { return String::Format("%.0f", static_cast<double>(value)); }

}  // namespace

AffixType::AffixType(const DMArray* array, const Array<AffixType*>& earlier) : id(array ? array->GetId() : nullptr) {
    using namespace item_values;
    const DMNode* info = array ? array->FindNode("info") : nullptr;
    if (const char* text = Text(info, "name")) name = text;
    if (const char* text = Text(info, "art_note")) art_note = text;
    trigger_event_kind = GetTriggerKindByName(Text(info, "trigger_on_event"));
    if (trigger_event_kind != 0) trigger_event_text = Text(info, "trigger_on_event");
    slot = GetItemSlotIndex(Text(info, "slot"));
    trigger_function_id = GetAffixTriggerFunctionId(Text(info, "trigger_func"));
    trigger_function = GetAffixTriggerFunction(Text(info, "trigger_func"));
    trigger_float = Float(info, "trigger_func_float", 0.0f);
    if (const char* text = Text(info, "trigger_func_float_increase_with_upgrade")) trigger_float_upgrade = text;
    trigger_float_rounding = Boolean(info, "trigger_func_float_rounding", false);
    if (const char* text = Text(info, "viz_info")) attack_visual = VizInfo::GetVizInfo(text);
    single_use = Boolean(info, "single_use", false);
    if (const char* text = Text(info, "status_effect")) status_effect = text;
    base_damage = Float(info, "base_damage", 0.0f);
    base_duration = Float(info, "base_duration", 1.0f);
    base_armor = Float(info, "base_armor", 0.0f);
    base_hit_points = Float(info, "base_hp", 0.0f);
    base_luck = Float(info, "base_luck", 0.0f);
    override_radius = Float(info, "override_radius", 0.0f);
    if (const char* text = Text(info, "damager_thing_type")) damager_thing_type = DamagerThingType::Find(text);
    if (const char* text = Text(info, "fx")) fx = ParticleEffectManager::GetEffect(text);
    if (info) key_values.ReadFromNode(info);
    if (const char* text = Text(info, "value_increase_from_biome")) biome_value_key = text;
    value_increase_per_level = Float(info, "value_increase_per_level", 0.0f);
    damage_increase_per_level = Float(info, "damage_increase_per_level", 0.0f);
    armor_increase_per_level = Float(info, "armor_increase_per_level", 0.0f);
    hit_points_increase_per_level = Float(info, "hp_increase_per_level", 0.0f);
    luck_increase_per_level = Float(info, "luck_increase_per_level", 0.0f);
    event_cooldown = Float(info, "event_cooldown", 0.0f);
    forced_rarity = GetRarityByName(Text(info, "force_rarity"));
    modifier_cap_min = Float(info, "modifier_cap_min", -1e8f);
    no_leveling = Boolean(info, "no_leveling", false);
    max_stacking = Integer(info, "max_stacking", 0);
    max_stacking_multiplayer = Integer(info, "max_stacking_multiplayer", 0);
    require_damage = Boolean(info, "require_damage", false);
    require_capability = CapabilityOf(info, "require_capability");
    if (const char* text = Text(info, "require_affix")) {
        for (const AffixType* type : earlier) {
            if (type->id && strcmp(type->id, text) == 0) {
                require_affix = type;
                break;
            }
        }
    }
    require_min_levels_left = Integer(info, "require_min_levels_left", 0);
    if (const char* text = Text(info, "require_enemy_type_allowed")) require_enemy_type_allowed = ActorType::GetActorType(text);
    require_upgradeable_perk = Boolean(info, "require_upgradeable_perk", false);
    limit_picks_per_run = Integer(info, "limit_picks_per_run", 9999999);
    require_enemy_capability = CapabilityOf(info, "require_enemy_capability");
    require_non_boss_quest = Boolean(info, "require_non_boss_quest", false);
    block_in_endless_challenge = Boolean(info, "block_in_endless_challenge", false);
    if (const char* text = Text(info, "override_item_model")) override_item_model = ModelManager::GetModel(text);
    disabled_in_booth_mode = Boolean(info, "disabled_in_booth_mode", false);
    require_min_players = Integer(info, "require_min_players", 0);
    min_world_day = Integer(info, "min_world_day", 0);
    difficulty_level_min = Integer(info, "difficulty_level_min", 0);
    difficulty_level_max = Integer(info, "difficulty_level_max", 9999999);
    if (const char* text = Text(info, "description")) description = text;
    const char* priority = Text(info, "priority_condition");
    prefers_low_health = priority && strcmp(priority, "LOW_HEALTH") == 0;

    // The damage type: the named one; else the damager thing type's; else the status effect's.
    if (const char* text = Text(info, "damage_type")) {
        damage_type = FindDamageType(text) > 0 ? FindDamageType(text) : 0;
    } else if (damager_thing_type) {
        damage_type = damager_thing_type->damage_type;
    } else if (!status_effect.IsEmpty()) {
        const StatusEffectType* effect = StatusEffectType::GetStatusEffectType(status_effect.c_str());
        damage_type = effect ? effect->resistable_type : 0;
    }

    const char* icon_name = Text(info, "icon");
    if ((slot == ITEM_SLOT_GLOBAL || slot == ITEM_SLOT_TRINKET) && HasText(icon_name) && dr && dr->graphics &&
        dr->graphics->DR_Graphics_LoadBitmap) {
        icon = dr->graphics->DR_Graphics_LoadBitmap(icon_name, 4);
        if (icon) this->icon_name = icon_name;
    }
}

AffixType::~AffixType() {
    if (icon && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(icon);
    if (override_item_model) ModelManager::ReleaseModel(override_item_model);
}

float AffixType::Levelled(float x, float increase, int32_t level, int32_t rarity) const {
    if (no_leveling) return x;
    const float steps = static_cast<float>(level) - 1.0f;
    return (x + increase * steps) * static_cast<float>(GetRarityFactor(rarity));
}

int32_t AffixType::LevelledInt(int64_t value, int32_t level, int32_t rarity) const {
    if (no_leveling) return ClampToInt(static_cast<long long>(value));
    const double steps = static_cast<double>(level) - 1.0;
    const int64_t whole = Truncate(static_cast<double>(value_increase_per_level) * steps + static_cast<double>(value));
    const int32_t levelled = ClampToInt(static_cast<long long>(whole * GetRarityFactor(rarity)));
    const int32_t cap = Truncate(modifier_cap_min);
    return static_cast<float>(levelled) < modifier_cap_min ? cap : levelled;
}

float AffixType::BiomeFloat(const Biome* biome) const {
    if (biome_value_key.IsEmpty()) return 0.0f;
    if (!biome) biome = BiomeDatabase::GetCurrentBiome();
    return biome ? biome->key_values.GetKeyValueFloat(biome_value_key.c_str(), 0.0f) : 0.0f;
}

int32_t AffixType::BiomeInteger(const Biome* biome) const {
    if (biome_value_key.IsEmpty()) return 0;
    if (!biome) biome = BiomeDatabase::GetCurrentBiome();
    return biome ? biome->key_values.GetKeyValueInteger(biome_value_key.c_str(), 0) : 0;
}

float AffixType::GetModifierFloat(float value, int32_t level, int32_t rarity, const Biome* biome) const {
    const float x = value + BiomeFloat(biome);
    if (no_leveling) return x;
    const float levelled = Levelled(x, value_increase_per_level, level, rarity);
    return levelled > modifier_cap_min ? levelled : modifier_cap_min;
}

int32_t AffixType::GetModifierInt(int32_t value, int32_t level, int32_t rarity, const Biome* biome) const {
    return LevelledInt(static_cast<int64_t>(value) + BiomeInteger(biome), level, rarity);
}

float AffixType::GetTriggerFuncFloat(int32_t level, int32_t rarity) const {
    const float x = trigger_float * SkillValue(trigger_float_upgrade.c_str());
    if (no_leveling) return x;
    const float levelled = Levelled(x, value_increase_per_level, level, rarity);
    return trigger_float_rounding ? std::round(levelled) : levelled;
}

float AffixType::GetArmor(int32_t level, int32_t rarity) const {
    return std::round(Levelled(base_armor * SkillValue("ARMOR"), armor_increase_per_level, level, rarity));
}

float AffixType::GetHitPoints(int32_t level, int32_t rarity) const {
    return std::round(Levelled(base_hit_points * SkillValue("HEALTH"), hit_points_increase_per_level, level, rarity));
}

float AffixType::GetLuck(int32_t level, int32_t rarity) const {
    return Levelled(base_luck, luck_increase_per_level, level, rarity);
}

float AffixType::GetDamage(int32_t level, int32_t rarity) const {
    return Levelled(base_damage, damage_increase_per_level, level, rarity);
}

float AffixType::GetDuration(int32_t, int32_t) const { return base_duration; }

bool AffixType::HasCapability(int32_t capability) const {
    if (capability == 0) return true;
    if (capability == kCapabilityDodge) {
        return key_values.FindKeyValue("skill_increase_DODGE") || key_values.FindKeyValue("dodge_chance_melee") ||
               key_values.FindKeyValue("dodge_chance_projectile");
    }
    if (capability == BATTLE_CAPABILITY_DEFLECT) {
        return trigger_function_id == AFFIX_TRIGGER_DEFLECT_TARGETS || trigger_function_id == AFFIX_TRIGGER_DEFLECT_AOE;
    }
    const StatusEffectType* effect =
        status_effect.IsEmpty() ? nullptr : StatusEffectType::GetStatusEffectType(status_effect.c_str());
    const int32_t capability_damage = ActorCombat::GetDamageTypeOfCapability(capability);
    const int32_t capability_effect = ActorCombat::GetStatusEffectOfCapability(capability);
    if (capability_damage != 0) {
        if (capability_damage == damage_type) return true;
        if (effect && trigger_function_id == AFFIX_TRIGGER_STATUS_EFFECT && capability_damage == effect->resistable_type) {
            return true;
        }
    }
    if (!effect) return false;
    return capability_effect != 0 && capability_effect == effect->type;
}

String AffixType::DescribeInteger(int32_t value, int32_t level, int32_t rarity) const {
    if (!biome_value_key.IsEmpty() && GloomkinGame::Instance().is_hub) {
        Array<Biome*> biomes;
        BiomeDatabase::GetBiomes(&biomes, true);
        String text("");
        for (int i = 0; i < biomes.Count(); i++) {
            const int32_t number = GetModifierInt(value, level, rarity, biomes[i]);
            text.AppendFormat("%s%d", i > 0 ? "/" : "", number);
        }
        return text;
    }
    return String::Format("%d", GetModifierInt(value, level, rarity, nullptr));
}

String AffixType::GetDescription(int32_t level, int32_t rarity) const {
    String text = LocalizationManager::Localize(description.c_str());
    if (!text.text) text = "";
    const float damage = GetDamage(level, rarity);
    text.Replace("{damage}", Whole(damage).c_str());
    text.Replace("{armor}", Whole(GetArmor(level, rarity)).c_str());
    text.Replace("{hp}", Whole(GetHitPoints(level, rarity)).c_str());
    text.Replace("{duration}", Whole(base_duration).c_str());
    text.Replace("{damage_over_time}", Whole(damage * base_duration).c_str());
    text.Replace("{luck}", Percent(GetLuck(level, rarity) * 100.0f).c_str());

    const int32_t capability_damage = ActorCombat::GetDamageTypeOfCapability(require_capability);
    const int32_t capability_effect = ActorCombat::GetStatusEffectOfCapability(require_capability);
    if (capability_damage != 0) {
        text = ReplaceDamageTypeTag(text.c_str(), capability_damage);
    } else if (damage_type != 0) {
        text = ReplaceDamageTypeTag(text.c_str(), damage_type);
    } else if (capability_effect != 0) {
        if (const StatusEffectType* effect = StatusEffectType::FindByType(capability_effect)) {
            text = ReplaceDamageTypeTag(text.c_str(), effect->resistable_type);
        }
    }

    for (int i = 0; i < key_values.GetCount(); i++) {
        const KeyValue* value = key_values.GetKeyValueAt(i);
        const char* key = value ? value->GetName() : nullptr;
        if (!key) continue;
        if (value->GetType() == KEY_VALUE_TYPE_FLOAT) {
            const float base = GameSettings::Instance().GetPlayerModifiers().GetKeyValueFloat(key, 1.0f);
            const float v = GetModifierFloat(static_cast<const KeyValueFloat*>(value)->value, level, rarity, nullptr);
            ReplaceKeyPattern(&text, "{%s}{REL}", key, Percent(v * 100.0f / base));
            ReplaceKeyPattern(&text, "{%s}{PC}", key, Percent(v * 100.0f));
            ReplaceKeyPattern(&text, "{%s}", key, Whole(v));
        } else if (value->GetType() == KEY_VALUE_TYPE_INTEGER) {
            const int32_t number = static_cast<const KeyValueInteger*>(value)->value;
            ReplaceKeyPattern(&text, "{%s}", key, DescribeInteger(number, level, rarity));
        }
    }

    const float trigger = GetTriggerFuncFloat(level, rarity);
    text.Replace("{trigger_func_float}{PC}", Percent(trigger * 100.0f).c_str());
    text.Replace("{trigger_func_float}", Whole(trigger).c_str());
    return text;
}
