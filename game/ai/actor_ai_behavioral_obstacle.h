// The AI of obstacles that run behaviours (turrets, moving blockers): a behavioural AI whose
// actors are of kind OBSTACLE unless their type names another.
#pragma once

#include "framework/ai/actor_ai_behavioral_base.h"

class ActorAIBehavioralObstacle : public ActorAIBehavioralBase {
public:
    ActorAIBehavioralObstacle() : ActorAIBehavioralBase("BehavioralObstacle") {}
    String GetDescription() const override { return ActorAI::GetDescription(); }
    ActorAI* Clone() const override { return new ActorAIBehavioralObstacle(*this); }
    // State and behaviours, kind OBSTACLE, then the type's "override_actor_class".
    void OnAllocateActor(SOActor* actor) override;
};
