// The AI of breakable objects (crates, barrels, pots): shared by every actor of its type, it
// breaks when a player or unit walks into one tagged BREAK_ON_WALK_OVER, and tells the
// player's affixes when a player's attack broke it.
#pragma once

#include "framework/ai/actor_ai_base.h"

class ActorAIBreakable : public ActorAIBase {
public:
    ActorAIBreakable() : ActorAIBase("Breakable") {}
    String GetDescription() const override { return ActorAI::GetDescription(); }
    bool IsShared() const override { return true; }
    ActorAI* Clone() const override { return new ActorAIBreakable(*this); }
    // The game state with kind BREAKABLE, then the type's "override_actor_class".
    void OnAllocateActor(SOActor* actor) override;
    // A player or unit walking into it deals it 100 damage of type 0 when it has the tag.
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;
    // Only "breakable_collision": the same walk-over damage from the command's actor.
    void OnCommand(SOActor* actor, Command* command) override;
    // The base handling, then a BREAKABLE_BROKEN trigger for the player whose attack broke it.
    void OnDeathStart(SOActor* actor) override;
};
