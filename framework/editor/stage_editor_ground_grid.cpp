// The ground grid and chunk overlay of the stage view.
#include "framework/editor/screen_stage_editor.h"

void ScreenStageEditor::DrawGroundGridOverlay() {}

void ScreenStageEditor::DrawChunkOverlay(StageChunk* chunk) { (void)chunk; }
