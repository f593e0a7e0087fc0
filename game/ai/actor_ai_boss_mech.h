// The Mech: a phase boss that alternates a melee chase and a beam chase, orders ballistic volleys
// on a clock that runs faster (and volleys that grow) as it loses hit points, widens its beam
// pattern below 60 % and, below 25 %, keeps chasing with its beam on in bursts.
#pragma once

#include <cstdint>

#include "game/ai/actor_ai_boss_base.h"

class ActorAIBossMech : public ActorAIBossBase {
public:
    enum Phase : int32_t { kIdle = 0, kMeleeChase = 1, kBeamChase = 3 };
    // The behaviours switched by phase, in the order of behavior_indexes.
    enum Behavior : int32_t {
        kAttackMelee1,
        kWanderAround,
        kAvoidPlayer,
        kSeekPlayer,
        kTargetFinder,
        kTurnTowardsAttackTarget,
        kAttackBallistic,
        kBehaviorCount
    };
    static const char* const kBehaviorNames[kBehaviorCount];

    ActorAIBossMech() : ActorAIBossBase("BossMech") {}
    ActorAIBossMech(const ActorAIBossMech& other) = default;

    ActorAI* Clone() const override { return new ActorAIBossMech(*this); }
    String GetDescription() const override;
    void OnGameStart(SOActor* actor) override;
    // An idle boss that is hit starts the melee chase on a near dealer, the beam chase on a far one.
    void OnTakeDamage(DamageInfo* damage) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    void SetPhase(SOActor* actor, int32_t new_phase);
    void ChooseNextPhase(SOActor* actor);
    // "ballistic_set_num_projectiles": 3 to 6 projectiles as the hit points fall.
    void SetVolleySize(SOActor* actor);
    void BeamOn(SOActor* actor);
    void BeamOff(SOActor* actor);
    void ApplyPhaseBehaviors(SOActor* actor);

    float beam_cooldown = -1.0f;
    float hit_point_fraction = 0.0f;
    float time_in_phase = 0.0f;
    float phase_timer = 0.0f;
    float volley_clock = 0.0f;
    int32_t phase = kIdle;
    bool beam_on = false;
    ActorAnimation* melee_animation = nullptr;
    ActorAnimation* ballistic_animation = nullptr;
    int32_t behavior_indexes[kBehaviorCount] = {-1, -1, -1, -1, -1, -1, -1};
};
