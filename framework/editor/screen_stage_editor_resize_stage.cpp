// The resize overlay: the undo bracket of a visit, the buttons' offsets and sizes and the camera
// held in place across the stage's rebuild.
#include "framework/editor/screen_stage_editor_resize_stage.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"

namespace {

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Contains(const char* text, const char* part) { return strstr(text, part) != nullptr; }

// -step when the name says only the first direction, +step when only the second, else 0.
int Direction(const char* name, const char* minus, const char* plus, int step) {
    const bool to_minus = Contains(name, minus), to_plus = Contains(name, plus);
    if (to_minus == to_plus) return 0;
    return to_minus ? -step : step;
}

void PushEditorUndo() {
    if (Screen* editor = Screen::GetScreen(ScreenStageEditor::kName)) {
        Screens().SendScreenMessage(editor, "PushUndo", "");
    }
}

}  // namespace

ScreenStageEditorResizeStage::ScreenStageEditorResizeStage() { SetName(kName); }

bool ScreenStageEditorResizeStage::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    return true;
}

void ScreenStageEditorResizeStage::OnUpdate(float dt) {
    camera_controller.Update(active, dt);
    const Stage* stage = Stage::GetActive();
    Screens().SetCompText(GetComp("StageSize"), "%dx%d", stage ? stage->width : 0, stage ? stage->height : 0);
}

void ScreenStageEditorResizeStage::OnEnter() {
    PushEditorUndo();
    camera_controller.TargetStageCamera();
}

void ScreenStageEditorResizeStage::OnLeave() { PushEditorUndo(); }

void ScreenStageEditorResizeStage::OnBackAction() { Screens().PopScreen(this); }

bool ScreenStageEditorResizeStage::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    if (Is(name, "Back")) {
        Screens().PopScreen(this);
        return true;
    }
    const bool shift = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(EDITOR_KEY_SHIFT) != 0;
    ApplyButton(name, shift ? kShiftStep : kStep);
    return true;
}

void ScreenStageEditorResizeStage::ApplyButton(const char* name, int step) {
    Stage* stage = Stage::GetActive();
    if (!stage || !name) return;
    const int w = stage->width, h = stage->height;
    if (strncmp(name, "Move", 4) == 0) {
        stage->Resize(Direction(name, "Left", "Right", step), Direction(name, "Up", "Down", step), w, h);
    } else {
        const struct {
            const char* name;
            int offset_x, offset_y, width, height;
        } rows[] = {
            {"Right-", 0, 0, w - step, h},   {"Right+", 0, 0, w + step, h},   {"Left-", -step, 0, w - step, h},
            {"Left+", step, 0, w + step, h}, {"Top-", 0, -step, w, h - step}, {"Top+", 0, step, w, h + step},
            {"Bottom-", 0, 0, w, h - step},  {"Bottom+", 0, 0, w, h + step},
        };
        bool found = false;
        for (const auto& row : rows) {
            if (!Is(name, row.name)) continue;
            stage->Resize(row.offset_x, row.offset_y, row.width, row.height);
            found = true;
            break;
        }
        if (!found) return;
    }
    // The resize rebuilds the stage with a fresh camera: it goes where the view was.
    if (SOCamera* camera = stage->active_camera) stage->SetStageObjectPosition(camera, camera_controller.target);
}

bool ScreenStageEditorResizeStage::OnEvent(const dr_event_t* event) {
    return camera_controller.HandleEvent(event, false);
}
