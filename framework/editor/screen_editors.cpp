// The editors hub: its tool buttons, the Shift-only re-save button, the buttons that open the
// editors and the stage pickers' answers.
#include "framework/editor/screen_editors.h"

#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/editor_tool.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

// The empty stage the stage editor starts on: 20 x 16 cells, one chunk.
const int32_t kNewStageWidth = 20;
const int32_t kNewStageHeight = 16;
const int32_t kNewStageMode = 2;

ScreenManager& Screens() { return ScreenManager::Instance(); }
CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

void OpenEditorOnMainStage() {
    CobaltfernFramework& framework = Framework();
    framework.SendMessageUnlessDisabled("StageEditor", "PushUndo", "");
    framework.SendMessageUnlessDisabled("StageEditor", "CenterStage", "");
    framework.OpenStageEditor(1);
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
    CobaltfernFramework& framework = Framework();
    framework.FillEditorToolButtons(this, kToolCategory, kToolPrefix);
    ControllerButtons::Global().SendButtonEvents();
    if (CobaltfernDelegate* first = framework.GetFirstDelegate()) framework.SetActiveDelegate(first->GetName());
}

void ScreenEditors::OnUpdate(float) {
    const bool shift = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyShift) != 0;
    Screens().SetCompVisible(GetComp("OpenAndSaveStage"), shift);
}

void ScreenEditors::OnBackAction() { Screens().PopScreen(this); }

bool ScreenEditors::OnClick(UIComp* comp) {
    CobaltfernFramework& framework = Framework();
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
        const String folder = framework.mods.GetModsFolder();
        if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) {
            dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
        }
        framework.OpenPath(folder.c_str());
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
    if (comp) framework.ClickEditorTool(comp, EditorToolClickContext());
    return handled;
}

void ScreenEditors::OnScreenMessage(const char* key, const char* value) {
    CobaltfernFramework& framework = Framework();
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
        if (framework.LoadAndSaveStage(value)) {
            ScreenEditorPopup::Show("Completed", "Loaded and saved stage", nullptr, nullptr, nullptr, nullptr, nullptr);
        } else {
            const String text = String::Format("Stage '%s' could not be loaded and saved.", value);
            ScreenEditorPopup::Show("Failed", text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }
}
