// The AI of explosive barrels: a behavioural AI whose actors are of kind EXPLOSIVE (unless their
// type names another); a thrown skull running into one sets it off, once. The fuse and the blast
// are the "Explode" behaviour's.
#pragma once

#include "framework/ai/actor_ai_behavioral_base.h"

class ActorAIExplosive : public ActorAIBehavioralBase {
public:
    ActorAIExplosive() : ActorAIBehavioralBase("Explosive") {}
    String GetDescription() const override { return ActorAI::GetDescription(); }
    ActorAI* Clone() const override { return new ActorAIExplosive(*this); }
    // State and behaviours, kind EXPLOSIVE, then the type's "override_actor_class".
    void OnAllocateActor(SOActor* actor) override;
    // The first thrown skull that moves into it sends it "explode".
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;

    bool triggered = false;  // the skull has set it off
};
