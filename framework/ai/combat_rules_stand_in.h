// The seam between the AIs and the damage rules and damager things of the combat code: what the
// AIs call, with the arguments they pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"

class SOActor;
struct Command;

// stand-in(items): the damage rules, damager-thing types and the damager-thing list of the
// combat code replace these; until then each call is recorded as one text line
// ("deal_damage <dealer> <target> <type> <amount>", ...) with actors named by their ids.
std::vector<std::string>& GetCombatCalls();

class DamageRules {
public:
    static void DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
    static void OnShieldBroken(SOActor* unit, SOActor* attacker);
    static void CustomHeal(SOActor* actor, Command* command);
};

// One type of damager thing, found by name.
class DamagerThingType {
public:
    // Exact name; null for a null or unknown name.
    static DamagerThingType* Find(const char* name);
    // Adds a type of that name (the types file's reading, and tests).
    static DamagerThingType* Register(const char* name);
    static void ClearAll();

    String name;
};

// A live damaging area on the ground.
struct DamagerThing {
    DamagerThingType* type = nullptr;
    SOActor* owner = nullptr;  // the creator's root owner
    float x = 0.0f, y = 0.0f;
    float size = 0.0f;
    float dps = 0.0f;
    float lifetime = 0.0f;

    // Looks the type up first: an empty or unknown name logs "Unknown damager thing type
    // '%s'." and makes nothing (null).
    static DamagerThing* MakeByTypeName(SOActor* creator, const char* type_name, float x, float y, float size,
                                        float dps, float lifetime);
};

class DamagerThingManager {
public:
    // Takes ownership and adds it to the live list.
    static void Add(DamagerThing* thing);
    static int GetCount();
    static DamagerThing* GetAt(int index);
    static void Clear();
};
