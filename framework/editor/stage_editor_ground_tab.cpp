// The stage editor's "Ground" tab: its input and its brush previews.
#include "framework/editor/screen_stage_editor.h"

bool ScreenStageEditor::HandleGroundTabInput(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenStageEditor::DrawGroundTabPreview() {}
