// The trigger functions an affix type names in "trigger_func": what an affix does when its
// trigger event comes. Looked up by name when the affix types are read.
#pragma once

#include <cstdint>

struct AffixTriggerEvent;
class GXItemAffix;

// A plain function that receives the trigger event and the affix instance that fires.
typedef void (*AffixTriggerFunction)(const AffixTriggerEvent& event, GXItemAffix* affix);

// The known trigger function names, in table order; -1 is none. The affix type keeps the id
// so that rules about a kind of function (deflecting, status effects) hold whether or not the
// function itself is there.
enum AffixTriggerFunctionId : int32_t {
    AFFIX_TRIGGER_FUNCTION_NONE = -1,
    AFFIX_TRIGGER_AOE_DAMAGE = 0,
    AFFIX_TRIGGER_CIRCLE_SWEEP_DAMAGE,
    AFFIX_TRIGGER_REBIRTH,
    AFFIX_TRIGGER_DEFLECT_AOE,
    AFFIX_TRIGGER_DEFLECT_TARGETS,
    AFFIX_TRIGGER_STATUS_EFFECT_AOE,
    AFFIX_TRIGGER_STATUS_EFFECT,
    AFFIX_TRIGGER_STATUS_EFFECT_PLAYER,
    AFFIX_TRIGGER_PUDDLE,
    AFFIX_TRIGGER_PUDDLES_OVER_TIME,
    AFFIX_TRIGGER_DAMAGE,
    AFFIX_TRIGGER_RANDOM_PERK,
    AFFIX_TRIGGER_HEAL,
    AFFIX_TRIGGER_GIVE_COINS,
    AFFIX_TRIGGER_REPAIR_ARMOR_PERCENTAGE,
    AFFIX_TRIGGER_REPAIR_ARMOR,
    AFFIX_TRIGGER_UPGRADE_PERK,
    AFFIX_TRIGGER_ADD_DASH_CHARGE,
    AFFIX_TRIGGER_FUNCTION_COUNT,
};

// Exact, case-sensitive match against the known names; none (-1) for null or any other text.
int32_t GetAffixTriggerFunctionId(const char* name);
// The name of an id; null outside the table.
const char* GetAffixTriggerFunctionName(int32_t id);
// The function of a name; null for null or any other name.
AffixTriggerFunction GetAffixTriggerFunction(const char* name);
