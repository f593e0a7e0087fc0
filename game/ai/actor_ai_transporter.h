// Two small game AIs. The transporter carries its actor in one second of think time from where
// it was created to a position or onto another actor, growing it in on the way, then kills it.
// The dummy is a unit whose ground movement damps forward and sideways motion apart.
#pragma once

#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/ai/actor_ai_base.h"
#include "game/ai/actor_ai_unit.h"

class ActorAITransporter : public ActorAIBase {
public:
    ActorAITransporter() : ActorAIBase("Transporter") {}
    bool IsShared() const override { return false; }
    ActorAI* Clone() const override { return new ActorAITransporter(*this); }
    // The game state with kind BREAKABLE, the class override, the start point and scale 0.01.
    void OnAllocateActor(SOActor* actor) override;
    // The base words, then "set_transport_pos" gives the target and destination.
    void OnCommand(SOActor* actor, Command* command) override;
    // The base think, then one step of the journey while a destination is given.
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;

    // The top of the target's collider while the target resolves to an actor.
    void RefreshDestination();

    StageObjectHandle target;
    vec3_t destination = {0, 0, 0};
    float progress = 0.0f;
    vec3_t start = {0, 0, 0};
    bool moving = false;
};

class ActorAIDummy : public ActorAIUnit {
public:
    ActorAIDummy() { name = "Dummy"; }
    ActorAI* Clone() const override { return new ActorAIDummy(*this); }
    // The unit's allocation, then "damp_sideways" and "damp_forward" from the type.
    void OnAllocateActor(SOActor* actor) override;
    // Horizontal only: the intent's acceleration, gravity's x-y, and on the ground the
    // forward and sideways damping (a residual drift is cancelled at once).
    vec3_t ComputeAcceleration(SOActor* actor, ActorIntent* intent, float frame_time) override;

    float damp_sideways = 0.0f;
    float damp_forward = 0.0f;
};
