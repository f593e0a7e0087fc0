// The stage editor's "Coloring" tab: its input and the colouring preview.
#include "framework/editor/screen_stage_editor.h"

bool ScreenStageEditor::HandleColoringTabInput(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenStageEditor::DrawColoringPreview() {}
