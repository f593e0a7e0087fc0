// The wall tile palette of the stage editor.
#include "framework/editor/editor_wall_tile_palette.h"

EditorPalette* MakeStageEditorWallTilePalette(const void* editor) {
    (void)editor;
    return nullptr;
}
