// The Webmatron: a phase boss that idles, chases into melee, fires ranged shots (five when badly
// hurt) and spawns minions when no player is close, and drops damager things, never a second
// one on the spot of one that still lives.
#pragma once

#include <cstdint>

#include "game/ai/actor_ai_boss_base.h"

class ActorAIBossWebmatron : public ActorAIBossBase {
public:
    enum Phase : int32_t { kIdle = 0, kMeleeChase = 1, kRanged = 2, kMinionSpawn = 3 };
    // The behaviours switched by phase, in the order of behavior_indexes.
    enum Behavior : int32_t {
        kAttackMelee,
        kWanderAround,
        kAvoidPlayer,
        kAvoidFriends,
        kSeekPlayer,
        kTargetFinder,
        kAttackRanged,
        kTurnTowardsAttackTarget,
        kSpawnMinions,
        kBehaviorCount
    };
    static const char* const kBehaviorNames[kBehaviorCount];

    ActorAIBossWebmatron() : ActorAIBossBase("BossWebmatron") {}
    ActorAIBossWebmatron(const ActorAIBossWebmatron& other) = default;

    ActorAI* Clone() const override { return new ActorAIBossWebmatron(*this); }
    String GetDescription() const override;
    void OnGameStart(SOActor* actor) override;
    // An idle boss that is hit starts chasing a near dealer or shooting at a far one.
    void OnTakeDamage(DamageInfo* damage) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    void SetPhase(SOActor* actor, int32_t new_phase);
    void ChooseNextPhase(SOActor* actor);
    void TryDamagerThingSpawn(SOActor* actor, float chance);
    void ApplyPhaseBehaviors(SOActor* actor);

    float time_in_phase = 0.0f;
    float phase_timer = 0.0f;
    int32_t phase = kIdle;
    int32_t last_minion_phase_age = 0;  // whole seconds of the actor's age
    float last_damager_thing_spot[2] = {-1000.0f, -1000.0f};
    int32_t last_damager_thing_time = -100;  // engine milliseconds
    int32_t damager_thing_age = 0;           // milliseconds
    float pre_ranged_time = 0.0f;
    float time_per_shot = 0.0f;
    ActorAnimation* melee_animation = nullptr;
    int32_t behavior_indexes[kBehaviorCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};
