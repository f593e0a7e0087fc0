#include "game/ai/blast_stand_ins.h"

#include <cstdio>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "framework/stage/stage.h"
#include "game/ai/projectile_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

const char* NameOf(const SOActor* actor) {
    if (!actor) return "none";
    return actor->id.c_str()[0] ? actor->id.c_str() : "actor";
}

}  // namespace

bool& BlastTrapSwitch() { return GloomkinGame::Instance().hazards_active; }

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
