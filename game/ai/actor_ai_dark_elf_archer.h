// Dark elf archers: kiting ranged units that shoot at a player in range and in sight, break off
// to wander away when a player comes close or when they are hit, and rest between volleys. The
// miniboss archer alternates its ranged attack with short ballistic bursts and swaps its damage
// values with the weapon. The shooting, wandering and turning are the actor's own behaviours
// ("AttackRanged", "AttackBallistic", "WanderAround", "TurnTowardsAttackTarget"); these AIs only
// switch them.
#pragma once

#include "game/ai/actor_ai_unit.h"

// Sets the actor's behaviour of that name (when it has one) to the condition AND the behaviour's
// own permission for the unit's current state bits.
void SetUnitBehaviorGated(ActorAIUnit* ai, SOActor* actor, const char* behavior_name, bool condition);

class ActorAIDarkElfArcher : public ActorAIUnit {
public:
    ActorAIDarkElfArcher();
    ActorAI* Clone() const override { return new ActorAIDarkElfArcher(*this); }
    String GetDescription() const override;
    // A lethal blow or a hit during a rest ends the rest and holds off the scan; any other hit
    // starts a rest unless the evade cooldown still runs.
    void OnTakeDamage(DamageInfo* damage) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    void SetGatedBehaviorEnabled(SOActor* actor, const char* behavior_name, bool condition) {
        SetUnitBehaviorGated(this, actor, behavior_name, condition);
    }
    // Tagged archers ("REVENGE_TARGET") break off less often and scan again at once after a hit.
    static bool IsTagged(const SOActor* actor);

    float rest_timer = 0.0f;  // seconds; no attack while positive
    bool target_in_range = false;
    float evade_distance_squared = 30000.0f;
    float evade_cooldown = 0.0f;  // seconds; a near player does not start a rest while positive
    float scan_delay = 0.0f;      // seconds; no player scan while positive

protected:
    // Starts a rest of 2 to 3 s and the evade cooldown.
    void StartRest(const SOActor* actor);
};

class ActorAIMiniBossDarkElfArcher : public ActorAIDarkElfArcher {
public:
    ActorAIMiniBossDarkElfArcher();
    ActorAI* Clone() const override { return new ActorAIMiniBossDarkElfArcher(*this); }
    String GetDescription() const override;
    // The unit's start, "AttackBallistic" off, then the ranged damage values.
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;
    // The type's "damage_ranged"/"damage_ballistic" (default 1) and "damage_type_ranged"/
    // "damage_type_ballistic" (0 when missing or unknown) of the current mode become the
    // actor's attack damage and damage type.
    void ApplyWeaponDamage(SOActor* actor) const;

    float weapon_timer = 1.0f;  // seconds to the next weapon swap
    bool ballistic_mode = false;
};
