// An actor as the stage sees it: the part of an actor the stage's own code reads and calls (its
// life, thinking, waking, queries), without the actor's types, AI or drawing, which live above the
// stage. The actors' class derives from it through the physics' view of an actor.
#pragma once

#include <cstdint>

#include "framework/stage/objects/actor_attributes.h"
#include "framework/stage/objects/stage_object.h"

// Life states (`state`).
enum SOActorState : int32_t {
    ACTOR_STATE_BIRTH = 0,
    ACTOR_STATE_ALIVE = 1,
    ACTOR_STATE_DYING = 2,
};

class StageActor : public StageObject {
public:
    ~StageActor() override = default;

    bool HasActorFlag(uint32_t flag) const { return (attributes.actor_flags & flag) != 0; }

    int32_t state = ACTOR_STATE_BIRTH;
    // The actor's own copy of its type's attributes.
    ActorAttributes attributes;
    // The transform at the start of the latest step; the physics moves from it.
    StageObjectTransform previous_transform;
    // Whether the actor rests on the ground, and the actor it stands on (none: the ground).
    bool on_ground = false;
    StageObjectHandle standing_on;

protected:
    StageActor() = default;
};
