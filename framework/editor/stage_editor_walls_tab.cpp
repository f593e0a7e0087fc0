// The stage editor's "Walls" tab: its input, the wall item fields and the walls preview.
#include "framework/editor/screen_stage_editor.h"

bool ScreenStageEditor::HandleWallsTabInput(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenStageEditor::RefreshWallTileInfo() {}

void ScreenStageEditor::DrawWallsPreview() {}

int32_t ScreenStageEditor::GetSelectedWallTileSize() const { return 60; }
