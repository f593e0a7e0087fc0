// The per-actor state of enemy units: the attacking state every attacker keeps (the time since
// its last attack), and the unit's own state: its state bits, aggro cooldown, random numbers,
// attack reaches and visualisations, movement-override animations and battle capabilities.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/random_generator.h"
#include "engine/data/key_value_kinds.h"
#include "framework/ai/ai_state.h"

class ActorAnimation;
class SOActor;
class VizInfo;
struct Movement;
class PathData;

// A game state whose owner attacks: GetAttackingAIState finds it.
class AttackingAIState : public GloomkinAIState {
public:
    AttackingAIState() { is_attacking_state = 1; }
    // Adds dt to the time since the last attack.
    virtual void Update(float dt);

    float time_since_last_attack = 0.0f;  // seconds
};

class UnitAIState : public AttackingAIState {
public:
    UnitAIState();
    ~UnitAIState() override;

    // The time since the last attack grows; the aggro cooldown runs down and becomes -1 once
    // it is no longer above 0.
    void Update(float dt) override;

    // Appends the id unless it is present.
    void AddBattleCapability(int32_t id);
    // Whether the unit of the actor holds the id; false for an actor that is no unit.
    static bool HasBattleCapability(SOActor* actor, int32_t id);
    // 1-based (0 counts as 1): the attack's reach, 0 beyond the list.
    float GetAttackReach(int32_t index) const;
    // 1-based like the reach; null beyond the list.
    VizInfo* GetAttackVizInfo(int32_t index) const;
    // Only without a running aggro cooldown: keeps the actor awake, sets AGGRO and starts the
    // boss music for an actor tagged BOSS or REVENGE_TARGET.
    void Aggro(SOActor* actor);
    // Sets the cooldown and clears AGGRO.
    void SetAggroCooldown(float seconds);
    // u in [0, 1): the next output of the unit's generator times 2^-32.
    float NextUniform();

    // The state bits, the cooldown and the multipliers every think reads first, beside the
    // time since the last attack.
    uint32_t flags = 0;
    float aggro_cooldown = -1.0f;  // seconds; -1 when none
    float speed_multiplier = 1.0f;
    float attack_multiplier = 1.0f;
    bool never_stagger = false;
    bool no_route = false;
    Array<ActorAnimation*> override_animations;
    Array<Movement*> override_functions;  // parallel to override_animations; null entries
    Array<StageObjectHandle> spawned_minions;
    const PathData* path_nodes = nullptr;
    vec3_t spawn_position = {0, 0, 0};
    Array<float> attack_reach;
    Array<VizInfo*> attack_viz_infos;
    Array<int32_t> battle_capabilities;
    // The generator's five kilobytes come last: before them, the fields every think reads
    // would sit on lines of their own.
    RandomGenerator random;
};

// Fills the combat services' unit slots (capabilities, attack reach and multipliers).
void InstallUnitCombatServices();

// The boss music a unit starts when it aggroes: "music/boss-theme".
extern const char kUnitBossMusic[];
