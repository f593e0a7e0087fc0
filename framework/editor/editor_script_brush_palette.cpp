// The script brush palette of the stage editor.
#include "framework/editor/editor_script_brush_palette.h"

EditorPalette* MakeStageEditorScriptBrushPalette(const void* editor) {
    (void)editor;
    return nullptr;
}
