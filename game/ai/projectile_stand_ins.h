// What projectiles and ranged attackers use of the game around them: the damage rules' shot,
// projectile damage and healing and the attack visualiser's impact pictures, which wait for
// the game systems that will replace them, and the display's scale factor.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"

class ActorType;
class SOActor;
class VizInfo;

// stand-in(items): the damage rules' projectile calls. Each call is recorded in the combat
// calls ("shoot_projectile <shooter> <type>", "deal_projectile_damage <projectile> <target>
// <type> <amount> <skill> <param>", "heal_actor <healer> <target> <amount>"), then acts as the
// rules will in their simplest form.
class ProjectileDamageRules {
public:
    // A projectile of the type at the shooter's barrel point turned to atan2(y, x), owned by the
    // shooter and in its friend group, moving at the type's maximum move speed along the
    // direction (the vertical part z x speed); it plays "travel" and then "born". A UNIT shooter
    // lists it among its spawned minions. Null without stage, type or free actor.
    static SOActor* ShootProjectile(SOActor* shooter, ActorType* type, const vec3_t& direction);
    // The damage through the combat services, dealt by the projectile's root owner.
    static void DealProjectileDamage(SOActor* projectile, SOActor* target, int32_t damage_type,
                                     const char* skill_name, int32_t damage_param, float damage);
    // Heals through the stage (a living target, up to its maximum).
    static void HealActor(SOActor* healer, SOActor* target, float amount);
};

// stand-in(game_modules): the attack visualiser's impact pictures, recorded.
struct ProjectileImpact {
    const VizInfo* viz = nullptr;
    int32_t kind = 0;  // 1: circle
    float radius = 0.0f;
    vec3_t position = {0, 0, 0};
};
Array<ProjectileImpact>& ProjectileImpacts();

// The display's scale factor (framebuffer pixels per window unit), as the platform reports it.
float ProjectileDisplayScale();
