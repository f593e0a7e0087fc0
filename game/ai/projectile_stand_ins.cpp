#include "game/ai/projectile_stand_ins.h"

#include <cmath>
#include <cstdio>

#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/stage.h"
#include "platform/platform.h"

namespace {

const char* NameOf(const SOActor* actor) {
    if (!actor) return "none";
    return actor->id.c_str()[0] ? actor->id.c_str() : "actor";
}

}  // namespace

SOActor* ProjectileDamageRules::ShootProjectile(SOActor* shooter, ActorType* type, const vec3_t& direction) {
    if (!shooter || !shooter->stage || !type) return nullptr;
    char line[200];
    snprintf(line, sizeof line, "shoot_projectile %s %s", NameOf(shooter), type->file_name.c_str());
    GetCombatCalls().push_back(line);
    Stage* stage = shooter->stage;
    const vec3_t barrel = ActorCombat::GetBarrelPosition(shooter);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = barrel.x;
    info.position[1] = barrel.y;
    info.position[2] = barrel.z;
    SOActor* projectile = static_cast<SOActor*>(stage->CreateStageObject(info));
    if (!projectile) return nullptr;
    projectile->SetActorType(type, ACTOR_FLAG_ALIVE);
    stage->FinishStageObjectCreation(projectile, true);
    if (projectile->serial == 0) return nullptr;
    stage->SetStageObjectAngle(projectile, std::atan2(direction.y, direction.x));
    projectile->owner.Set(shooter);
    projectile->attributes.friend_group = shooter->attributes.friend_group;
    const float speed = projectile->attributes.max_move_speed;
    projectile->linear_velocity[0] = direction.x * speed;
    projectile->linear_velocity[1] = direction.y * speed;
    projectile->linear_velocity[2] = direction.z * speed;
    projectile->PlayAnimation("travel");
    projectile->PlayAnimation("born");
    if (UnitAIState* state = SOActor::GetUnitAIState(shooter)) {
        StageObjectHandle handle;
        handle.Set(projectile);
        state->spawned_minions.Add(handle);
    }
    return projectile;
}

void ProjectileDamageRules::DealProjectileDamage(SOActor* projectile, SOActor* target, int32_t damage_type,
                                                 const char* skill_name, int32_t damage_param, float damage) {
    if (!projectile || !target) return;
    char line[200];
    snprintf(line, sizeof line, "deal_projectile_damage %s %s %d %g %s %d", NameOf(projectile), NameOf(target),
             damage_type, damage, skill_name && *skill_name ? skill_name : "-", damage_param);
    GetCombatCalls().push_back(line);
    DealCombatDamage(SOActor::GetRootOwner(projectile), target, damage_type, damage);
}

void ProjectileDamageRules::HealActor(SOActor* healer, SOActor* target, float amount) {
    if (!target) return;
    char line[160];
    snprintf(line, sizeof line, "heal_actor %s %s %g", NameOf(healer), NameOf(target), amount);
    GetCombatCalls().push_back(line);
    if (target->stage) target->stage->HealActor(healer, target, amount);
}

Array<ProjectileImpact>& ProjectileImpacts() {
    static Array<ProjectileImpact> impacts;
    return impacts;
}

float ProjectileDisplayScale() { return DRI_PlatformGetScreenScale(); }
