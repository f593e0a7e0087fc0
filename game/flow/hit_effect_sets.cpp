#include "game/flow/hit_effect_sets.h"

#include "engine/core/geometry.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/physics_materials.h"

namespace {

PhysicsMaterial* MaterialOf(const ActorType* type) { return type ? type->attributes.physics_material : nullptr; }

}  // namespace

bool HitEffectSets::HasHitEffectSet(const ActorType* type) {
    const PhysicsMaterial* material = MaterialOf(type);
    if (!material) return false;
    for (int i = 0; i < material->reactions.Count(); i++) {
        const PhysicsMaterialReaction* reaction = material->reactions[i];
        if (reaction && (reaction->hit_effect || reaction->sounds.Count() > 0)) return true;
    }
    return false;
}

void HitEffectSets::PlayHitEffect(SOActor* target, const char* material, const float size[3], float colour_factor,
                                  const float offset[3]) {
    (void)colour_factor;
    if (!target || !size || !offset || !HasHitEffectSet(target->actor_type)) return;
    const float* at = target->transform.stage_position;
    // The middle of the body: up is -z, and the actor stands on its position.
    const vec3_t point = {at[0] + offset[0], at[1] + offset[1], at[2] - 0.5f * target->height + offset[2]};
    const vec3_t velocity = {size[0], size[1], size[2]};
    const vec3_t up = {0.0f, 0.0f, -1.0f};
    PhysicsMaterial::PlayReaction(MaterialOf(target->actor_type), PhysicsMaterial::GetPhysicsMaterial(material), velocity,
                                  point, up, target);
}
