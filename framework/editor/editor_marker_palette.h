// The marker palette of the stage editor: the marker templates of the editor database on item
// buttons, each a green square sized by the marker's collider with its marker type across it.
// Pressing one places a new marker with the template's id, type, tags, collider, key values,
// commands, scripts and trigger filter; the templates themselves run no script.
#pragma once

#include <memory>

#include "framework/editor/editor_palette_template.h"
#include "framework/stage/objects/so_marker.h"

class DMNode;

// Stage objects are not copied by value, so the entries of a page share their template marker,
// which never enters a stage.
using EditorMarkerTemplate = std::shared_ptr<SOMarker>;

class EditorMarkerPalette : public EditorPaletteTemplate<EditorMarkerTemplate, SOMarker*> {
public:
    EditorMarkerPalette();

    // A marker of the selected template under the pointer; null without an entry or stage.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    // One entry per node of "marker_templates".
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The template marker a database node describes (no script is started for it).
    static EditorMarkerTemplate ReadTemplate(const DMNode* node);
    // A script text of a template as the database reader gives it, its backslash escapes
    // resolved ("\n" a line break, "\\" a backslash).
    static String ReadScriptText(const char* text);
    // The button text: the template's name, else its marker's id, with '_' shown as ' '.
    static String LabelOf(const Entry& entry);
};

// The marker palette of one editor screen, made anew for each set-up of that screen; kept until
// the program exits.
EditorPalette* MakeStageEditorMarkerPalette(const void* editor);
