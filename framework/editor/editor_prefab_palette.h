// The prefab palette of the stage editor: the small stage files under "stages/prefabs" on item
// buttons, each showing the picture beside its file when there is one, otherwise its name.
// Pressing an entry copies every object of the prefab into the active stage as one group, which
// the editor then drags like a single object.
#pragma once

#include "framework/editor/editor_palette_template.h"

struct dr_bitmap_t;

// An entry's item: the prefab's stage file and its picture.
struct StagePrefab {
    String file;                     // the path as the file search gives it
    dr_bitmap_t* picture = nullptr;  // null when there is none; never released here
};

class EditorPrefabPalette : public EditorPaletteTemplate<StagePrefab, StageObject*> {
public:
    EditorPrefabPalette();
    ~EditorPrefabPalette() override = default;

    // Always null: a prefab is placed as a group (CreateStageObjects).
    StageObject* CreateStageObject() override { return nullptr; }
    // The objects the selected prefab put into the active stage, its centre on the stage's
    // origin; empty without a selected entry or for a file that is no readable stage.
    Array<StageObject*> CreateStageObjects() override;
    void PopulateEntries() override;
    // The picture stretched over the button, or the name; the selected entry's name below it.
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The file without "stages/prefabs/" and its extension, '-' as spaces.
    static String NameOf(const char* file);
    // The scale of a name of that width in a button of that width: 1.4 button widths over the
    // name's, within [0.5, 0.6].
    static float NameScale(float button_width, float name_width);
};

// The prefab palette of one editor screen, made anew for each set-up of that screen (the one made
// before for it is destroyed); kept until the program exits.
EditorPalette* MakeStageEditorPrefabPalette(const void* editor);
