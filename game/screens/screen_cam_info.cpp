// The developer camera information "CamInfo": a panel over the stage with the game camera's
// position, target, angles, field of view, distance and clip planes, read again every frame.
// CONTROL+2 (which opens it in developer mode) or the back keys close it.
#include "game/screens/screen_cam_info.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/render/cameras/game_camera_controller.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"

namespace {

const int32_t kKeyControl = 17, kKeyLeftControl = 162, kKeyRightControl = 163;
const int32_t kKeyTwo = '2';
const float kDegreesPerRadian = 57.29577951f;

bool KeyHeld(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool ControlHeld() { return KeyHeld(kKeyControl) || KeyHeld(kKeyLeftControl) || KeyHeld(kKeyRightControl); }

const char* ModeName(int32_t mode) {
    switch (mode) {
        case GAME_CAMERA_DEFAULT: return "default";
        case GAME_CAMERA_STATIC: return "static";
        case GAME_CAMERA_FOLLOW_TARGET: return "follow target";
        case GAME_CAMERA_RELATIVE_TO_TARGET: return "relative to target";
        case GAME_CAMERA_STATIC_TURN: return "static turn";
        case GAME_CAMERA_PATH: return "path";
        default: return "unknown";
    }
}

}  // namespace

ScreenCamInfo::ScreenCamInfo() { SetName(kName); }

bool ScreenCamInfo::OnLoad() {
    LoadUI("ui");
    return true;
}

String ScreenCamInfo::Describe(const SOCamera* camera, const GameCamera* game_camera) {
    String text("");
    if (camera) {
        const vec3_t p = camera->GetPosition();
        const vec3_t a = camera->GetStageAngles();
        const vec3_t f = camera->GetForwardAxis();
        text.AppendFormat("Position  %.1f, %.1f, %.1f\n", p.x, p.y, p.z);
        text.AppendFormat("Angles    %.1f, %.1f, %.1f deg\n", a.x * kDegreesPerRadian, a.y * kDegreesPerRadian,
                          a.z * kDegreesPerRadian);
        text.AppendFormat("Forward   %.3f, %.3f, %.3f\n", f.x, f.y, f.z);
        const bool perspective = camera->projection_type == CAMERA_PROJECTION_PERSPECTIVE;
        text.AppendFormat("Field of view  %.1f deg%s\n", camera->fov * kDegreesPerRadian,
                          perspective ? "" : " (orthographic)");
        text.AppendFormat("Near %.1f  far %.1f\n", camera->near_z, camera->far_z);
    } else {
        text.AppendFormat("No stage camera\n");
    }
    if (game_camera) {
        if (const StageObject* target = game_camera->target) {
            const float* t = target->transform.stage_position;
            text.AppendFormat("Target    %.1f, %.1f, %.1f\n", t[0], t[1], t[2]);
        } else {
            text.AppendFormat("Target    none\n");
        }
        const vec3_t& a = game_camera->angles;
        text.AppendFormat("Game angles  %.1f, %.1f, %.1f deg\n", a.x * kDegreesPerRadian, a.y * kDegreesPerRadian,
                          a.z * kDegreesPerRadian);
        text.AppendFormat("Distance  %.1f (base %.1f)\n", game_camera->distance, game_camera->base_distance);
        text.AppendFormat("Mode      %s", ModeName(game_camera->mode));
    }
    return text;
}

void ScreenCamInfo::Refresh() {
    UICompTextbox* info = GetComp<UICompTextbox>("info");
    if (!info) return;
    const Stage* stage = Stage::GetActive();
    const SOCamera* camera = stage ? stage->active_camera : nullptr;
    const String text = Describe(camera, &GloomkinGame::Instance().camera.camera);
    info->SetText("%s\n\nCONTROL+2 or Escape closes", text.c_str());
}

void ScreenCamInfo::OnEnter() { Refresh(); }

void ScreenCamInfo::OnUpdate(float dt) {
    (void)dt;
    Refresh();
}

bool ScreenCamInfo::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || leaving) return false;
    if (event->key.key != kKeyTwo || !ControlHeld()) return false;
    ScreenManager::Instance().PopScreen(this);
    return true;
}

void ScreenCamInfo::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

bool ScreenCamInfo::OnClick(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "close") == 0) OnBackAction();
    return true;
}
