// The table of trigger function names and their functions.
#include "game/items/affix_trigger_function.h"

#include <cstring>

namespace {

struct TriggerFunctionEntry {
    const char* name;
    AffixTriggerFunction function;
};

// Index = AffixTriggerFunctionId.
// stand-in(items): the trigger functions themselves (damage areas, deflecting, status effects,
// puddles, healing, coins, armour repair, perk upgrades, dash charges) come with the affix
// triggers; until then every name is known but resolves to no function, so a type naming one
// calls nothing when its event comes.
const TriggerFunctionEntry kTriggerFunctions[AFFIX_TRIGGER_FUNCTION_COUNT] = {
    {"AOEDamage", nullptr},
    {"CircleSweepDamage", nullptr},
    {"REBIRTH", nullptr},
    {"DEFLECT_AOE", nullptr},
    {"DEFLECT_TARGETS", nullptr},
    {"STATUS_EFFECT_AOE", nullptr},
    {"STATUS_EFFECT", nullptr},
    {"STATUS_EFFECT_PLAYER", nullptr},
    {"PUDDLE", nullptr},
    {"PUDDLES_OVER_TIME", nullptr},
    {"DAMAGE", nullptr},
    {"RANDOM_PERK", nullptr},
    {"HEAL", nullptr},
    {"GIVE_COINS", nullptr},
    {"REPAIR_ARMOR_PERCENTAGE", nullptr},
    {"REPAIR_ARMOR", nullptr},
    {"UPGRADE_PERK", nullptr},
    {"ADD_DASH_CHARGE", nullptr},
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
