// What an equipped item does when its owner uses it: the behaviour an item type describes in
// "func_1" and "func_2". The base plays the owner's attack animation, waits for its "action"
// moments and then finds targets (a cone, a circle or a swept circle) and hits them through the
// damage rules; the kinds (melee combos, projectiles, skull throws) build on it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"

class ActorAnimation;
class ActorType;
class DamagerThingType;
class GXItem;
class ItemFunctionDescription;
class KeyValueStore;
class SOActor;
class VizInfo;
struct ActorAnimationTrack;
struct ActorIntent;
struct ActorResultArray;
struct Command;
struct Movement;

// Hit query kinds of an attack animation ("querys").
enum ItemFunctionQuery : int32_t { ITEM_QUERY_CONE = 0, ITEM_QUERY_CIRCLE = 1, ITEM_QUERY_CIRCLE_SWEEP = 2 };

// What the item functions reach of the systems above the items; the program fills these at
// start-up (the game AI: projectile states and the thrown skull), an empty slot answers as
// noted beside it.
struct ItemFunctionServices {
    // Hands a spawned projectile the firing function's damage source name, is-primary flag,
    // impact sounds and visualisation record (its projectile AI state); none: nothing.
    void (*set_projectile_values)(SOActor* projectile, const char* damage_source, bool is_primary,
                                  int32_t impact_sounds, VizInfo* viz) = nullptr;
    // The explosive's fuse is already burning; none: false.
    bool (*is_explosive_set_off)(SOActor* explosive) = nullptr;
};

class GXItemFunction {
public:
    explicit GXItemFunction(GXItem* item = nullptr);
    virtual ~GXItemFunction();
    GXItemFunction(const GXItemFunction&) = delete;
    GXItemFunction& operator=(const GXItemFunction&) = delete;

    static ItemFunctionServices& Services();

    // ---- Set-up. ----
    // Copies the description's parameters, then ReadParameters with its key values.
    void Init(const ItemFunctionDescription& description);
    // Finds the animation ids on the actor's type (none: the lists are emptied). A missing id
    // shows "No animation found for %s with id %s" and leaves an empty entry in its place, so
    // every per-animation list stays aligned with the ids; then the action distances.
    void ResolveAnimations(SOActor* actor);

    // ---- The virtual operations. ----
    virtual void DrawWorld(SOActor*) {}
    virtual void DrawOverlay(SOActor*) {}
    virtual void HandleMessage(SOActor*, Command*) {}
    // A playing "ATTACK" animation blocks; else PlayAttackAnimation (actor, 0).
    virtual void Attack(SOActor* actor);
    virtual void ButtonReleased(SOActor*) {}
    // The pending action timers (each due one runs DoAction at once), then the movement of the
    // first playing resolved animation. True when a movement was applied.
    virtual bool Update(SOActor* actor, ActorIntent* intent, float time_step);
    // The hit query of the animation index.
    virtual void DoAction(SOActor* actor, int32_t index);
    virtual void AimAt(SOActor*, double, double, double) {}
    virtual void Reset() {}
    virtual bool IsBusy() const { return false; }
    // Capability 0 always; otherwise its damage type must be one of the function's.
    virtual bool HasCapability(int32_t capability) const;
    virtual bool WantsButtonRelease() const { return false; }
    virtual float GetPrimaryDamage() const;
    virtual void ReadParameters(const KeyValueStore&) {}
    // Empties the pending action timers.
    virtual void Unequip(SOActor* previous_owner);
    // damages[i] + damage increase[i] x (effective item level - 1); 0 outside the list.
    virtual float GetDamage(int32_t index) const;
    virtual float GetKnockback(int32_t index) const;
    virtual bool IsKnockbackFromCircleCenter(int32_t index) const;
    virtual float GetStaggerMul(int32_t index) const;
    virtual float GetRange(int32_t) const { return 0.0f; }
    virtual float GetConeCos(int32_t) const { return 0.0f; }
    virtual float GetAngleOffset(int32_t) const { return 0.0f; }
    virtual float GetSweepRadius(int32_t) const { return 0.0f; }
    virtual vec3_t GetOffset(SOActor*, int32_t) const { return vec3_t{0, 0, 0}; }

    // ---- Operations the item and the kinds use. ----
    // Starts animation index and registers a timer per event whose id begins with "action";
    // an animation without one shows the popup and still plays. The track, or null.
    ActorAnimationTrack* PlayAttackAnimation(SOActor* actor, int32_t index);
    ActorAnimationTrack* PlayAnimationByIndex(SOActor* actor, int32_t index);
    // True when a playing attack blocks a new one; an interruptible one is stopped (false).
    bool StopInterruptibleAttack(SOActor* actor);
    void StopAttackAnimations(SOActor* actor);
    // Empties the pending action timers.
    virtual void ClearPendingActions();
    // The movement of the resolved animation that is this definition, or null.
    Movement* FindMovementForAnimation(const ActorAnimation* animation) const;
    // The best UNIT (or EXPLOSIVE) around the owner within radius whose direction's dot with
    // `direction` is at least min_dot; the direction becomes the winner's. Null when none.
    SOActor* FindAutoAimTarget(vec3_t* direction, float radius, const Array<int32_t>& kinds, float min_dot);
    bool IsAttackButtonDown() const;
    // "SKULL_DAMAGE" for a head item, "WEAPON_DAMAGE" / "SPECIAL_DAMAGE" for a weapon's
    // primary / secondary, else "".
    const char* GetDamageSourceName() const;
    void TriggerAttackAffixes(SOActor* attacker, const Array<SOActor*>& targets, const vec3_t& origin);
    void TriggerAttackAffixesForTarget(SOActor* attacker, SOActor* target, const vec3_t& position);
    void DoCircleAction(SOActor* actor, int32_t index);
    // Filters the results (friends, walls unless a short "wallcull" path), triggers the attack
    // perks and deals damage, knockback and stagger to each; kills go to the announcer.
    void ApplyHits(SOActor* actor, ActorResultArray* results, int32_t index, const vec3_t& origin);

    // ---- Item-info figures over the animation ids on the player actor type. ----
    float GetDamagePerSecond() const;
    float GetAttacksPerSecond() const;
    float GetAverageKnockback() const;
    float GetAverageStaggerMul() const;
    void CollectDamages(Array<float>* out) const;

    // The resolved animation of the index (null for a missing id or outside the list).
    const ActorAnimation* GetResolvedAnimation(int32_t index) const;
    int32_t GetAnimationCount() const { return animation_ids.Count(); }

    GXItem* item = nullptr;  // the owner item, not owned
    Array<int32_t> hit_kinds;
    Array<int32_t> auto_aim_kinds;
    Array<String> animation_ids;
    Array<float> pending_actions;  // seconds until each pending action moment
    int32_t current_attack_index = 0;
    VizInfo* viz_info = nullptr;
    bool is_primary = true;
    Array<const ActorAnimation*> resolved_animations;  // one per id; null for a missing one
    Array<Movement*> movements;                        // one per "movements" entry; null entries
    Array<float> action_distances;                     // one per id
    Array<int32_t> query_kinds;
    Array<float> damages;
    Array<float> knockbacks;
    Array<uint8_t> knockback_from_circle_center;
    Array<float> stagger_muls;
    Array<float> damages_inc_per_level;
    Array<int32_t> damage_types;
    DamagerThingType* damager_thing_type = nullptr;
    int32_t impact_sounds = 0;
};
