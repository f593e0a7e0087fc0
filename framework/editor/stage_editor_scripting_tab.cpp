// The stage editor's "Scripting" tab: its input, the brush preview and scripts run for the selected objects.
#include "framework/editor/screen_stage_editor.h"

bool ScreenStageEditor::HandleScriptingTabInput(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenStageEditor::RunScriptForSelectedObjects(struct SQVM* vm) { (void)vm; }

void ScreenStageEditor::DrawScriptBrushPreview() {}
