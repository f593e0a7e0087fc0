// An actor as the stage sees it: the part of an actor the stage's own code reads and calls (its
// life, thinking, waking, queries), without the actor's types, AI or drawing, which live above the
// stage. The actors' class derives from it through the physics' view of an actor.
#pragma once

#include "framework/stage/objects/stage_object.h"

class StageActor : public StageObject {
public:
    ~StageActor() override = default;

protected:
    StageActor() = default;
};
