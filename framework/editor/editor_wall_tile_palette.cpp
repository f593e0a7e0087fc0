// The wall tile palette's entries and thumbnails.
#include "framework/editor/editor_wall_tile_palette.h"

#include <cstring>
#include <map>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/actor_renderer.h"
#include "framework/stage/stage.h"

namespace {

constexpr float kQuarterTurn = 0.7853982f;

bool IsTagBoundary(char c) { return c == ' ' || c == ',' || c == ';'; }

// Whether the pointer is still a type of the global list (compared, never followed).
bool IsListed(const ActorType* type) {
    const int count = ActorType::GetActorTypeCount();
    for (int i = 0; i < count; i++) {
        if (ActorType::GetActorTypeAt(i) == type) return true;
    }
    return false;
}

dr_string_list_t* FindFiles(const char* folder, const char* wildcards) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return nullptr;
    return dr->fs->DR_FileSystem_FindFiles(folder, wildcards, false);
}

void ReleaseFiles(dr_string_list_t* files) {
    if (files && dr && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

}  // namespace

EditorWallTilePalette::EditorWallTilePalette() { SetPaletteName("WallTilePalette"); }

bool EditorWallTilePalette::HasTag(const char* tags, const char* word) {
    if (!tags || !word || !*word) return false;
    const size_t length = strlen(word);
    for (const char* at = strstr(tags, word); at; at = strstr(at + 1, word)) {
        const bool starts = at == tags || IsTagBoundary(at[-1]);
        const bool ends = at[length] == '\0' || IsTagBoundary(at[length]);
        if (starts && ends) return true;
    }
    return false;
}

String EditorWallTilePalette::TilesetIdOfPath(const char* path) {
    const char* start = path ? strstr(path, "/tileset-") : nullptr;
    if (!start) return String();
    String id(start + strlen("/tileset-"));
    id.Replace(".xml", "");
    return id;
}

String EditorWallTilePalette::TilesetLabel(const char* tileset_id) {
    String label(tileset_id ? tileset_id : "");
    label.Replace("_", " ");
    label.Replace("-", " ");
    return label;
}

String EditorWallTilePalette::BrushScriptLabel(const char* script_path) {
    String label(script_path ? script_path : "");
    label.Replace("scripts/wall-tile-brushes/brush-", "");
    label.Replace(".nut", "");
    label.Replace("-", " ");
    return label;
}

void EditorWallTilePalette::OnEditorLeave() {
    // At program exit the screens are left after every type was deleted: only types still
    // listed are released.
    for (ActorType* type : previewed_types) {
        if (IsListed(type)) ActorType::ReleaseActorType(type);
    }
    previewed_types.Clear();
}

void EditorWallTilePalette::PopulateEntries() {
    entries.Add(Entry());  // the eraser
    dr_string_list_t* scripts = FindFiles(kBrushFolder, "*.nut");
    for (int i = 0; scripts && i < scripts->count; i++) {
        if (!scripts->items[i]) continue;
        Entry entry;
        entry.item.script = scripts->items[i];
        entries.Add(entry);
    }
    dr_string_list_t* tilesets = FindFiles(kTilesetFolder, "*.xml");
    for (int i = 0; tilesets && i < tilesets->count; i++) {
        const char* path = tilesets->items[i];
        if (!path) continue;
        DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(path);
        const char* tags = database ? database->GetNodeValue("INFO", "tags", "value") : nullptr;
        if (HasTag(tags, "HIDE_IN_EDITOR")) continue;
        const String id = TilesetIdOfPath(path);
        if (!strstr(path, "/tileset-")) continue;
        Entry entry;
        entry.key = id;
        entry.item.tileset = id;
        entries.Add(entry);
    }
    ReleaseFiles(scripts);
    ReleaseFiles(tilesets);
}

void EditorWallTilePalette::DrawThumbnail(ActorType* type, float size) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!previewed_types.Contains(type)) {
        previewed_types.Add(type);
        ActorType::QueueLoadActorType(type->GetFileName());
    }
    // The loading thread writes the model and renderer while the type loads: both are read once
    // the load is done.
    const bool loaded = type->GetLoadState() == ACTOR_TYPE_LOADED;
    const bool has_model = loaded && type->model != nullptr;
    if (has_model) {
        g->DR_Graphics_SetRenderStateValue(1, 2);
        g->DR_Graphics_SetRenderState(2, 1);
        g->DR_Graphics_SetRenderState(4, 1);
        g->DR_Graphics_ClearDepth(1.0f);
    }
    if (loaded && type->renderer) type->renderer->DrawPreview(type, false, size);
    if (has_model) {
        g->DR_Graphics_SetRenderStateValue(1, 0);
        g->DR_Graphics_SetRenderState(4, 0);
        g->DR_Graphics_SetRenderState(2, 0);
    }
}

void EditorWallTilePalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !button) return;
    const EditorWallTile& tile = entry->item;
    const float w = button->width_before_scaling, h = button->height_before_scaling;
    const float one = 1.0f, zero = 0.0f;
    dr_font_t* font = GetStageEditorResources().small_font;
    const int center = DR_ALIGN_CENTER, left = DR_ALIGN_LEFT;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetTextAlign(&center);
    if (!tile.tileset.IsEmpty()) {
        ActorType* first = nullptr;
        StageWallTileRegistry* registry = g_stage_wall_tile_registry;
        if (registry && registry->FindTileset(tile.tileset.c_str(), false, nullptr, nullptr, &first) && first) {
            DrawThumbnail(first, 0.7f * w);
        }
        const float scale = 0.6f, wrap = 1.1f * button->width, y = 0.65f * h;
        g->DR_Graphics_SetColor(&one, &one, &one);
        g->DR_Graphics_SetAlpha(&one);
        g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
        g->DR_Graphics_SetTextWrapWidth(&wrap);
        g->DR_Graphics_DrawText(font, &zero, &y, "%s", TilesetLabel(tile.tileset.c_str()).c_str());
        g->DR_Graphics_SetTextWrapWidth(&zero);
    } else if (!tile.script.IsEmpty()) {
        const float scale = 0.75f;
        const float effective = button->own_scale != 0.0f ? button->own_scale : 1.0f;
        const float wrap = button->width / effective;
        g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
        g->DR_Graphics_SetTextWrapWidth(&wrap);
        g->DR_Graphics_DrawText(font, &zero, &zero, "%s", BrushScriptLabel(tile.script.c_str()).c_str());
        g->DR_Graphics_SetTextWrapWidth(&zero);
    } else {
        const float angle = kQuarterTurn;
        g->DR_Graphics_SetTextTransform(&one, &one, &angle);
        g->DR_Graphics_DrawText(font, &zero, &zero, "CLEAR");
    }
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
}

EditorPalette* MakeStageEditorWallTilePalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorWallTilePalette>> palettes;
    std::unique_ptr<EditorWallTilePalette>& slot = palettes[editor];
    slot = std::make_unique<EditorWallTilePalette>();
    return slot.get();
}
