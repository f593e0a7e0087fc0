#include "framework/physics/spatial/actor_query_filter.h"

#include "framework/physics/physics_actor.h"
#include "framework/physics/spatial/actor_flags.h"

bool ActorQueryFilter::Accept(PhysicsActor*) { return true; }

bool ActorQueryFilterFlags::Accept(PhysicsActor* actor) { return (required_flags & ~GetActorFlags(actor)) == 0; }

// Only actors are asked: a query over several layers leaves the other kinds out.
bool SpatialQueryFilterActorQueryFilter::Accept(StageObject* object) {
    return object->type == SO_TYPE_ACTOR && filter->Accept(static_cast<PhysicsActor*>(object));
}
