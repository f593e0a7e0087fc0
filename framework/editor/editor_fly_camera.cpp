#include "framework/editor/editor_fly_camera.h"

#include <cmath>
#include <cstring>

#include "framework/editor/editor_camera_controller.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

namespace {

constexpr float kSpeedPerSecond = 200.0f;
constexpr float kShiftSpeedFactor = 5.0f;
// The part of the remaining turn that smoothing leaves after one second.
constexpr double kSmoothingLeftAfterOneSecond = 0.05;
constexpr float kAimDistance = 10.0f;
constexpr float kViewDistance = 100.0f;
constexpr float kViewValue = 150.0f;

struct FlyAxes {
    vec3_t forward, up, right;
};

vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return vec3_t{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// F = Rz(yaw) x Ry(pitch) x Rx(roll); forward = F (1, 0, 0), up = F (0, 0, -1), right = forward x up.
FlyAxes AxesOf(float yaw, float pitch, float roll) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    const vec3_t forward_y = {cp, 0.0f, sp};                 // Ry (1, 0, 0)
    const vec3_t up_x = {0.0f, -sr, -cr};                    // Rx (0, 0, -1)
    const vec3_t up_y = {cp * up_x.x - sp * up_x.z, up_x.y, sp * up_x.x + cp * up_x.z};  // Ry up_x
    FlyAxes axes;
    axes.forward = vec3_t{cy * forward_y.x - sy * forward_y.y, sy * forward_y.x + cy * forward_y.y, forward_y.z};
    axes.up = vec3_t{cy * up_y.x - sy * up_y.y, sy * up_y.x + cy * up_y.y, up_y.z};
    axes.right = Cross(axes.forward, axes.up);
    return axes;
}

void Step(vec3_t* p, const vec3_t& direction, float amount) {
    p->x += direction.x * amount;
    p->y += direction.y * amount;
    p->z += direction.z * amount;
}

void CopyPlacement(StageObjectTransform* to, const StageObjectTransform& from) {
    memcpy(to->position, from.position, sizeof to->position);
    memcpy(to->angles, from.angles, sizeof to->angles);
}

bool SmoothingOn() {
    return FrameworkServices::Instance().GetSettingBoolean(SETTING_smoothen_fly_mode_camera_movement);
}

}  // namespace

void EditorFlyCamera::Enter() {
    SOCamera* camera = GetEditorStageCamera();
    if (!camera) return;
    // Motion from before the flight starts does not turn the first frame.
    ClearEditorMouseDelta();
    saved_camera.CopyCompleteFrom(camera);
    yaw = camera->transform.angles[2];
    pitch = camera->transform.angles[1];
    roll = camera->transform.angles[0];
    camera->SetAngles(0.0f, 0.0f, 0.0f);
    CopyPlacement(&fly_transform, saved_camera.transform);
    smoothed_yaw = yaw;
    smoothed_pitch = pitch;
    smoothed_roll = roll;
    active = true;
}

void EditorFlyCamera::Update(bool is_top, float dt) {
    if (!active) return;
    SOCamera* camera = GetEditorStageCamera();
    Stage* stage = camera ? camera->stage : nullptr;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCursorName("ARROW");
    if (!camera || !stage) return;
    if (screens.application_focused && is_top) {
        float dx, dy;
        ReadEditorMouseDelta(&dx, &dy);
        yaw = AddEditorMouseTurn(yaw, dx);
        pitch = ClampEditorPitch(AddEditorMouseTurn(pitch, dy));
    }
    CopyPlacement(&camera->transform, fly_transform);
    camera->UpdateTransform();
    const float speed = dt * kSpeedPerSecond * (IsEditorKeyHeld(EDITOR_KEY_SHIFT) ? kShiftSpeedFactor : 1.0f);
    if (SmoothingOn()) {
        const float b = 1.0f - static_cast<float>(std::pow(kSmoothingLeftAfterOneSecond, static_cast<double>(dt)));
        smoothed_yaw = yaw * b + smoothed_yaw * (1.0f - b);
        smoothed_pitch = pitch * b + smoothed_pitch * (1.0f - b);
        smoothed_roll = roll * b + smoothed_roll * (1.0f - b);
    } else {
        smoothed_yaw = yaw;
        smoothed_pitch = pitch;
        smoothed_roll = roll;
    }
    const FlyAxes axes = AxesOf(smoothed_yaw, smoothed_pitch, smoothed_roll);
    vec3_t p = camera->GetPosition();
    if (IsEditorKeyHeld('W')) Step(&p, axes.forward, speed);
    if (IsEditorKeyHeld('S')) Step(&p, axes.forward, -speed);
    if (IsEditorKeyHeld('A')) Step(&p, axes.right, -speed);
    if (IsEditorKeyHeld('D')) Step(&p, axes.right, speed);
    if (IsEditorKeyHeld(EDITOR_KEY_PAGE_DOWN)) Step(&p, axes.up, -speed);
    if (IsEditorKeyHeld(EDITOR_KEY_PAGE_UP)) Step(&p, axes.up, speed);
    stage->SetStageObjectPosition(camera, p);
    const vec3_t eye = camera->GetPosition();
    vec3_t aim = eye;
    Step(&aim, axes.forward, kAimDistance);
    camera->LookAt(eye, aim, axes.up);
    // 'J' keeps the new orientation as the camera's angles, 'K' zeroes them.
    const vec3_t a = camera->GetStageAngles();
    if (IsEditorKeyHeld('J')) camera->SetAngles(a.x, a.y, a.z);
    if (IsEditorKeyHeld('K')) camera->SetAngles(0.0f, 0.0f, 0.0f);
    CopyPlacement(&fly_transform, camera->transform);
    if (!IsEditorKeyHeld(EDITOR_KEY_CONTROL)) SetCameraViewFromStageObject(stage, camera, kViewDistance, kViewValue);
}

void EditorFlyCamera::RestoreStageCamera() {
    active = false;
    SOCamera* camera = GetEditorStageCamera();
    Stage* stage = camera ? camera->stage : nullptr;
    if (!camera || !stage) return;
    StageObject* parent = camera->parent;
    camera->CopyCompleteFrom(&saved_camera);
    if (parent) camera->SetParent(parent, false);
    const vec3_t at = {camera->transform.position[0], camera->transform.position[1], camera->transform.position[2]};
    stage->SetStageObjectPosition(camera, at);
}
