#include "framework/ai/combat_rules_stand_in.h"

#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/damage_effects_stand_in.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"

namespace {

std::string NameOf(SOActor* actor) {
    if (!actor) return "none";
    return actor->id.c_str()[0] ? actor->id.c_str() : "actor";
}

Array<DamagerThingType*>& Types() {
    static Array<DamagerThingType*> types;
    return types;
}

Array<DamagerThing*>& Things() {
    static Array<DamagerThing*> things;
    return things;
}

}  // namespace

std::vector<std::string>& GetCombatCalls() {
    static std::vector<std::string> calls;
    return calls;
}

void DamageRules::DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    char text[64];
    snprintf(text, sizeof(text), " %d %g", damage_type, amount);
    GetCombatCalls().push_back("deal_damage " + NameOf(dealer) + " " + NameOf(target) + text);
    // Every hit sprays the target's spill kind and sounds.
    DamageInfo damage;
    damage.damage_type = damage_type;
    damage.amount = amount;
    DamageEffects::OnHit(dealer, target, damage.hit_effect_kind, damage, ActorCombat::GetSpillType(target));
}

void DamageRules::OnShieldBroken(SOActor* unit, SOActor* attacker) {
    GetCombatCalls().push_back("shield_broken " + NameOf(unit) + " " + NameOf(attacker));
}

void DamageRules::CustomHeal(SOActor* actor, Command*) { GetCombatCalls().push_back("custom_heal " + NameOf(actor)); }

DamagerThingType* DamagerThingType::Find(const char* name) {
    if (!name) return nullptr;
    for (DamagerThingType* type : Types()) {
        if (strcmp(type->name.c_str(), name) == 0) return type;
    }
    return nullptr;
}

DamagerThingType* DamagerThingType::Register(const char* name) {
    DamagerThingType* type = new DamagerThingType();
    type->name = String(name ? name : "");
    Types().Add(type);
    return type;
}

void DamagerThingType::ClearAll() {
    for (DamagerThingType* type : Types()) delete type;
    Types().Clear();
}

DamagerThing* DamagerThing::MakeByTypeName(SOActor* creator, const char* type_name, float x, float y, float size,
                                           float dps, float lifetime) {
    DamagerThingType* type = type_name && type_name[0] ? DamagerThingType::Find(type_name) : nullptr;
    if (!type) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "Unknown damager thing type '%s'.", type_name ? type_name : "");
        return nullptr;
    }
    DamagerThing* thing = new DamagerThing();
    thing->type = type;
    thing->owner = SOActor::GetRootOwner(creator);
    thing->x = x;
    thing->y = y;
    thing->size = size;
    thing->dps = dps;
    thing->lifetime = lifetime;
    return thing;
}

void DamagerThingManager::Add(DamagerThing* thing) {
    if (thing) Things().Add(thing);
}

int DamagerThingManager::GetCount() { return Things().Count(); }

DamagerThing* DamagerThingManager::GetAt(int index) {
    return index >= 0 && index < Things().Count() ? Things()[index] : nullptr;
}

void DamagerThingManager::Clear() {
    for (DamagerThing* thing : Things()) delete thing;
    Things().Clear();
}
