// An actor placed in a stage.
#pragma once

#include <cstdint>

#include "framework/stage/objects/stage_object.h"

// Life states of an actor.
enum SOActorLifeState : int32_t {
    ACTOR_LIFE_ALIVE = 0,
    ACTOR_LIFE_BIRTH = 1,
    ACTOR_LIFE_DYING = 2,
    ACTOR_LIFE_DEAD = 3,
};

// Actor flag bits the stage reads.
enum SOActorFlag : uint32_t {
    ACTOR_FLAG_PROP = 1u << 0,                           // keeps its persistent id when renumbered
    ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH = 1u << 1,   // takes every command while dying
};

// stand-in(actors): a ACTOR with the base's behaviour plus the life state and flags the stage
// reads; its own fields and operations come with its kind.
class SOActor : public StageObject {
public:
    SOActor() { type = SO_TYPE_ACTOR; }
    void Reset() override {
        StageObject::Reset();
        life_state = ACTOR_LIFE_ALIVE;
        actor_flags = 0;
        keep_awake_until = 0;
        awake_index = -1;
    }
    bool HasActorFlag(uint32_t flag) const { return (actor_flags & flag) != 0; }
    // Keeps the actor awake for the milliseconds from the stage time.
    void KeepAwake(uint32_t until) { keep_awake_until = until; }

    int32_t life_state = ACTOR_LIFE_ALIVE;
    uint32_t actor_flags = 0;
    uint32_t keep_awake_until = 0;
    int32_t awake_index = -1;  // place in the stage's awake list, -1 outside it
};
