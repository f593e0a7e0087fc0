// A stand-in AI for the player actors of screen tests: it gives each actor a game AI state of the
// PLAYER kind, which is what the loot module and the screens ask of a player.
#pragma once

#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/ai/ai_state.h"

namespace game_screens_test {

class PlayerKindAI : public ActorAI {
public:
    explicit PlayerKindAI(const char* ai_name) : ActorAI(ai_name) {}
    ActorAI* Clone() const override { return new PlayerKindAI(*this); }
    void OnAllocateActor(SOActor* actor) override {
        delete actor->ai_state;
        GloomkinAIState* state = new GloomkinAIState();
        state->actor_kind = ACTOR_KIND_PLAYER;
        actor->ai_state = state;
    }
    void OnDeallocateActor(SOActor* actor) override {
        delete actor->ai_state;
        actor->ai_state = nullptr;
    }
};

}  // namespace game_screens_test
