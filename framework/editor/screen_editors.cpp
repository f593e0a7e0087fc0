// The editors hub: its tool buttons, the Shift-only re-save button, the buttons that open the
// editors and the stage pickers' answers.
#include "framework/editor/screen_editors.h"

#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/editor_tool.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

// The empty stage the stage editor starts on: 20 x 16 cells, one chunk.
const int32_t kNewStageWidth = 20;
const int32_t kNewStageHeight = 16;
const int32_t kNewStageMode = 2;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

void OpenEditorOnMainStage() {
    GetEditorHost().SendMessageUnlessDisabled("StageEditor", "PushUndo", "");
    GetEditorHost().SendMessageUnlessDisabled("StageEditor", "CenterStage", "");
    GetEditorHost().OpenStageEditor(1);
}

}  // namespace

ScreenEditors::ScreenEditors() { SetName(kName); }

bool ScreenEditors::OnLoad() {
    Framework().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    return true;
}

void ScreenEditors::OnEnter() {
    FrameworkServices& framework = Framework();
    editor_entry_points::FillEditorToolButtons(this, kToolCategory, kToolPrefix);
    ControllerButtons::Global().SendButtonEvents();
    if (CobaltfernDelegate* first = framework.GetFirstDelegate()) framework.SetActiveDelegate(first->GetName());
}

void ScreenEditors::OnUpdate(float) {
    const bool shift = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyShift) != 0;
    Screens().SetCompVisible(GetComp("OpenAndSaveStage"), shift);
}

void ScreenEditors::OnBackAction() { Screens().PopScreen(this); }

bool ScreenEditors::OnClick(UIComp* comp) {
    FrameworkServices& framework = Framework();
    const char* const pushed[4] = {"ActorTypeEditor", "ParticleEffectEditor", "ModelViewer", "EngineSettings"};
    bool handled = false;
    for (const char* name : pushed) {
        if (!Named(comp, name)) continue;
        // A screen that is not built is not registered, and the push finds nothing to open.
        if (Screen::FindScreen(name)) Screens().PushScreenByName(name, 0);
        handled = true;
    }
    if (Named(comp, "Mods")) {
        Screens().PopScreen(this);
        if (Screen::FindScreen("Mods")) Screens().PushScreenByName("Mods", 0);
        handled = true;
    } else if (Named(comp, "OpenMyDocuments")) {
        const String folder = GetEditorHost().GetModsFolder();
        if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) {
            dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
        }
        editor_entry_points::OpenPath(folder.c_str());
        handled = true;
    } else if (Named(comp, "StageEditor")) {
        if (Stage* stage = framework.main_stage) {
            stage->Initialize(kNewStageWidth, kNewStageHeight, false, kNewStageMode);
            OpenEditorOnMainStage();
        }
        handled = true;
    } else if (Named(comp, "OpenStageInStageEditor")) {
        ScreenFilePicker::Show(kStageFolder, kStageWildcard, true, "OpenStage", false);
        handled = true;
    } else if (Named(comp, "OpenAndSaveStage")) {
        ScreenFilePicker::Show(kStageFolder, kStageWildcard, true, "OpenAndSaveStage", false);
        handled = true;
    } else if (Named(comp, "Back")) {
        Screens().PopScreen(this);
        handled = true;
    }
    if (comp) editor_entry_points::ClickEditorTool(comp, EditorToolClickContext());
    return handled;
}

void ScreenEditors::OnScreenMessage(const char* key, const char* value) {
    FrameworkServices& framework = Framework();
    if (Is(key, "OpenStage") && value && *value) {
        Stage* stage = framework.main_stage;
        if (!stage) return;
        stage->stage_editor_open = true;
        stage->started_from_editor = false;
        // A failed load is reported by the load itself; the editor opens on what the stage holds.
        stage->Load(value);
        OpenEditorOnMainStage();
        return;
    }
    if (Is(key, "OpenAndSaveStage") && value && *value) {
        if (GetEditorHost().LoadAndSaveStage(value)) {
            ScreenEditorPopup::Show("Completed", "Loaded and saved stage", nullptr, nullptr, nullptr, nullptr, nullptr);
        } else {
            const String text = String::Format("Stage '%s' could not be loaded and saved.", value);
            ScreenEditorPopup::Show("Failed", text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }
}
