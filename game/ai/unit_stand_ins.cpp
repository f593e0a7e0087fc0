#include "game/ai/unit_stand_ins.h"

#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"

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
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    if (!stage || !cache) return nullptr;
    return cache->FindTrapAt(position.x, position.y, radius);
}
