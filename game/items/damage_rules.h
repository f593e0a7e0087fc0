// The game's one place where a hit becomes hit-point loss: every attack, projectile, trap,
// damager thing and affix builds a damage record and passes ApplyDamage, which decides whether
// the hit lands (damage kind, dash, dodge), scales it (player modifiers, upgrades, status
// effects, immunities), rounds it and hands it to the stage. Beside it the heal rule, the
// players' and enemies' reactions to hits, enemy attack records, projectile spawning and
// knockback. One global object without state of its own: every operation is static.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class ActorType;
class MersenneTwister;
class PlayerDataBase;
class SOActor;
struct Command;
struct DamageInfo;

// What the damage rules read of the AIs above them (the player's, the units', the thrown
// skull's). The AIs fill these slots at start-up (InstallDamageRulesAIServices,
// game/ai/gloomkin_ai_classes.h); an empty slot gives the answer noted beside it.
struct DamageRulesServices {
    // The player's dash is running (its dash time above 0); none: false.
    bool (*is_player_dashing)(SOActor* player) = nullptr;
    // The thrown skull's owner counts this throw as its first; none: false.
    bool (*is_first_skull_throw)(SOActor* skull) = nullptr;
    // Where the skull was thrown from; none or false: no distance bonus.
    bool (*get_skull_throw_origin)(SOActor* skull, vec3_t* out) = nullptr;
    // The unit's no-flinch flag; none: false.
    bool (*unit_never_flinches)(SOActor* unit) = nullptr;
    // The unit alert: a unit not yet alerted stays awake from then on and a BOSS tagged
    // REVENGE_TARGET starts its music; none: nothing.
    void (*alert_unit)(SOActor* unit) = nullptr;
};

class DamageRules {
public:
    static DamageRulesServices& Services();

    // ---- Applying damage. ----
    // The central rule; the record's target and dealer must still exist, else nothing happens.
    static void ApplyDamage(DamageInfo* record);
    // Fills time, amount, dealer, type and target; the caller has set the other fields.
    static void MakeDamageInfo(DamageInfo* record, SOActor* dealer, SOActor* target, int32_t damage_type,
                               float amount);
    // A plain record (impact sound 0, hit kind 1, hit reaction 1, no area marker, not
    // continuous), applied.
    static void DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
    // A player weapon's, thrown skull's or player projectile's hit: the damage source names an
    // upgrade ("WEAPON_DAMAGE", "SPECIAL_DAMAGE", "SKULL_DAMAGE"; null or empty for none).
    static void DealAttackDamage(SOActor* dealer, SOActor* target, int32_t hit_kind, int32_t damage_type,
                                 const char* damage_source, int32_t impact_sound, float amount, float hit_reaction);
    // Continuous damage (beams and the like): cannot be dodged.
    static void DealContinuousDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
    // Area damage to the living SOLID actors of the kinds whose body overlaps the box of edge
    // `size` (reaching size / 2 along each axis) or the circle of radius `size`; the dealer is
    // skipped (and, for the circle, its root owner). The template's hit reaction and area
    // marker are copied when given. Result: the number of actors hit.
    static int DealDamageInBox(SOActor* dealer, const vec3_t& centre, const Array<int32_t>& kinds,
                               int32_t damage_type, const DamageInfo* template_record, bool show_visual, float size,
                               float amount);
    static int DealDamageInCircle(SOActor* dealer, const vec3_t& centre, const Array<int32_t>& kinds,
                                  int32_t damage_type, const DamageInfo* template_record, bool show_visual,
                                  float size, float amount);
    // The player multipliers of the player X's hit on T, in their order (damage type bonus,
    // low / full hit points, headless / headed, frozen target, armour, element upgrade).
    static float ApplyPlayerMultipliers(SOActor* player, SOActor* target, float amount, int32_t damage_type);
    // One draw of the AI generator; a dodge floats "DODGED" and sends the DODGE event.
    static bool RollDodge(SOActor* player, float chance);

    // ---- Enemy attacks against players (attack index i of the attacker). ----
    static void AttackPlayersInCircle(SOActor* attacker, const vec3_t& point, int32_t attack_index);
    static void AttackPlayersInSweep(SOActor* attacker, const vec3_t& point, int32_t attack_index);
    static void AttackTarget(SOActor* attacker, SOActor* target, int32_t attack_index);
    // The hit on the target's enemy bar or the player's HUD record.
    static void ShowDamageOnBars(const DamageInfo& record);

    // ---- Healing. ----
    static void HealActor(SOActor* healer, SOActor* target, float amount);
    // The command "custom_heal": FLOAT "amount", else FLOAT "percentage_amount" x the maximum
    // hit points; healer = the STAGE_OBJECT_REFERENCE "healer". Other words are ignored.
    static void OnCustomHealCommand(SOActor* actor, Command* command);

    // ---- Reactions, called from the AIs' damage handlers before hit points are taken. ----
    static void OnPlayerDamaged(DamageInfo* record);
    static void OnUnitDamaged(DamageInfo* record);
    // Kind 1 away from the dealer, 2 to its left, 3 to its right; other kinds (0, 0).
    static vec3_t GetHitDirection(const DamageInfo& record);
    static void OnUnitKilled(SOActor* unit);
    static void OnEnemyShieldDestroyed(SOActor* enemy, SOActor* attacker);

    // ---- Projectiles and knockback. ----
    // At the source's barrel point, turned to the angle (radians), owned by the source in its
    // friend group; plays "travel" then "born"; a UNIT source lists it with its projectiles.
    static SOActor* SpawnProjectile(SOActor* source, ActorType* type, float angle);
    static SOActor* ShootProjectile(SOActor* source, ActorType* type, const vec3_t& direction);
    static SOActor* LaunchBallisticProjectile(SOActor* source, ActorType* type, const vec3_t& point, float speed);
    static void ApplyKnockback(SOActor* source, SOActor* target, const vec3_t& origin, float strength);
};

// The generator the dodge roll draws from: the AI's shared one.
MersenneTwister& GetDodgeRandomGenerator();

// The damage rules answer the framework's combat slots (plain damage, area records, shield
// breaks, "custom_heal", deaths); the program calls this once at start-up.
void InstallDamageRulesCombatServices();
