#include "game/ai/actor_ai_shooting_trap.h"

#include "engine/data/key_value.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "game/ai/blast_stand_ins.h"
#include "game/ai/unit_stand_ins.h"

namespace {

// The radius of the spheres the camera must see around the barrel and the far point.
const float kOnScreenRadius = 120.0f;
// The far point lies this many reaches out along the trap's facing.
const float kFarPointReaches = 1.5f;

bool SeesSphere(Stage* stage, const vec3_t& centre) {
    if (stage && stage->active_camera) return stage->active_camera->IsSphereVisible(centre, kOnScreenRadius);
    return UnitsIsInCameraView(stage, centre);
}

}  // namespace

void ActorAIShootingTrap::OnAllocateActor(SOActor* actor) {
    delete actor->ai_state;
    AttackingAIState* state = new AttackingAIState();
    state->actor_kind = ACTOR_KIND_OBSTACLE;
    actor->ai_state = state;
    const int count = actor->attributes.behaviors.Count() < kMaxBehaviorSlots ? actor->attributes.behaviors.Count()
                                                                               : kMaxBehaviorSlots;
    for (int i = 0; i < count; i++) actor->attributes.behaviors[i]->OnAllocateActor(actor);
    actor->KeepAwake(99999.0f);
    reach = 0.0f;
    const ActorType* type = actor->actor_type;
    const ActorType* projectile =
        type ? static_cast<ActorType*>(type->custom_key_values.GetKeyValueActorType("projectile", nullptr)) : nullptr;
    if (projectile) {
        const float life = projectile->custom_key_values.GetKeyValueFloat("max_life", 0.0f);
        reach = life * projectile->attributes.max_move_speed;
    }
}

bool ActorAIShootingTrap::IsOnScreen(SOActor* actor) const {
    vec3_t barrel = ActorCombat::GetBarrelPosition(actor);
    barrel.z = 0.0f;
    if (SeesSphere(actor->stage, barrel)) return true;
    const vec3_t x_axis = actor->transform.GetXAxis();
    const float out = kFarPointReaches * reach;
    return SeesSphere(actor->stage, vec3_t{barrel.x + out * x_axis.x, barrel.y + out * x_axis.y, out * x_axis.z});
}

void ActorAIShootingTrap::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    if (!actor || !BlastTrapSwitch() || !IsOnScreen(actor)) return;
    ActorAIBehavioralBase::OnThink(actor, intent, frame_time);
    if (GloomkinAIState* state = SOActor::GetAttackingAIState(actor)) {
        static_cast<AttackingAIState*>(state)->Update(frame_time);
    }
}
