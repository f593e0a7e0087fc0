#include "framework/actors/actor_ai_physics.h"

#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/physics/physics_actor_ai.h"

namespace {

void TurnTowardsIntent(SOActor* actor, float frame_time) {
    if (ActorAI* ai = actor->GetAI()) ai->TurnTowardsIntent(actor, &actor->intent, frame_time);
}

bool ComputeAcceleration(SOActor* actor, float frame_time, vec3_t* acceleration) {
    ActorAI* ai = actor->GetAI();
    if (!ai) return false;
    *acceleration = ai->ComputeAcceleration(actor, &actor->intent, frame_time);
    return true;
}

void OnGroundContact(SOActor* actor, const vec3_t& ground_normal) {
    if (ActorAI* ai = actor->GetAI()) ai->OnGroundContact(actor, ground_normal);
}

void OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (ActorAI* ai = actor->GetAI()) ai->OnCollision(actor, contact);
}

bool BlocksActor(SOActor* actor, SOActor* other) {
    ActorAI* ai = actor->GetAI();
    return !ai || ai->BlocksActor(actor, other);
}

bool OnActorContact(SOActor* actor, SOActor* other) {
    ActorAI* ai = actor->GetAI();
    return ai && ai->OnActorContact(actor, other);
}

}  // namespace

void InstallPhysicsActorAI() {
    PhysicsActorAI& slots = GetPhysicsActorAI();
    slots.turn_towards_intent = TurnTowardsIntent;
    slots.compute_acceleration = ComputeAcceleration;
    slots.on_ground_contact = OnGroundContact;
    slots.on_collision = OnCollision;
    slots.blocks_actor = BlocksActor;
    slots.on_actor_contact = OnActorContact;
}
