// The stage view overlays: object shapes, the prefab pivot, the painting tabs' previews, the selection and hover highlights, key-value handles and the transform lines.
#include "framework/editor/screen_stage_editor.h"

void ScreenStageEditor::DrawStageOverlays() {}

void ScreenStageEditor::DrawStageObjectShapes() {}

void ScreenStageEditor::DrawKeyValueHandles(StageObject* object) { (void)object; }

void ScreenStageEditor::DrawStageBounds() {}
