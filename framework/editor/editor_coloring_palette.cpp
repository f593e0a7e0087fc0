// The colouring palette of the stage editor.
#include "framework/editor/editor_coloring_palette.h"

EditorPalette* MakeStageEditorColoringPalette(const void* editor) {
    (void)editor;
    return nullptr;
}
