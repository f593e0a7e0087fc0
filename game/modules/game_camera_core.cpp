#include "game/modules/game_camera_core.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"

namespace {

GloomkinSettingsCache* Cache() {
    return dynamic_cast<GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
}

bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

}  // namespace

bool IsCinemaModeOn() {
    const GloomkinSettingsCache* cache = Cache();
    return cache && cache->cinema_mode;
}

float GloomkinCameraHost::GetCameraBlendRate() {
    const GloomkinSettingsCache* cache = Cache();
    return cache ? cache->camera_blend_rate : GameCameraHost::GetCameraBlendRate();
}

void GloomkinCameraHost::SetCameraBlendRate(float rate) {
    if (GloomkinSettingsCache* cache = Cache()) {
        cache->camera_blend_rate = rate;
    } else {
        GameCameraHost::SetCameraBlendRate(rate);
    }
}

GameCameraCore& GameCameraCore::Instance() { return GloomkinGame::Instance().camera; }

GameCameraCore::GameCameraCore() { camera.SetHost(&host); }

void GameCameraCore::OnGameStart() { camera.LoadSettings(); }

bool GameCameraCore::OnStageViewSetup(Stage* stage, SOActor** level_target) {
    if (level_target) *level_target = nullptr;
    if (!stage || stage->stage_editor_open) return false;
    camera.OnStageStart(stage);
    StageObject* override_camera = stage->GetStageObjectById("override_cam");
    if (override_camera && override_camera->type == SO_TYPE_CAMERA) {
        camera.StartFromStageCamera(stage, static_cast<SOCamera*>(override_camera));
    } else {
        camera.SetMode("default", stage);
    }
    SOActor* focus = nullptr;
    for (int i = 0; i < stage->GetNumActors() && !focus; i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (HasTag(actor, "REVENGE_TARGET") || HasTag(actor, "BOSS")) focus = actor;
    }
    // The game core focuses on it after the boss's taunt has started (its length sets the hold).
    if (level_target) *level_target = focus;
    return override_camera && override_camera->type == SO_TYPE_CAMERA;
}

void GameCameraCore::Update(Stage* stage, float dt) { camera.Update(stage, dt); }

void GameCameraCore::OnActorBorn(StageObject* object) {
    const bool developer = dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled();
    if (!developer || !object || object->type != SO_TYPE_ACTOR) return;
    SOActor* actor = static_cast<SOActor*>(object);
    if (HasTag(actor, "CAMERA_TARGET")) camera.SetCameraTarget(actor);
}

void GameCameraCore::OnScreenMessage(const char* message, const char* value) {
    if (message && value && !strcmp(message, "cam_mode")) camera.SetMode(value, nullptr);
}

void GameCameraCore::DrawAfterStage() {
    if (!IsCinemaModeOn()) camera.DrawOverlays();
}
