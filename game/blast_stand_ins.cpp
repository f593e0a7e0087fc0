#include "game/blast_stand_ins.h"

#include <cstdio>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "framework/stage/stage.h"
#include "game/projectile_stand_ins.h"

namespace {

const char* NameOf(const SOActor* actor) {
    if (!actor) return "none";
    return actor->id.c_str()[0] ? actor->id.c_str() : "actor";
}

SOActor* OwnerOf(SOActor* actor) {
    StageObject* object = actor ? static_cast<StageObject*>(actor->owner.Get()) : nullptr;
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

}  // namespace

bool& BlastTrapSwitch() {
    static bool on = true;
    return on;
}

void BlastPrepareUnitDeath(SOActor* actor) {
    if (!actor) return;
    GetCombatCalls().push_back(std::string("prepare_death ") + NameOf(actor));
}

int& BlastHealthBarRefreshes() {
    static int count = 0;
    return count;
}

void BlastRefreshEnemyHealthBar(SOActor* actor) {
    if (actor) BlastHealthBarRefreshes()++;
}

void BlastDamageActorsInCircle(SOActor* owner, const vec3_t& centre, std::initializer_list<int32_t> kinds,
                               int32_t damage_type, float radius, float damage) {
    if (!owner || !owner->stage) return;
    char line[200];
    snprintf(line, sizeof line, "damage_in_circle %s %g %g %g %d %g", NameOf(owner), centre.x, centre.y, radius,
             damage_type, damage);
    GetCombatCalls().push_back(line);
    Stage* stage = owner->stage;
    SOActor* owners_owner = OwnerOf(owner);
    SOActor* root_owner = SOActor::GetRootOwner(owner);
    // The victims first: the damage may kill actors and set other explosives off.
    Array<StageObjectHandle> victims;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || actor == owner || actor == owners_owner || actor == root_owner) continue;
        if (actor->state == ACTOR_STATE_DYING || !(actor->attributes.hit_points > 0.0f)) continue;
        if (!actor->HasActorFlag(ACTOR_FLAG_SOLID)) continue;
        bool wanted = false;
        for (int32_t kind : kinds) wanted = wanted || SOActor::GetActorKind(actor) == kind;
        if (!wanted) continue;
        const float dx = actor->transform.stage_position[0] - centre.x;
        const float dy = actor->transform.stage_position[1] - centre.y;
        const float reach = radius + actor->collider_bounds.radius_xy;
        if (dx * dx + dy * dy > reach * reach) continue;
        StageObjectHandle handle;
        handle.Set(actor);
        victims.Add(handle);
    }
    for (StageObjectHandle& handle : victims) {
        StageObject* object = static_cast<StageObject*>(handle.Get());
        if (object && object->type == SO_TYPE_ACTOR) {
            stage->DealDamage(owner, static_cast<SOActor*>(object), damage_type, damage);
        }
    }
}

SOActor* BlastThrowBallisticProjectile(SOActor* thrower, ActorType* type, const vec3_t& point, float speed) {
    if (!thrower || !thrower->stage || !type) return nullptr;
    char line[240];
    snprintf(line, sizeof line, "throw_ballistic %s %s %g %g %g", NameOf(thrower), type->file_name.c_str(), point.x,
             point.y, speed);
    GetCombatCalls().push_back(line);
    const float dx = point.x - thrower->transform.stage_position[0];
    const float dy = point.y - thrower->transform.stage_position[1];
    SOActor* projectile = ProjectileDamageRules::ShootProjectile(thrower, type, vec3_t{dx, dy, 0.0f});
    if (projectile) projectile->SetBallisticVelocityTowards(point, speed);
    return projectile;
}
