// Small readings of actors shared by the unit AI and its behaviours: positions, planar
// distances, the attack target kept in the attributes, the ATTACKING flag and the animation tests.
#pragma once

#include <cmath>

#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"

inline vec3_t UnitPosition(const SOActor* actor) {
    return vec3_t{actor->transform.stage_position[0], actor->transform.stage_position[1],
                  actor->transform.stage_position[2]};
}

inline float UnitPlanarDistanceSquared(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The unit vector of v, or v itself when it is zero.
inline vec3_t UnitNormalisedOrRaw(const vec3_t& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? vec3_t{v.x / length, v.y / length, v.z / length} : v;
}

// The actor's attack target while it still exists, else null.
inline SOActor* GetUnitAttackTarget(const SOActor* actor) {
    if (!actor) return nullptr;
    StageObjectHandle handle;
    handle.object = static_cast<dr_stage_object_t*>(actor->attributes.target.object);
    handle.serial = actor->attributes.target.serial;
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

inline void SetUnitAttackTarget(SOActor* actor, SOActor* target) {
    StageObjectHandle handle;
    handle.Set(target);
    actor->attributes.target.object = handle.object;
    actor->attributes.target.serial = handle.serial;
}

inline bool UnitPlaysOverrideAnimation(SOActor* actor) {
    return actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE") != nullptr;
}

// An actor still active on its stage with hit points left.
inline bool UnitIsAlive(const SOActor* actor) {
    return actor->HasFlag(SO_FLAG_ACTIVE) && actor->attributes.hit_points > 0.0f;
}

// Sets or clears the unit's ATTACKING flag; nothing for an actor that is not a unit.
inline void SetUnitAttacking(SOActor* actor, bool on) {
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state) return;
    if (on)
        state->flags |= UNIT_STATE_ATTACKING;
    else
        state->flags &= ~static_cast<uint32_t>(UNIT_STATE_ATTACKING);
}

// The actor type's animation of that id, or null.
inline ActorAnimation* UnitTypeAnimation(const SOActor* actor, const char* id) {
    return actor->actor_type ? ActorAnimationList::Find(actor->actor_type->animations, id) : nullptr;
}

// Whether the animation definition plays on the actor; false for a missing definition.
inline bool UnitPlaysAnimation(SOActor* actor, const ActorAnimation* animation) {
    return animation && actor->FindPlayingAnimationByDefinition(animation) != nullptr;
}
