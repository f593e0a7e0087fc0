// The actor palette: every actor type of the game's data on item buttons, each showing a live
// thumbnail drawn by the type's renderer. Types load in the background when their button is
// first drawn, one waiting load at a time, and stay loaded in a small least-recently-drawn cache
// while the editor is open. Pressing a loaded type's button creates an actor of it.
#pragma once

#include "framework/editor/editor_palette_template.h"

class ActorType;
class SOActor;

class EditorActorPalette : public EditorPaletteTemplate<ActorType*, SOActor*> {
public:
    // The most types the palette keeps loaded for its thumbnails.
    static constexpr int kPreviewCacheLimit = 32;

    EditorActorPalette();
    // Frees the cache's storage; the types were released when the editor was left.
    ~EditorActorPalette() override = default;

    // The words that occur in three or more type names.
    void BuildFilterSuggestions() override;
    // Releases the types the thumbnails loaded.
    void OnEditorLeave() override;
    // An actor of the selected type under the pointer; null while the type is not loaded.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The type's name without "actors/" and its extension.
    static String LabelOf(const char* type_name);
    // The types whose loads the palette started, least recently drawn first.
    const Array<ActorType*>& GetPreviewCache() const { return preview_cache; }

private:
    // Queues the type's load when nothing waits, then marks it most recently drawn.
    void TouchPreview(ActorType* type);

    Array<ActorType*> preview_cache;
    int preview_cache_limit = kPreviewCacheLimit;
};

// The actor palette of one editor screen, made anew for each set-up of that screen (the one made
// before for it is destroyed); kept until the program exits.
EditorActorPalette* MakeStageEditorActorPalette(const void* editor);
