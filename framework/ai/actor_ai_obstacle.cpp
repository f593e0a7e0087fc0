#include "framework/ai/actor_ai_obstacle.h"

#include "framework/actors/so_actor.h"
#include "framework/ai/pathfinding_stand_in.h"
#include "framework/stage/stage.h"

String ActorAIObstacle::GetDescription() const {
    return String("A static obstacle AI that never thinks nor animates. Clears its space for pathfinding purposes when it dies.");
}

void ActorAIObstacle::OnDeathAnimationDone(SOActor* actor) {
    ActorAI::OnDeathAnimationDone(actor);
    Stage* stage = actor->stage;
    if (actor->HasActorFlag(ACTOR_FLAG_PROP) || !stage || !stage->initialised || !stage->game_started) return;
    const vec3_t centre = {actor->bounds[0], actor->bounds[1], actor->bounds[2]};
    const float radius = actor->bounds[3];
    if (AreRoadmapsInUse(stage)) {
        UpdateRoadmapsAroundPoint(stage, centre, radius, true);
    } else {
        UpdatePathfindingGridAroundPoint(stage, centre, true, radius + 60.0f);
    }
    stage->MarkSpaceChanged(actor->bounds + 4);
}

String ActorAIObstacleAnimated::GetDescription() const {
    return String("A static obstacle AI that animates. Clears its space for pathfinding purposes when it dies.");
}

String ActorAIObstacleInvisibleWall::GetDescription() const {
    return String("An invisible wall obstacle which blocks movement but doesn't block projectiles.");
}

bool ActorAIObstacleInvisibleWall::BlocksActor(SOActor*, SOActor* other) {
    return other && other->HasActorFlag(ACTOR_FLAG_FRIEND_OR_FOE);
}
