// The colouring palette of the stage editor: the paint colours kept in the editor database
// ("coloring_templates" of "editor/editor.xml") as swatches, with a last "+" button that adds
// one. A click chooses a colour for the "Coloring" tab, a double click edits it in the colour
// picker, a long press deletes it; every change is written back to the database file at once.
//
// The page shows one window of the filtered colours, so the palette keeps the whole stored list
// beside it and always writes all of it: colours on other pages or filtered out stay in the
// file, and a stored text that reads as no colour is written back as it was.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_palette_template.h"

// A colour of the palette: red, green, blue, alpha in 0..1.
struct EditorColoringPaletteItem {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The colour's place in the palette's whole stored list; -1 for the "+" entry.
    int stored_index = -1;
};

// The placed value of the template is never used by this palette.
using color32_t = uint32_t;

class EditorColoringPalette : public EditorPaletteTemplate<EditorColoringPaletteItem, color32_t> {
public:
    static constexpr const char* kAddKey = "ADD";
    static constexpr const char* kDatabase = "editor/editor.xml";
    static constexpr const char* kArray = "coloring_templates";

    // One node of the stored list: a colour read from its text, or a text that reads as none,
    // which is kept as it was.
    struct StoredColor {
        bool readable = true;
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        String text;  // the unreadable text
    };

    EditorColoringPalette();

    void OnClick(UIComp* component) override;
    void OnDoubleClick(UIComp* component) override;
    void OnLongPress(UIComp* component) override;
    bool HandleScreenMessage(const char* key, const char* value) override;
    StageObject* GetPlacedObject() const override { return nullptr; }
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // Writes the whole stored list into the database's array and saves the file where the
    // search paths find it; the page's colour keys become their digits without '#'.
    void SaveColoringTemplates();
    const Array<StoredColor>& GetStoredColors() const { return stored; }

    // "%.2x%.2x%.2x%.2x" of the channels x 255, truncated; the alpha pair is dropped at alpha
    // 1 or more. With the '#' or without.
    static String HexText(const float* color, bool with_hash);
    // A stored "color" text: four comma-separated floats (not starting with '#'), or six or
    // eight hexadecimal digits with or without '#'. False, leaving the colour as it was, for
    // any other text.
    static bool ReadColorText(const char* text, float* color);

private:
    // The page entry of an item button's name ("ColoringPalette_<n>"), or null.
    Entry* EntryOfComponent(UIComp* component);

    Array<StoredColor> stored;
};

// The palette of one editor screen, made anew for each set-up of that screen (null while it is
// not built).
EditorPalette* MakeStageEditorColoringPalette(const void* editor);
