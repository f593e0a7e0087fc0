// The boss base: a unit that is never staggered and never falls asleep. The phase bosses built
// on it share the helpers here: the PREVENT_ACTION and aggro tests, the hold of an override
// animation on a phase end, the engine clock, the shared random draws, the command words sent
// to the boss itself, and the engaging reach on damage.
#pragma once

#include <cstdint>

#include "game/ai/actor_ai_unit.h"

class ActorAnimation;

class ActorAIBossBase : public ActorAIUnit {
public:
    explicit ActorAIBossBase(const char* ai_name) { name = ai_name; }
    ActorAIBossBase(const ActorAIBossBase& other) = default;

    ActorAI* Clone() const override { return new ActorAIBossBase(*this); }
    // The unit's start, then never staggered and kept awake for 999999 seconds.
    void OnGameStart(SOActor* actor) override;

    // The damage types that never engage a phase boss.
    static constexpr int32_t kDamageTypePoison = 2;
    static constexpr int32_t kDamageTypeNecrotic = 4;

    static bool UnderPreventAction(const SOActor* actor);
    static bool IsAggroed(const SOActor* actor);
    // Whether a playing "MOVEMENT_OVERRIDE" track keeps the phase from ending; with
    // release_when_stopping a track that is already stopping does not.
    static bool OverrideHoldsPhase(SOActor* actor, bool release_when_stopping);
    // The game time of the actor's stage in milliseconds (the route behaviours' clock, which a
    // test may replace), as a signed number.
    static int32_t Now(const SOActor* actor);
    // u in [0, 1) from the game's shared generator.
    static float Uniform();
    // The command word queued to the actor itself; an unregistered word sends nothing.
    static void SendWord(SOActor* actor, const char* word);
    // Whether the animation definition plays on the actor; false for a missing definition.
    static bool Plays(SOActor* actor, const ActorAnimation* animation);
    // Length over playback speed of the type's animation of that id; 0 when missing.
    static float PlayingTime(const SOActor* actor, const char* id);
    static float TypeFloat(const SOActor* actor, const char* key, float default_value);
    static int32_t TypeInteger(const SOActor* actor, const char* key, int32_t default_value);
    // The boss a damage record may engage: its target when it is an actor and the damage type is
    // neither POISON nor NECROTIC, else null.
    static SOActor* EngagedBoss(const DamageInfo* damage);
    // Whether the record's dealer stands beyond 180 + 70u of the boss in the ground plane (u is
    // drawn only when the dealer exists). False in *dealer_known when the dealer no longer
    // exists: such damage cannot tell near from far and must not engage.
    static bool DealerBeyondReach(const SOActor* boss, const DamageInfo* damage, bool* dealer_known);
    // The move acceleration written as the type's (GetMoveAcceleration) times the phase factor.
    // The unit's think writes it again after the selection step.
    static void WritePhaseSpeedFactor(SOActor* actor, float factor);
};
