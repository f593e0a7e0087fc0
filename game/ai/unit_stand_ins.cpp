#include "game/ai/unit_stand_ins.h"

#include <string>

#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "framework/render/cameras/so_camera.h"
#include "framework/stage/stage.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"

namespace {

bool IsLiving(const SOActor* actor) {
    return actor && actor->stage && actor->state != ACTOR_STATE_DYING && actor->attributes.hit_points > 0.0f;
}

void MeleeAttack(const char* what, SOActor* actor, const vec3_t& point, int32_t index) {
    if (!actor) return;
    char line[160];
    snprintf(line, sizeof line, "%s %s %d %g %g", what, actor->id.c_str(), index, point.x, point.y);
    GetCombatCalls().push_back(line);
    const float area = ActorCombat::GetHitArea(actor, index);
    const float damage = ActorCombat::GetAttackDamage(actor, index);
    const int32_t type = ActorCombat::GetAttackDamageType(actor, index);
    Array<SOActor*> hit;
    const PlayerManager& players = GloomkinGame::Instance().players;
    for (int i = 0; i < players.count; i++) {
        SOActor* player = players.GetControllablePlayer(i);
        if (!player) continue;
        const float dx = player->transform.stage_position[0] - point.x;
        const float dy = player->transform.stage_position[1] - point.y;
        const float reach = area + player->collider_bounds.radius_xy;
        if (dx * dx + dy * dy <= reach * reach) hit.Add(player);
    }
    for (SOActor* player : hit) DealCombatDamage(actor, player, type, damage);
}

}  // namespace

RandomGenerator& UnitsGameRandom() { return GloomkinGame::Instance().random; }

float UnitsUniform(RandomGenerator& generator) {
    return static_cast<float>(generator.Next() * (1.0 / 4294967296.0));
}

float UnitsCameraHold() { return GameCameraCore::Instance().camera.GetFocusTime(); }

bool UnitsIsInCameraView(Stage* stage, const vec3_t& position) {
    if (!stage || !stage->active_camera) return true;
    return stage->active_camera->IsPointVisible(position);
}

SOActor* UnitsFindTrapAt(Stage* stage, const vec3_t& position, float radius) {
    if (!stage) return nullptr;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!IsLiving(actor) || SOActor::GetActorKind(actor) != ACTOR_KIND_TRAP) continue;
        const float dx = actor->transform.stage_position[0] - position.x;
        const float dy = actor->transform.stage_position[1] - position.y;
        const float reach = radius + actor->collider_bounds.radius_xy;
        if (dx * dx + dy * dy < reach * reach) return actor;
    }
    return nullptr;
}

Array<UnitsGroundWarning>& UnitsGroundWarnings() {
    static Array<UnitsGroundWarning> warnings;
    return warnings;
}

void UnitsDamageRules::MeleeAreaAttack(SOActor* actor, const vec3_t& point, int32_t index) {
    MeleeAttack("melee_area_attack", actor, point, index);
}

void UnitsDamageRules::MeleeSweepAttack(SOActor* actor, const vec3_t& point, int32_t index) {
    MeleeAttack("melee_sweep_attack", actor, point, index);
}
