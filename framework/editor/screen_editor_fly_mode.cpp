// The fly-mode screen: the message's fade, the flight each frame, its keys and the camera's
// hand-back when the screen is left.
#include "framework/editor/screen_editor_fly_mode.h"

#include <algorithm>

#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/data/key_value_kinds.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

const int kKeySpace = 32;
const int kKeyF = 70;
const int kKeyH = 72;
const int kKeyO = 79;
const int kKeyR = 82;
const char* const kMessage = "MessageText";

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }

bool ConsoleOpen() { return DRI_Program && DRI_Program->parameters.console; }

bool GameUpdates() { return Framework().GetSettingBoolean(SETTING_update_game_in_fly_mode); }
// Through the setting's handle, which the framework's reads go through; into the store when
// there is none yet.
void SetGameUpdates(bool on) {
    KeyValue* handle = Framework().GetSettingHandle(SETTING_update_game_in_fly_mode);
    if (handle && handle->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
        static_cast<KeyValueBoolean*>(handle)->value = on;
        return;
    }
    Framework().setting_handles[SETTING_update_game_in_fly_mode] =
        Framework().settings.SetKeyValueBoolean(GetEngineSettingKey(SETTING_update_game_in_fly_mode), on);
}

}  // namespace

ScreenEditorFlyMode::ScreenEditorFlyMode() { SetName(kName); }

bool ScreenEditorFlyMode::OnLoad() {
    Framework().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    return true;
}

void ScreenEditorFlyMode::OnDraw() {
    Screens().SetCursorName(nullptr);
    DrawComponents();
}

void ScreenEditorFlyMode::OnUpdate(float dt) {
    time_shown += dt;
    if (UIComp* message = GetComp(kMessage)) {
        message->alpha = std::min(1.0f, std::max(0.0f, 1.0f - (time_shown - 1.0f) * 2.0f));
        // Hidden at once while the game updates behind the flight; otherwise its visibility is
        // left alone, so H's fade-out holds.
        if (GameUpdates()) Screens().SetCompVisible(message, false);
    }
    fly_camera.Update(Screens().GetScreenFromTop(0) == this, dt);
}

void ScreenEditorFlyMode::OnEnter() {
    time_shown = 0.0f;
    SetGameUpdates(false);
    // Each visit shows the message again, for its moment.
    Screens().SetCompVisible(GetComp(kMessage), true);
    fly_camera.Enter();
}

void ScreenEditorFlyMode::OnLeave() { HandBackCamera(); }

void ScreenEditorFlyMode::HandBackCamera() {
    Stage* stage = Stage::GetActive();
    bool restore = false;
    if (CobaltfernDelegate* delegate = Framework().GetActiveDelegate())
        restore = delegate->OnFlyModeInput(stage, nullptr);
    SOCamera* camera = GetEditorStageCamera();
    vec3_t angles{}, position{};
    if (camera) {
        angles = camera->GetStageAngles();
        position = camera->GetPosition();
    }
    fly_camera.active = false;
    if (restore) fly_camera.RestoreStageCamera();
    if (!camera || !camera->stage || !Screens().IsNamedScreenInStack(ScreenStageEditor::kName)) return;
    camera->SetAngles(angles.x, angles.y, angles.z);
    camera->stage->SetStageObjectPosition(camera, position);
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->GetCameraController().target = position;
}

void ScreenEditorFlyMode::OnBackAction() { Screens().PopScreen(this); }

bool ScreenEditorFlyMode::OnClick(UIComp*) { return true; }

bool ScreenEditorFlyMode::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    const bool key_down = event->type == DR_EVENT_KEY_DOWN;
    if (!ConsoleOpen() && fly_camera.active) {
        if (key_down && event->key.key == kKeyR) fly_camera.roll = 0.0f;
        if (event->type == DR_EVENT_MOUSE_WHEEL) {
            const float step = IsEditorKeyHeld(EDITOR_KEY_SHIFT) ? 0.1f : 0.025f;
            fly_camera.roll += step * static_cast<float>(event->pointer.wheel_delta) / 120.0f;
        }
    }
    if (!key_down) return true;
    // The active delegate sees the keys too: the game's camera offers its modes on one of them.
    if (CobaltfernDelegate* delegate = Framework().GetActiveDelegate()) {
        delegate->OnFlyModeInput(Stage::GetActive(), event);
    }
    switch (event->key.key) {
        case kKeySpace:
            SetGameUpdates(!GameUpdates());
            break;
        case kKeyO:
            Screens().PushScreenByName("EngineSettings");
            break;
        case kKeyF:
            Screens().PushScreenByName("EditorStageObjectSelectionFilters");
            break;
        case kKeyH:
            Screens().FadeCompVisible(GetComp(kMessage), false);
            break;
        default:
            break;
    }
    return true;
}
