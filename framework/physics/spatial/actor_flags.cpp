#include "framework/physics/spatial/actor_flags.h"

#include "framework/stage/objects/stage_actor.h"

uint32_t GetActorFlags(const StageObject* actor) {
    if (!actor || actor->type != SO_TYPE_ACTOR) return 0;
    return static_cast<const StageActor*>(actor)->attributes.actor_flags;
}

void SetActorFlags(const StageObject* actor, uint32_t flags) {
    if (!actor || actor->type != SO_TYPE_ACTOR) return;
    const_cast<StageActor*>(static_cast<const StageActor*>(actor))->attributes.actor_flags = flags;
}
