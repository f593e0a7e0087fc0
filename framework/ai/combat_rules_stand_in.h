// The seam between the AIs and the damage rules of the combat code: what the
// AIs call, with the arguments they pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ai/damager_thing.h"

class SOActor;
struct Command;

// stand-in(items): the damage rules of the combat code replace these; until then each call is
// recorded as one text line ("deal_damage <dealer> <target> <type> <amount>", ...) with actors named by their ids.
std::vector<std::string>& GetCombatCalls();

class DamageRules {
public:
    static void DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
    static void OnShieldBroken(SOActor* unit, SOActor* attacker);
    static void CustomHeal(SOActor* actor, Command* command);
};
