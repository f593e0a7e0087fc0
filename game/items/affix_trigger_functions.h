// The trigger functions themselves: what an affix or perk does when its event comes (damage,
// deflecting, status effects, puddles, healing, coins, armour, perk upgrades, dash charges).
// Each reads its numbers from the firing affix's type at the affix's level and rarity:
// D = GetDamage, T = GetTriggerFuncFloat, the duration, damage type and fx; the area radius is
// the type's override radius when above 0, else the event's. Damage is dealt by the event's
// alternative dealer when set, else by its actor. Targets that are gone are skipped.
#pragma once

#include "game/items/affix_trigger_function.h"

class SOActor;

namespace affix_trigger {

// D (or, for D = 0, the event value x T) to every UNIT among the targets; fx on each.
void Damage(const AffixTriggerEvent& event, GXItemAffix* affix);
// D to the UNITs, BREAKABLEs and EXPLOSIVEs around the event position; fx there once.
void AOEDamage(const AffixTriggerEvent& event, GXItemAffix* affix);
// D, dealt by the actor, to the UNITs along the line from the actor to the event position;
// an fx every 50 units of it.
void CircleSweepDamage(const AffixTriggerEvent& event, GXItemAffix* affix);
// "rebirth" to the actor after one second: T of its maximum, the weapon's rebirth animation.
void Rebirth(const AffixTriggerEvent& event, GXItemAffix* affix);
// Deflects the projectiles around the event position; fx there.
void DeflectAOE(const AffixTriggerEvent& event, GXItemAffix* affix);
// Deflects the projectiles among the targets.
void DeflectTargets(const AffixTriggerEvent& event, GXItemAffix* affix);
// The type's status effect (duration, value T) from the actor to the UNITs around the event
// position / to every target / to the actor itself; nothing without a status effect.
void StatusEffectAOE(const AffixTriggerEvent& event, GXItemAffix* affix);
void StatusEffect(const AffixTriggerEvent& event, GXItemAffix* affix);
void StatusEffectPlayer(const AffixTriggerEvent& event, GXItemAffix* affix);
// A damager thing of the type's kind at the event position when that is a free spawn point:
// size 40, D per second, 10 seconds. A type without a damager thing kind makes none and logs.
void Puddle(const AffixTriggerEvent& event, GXItemAffix* affix);
// "spawn_puddle" to the actor every half second from 0 to 3.5 seconds; logs without a kind.
void PuddlesOverTime(const AffixTriggerEvent& event, GXItemAffix* affix);
// The loot grants the actor a random perk of rarity 1 that is not single-use.
void RandomPerk(const AffixTriggerEvent& event, GXItemAffix* affix);
// Heals the actor by T x its maximum hit points (T above 0).
void Heal(const AffixTriggerEvent& event, GXItemAffix* affix);
// The loot drops the integer part of T in coins at the first target (else the actor).
void GiveCoins(const AffixTriggerEvent& event, GXItemAffix* affix);
// Armour back by T x the maximum armour / by T, then the stats onto the actor.
void RepairArmorPercentage(const AffixTriggerEvent& event, GXItemAffix* affix);
void RepairArmor(const AffixTriggerEvent& event, GXItemAffix* affix);
// Raises the rarity of one of the actor's perks that can be raised, picked with the taunt
// generator when there are several.
void UpgradePerk(const AffixTriggerEvent& event, GXItemAffix* affix);
// "add_dash_charge" with T queued to the actor.
void AddDashCharge(const AffixTriggerEvent& event, GXItemAffix* affix);

// The deflect of one projectile by a player: a projectile friendly to the players is left
// alone; otherwise the player's HIT_PROJECTILE event, then either a heal projectile turned
// into a deflected fireball ("convert_heal_on_deflect") or "deflect_projectile" queued and the
// projectile tagged DEFLECTING. A projectile already tagged DEFLECTING is left alone.
void DeflectProjectile(SOActor* projectile, SOActor* player);

}  // namespace affix_trigger
