// The ground tile palette of the stage editor: a "CLEAR" entry, then every ground tile type, on
// the "Ground" tab's own item buttons. Its entries place nothing; the ground brush paints the
// selected entry's type ("CLEAR" carries none).
#pragma once

#include "framework/editor/editor_palette_template.h"

class GroundTileType;

// The palette's placed value, which it never uses: the ground brush paints the cells.
struct StageCellTile {
    GroundTileType* type = nullptr;
};

class EditorGroundTilePalette : public EditorPaletteTemplate<GroundTileType*, StageCellTile> {
public:
    static constexpr const char* kName = "GroundTilePalette";

    EditorGroundTilePalette();

    StageObject* GetPlacedObject() const override { return nullptr; }
    // The "CLEAR" entry (empty key, no type), then one entry per ground tile type in the
    // registry's order, keyed by its id.
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The selected entry's type; null for "CLEAR" or no selected entry.
    GroundTileType* GetSelectedType();
    // Selects the entry of the current page that holds the type; false (nothing changes) when
    // the page has none.
    bool SelectType(const GroundTileType* type);

    // The type's id without a leading "ground-tiles/" and without an extension of its last part.
    static String LabelOf(const char* type_id);
    // The scale a tile bitmap of the width is drawn at on a button of the width: never enlarged.
    static float BitmapScale(float button_width, float bitmap_width);
    // The ground tile palette among the editor's palettes, or null.
    static EditorGroundTilePalette* Find(const Array<EditorPalette*>& palettes);
};

// The palette of one editor screen, made anew for each set-up of that screen; kept until the
// program exits.
EditorPalette* MakeStageEditorGroundTilePalette(const void* editor);
