// The wall tile palette of the stage editor: an eraser, the wall-tile brush scripts and the wall
// tilesets of the game's data. An entry places nothing itself: the editor's "Walls" tab paints
// with the selected entry, and the tileset buttons show their first tile's thumbnail.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_palette_template.h"

class ActorType;

// One entry: a tileset id, a brush script path, or neither (the eraser).
struct EditorWallTile {
    String tileset;
    String script;
};

class EditorWallTilePalette : public EditorPaletteTemplate<EditorWallTile, ActorType*> {
public:
    static constexpr const char* kBrushFolder = "scripts/wall-tile-brushes/";
    static constexpr const char* kTilesetFolder = "tilesets/";

    EditorWallTilePalette();
    // Frees the list's storage only: the editor released the types when its screen was left.
    ~EditorWallTilePalette() override = default;

    // Releases every type the thumbnails asked for and empties the list.
    void OnEditorLeave() override;
    // The eraser, then the brush scripts, then the tilesets not hidden from the editor.
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // Whether the tags hold the word as a whole token (bounded by the text's ends, ' ', ',' or ';').
    static bool HasTag(const char* tags, const char* word);
    // The id of a tileset file: the text after the first "/tileset-" without any ".xml"; empty
    // when the path holds no "/tileset-".
    static String TilesetIdOfPath(const char* path);
    // The tileset id with '_' and '-' as spaces.
    static String TilesetLabel(const char* tileset_id);
    // The script path without the brush folder's "brush-" prefix and ".nut", '-' as spaces.
    static String BrushScriptLabel(const char* script_path);

    // The actor types whose loads the thumbnails asked for, each once, in the order asked.
    const Array<ActorType*>& GetPreviewedTypes() const { return previewed_types; }

private:
    void DrawThumbnail(ActorType* type, float size);

    Array<ActorType*> previewed_types;
};

// The palette of one editor screen, made anew for each set-up of that screen; kept until the
// program exits.
EditorPalette* MakeStageEditorWallTilePalette(const void* editor);
