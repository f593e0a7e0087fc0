// The light palette of the stage editor: the light templates of the editor database on item
// buttons, each a square in the light's colour sized by its radius. Pressing one places a new
// light with the template's type, colour, intensity, radius, direction and reach.
#pragma once

#include <memory>

#include "framework/editor/editor_palette_template.h"
#include "framework/stage/objects/so_light.h"

class DMNode;

// One light template. Stage objects are not copied by value, so the entries of a page share
// the template light, which never enters a stage.
struct EditorLightTemplate {
    std::shared_ptr<SOLight> light;
};

class EditorLightPalette : public EditorPaletteTemplate<EditorLightTemplate, SOLight*> {
public:
    // Where a placed light hangs above the ground point under the pointer.
    static constexpr float kPlacedHeight = -120.0f;

    EditorLightPalette();

    // A light of the selected template under the pointer; null without an entry or stage.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    // One entry per template of "light_templates" whose type is a light type.
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The button text: the template's name, else "SPOT <cone degrees>" or the type name.
    static String LabelOf(const Entry& entry);
    // The comma-separated numbers of a node value: a missing component is 1, an empty one 0,
    // one longer than 63 characters 1.
    static void ReadComponents(const char* text, float* out, int count);
    // The template a database node describes; false when its type is no light type.
    static bool ReadTemplate(const DMNode* node, EditorLightTemplate* out);
};

// The light palette of one editor screen, made anew for each set-up of that screen; kept until
// the program exits.
EditorPalette* MakeStageEditorLightPalette(const void* editor);
