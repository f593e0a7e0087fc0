// An actor as the physics sees it: the part of an actor that collision, queries, materials and
// route maps read, without the actor's types, AI or drawing, which live above the physics.
#pragma once

#include "framework/stage/objects/stage_actor.h"

class PhysicsActor : public StageActor {
public:
    ~PhysicsActor() override = default;

protected:
    PhysicsActor() = default;
};
