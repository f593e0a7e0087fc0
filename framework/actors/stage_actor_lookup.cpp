// The stage's lookups that hand out the actors' own class: they live with the actors, as the
// stage knows that class by name only.
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

SOActor* Stage::GetActorByIndex(int index) const {
    return static_cast<SOActor*>(GetStageObject(SO_TYPE_ACTOR, index));
}
