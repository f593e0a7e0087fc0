#include "framework/physics/spatial/actor_flags.h"

#include "framework/actors/so_actor.h"

uint32_t GetActorFlags(const StageObject* actor) {
    if (!actor || actor->type != SO_TYPE_ACTOR) return 0;
    return static_cast<const SOActor*>(actor)->attributes.actor_flags;
}

void SetActorFlags(const StageObject* actor, uint32_t flags) {
    if (!actor || actor->type != SO_TYPE_ACTOR) return;
    const_cast<SOActor*>(static_cast<const SOActor*>(actor))->attributes.actor_flags = flags;
}
