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
