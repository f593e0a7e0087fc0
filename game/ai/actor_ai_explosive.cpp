#include "game/ai/actor_ai_explosive.h"

#include "engine/data/command_words.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/stage.h"

void ActorAIExplosive::OnAllocateActor(SOActor* actor) {
    ActorAIBehavioralBase::OnAllocateActor(actor);
    if (GloomkinAIState* state = GetState(actor)) state->actor_kind = ACTOR_KIND_EXPLOSIVE;
    ApplyActorClassOverride(this, actor);
}

void ActorAIExplosive::OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (!actor || !contact || triggered || !actor->stage) return;
    // The contact's actor is the one that moved into the other.
    if (SOActor::GetActorKind(contact->actor) != ACTOR_KIND_THROWN_SKULL) return;
    triggered = true;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("explode"));
    actor->stage->QueueActorCommand(actor, &command);
}
