#include "game/ai/support_stand_ins.h"

#include <cstdio>

#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "game/ai/unit_actor_helpers.h"

void SupportDamageRules::PushActor(SOActor* source, SOActor* target, const vec3_t& point, float force) {
    if (!target || source == target) return;
    char line[160];
    snprintf(line, sizeof line, "push_actor %s %s %g", source && source->id.c_str()[0] ? source->id.c_str() : "actor",
             target->id.c_str()[0] ? target->id.c_str() : "actor", force);
    GetCombatCalls().push_back(line);
    if (SOActor::GetActorKind(target) == ACTOR_KIND_PROJECTILE) return;
    if (target->HasActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS)) return;
    const vec3_t at = UnitPosition(target);
    const vec3_t direction = UnitNormalisedOrRaw(vec3_t{at.x - point.x, at.y - point.y, at.z - point.z});
    target->AddLinearVelocityImpulse(vec3_t{direction.x * force, direction.y * force, 0.0f});
}
