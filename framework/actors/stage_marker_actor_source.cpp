// The stage's own marker actor source.
#include "framework/actors/stage_marker_actor_source.h"

#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/stage.h"

StageMarkerActorSource* GetStageMarkerActorSource() {
    static StageMarkerActorSource source;
    return &source;
}

void StageMarkerActorSource::QueryActorsInRadius(Stage* stage, const float* centre, float radius,
                                                 Array<MarkerActor>* out) {
    if (!stage || !stage->query_service) return;
    StageQueryService* queries = stage->query_service;
    ActorResultArray* found = queries->QueryActorsInRadius(vec3_t{centre[0], centre[1], centre[2]}, radius, true);
    if (!found) return;
    for (int32_t i = 0; i < found->count; i++) {
        MarkerActor record;
        if (Describe(found->items[i], &record)) out->Add(record);
    }
    queries->ReleaseActorResultArray(found);
}

// The stage alone knows no players: the game's own source (installed by the program) answers
// with its player manager's actors.
void StageMarkerActorSource::GetPlayerActors(Stage*, Array<MarkerActor>*) {}

bool StageMarkerActorSource::Describe(StageObject* object, MarkerActor* out) {
    if (!object || object->serial == 0 || object->type != SO_TYPE_ACTOR) return false;
    SOActor* actor = static_cast<SOActor*>(object);
    MarkerActor record;
    record.object = object;
    if (actor->HasActorFlag(ACTOR_FLAG_STATIC)) record.actor_flags |= MARKER_ACTOR_STATIC;
    if (actor->HasActorFlag(ACTOR_FLAG_SOLID)) record.actor_flags |= MARKER_ACTOR_SOLID;
    if (actor->HasActorFlag(ACTOR_FLAG_PROJECTILE)) record.actor_flags |= MARKER_ACTOR_PROJECTILE;
    record.hit_points = actor->attributes.hit_points;
    const ColliderBounds& bounds = actor->collider_bounds;
    for (int i = 0; i < 3; i++) record.collision_centre[i] = bounds.centre[i];
    record.collision_radius = bounds.radius_xy;
    record.collision_height = bounds.half_height * 2.0f;
    *out = record;
    return true;
}

void StageMarkerActorSource::QueueActorCommand(Stage* stage, StageObject* actor, const Command& command) {
    if (!stage || !actor || actor->type != SO_TYPE_ACTOR) return;
    stage->QueueActorCommand(static_cast<SOActor*>(actor), &command);
}
