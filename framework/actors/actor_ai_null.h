// The AI of actors that do nothing: shared by every actor of its type and never thinks.
// Registered first, so it is the fallback for an AI name nobody registered.
#pragma once

#include "framework/actors/actor_ai.h"

class ActorAINull : public ActorAI {
public:
    ActorAINull() : ActorAI("Null") {}
    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAINull(*this); }
    int32_t GetThinkInterval() override { return 0; }
};
