// The stage editor's ground tile brush: the brush script that sets ground tiles, the span and
// height fields, painting, erasing, flood fill and the brush previews.
//
// A brush script decides what setting a tile means; the editor calls its root function
// "SetGroundTile" (cell x, cell y, type id) per cell, and "RemoveGroundTile" (cell x, cell y)
// when the script has one. The brush's settings live in the "StageEditor" screen's components
// and are read on every use.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class GroundTileType;
class Screen;
class Stage;
struct StageCell;
class UIComp;
struct SQVM;
struct dr_event_t;

class EditorStageGroundTileBrush {
public:
    static constexpr const char* kDefaultScript = "scripts/ground-tile-brushes/brush-paint.nut";
    static constexpr const char* kVMName = "EditorStageGroundTileBrush";
    static constexpr const char* kFillWarning = "Script didn't set the tile to the type. Aborting flood fill.";
    // The spans are kept in 1 .. kMaxSpan cells, however they were entered.
    static constexpr int kMaxSpan = 1000;
    static constexpr float kCellSize = 60.0f;

    EditorStageGroundTileBrush() = default;
    ~EditorStageGroundTileBrush();
    EditorStageGroundTileBrush(const EditorStageGroundTileBrush&) = delete;
    EditorStageGroundTileBrush& operator=(const EditorStageGroundTileBrush&) = delete;

    // On every entry into the editor: the default script in a new VM, both spans 1.
    void Reset();
    // The old VM destroyed, the script run in a new one.
    void LoadScript(const char* path);
    // Destroys the VM (the editor's unload and destruction).
    void DestroyVM();
    // Shift-drag and Shift+wheel sizing of the spans, and the height field; true when used.
    bool HandleSizeInput(const dr_event_t* event);
    // Paints (a type) or erases (no type, or the erase flag) the cell under the stage point.
    void PaintCell(GroundTileType* type, bool erase, float x, float y);
    // The cell gets the type through the script (no type: "RemoveGroundTile" or a direct clear).
    void SetCellType(int32_t cell_x, int32_t cell_y, GroundTileType* type);
    // Every cell connected to the start cell that has its type gets the new type.
    void FloodFill(int32_t start_x, int32_t start_y, GroundTileType* type);
    // The Paint preview at the ground point under the pointer, in stage space.
    void DrawPreview(float x, float y);
    // The spanned cells' outlines from the corner, following the ground, white at the alpha.
    void DrawCellOutlines(float corner_x, float corner_y, float alpha);

    // The span fields as used: empty, missing or not a number 1; kept in 1 .. kMaxSpan.
    int GetSpanX() const;
    int GetSpanY() const;
    // Both span fields written with "%d", each kept in the range.
    void SetSpans(int span_x, int span_y);
    // The brush height from "GroundTileBrush_z" (0 when missing), written back as "%.0f".
    float ReadHeight();

    // The cell under a stage point; null outside the stage (the stage's own lookup would give
    // the nearest edge cell there) or where no cell is loaded.
    static StageCell* CellUnder(const Stage* stage, float x, float y);
    // A span value kept in 1 .. kMaxSpan (the text of a field, a gesture's result).
    static int ClampSpan(double value);
    static int ParseSpan(const char* text);
    // The span a Shift-drag from start to end sets along one axis.
    static int SpanFromDrag(float start, float end);

    bool dragging = false;
    float drag_start[2] = {0.0f, 0.0f};
    String script_path;
    SQVM* vm = nullptr;  // owned
    Screen* editor = nullptr;
    float height = 0.0f;

private:
    UIComp* Comp(const char* name) const;
    bool Checked(const char* name) const;
};
