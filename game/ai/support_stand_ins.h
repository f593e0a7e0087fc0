// What the support behaviours (knockback waves, healers, spawners) use of systems not built yet:
// the damage rules' push. Replaced by the real service as that is built.
#pragma once

#include "engine/core/geometry.h"

class SOActor;

// stand-in(items): the damage rules' push. Each call is recorded in the combat calls
// ("push_actor <source> <target> <force>"); unless the source is the target, the target is of
// kind PROJECTILE or carries NO_MOMENTUM_FROM_COLLISIONS, the target's velocity grows by the unit
// vector from the point to the target (measured in three dimensions) times the force, in x and y
// only. A target at the point gets the zero push.
class SupportDamageRules {
public:
    static void PushActor(SOActor* source, SOActor* target, const vec3_t& point, float force);
};
