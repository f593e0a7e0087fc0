// The AI of stationary shooting traps: a behavioural AI (kind OBSTACLE) that thinks only while
// the game's trap switch is on and its barrel or the far end of its line of fire is on screen;
// the shooting is its attack behaviours'.
#pragma once

#include "engine/core/geometry.h"
#include "framework/ai/actor_ai_behavioral_base.h"

class ActorAIShootingTrap : public ActorAIBehavioralBase {
public:
    ActorAIShootingTrap() : ActorAIBehavioralBase("ShootingTrap") {}
    String GetDescription() const override { return ActorAI::GetDescription(); }
    ActorAI* Clone() const override { return new ActorAIShootingTrap(*this); }
    // An attacking state of kind OBSTACLE, the behaviours, a long wake, and the reach of the
    // type's "projectile" (its "max_life" times its maximum move speed).
    void OnAllocateActor(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    bool MayIdle() override { return false; }

    // Whether the camera sees the barrel (at height 0) or the far point of the line of fire.
    bool IsOnScreen(SOActor* actor) const;

    float reach = 0.0f;  // how far its projectile flies
};
