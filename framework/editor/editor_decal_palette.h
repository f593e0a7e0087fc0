// The decal palette of the stage editor: every registered decal type on item buttons, each a
// thumbnail of its picture (or, for a text decal, its text turned by 45 degrees). Pressing one
// lays a new decal of that type on the ground under the pointer, turned by a random angle (none
// while SHIFT is held).
#pragma once

#include "framework/editor/editor_palette_template.h"

class DecalType;
class SODecal;

class EditorDecalPalette : public EditorPaletteTemplate<DecalType*, SODecal*> {
public:
    EditorDecalPalette();

    // A decal of the selected type under the pointer; null without an entry or stage.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    // One entry per registered decal type, in registration order, keyed by the type's id.
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The type's id without a leading "decals/" and without its extension.
    static String LabelOf(const char* type_id);
    // The scale of a thumbnail of bw x bh pixels in a w x h button: fitted, never enlarged.
    static float ThumbnailScale(float w, float h, float bw, float bh);
};

// The decal palette of one editor screen, made anew for each set-up of that screen; kept until
// the program exits.
EditorPalette* MakeStageEditorDecalPalette(const void* editor);
