// A script brush: a script that edits the stage where the user paints, driven by pointer, wheel
// and key input in stage ground coordinates. It depends on no screen, so level generation
// stamps with the same brushes.
#pragma once

class EditorScriptBrush {
public:
};
