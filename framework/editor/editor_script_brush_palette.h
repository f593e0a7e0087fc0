// The script brush palette of the stage editor.
#pragma once

class EditorPalette;

// The palette of one editor screen, made anew for each set-up of that screen (null while it is
// not built).
EditorPalette* MakeStageEditorScriptBrushPalette(const void* editor);
