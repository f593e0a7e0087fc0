// The Mother Mireling: a phase boss that roams, chases into melee, leap-charges and spawns
// minions in turn, and drops damager things (puddles) now and then.
#pragma once

#include <cstdint>

#include "game/ai/actor_ai_boss_base.h"

class ActorAIBossMotherMireling : public ActorAIBossBase {
public:
    enum Phase : int32_t { kIdle = 0, kMeleeChase = 1, kLeapCharge = 2, kMinionSpawn = 3, kRoam = 4 };
    // The behaviours switched by phase, in the order of behavior_indexes.
    enum Behavior : int32_t {
        kAttackMelee,
        kWanderAround,
        kAvoidPlayer,
        kSeekPlayer,
        kTargetFinder,
        kSpawnMinions,
        kAttackLeapCharge,
        kAttackRanged,
        kTurnTowardsAttackTarget,
        kBehaviorCount
    };
    static const char* const kBehaviorNames[kBehaviorCount];

    ActorAIBossMotherMireling() : ActorAIBossBase("BossMotherMireling") {}
    ActorAIBossMotherMireling(const ActorAIBossMotherMireling& other) = default;

    ActorAI* Clone() const override { return new ActorAIBossMotherMireling(*this); }
    String GetDescription() const override;
    void OnGameStart(SOActor* actor) override;
    // A hit in the melee chase or while roaming may drop a damager thing; one while roaming that
    // drops none starts the chase.
    void OnTakeDamage(DamageInfo* damage) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    void SetPhase(SOActor* actor, int32_t new_phase);
    int32_t ChooseNextPhase(SOActor* actor);
    // Ends the melee chase early once the chase route is used up.
    void UpdateMeleePhase(SOActor* actor);
    // Prunes the unit's minion list to the living ones; fewer than 10 and more than 10 s since
    // the last minion phase.
    bool CanSpawnMinions(SOActor* actor);
    void ApplyPhaseBehaviors(SOActor* actor);

    int32_t last_damager_thing_spawn_time = 0;  // engine milliseconds
    int32_t last_minion_phase_time = 0;         // engine milliseconds
    float time_in_phase = 0.0f;
    float phase_timer = 0.0f;
    int32_t phase = kIdle;
    int32_t behavior_indexes[kBehaviorCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};
