#include "game/ai/actor_ai_behavioral_obstacle.h"

void ActorAIBehavioralObstacle::OnAllocateActor(SOActor* actor) {
    ActorAIBehavioralBase::OnAllocateActor(actor);
    if (GloomkinAIState* state = GetState(actor)) state->actor_kind = ACTOR_KIND_OBSTACLE;
    ApplyActorClassOverride(this, actor);
}
