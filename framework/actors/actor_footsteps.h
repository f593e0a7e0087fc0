// The sound and effect of an actor's step on the stage.
#pragma once

#include "engine/core/geometry.h"

class SOActor;
class Stage;

// The footstep of the physics material the actor stands on, else of the ground tile of the
// stage under the position.
void PlayActorFootstep(Stage* stage, SOActor* actor, const vec3_t& position, float angle, float speed_factor);
