// The ground tile palette of the stage editor.
#include "framework/editor/editor_ground_tile_palette.h"

EditorPalette* MakeStageEditorGroundTilePalette(const void* editor) {
    (void)editor;
    return nullptr;
}
