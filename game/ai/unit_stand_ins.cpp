#include "game/ai/unit_stand_ins.h"

#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/render/cameras/so_camera.h"
#include "framework/stage/stage.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"

namespace {

bool IsLiving(const SOActor* actor) {
    return actor && actor->stage && actor->state != ACTOR_STATE_DYING && actor->attributes.hit_points > 0.0f;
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
