// The simplest mover of fired objects ("Bullet"): the actor keeps the velocity it was given and
// dies once it has travelled its range from where it was created. Shared by every actor of a
// type; it keeps no state of its own.
#pragma once

#include "framework/actors/actor_ai.h"

class ActorAIBullet : public ActorAI {
public:
    ActorAIBullet() : ActorAI("Bullet") {}

    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAIBullet(*this); }
    // Kills the actor (default death) once its planar distance from its creation point is at
    // least its range.
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    // "self_destruct" kills it; nothing else is handled.
    void OnCommand(SOActor* actor, Command* command) override;
};
