// The stage editor's smaller services run from its update, clicks and messages: the validator
// panel stepping through the validation issues, focus requests that move the view to a place and
// an object, the delegate's tool buttons, selecting every object (or every one of a type) from
// the type counts, and releasing unmodified chunks while a multichunk stage is seen from far above.
#include "framework/editor/stage_editor_validator.h"

#include <cmath>
#include <cstring>

#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

const char* const kShowInspectorMessage = "ShowInspectorForSelectedStageObject";

// An issue is viewed, and a focus request without a position looks, from this far above.
const float kViewHeight = 1500.0f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// The type counts' selection: emptied, then every stage object (of the type unless all) in the
// stage's order; the inspector is told before and after.
void SelectEvery(ScreenStageEditor* editor, int32_t type, bool all) {
    editor->ClearSelection();
    if (Stage* stage = Stage::GetActive()) {
        for (StageObject* object : stage->GetAllStageObjects()) {
            if (object && (all || object->IsType(type))) editor->GetSelection().Add(object);
        }
    }
    if (!editor->disabled) Screens().SendScreenMessage(editor, kShowInspectorMessage, "");
}

}  // namespace

Array<StageEditorValidationIssue>& GetStageEditorValidationIssues() {
    static Array<StageEditorValidationIssue> issues;
    return issues;
}

// ---- The validator panel. ----

void ScreenStageEditor::UpdateValidatorPanel() {
    ScreenManager& screens = Screens();
    const Array<StageEditorValidationIssue>& issues = GetStageEditorValidationIssues();
    const int count = issues.Count();
    screens.SetCompVisible(GetComp("panel_validation"), count > 0);
    if (count == 0 || validator_current_issue < 0 || validator_current_issue >= count) return;
    const StageEditorValidationIssue& issue = issues[validator_current_issue];
    screens.SetCompText(GetComp("Validator_Title"), "Issue %d/%d: (%.0f, %.0f, %.0f)",
                        static_cast<int>(validator_current_issue + 1), count, static_cast<double>(issue.x),
                        static_cast<double>(issue.y), static_cast<double>(issue.z));
    screens.SetCompText(GetComp("Validator_Desc"), "%s", issue.description.c_str());
    if (validator_object_shown || issue.object_puid == 0) return;
    // An object not there (yet) is looked up again next frame.
    Stage* stage = Stage::GetActive();
    StageObject* object = stage ? stage->GetStageObjectByPUID(issue.object_puid) : nullptr;
    if (!object) return;
    validator_object_shown = true;
    // The editor's own pointer message: the object alone selected, inspected and validated.
    screens.SendScreenPointer(this, "SelectStageObject", object);
}

bool ScreenStageEditor::HandleValidatorClick(UIComp* comp) {
    if (!comp || strncmp(comp->name.c_str(), "Validator", 9) != 0) return false;
    Array<StageEditorValidationIssue>& issues = GetStageEditorValidationIssues();
    const int count = issues.Count();
    if (count == 0) return true;
    const char* name = comp->name.c_str();
    if (Is(name, "Validator_Next")) {
        validator_current_issue = validator_current_issue + 1 >= count ? 0 : validator_current_issue + 1;
        ViewCurrentIssue();
    } else if (Is(name, "Validator_Prev")) {
        // From a place past the end (the list shrank meanwhile) the step lands on the last issue.
        validator_current_issue =
            validator_current_issue <= 0 || validator_current_issue > count ? count - 1 : validator_current_issue - 1;
        ViewCurrentIssue();
    } else if (Is(name, "Validator_ViewIssue") || Is(name, "Validator_Title")) {
        ViewCurrentIssue();
    } else if (Is(name, "Validator_CloseIssue")) {
        if (validator_current_issue >= 0 && validator_current_issue < count) {
            issues.RemoveAt(validator_current_issue);
            // Closing the last issue steps back onto the new last one, never below the first.
            if (validator_current_issue >= issues.Count() && validator_current_issue > 0) validator_current_issue--;
        }
    }
    UpdateValidatorPanel();
    return true;
}

void ScreenStageEditor::ViewCurrentIssue() {
    const Array<StageEditorValidationIssue>& issues = GetStageEditorValidationIssues();
    if (validator_current_issue < 0 || validator_current_issue >= issues.Count()) return;
    const StageEditorValidationIssue& issue = issues[validator_current_issue];
    // Straight down from above the issue (up is -z); the next panel update selects its object.
    SetCameraTarget(vec3_t{issue.x, issue.y, issue.z - kViewHeight});
    validator_object_shown = false;
}

void ScreenStageEditor::CloseAllValidationIssues() {
    GetStageEditorValidationIssues().Clear();
    validator_current_issue = 0;
}

// ---- Focus requests. ----

void ScreenStageEditor::QueueFocusRequest(const KeyValueStore& request) {
    ScreenStageEditor* editor = Get();
    if (!editor) return;
    editor->focus_request.Clear();
    editor->focus_request.MergeFrom(&request);
}

void ScreenStageEditor::ProcessFocusRequest() {
    if (focus_request.GetCount() == 0) return;
    side_panel_open = true;
    const vec3_t at = focus_request.GetKeyValueFloat3("pos", vec3_t{0.0f, 0.0f, -kViewHeight});
    SetCameraTarget(at);
    // The chunks around the place are loaded now, so that an object filed in one of them is
    // found below.
    Stage* stage = Stage::GetActive();
    if (stage) stage->RequestChunksAroundPosition(at, 1, true, 0.0f);
    const int32_t puid = focus_request.GetKeyValueInteger("so_puid", 0);
    if (puid != 0) {
        ClearSelection();
        StageObject* object = stage ? stage->GetStageObjectByPUID(static_cast<uint32_t>(puid)) : nullptr;
        if (object) selection.Add(object);
        inspector.object.Set(object);
        inspector.screen = this;
        if (object && Framework().GetSettingBoolean(SETTING_validate_stage_objects)) {
            if (CobaltfernDelegate* delegate = Framework().GetActiveDelegate()) delegate->ValidateStageObject(object);
        }
        RebuildInspector();
        SelectTab("Inspect");
    }
    focus_request.Clear();
}

// ---- Delegate tools. ----

void ScreenStageEditor::FillDelegateToolButtons() {
    editor_entry_points::FillEditorToolButtons(this, 0, "DelegateTool_");
    editor_entry_points::FillEditorToolButtons(this, 2, "DelegateTest_");
    editor_entry_points::FillEditorToolButtons(this, 1, "DelegateToolInspector_");
}

// ---- Selecting from the type counts. ----

void ScreenStageEditor::SelectAllObjects() { SelectEvery(this, 0, true); }

void ScreenStageEditor::SelectAllOfType(int32_t type) { SelectEvery(this, type, false); }

// ---- Far chunks. ----

bool ScreenStageEditor::IsSeenFromFarAbove(const Stage* stage, const SOCamera* camera) {
    return stage && camera && stage->IsMultichunk() && fabsf(camera->GetPosition().z) > kFarChunkReleaseHeight;
}

void ScreenStageEditor::ReleaseOneUnmodifiedChunk() {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    // Freeing a chunk takes it off the loaded list, so the walk runs over a copy.
    const Array<StageChunk*> loaded = stage->loaded_chunks;
    for (StageChunk* chunk : loaded) {
        if (!chunk || (chunk->dirty & CHUNK_DIRTY_OBJECTS) != 0) continue;
        stage->MarkChunkToBeFreed(chunk);
        return;
    }
}
