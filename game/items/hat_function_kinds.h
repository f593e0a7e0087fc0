// The registered kinds of thrown-skull behaviour: plain hits, homing along the "fly" roadmap,
// ricochets, puddles left in flight, spinning blades, lobbed bombs, area blasts and mines.
// Each kind overrides a few of the hat function's operations; its settings come from the head
// item function's key values (the same store the skull throw reads).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "game/items/hat_function.h"

struct dr_model_t;

// "DEFAULT": the base flight; a unit it touches takes the throw's damage.
class HatFunctionDefault : public HatFunction {
public:
    HatFunction* Clone() const override { return new HatFunctionDefault(*this); }
    // Nothing at the maximum hits; the base contact (SKULL_HIT_ENEMY, rebound), then a unit
    // takes the skull's damage and stagger (hit direction 1) and "hit_enemy" plays; anything
    // else plays "hit_terrain".
    void OnHit(SOActor* skull, HatContact* contact) override;
};

// "SEEKING": flies from its throw direction onto the path to the best enemy ahead, planned on
// the "fly" roadmap every frame; without a target it flies straight and looks again every 0.1 s.
class HatFunctionSeeking : public HatFunctionDefault {
public:
    HatFunction* Clone() const override { return new HatFunctionSeeking(*this); }
    // No spin: the velocity is the forward axis x the movement speed; then ChooseTarget.
    void OnThrown(SOActor* thrower, SOActor* skull) override;
    void Update(SOActor* skull, float time_step) override;
    // The skull faces along its horizontal velocity while it still reacts to contacts.
    void UpdateFacing(SOActor* skull, ActorIntent* intent) override;
    // A unit only when it is the target or there is none; the base rule then.
    bool CanHit(SOActor* skull, SOActor* other) override;

    // The living SOLID units within 300 of the point 300 ahead, best first: on screen before
    // off screen, then more maximum hit points + shield, then nearer with a bonus for the
    // better aligned; the first one a path reaches becomes the target, and with none
    // reachable there is no target (so any unit may be struck and the choice is made again).
    void ChooseTarget(SOActor* skull);
    // Plans the path from the skull's ground point to the live SOLID target on "fly"; the
    // target is not SOLID during the search. True with at least one point.
    bool FindPathToTarget(SOActor* skull);
    SOActor* GetTarget() const;

    StageObjectHandle target;
    Array<vec3_t> path;  // first point first
    vec3_t initial_direction = {0, 0, 0};
};

// "PINBALL": ricochets off what it hits up to 10 times, never striking one enemy twice in a row.
class HatFunctionPinball : public HatFunction {
public:
    HatFunctionPinball() { max_hits = 10; }
    HatFunction* Clone() const override { return new HatFunctionPinball(*this); }
    void OnHit(SOActor* skull, HatContact* contact) override;

    StageObjectHandle last_hit;
};

// "VOMIT": leaves a damaging puddle under itself every 0.08 s while it flies.
class HatFunctionVomit : public HatFunction {
public:
    HatFunction* Clone() const override { return new HatFunctionVomit(*this); }
    // `vomit_damage` (FLOAT, 5).
    void ReadParameters(const KeyValueStore& values) override;
    void Update(SOActor* skull, float time_step) override;
    bool HasSkullDamage() const override { return vomit_damage > 0.0f; }
    // vomit damage x (1 + 0.1 x (level - 1)).
    float GetSkullDamage(int32_t level) const override;

    float vomit_damage = 5.0f;
};

// "BLADES": a flat spinning blade that cuts every enemy along its flight once and stops cutting
// at its first contact with terrain.
class HatFunctionBlades : public HatFunction {
public:
    HatFunction* Clone() const override { return new HatFunctionBlades(*this); }
    // `blades_radius` (FLOAT, 0).
    void ReadParameters(const KeyValueStore& values) override;
    // The base throw, then flat (tilts pi/2 and 0), turned a quarter from the thrower, spinning
    // at 50 rad/s about its axis; the hit list and kills start empty.
    void OnThrown(SOActor* thrower, SOActor* skull) override;
    // A sweep every 0.1 s until the skull has an other hit.
    void Update(SOActor* skull, float time_step) override;
    // Units pass through unless STATIC; a counting contact sweeps, rebounds and plays
    // "hit_terrain".
    void OnHit(SOActor* skull, HatContact* contact) override;

    // The circle of the blades radius swept from the last sweep point to the skull: each
    // enemy not cut yet this throw is hit once (hit direction 0); kills go to the announcer.
    void Sweep(SOActor* skull);

    float sweep_timer = 0.0f;  // seconds
    float last_sweep[2] = {0.0f, 0.0f};
    float blades_radius = 0.0f;
    Array<StageObjectHandle> hit_list;
    int32_t kills = 0;
};

// "MORTAR": lobbed onto the aimed point, it flies over enemies and explodes where it lands or
// on the terrain it strikes, leaving a puddle when it carries vomit damage.
class HatFunctionMortar : public HatFunction {
public:
    HatFunction* Clone() const override { return new HatFunctionMortar(*this); }
    // `vomit_damage` (FLOAT, 0), `vomit_damage_inc_per_level` (FLOAT, 0), `aoe_range` (FLOAT,
    // -1), `used_model` (MODEL, none).
    void ReadParameters(const KeyValueStore& values) override;
    // LobToTarget; recalled = false.
    void OnThrown(SOActor* thrower, SOActor* skull) override;
    // A unit contact does not count; anything else rebounds and explodes.
    void OnHit(SOActor* skull, HatContact* contact) override;
    // Explodes and rests as a beacon.
    void OnGroundHit(SOActor* skull) override;
    bool HasSkullDamage() const override { return vomit_damage > 0.0f; }
    // vomit damage + damage per level x (level - 1).
    float GetSkullDamage(int32_t level) const override;

    // Nothing at the maximum hits or after an other hit. The used model, "hit_terrain", the
    // head function's circle action (index 0) and the puddle of the area range.
    void Explode(SOActor* skull);

    float vomit_damage = 0.0f;
    float damage_per_level = 0.0f;
    float area_range = -1.0f;
    dr_model_t* used_model = nullptr;  // the item type's key value holds it
};

// "DIRECT_AOE": the head function's circle action wherever it first strikes.
class HatFunctionDirectAOE : public HatFunction {
public:
    HatFunction* Clone() const override { return new HatFunctionDirectAOE(*this); }
    // Below the maximum hits: rebound, circle action (index 0), "hit_enemy" for a unit or
    // "hit_terrain".
    void OnHit(SOActor* skull, HatContact* contact) override;
};

// "ProximityMine": lobbed onto the aimed point, it lies armed and explodes once when a unit
// comes within the trigger radius.
class HatFunctionProximityMine : public HatFunction {
public:
    // Trigger kinds {UNIT}.
    HatFunctionProximityMine();
    HatFunction* Clone() const override { return new HatFunctionProximityMine(*this); }
    // `aoe_range` (FLOAT, -1) is the trigger radius; `used_model` (MODEL, none).
    void ReadParameters(const KeyValueStore& values) override;
    void OnThrown(SOActor* thrower, SOActor* skull) override;
    // A unit contact does not count; the base contact otherwise.
    void OnHit(SOActor* skull, HatContact* contact) override;
    // Stops and rests as a beacon: armed.
    void OnGroundHit(SOActor* skull) override;
    // Armed and not fired yet: every 0.3 s a look around; any trigger kind within the radius
    // fires the circle action (index 0) and counts one enemy hit, so it fires once.
    void Update(SOActor* skull, float time_step) override;

    float trigger_radius = -1.0f;
    dr_model_t* used_model = nullptr;
    Array<int32_t> trigger_kinds;
};
