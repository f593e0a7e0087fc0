// The actor's answers to the stage's view of it (StageActor) that reach its type, its AI and its
// type's renderer.
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_renderer.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"

const ActorAnimation* SOActor::FindTypeAnimation(const char* id) const {
    return actor_type ? actor_type->FindAnimation(id) : nullptr;
}

bool SOActor::CanRemoveAfterDeath() {
    ActorRenderer* renderer = actor_type ? actor_type->renderer : nullptr;
    return !renderer || renderer->CanRemoveAfterDeath(this, state_key);
}

void SOActor::OnRemoveDeadActor() {
    if (ai) ai->OnRemoveDeadActor(this);
}

void SOActor::OnDeathFinished() {
    if (actor_type && actor_type->renderer) actor_type->renderer->OnDeathFinished(this, transform.world_matrix);
}

void SOActor::OnDeathAnimationDone() {
    if (ai) ai->OnDeathAnimationDone(this);
}

void SOActor::OnDealDamage(DamageInfo* damage) {
    if (ai) ai->OnDealDamage(damage);
}

void SOActor::OnTakeDamage(DamageInfo* damage) {
    if (ai) ai->OnTakeDamage(damage);
}
