#include "framework/editor/editor_camera_controller.h"

#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

// The camera's names used here: its view direction is GetForwardAxis, the point along the
// pointer's ray GetPointOnScreenRay, the orientation from and to three angles SetRotationEuler
// and GetRotationEuler, and its transform angles of the orientation GetStageAngles.
namespace {

// What is left of the way to the target after one second of travel.
constexpr double kTravelLeftAfterOneSecond = 0.0000001;
constexpr float kPositionLimit = 333333.34f;
constexpr float kTurnPerPixel = 0.002f;
constexpr float kLargestMouseDelta = 500.0f;
constexpr float kPitchLimit = 1.5697963f;
constexpr float kWheelNotch = 120.0f;
constexpr float kFarGroundPoint = 1000000.0f;  // a drag point this far away is a near-miss of the plane
constexpr float kDragRayDistance = 400.0f;
constexpr float kResetHeight = -1600.0f;
constexpr float kResetFieldOfView = 0.5235988f;  // 30 degrees
constexpr float kOrbitPivotDistance = 1000.0f;
constexpr float kOrbitHeightPerPitch = 1000.0f;
// The share of the editor's side panel the top-down view moves over when the editor is the top
// screen, and the fixed shift when it is not.
constexpr float kSidePanelShare = 0.672f;
constexpr float kSidePanelShift = 184.8f;

bool IsFinite(const vec3_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsZero(const vec3_t& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
float Length(const vec3_t& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// NaN stays NaN, so a broken value is still seen as broken after clamping.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

Stage* CameraStage(const SOCamera* camera) { return camera && camera->stage ? camera->stage : Stage::GetActive(); }

void MoveCamera(SOCamera* camera, const vec3_t& p) {
    if (Stage* stage = CameraStage(camera)) stage->SetStageObjectPosition(camera, p);
}

bool IsApplicationActive() { return ScreenManager::Instance().application_focused; }

void FirstPointer(float* x, float* y) {
    const ScreenPointer& pointer = ScreenManager::Instance().pointers[0];
    *x = pointer.position[0];
    *y = pointer.position[1];
}

// The stage editor's selection centre; without the editor (the fly camera's screens alone) the
// point 1000 units ahead along the view, as the centre is with nothing selected.
vec3_t OrbitPivot(const SOCamera* camera) {
    if (const ScreenStageEditor* editor = ScreenStageEditor::Get()) return editor->GetSelectionCentre();
    const vec3_t eye = camera->GetPosition();
    const vec3_t f = camera->GetForwardAxis();
    return vec3_t{eye.x + f.x * kOrbitPivotDistance, eye.y + f.y * kOrbitPivotDistance,
                  eye.z + f.z * kOrbitPivotDistance};
}

// How far right of the stage's middle the top-down view looks, so the stage shows centred in
// the part of the screen the stage editor's side panel leaves free; 0 without the panel.
float SidePanelShift() {
    Screen* editor = Screen::FindScreen("StageEditor");
    UIComp* panel = editor ? editor->GetComp("EditorSidePanel") : nullptr;
    if (!panel) return 0.0f;
    const ScreenManager& screens = ScreenManager::Instance();
    if (screens.GetScreenFromTop(0) != editor) return kSidePanelShift;
    if (screens.reference_height <= 0) return 0.0f;
    const float height_scale =
        static_cast<float>(screens.virtual_height) / static_cast<float>(screens.reference_height);
    if (!(height_scale > 0.0f)) return 0.0f;
    float panel_left = 0.0f;
    panel->GetTopLeft(&panel_left, nullptr);
    const float panel_width = (static_cast<float>(screens.virtual_width) - panel_left) / height_scale;
    return panel_width * kSidePanelShare;
}

}  // namespace

SOCamera* GetEditorStageCamera() {
    Stage* stage = Stage::GetActive();
    return stage ? stage->active_camera : nullptr;
}

void TurnEditorCameraStraightDown(SOCamera* camera) {
    if (!camera) return;
    camera->SetRotationEuler(0.0f, -0.001f, 0.0f);
    const vec3_t angles = camera->GetStageAngles();
    camera->SetAngles(angles.x, angles.y, angles.z);
}

bool IsEditorKeyHeld(int key) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(key) & 1) != 0; }

void ReadEditorMouseDelta(float* dx, float* dy) {
    if (dr && dr->DR_Call) dr->DR_Call("ReadMouseDelta", nullptr);
    const bool readable = dr && dr->DR_GetKeyStatei;
    *dx = readable ? static_cast<float>(dr->DR_GetKeyStatei(EDITOR_KEY_MOUSE_DELTA_X)) : 0.0f;
    *dy = readable ? static_cast<float>(dr->DR_GetKeyStatei(EDITOR_KEY_MOUSE_DELTA_Y)) : 0.0f;
}

void ClearEditorMouseDelta() {
    if (dr && dr->DR_Call) dr->DR_Call("ReadMouseDelta", nullptr);
    if (!dr || !dr->DR_SetKeyStatei) return;
    dr->DR_SetKeyStatei(EDITOR_KEY_MOUSE_DELTA_X, 0);
    dr->DR_SetKeyStatei(EDITOR_KEY_MOUSE_DELTA_Y, 0);
}

float AddEditorMouseTurn(float angle, float delta) {
    if (std::fabs(delta) > kLargestMouseDelta) return angle;
    return angle + delta * kTurnPerPixel;
}

float ClampEditorPitch(float pitch) { return Clamp(pitch, -kPitchLimit, kPitchLimit); }

void EditorCameraController::TargetStageCamera() {
    const SOCamera* camera = GetEditorStageCamera();
    target = camera ? camera->GetPosition() : vec3_t{0.0f, 0.0f, 0.0f};
}

void EditorCameraController::Update(bool active, float dt) {
    SOCamera* camera = GetEditorStageCamera();
    Stage* stage = CameraStage(camera);
    if (!camera || !stage) return;
    // The same share of the way is left after any split of a second into steps.
    const float a = Clamp(static_cast<float>(std::pow(kTravelLeftAfterOneSecond, static_cast<double>(dt))), 0.0f, 1.0f);
    const vec3_t at = camera->GetPosition();
    const vec3_t p = {a * at.x + (1.0f - a) * target.x, a * at.y + (1.0f - a) * target.y,
                      a * at.z + (1.0f - a) * target.z};
    // Checked before the clamp, which would turn an infinite target into a finite edge point.
    if (IsFinite(p)) {
        MoveCamera(camera, vec3_t{Clamp(p.x, -kPositionLimit, kPositionLimit),
                                  Clamp(p.y, -kPositionLimit, kPositionLimit),
                                  Clamp(p.z, -kPositionLimit, kPositionLimit)});
    }
    if (!active) return;
    if (IsEditorKeyHeld(EDITOR_KEY_SPACE)) {
        ResetView();
        camera->fov = kResetFieldOfView;
        camera->UpdateProjection(0.0f);
        return;
    }
    UpdateOrbit(dt);
    if (dragging) {
        if (!IsZero(ground_at_press)) {
            float x, y;
            FirstPointer(&x, &y);
            const vec3_t g = stage->ProjectScreenPointToPlane(x, y, 0.0f);
            if (IsFinite(g) && Length(g) < kFarGroundPoint) {
                const vec3_t eye = camera->GetPosition();
                target = vec3_t{eye.x - (g.x - ground_at_press.x), eye.y - (g.y - ground_at_press.y),
                                eye.z - (g.z - ground_at_press.z)};
                MoveCamera(camera, target);
                ground_at_press = stage->ProjectScreenPointToPlane(x, y, 0.0f);
            }
            return;
        }
        // The press missed the plane: the pointer's travel along rays 400 units long, scaled
        // with the height.
        const vec3_t p0 = camera->GetPointOnScreenRay(press_pointer[0], press_pointer[1], kDragRayDistance);
        const vec3_t p1 = camera->GetPointOnScreenRay(current_pointer[0], current_pointer[1], kDragRayDistance);
        const float v = Clamp(std::sqrt(std::fabs(p1.z)) * 0.1333f, 1.0f, 1000.0f);
        target = vec3_t{camera_at_press.x + (p0.x - p1.x) * v, camera_at_press.y + (p0.y - p1.y) * v,
                        camera_at_press.z + (p0.z - p1.z) * v};
        return;
    }
    // Half the height per second.
    const float s = target.z * -0.5f * dt;
    if (IsEditorKeyHeld(EDITOR_KEY_RIGHT)) target.x += s;
    if (IsEditorKeyHeld(EDITOR_KEY_LEFT)) target.x -= s;
    if (IsEditorKeyHeld(EDITOR_KEY_UP)) target.y -= s;
    if (IsEditorKeyHeld(EDITOR_KEY_DOWN)) target.y += s;
}

void EditorCameraController::UpdateOrbit(float dt) {
    (void)dt;
    SOCamera* camera = GetEditorStageCamera();
    if (!camera) return;
    if (IsEditorKeyHeld(EDITOR_KEY_MOUSE_MIDDLE)) {
        if (!IsApplicationActive()) return;
        if (IsEditorKeyHeld(EDITOR_KEY_SHIFT)) {
            if (!orbiting) {
                orbit_pivot = OrbitPivot(camera);
                orbiting = true;
                camera_at_orbit_start = camera->GetPosition();
                yaw = pitch = roll = 0.0f;
                ClearEditorMouseDelta();
            }
            float dx, dy;
            ReadEditorMouseDelta(&dx, &dy);
            yaw = AddEditorMouseTurn(yaw, dx);
            pitch = ClampEditorPitch(AddEditorMouseTurn(pitch, dy));
            const vec3_t d = {camera_at_orbit_start.x - orbit_pivot.x, camera_at_orbit_start.y - orbit_pivot.y,
                              camera_at_orbit_start.z - orbit_pivot.z};
            const float c = std::cos(yaw), s = std::sin(yaw);
            target = vec3_t{orbit_pivot.x + c * d.x - s * d.y, orbit_pivot.y + s * d.x + c * d.y,
                            orbit_pivot.z + d.z - kOrbitHeightPerPitch * pitch};
            camera->LookAt(target, orbit_pivot, vec3_t{0.0f, 0.0f, -1.0f});
            return;
        }
    }
    if (IsApplicationActive() && orbiting) {
        orbiting = false;
        const vec3_t angles = camera->GetRotationEuler();
        yaw = angles.x;
        pitch = angles.y;
        roll = angles.z;
    }
}

bool EditorCameraController::HandleEvent(const dr_event_t* event, bool ignore_wheel) {
    if (!event) return false;
    SOCamera* camera = GetEditorStageCamera();
    const dr_pointer_event_t& pointer = event->pointer;
    if (event->type == DR_EVENT_MOUSE_WHEEL) {
        if (ignore_wheel || IsEditorKeyHeld(EDITOR_KEY_SHIFT) || !camera) return false;
        // A tenth of the height per notch, at least 10 units.
        const float height = std::fabs(camera->GetPosition().z);
        const float step = (pointer.wheel_delta / kWheelNotch) * std::fmax(height * 0.1f, 10.0f);
        const vec3_t f = camera->GetForwardAxis();
        target = vec3_t{target.x + f.x * step, target.y + f.y * step, target.z + f.z * step};
        return false;
    }
    if (IsEditorKeyHeld(EDITOR_KEY_SHIFT)) {
        dragging = false;
        return false;
    }
    const float x = static_cast<float>(pointer.x), y = static_cast<float>(pointer.y);
    if (event->type == DR_EVENT_POINTER_DOWN && pointer.button_key == EDITOR_KEY_MOUSE_MIDDLE) {
        Stage* stage = CameraStage(camera);
        if (!camera || !stage) return false;
        dragging = true;
        camera_at_press = camera->GetPosition();
        ground_at_press = stage->ProjectScreenPointToPlane(x, y, 0.0f);
        press_pointer[0] = current_pointer[0] = x;
        press_pointer[1] = current_pointer[1] = y;
        return true;
    }
    if (event->type == DR_EVENT_POINTER_MOVE && dragging) {
        current_pointer[0] = x;
        current_pointer[1] = y;
        Update(true, 0.0f);
        return true;
    }
    if (event->type == DR_EVENT_POINTER_UP && pointer.button_key == EDITOR_KEY_MOUSE_MIDDLE) {
        current_pointer[0] = x;
        current_pointer[1] = y;
        Update(true, 0.0f);
        dragging = false;
    }
    return false;
}

void EditorCameraController::ResetView() {
    SOCamera* camera = GetEditorStageCamera();
    Stage* stage = CameraStage(camera);
    if (!camera || !stage) return;
    vec3_t centre = camera->GetPosition();
    // A stage of several chunks is too large to frame: the view stays over the camera.
    if (!(stage->chunks_x > 1 || stage->chunks_y >= 2)) {
        centre.x = static_cast<float>(stage->width_units / 2);
        centre.y = static_cast<float>(stage->height_units / 2);
    }
    centre.x += SidePanelShift();
    TurnEditorCameraStraightDown(camera);
    target = vec3_t{centre.x, centre.y, kResetHeight};
}
