// The table of trigger function names and their functions.
#include "game/items/affix_trigger_function.h"

#include <cstring>

#include "game/items/affix_trigger_functions.h"

namespace {

struct TriggerFunctionEntry {
    const char* name;
    AffixTriggerFunction function;
};

// Index = AffixTriggerFunctionId.
const TriggerFunctionEntry kTriggerFunctions[AFFIX_TRIGGER_FUNCTION_COUNT] = {
    {"AOEDamage", &affix_trigger::AOEDamage},
    {"CircleSweepDamage", &affix_trigger::CircleSweepDamage},
    {"REBIRTH", &affix_trigger::Rebirth},
    {"DEFLECT_AOE", &affix_trigger::DeflectAOE},
    {"DEFLECT_TARGETS", &affix_trigger::DeflectTargets},
    {"STATUS_EFFECT_AOE", &affix_trigger::StatusEffectAOE},
    {"STATUS_EFFECT", &affix_trigger::StatusEffect},
    {"STATUS_EFFECT_PLAYER", &affix_trigger::StatusEffectPlayer},
    {"PUDDLE", &affix_trigger::Puddle},
    {"PUDDLES_OVER_TIME", &affix_trigger::PuddlesOverTime},
    {"DAMAGE", &affix_trigger::Damage},
    {"RANDOM_PERK", &affix_trigger::RandomPerk},
    {"HEAL", &affix_trigger::Heal},
    {"GIVE_COINS", &affix_trigger::GiveCoins},
    {"REPAIR_ARMOR_PERCENTAGE", &affix_trigger::RepairArmorPercentage},
    {"REPAIR_ARMOR", &affix_trigger::RepairArmor},
    {"UPGRADE_PERK", &affix_trigger::UpgradePerk},
    {"ADD_DASH_CHARGE", &affix_trigger::AddDashCharge},
};

}  // namespace

int32_t GetAffixTriggerFunctionId(const char* name) {
    if (!name) return AFFIX_TRIGGER_FUNCTION_NONE;
    for (int32_t id = 0; id < AFFIX_TRIGGER_FUNCTION_COUNT; id++) {
        if (strcmp(kTriggerFunctions[id].name, name) == 0) return id;
    }
    return AFFIX_TRIGGER_FUNCTION_NONE;
}

const char* GetAffixTriggerFunctionName(int32_t id) {
    return id >= 0 && id < AFFIX_TRIGGER_FUNCTION_COUNT ? kTriggerFunctions[id].name : nullptr;
}

AffixTriggerFunction GetAffixTriggerFunction(const char* name) {
    const int32_t id = GetAffixTriggerFunctionId(name);
    return id == AFFIX_TRIGGER_FUNCTION_NONE ? nullptr : kTriggerFunctions[id].function;
}
