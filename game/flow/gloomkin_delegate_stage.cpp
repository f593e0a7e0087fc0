// The game delegate's stage lighting, stage saves, terrain materials and editor overlay.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/stage_validation.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/program_info.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/flow/gloomkin_delegate_stage.h"
#include "game/levelgen/enemy_spawner.h"
#include "game/levelgen/layout_cache.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The render state that lets depth be written; a depth clear needs it on.
const int kRenderStateDepthWrite = 4;
const char kArrowBitmap[] = "ui/gfx/formicon-arrow.png";
const float kCellSize = 60.0f;
const float kMarkerTextScale = 4.0f;
// The ground tile type key value of the cell mark the stage editor shows.
const char kCellEditorBitmapKey[] = "editor_bitmap";

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

// A cell's ground record is the ground tile type painted on it: a type whose key values carry
// the bitmap "editor_bitmap" marks each of its cells in the stage editor, so ground the ground
// model leaves out (skip-rendering tiles such as rubble, drawn by the ground beneath) still
// shows where it was painted.
dr_bitmap_t* GetCellEditorBitmap(const StageCell* cell) {
    const GroundTileType* type = cell->tile_type;
    return type ? type->key_values.GetKeyValueBitmap(kCellEditorBitmapKey, nullptr) : nullptr;
}

// The layout piece form of a marker's "type" text (level generation's piece types); the forms
// with an icon are "straight" to "turn", an open piece or any other text has none.
const char* GetLayoutPieceFormIconName(const char* type) {
    const int32_t form = ParsePrefabPieceType(type);
    return form >= PREFAB_PIECE_STRAIGHT && form <= PREFAB_PIECE_TURN ? GetPrefabPieceTypeName(form) : nullptr;
}

void SetColour(float red, float green, float blue) {
    dr_graphics_api_t* g = Graphics();
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&red, &green, &blue);
}
void SetAlpha(float alpha) {
    dr_graphics_api_t* g = Graphics();
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
}
// The bitmap's lookup keeps one reference for the program, so asking every frame costs none.
dr_bitmap_t* GetBitmap(const char* name) {
    dr_graphics_api_t* g = Graphics();
    return g->DR_Graphics_GetBitmap ? g->DR_Graphics_GetBitmap(name) : nullptr;
}
void DrawBitmap(dr_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    dr_graphics_api_t* g = Graphics();
    if (bitmap && g->DR_Graphics_DrawBitmapRS) g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}
void DrawText(float x, float y, const char* text) {
    dr_graphics_api_t* g = Graphics();
    dr_font_t* font = CobaltfernFramework::Instance().engine_resources.small_font;
    if (!text || !font || !g->DR_Graphics_DrawText) return;
    g->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}
void DrawLine(float x0, float y0, float x1, float y1) {
    dr_graphics_api_t* g = Graphics();
    if (g->DR_Graphics_DrawLine) g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}
// The outline of a square of the side centred on (x, y).
void DrawSquareOutline(float x, float y, float side) {
    const float h = side * 0.5f;
    DrawLine(x - h, y - h, x + h, y - h);
    DrawLine(x + h, y - h, x + h, y + h);
    DrawLine(x + h, y + h, x - h, y + h);
    DrawLine(x - h, y + h, x - h, y - h);
}
void FillSquare(float x, float y, float side) {
    dr_graphics_api_t* g = Graphics();
    const float left = x - side * 0.5f, top = y - side * 0.5f;
    if (g->DR_Graphics_DrawRect) g->DR_Graphics_DrawRect(&left, &top, &side, &side);
}
void SetTextScale(float scale) {
    dr_graphics_api_t* g = Graphics();
    const float angle = 0.0f;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
}
// A text value drawn unless it is missing or "NONE".
void DrawTipText(const SOMarker* marker, const char* key, float x, float y) {
    const char* text = marker->key_values.GetKeyValueString(key, nullptr);
    if (text && strcmp(text, "NONE") != 0) DrawText(x, y, text);
}

// The node marker's arrows to the markers its "connection_0", "connection_1", ... name, read
// until one is missing: "A" at the start, "B" at the end and the arrow bitmap at the midpoint
// turned to the direction.
void DrawNodeConnections(const SOMarker* marker, float x, float y) {
    for (int i = 0;; i++) {
        char key[32];
        snprintf(key, sizeof key, "connection_%d", i);
        if (!marker->key_values.FindKeyValueStageObjectReference(key)) break;
        auto* other = static_cast<StageObject*>(marker->key_values.GetKeyValueStageObject(key, nullptr));
        if (!other) continue;  // the connected marker is gone
        const float x1 = other->transform.stage_position[0], y1 = other->transform.stage_position[1];
        DrawLine(x, y, x1, y1);
        DrawText(x, y, "A");
        DrawText(x1, y1, "B");
        DrawBitmap(GetBitmap(kArrowBitmap), (x + x1) * 0.5f, (y + y1) * 0.5f, std::atan2(y1 - y, x1 - x), 1.0f);
    }
}

bool IsType(const SOMarker* marker, const char* type) { return strcmp(marker->marker_type.c_str(), type) == 0; }

void DrawMarker(const SOMarker* marker) {
    const float size = static_cast<float>(marker->key_values.GetKeyValueNumber("size", 0.0));
    if (!(size > 0.0f)) return;
    const float x = marker->transform.stage_position[0], y = marker->transform.stage_position[1];
    const float side = size * kCellSize;
    if (IsType(marker, "node_marker")) {
        SetAlpha(0.7f);
        DrawSquareOutline(x, y, side);
        SetTextScale(kMarkerTextScale);
        DrawText(x, y - 160.0f, marker->key_values.GetKeyValueString("text", nullptr));
        SetTextScale(1.0f);
        DrawNodeConnections(marker, x, y);
    } else if (IsType(marker, "rect_marker")) {
        SetAlpha(0.7f);
        DrawSquareOutline(x, y, side);
        SetTextScale(kMarkerTextScale);
        DrawText(x, y, marker->key_values.GetKeyValueString("debug", nullptr));
        SetTextScale(1.0f);
    } else if (IsType(marker, "prefab_location")) {
        SetAlpha(0.2f);
        FillSquare(x, y, side);
        SetAlpha(0.7f);
        DrawSquareOutline(x, y, side);
        if (const char* form = GetLayoutPieceFormIconName(marker->key_values.GetKeyValueString("type", nullptr))) {
            char path[64];
            snprintf(path, sizeof path, "ui/gfx/formicon-%s.png", form);
            if (dr_bitmap_t* icon = GetBitmap(path)) {
                SetAlpha(0.3f);
                DrawBitmap(icon, x, y, 0.0f, icon->width > 0 ? side / static_cast<float>(icon->width) : 1.0f);
                SetAlpha(0.7f);
            }
        }
        SetTextScale(kMarkerTextScale);
        DrawTipText(marker, "text", x, y);
        DrawTipText(marker, "creation_tip", x, y);
        DrawTipText(marker, "loot_tip", x, y + 135.0f);
        SetTextScale(1.0f);
    }
}

}  // namespace

String GetLayoutCacheKey(const char* path) {
    if (!path) return String();
    String key = path;
    dr_string_list_t* search_paths =
        dr && dr->fs && dr->fs->DR_FileSystem_GetSearchPaths ? dr->fs->DR_FileSystem_GetSearchPaths() : nullptr;
    for (int i = 0; search_paths && i < search_paths->count; i++) {
        const char* prefix = search_paths->items[i];
        const size_t length = prefix ? strlen(prefix) : 0;
        if (length > 0 && strncmp(path, prefix, length) == 0) {
            key = path + length;
            break;
        }
    }
    if (search_paths && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(search_paths);
    return key;
}

// Depth is cleared with depth writes on (then back as they were); the colour is black unless
// the stage asks for its fog colour, which counts while the fog is on or its map image renders.
void GloomkinCobaltfernDelegate::SetupStageLighting(Stage* stage, SOCamera*) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const int depth_write = g->DR_Graphics_GetRenderState ? g->DR_Graphics_GetRenderState(kRenderStateDepthWrite) : 0;
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kRenderStateDepthWrite, 1);
    if (g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kRenderStateDepthWrite, depth_write);
    float colour[3] = {0.0f, 0.0f, 0.0f};
    if (stage && stage->key_values.GetKeyValueBoolean("bgcolor_from_fog", false) &&
        (stage->fog.enabled || stage->rendering_map_image)) {
        for (int i = 0; i < 3; i++) colour[i] = stage->fog.color[i] * stage->fog.color[3];
    }
    if (g->DR_Graphics_ClearRGB) g->DR_Graphics_ClearRGB(colour[0], colour[1], colour[2]);
}

// The framework's own hook first (its result does not count), then layouts go through the
// layout check with the level generator's enemy placement, prefabs (not those kept with the
// stages) through the prefab check; a failed check cancels the save.
bool GloomkinCobaltfernDelegate::OnBeforeSaveStage(Stage* stage, const char* path) {
    CobaltfernDelegate::OnBeforeSaveStage(stage, path);
    return StageValidation::ValidateForSave(stage, path, HasRevengeTargetPlacement);
}

// A saved layout refreshes its entry in the level generator's layout cache, in memory and in
// the cache file, when the file exists (and caches are not skipped). The saved path only names
// the entry (its part below the search path): the cache file is the one written.
void GloomkinCobaltfernDelegate::OnAfterSaveStage(Stage* stage, const char* path) {
    if (!stage || !path || !strstr(path, "layouts/")) return;
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists ||
        !dr->fs->DR_FileSystem_FileExists(LayoutCache::kCacheFile)) {
        return;
    }
    if (ProgramInfo::ProductFeatureExists("SKIP_CACHES")) return;
    const String key = GetLayoutCacheKey(path);
    LevelGenerator::Get().layout_cache.UpdateEntry(key.c_str(), stage, LayoutCache::kCacheFile);
}

// The terrain's detail texture is the material's custom slot.
void GloomkinCobaltfernDelegate::PrepareGroundMaterial(ModelMaterial* material) {
    Stage* stage = CobaltfernFramework::Instance().main_stage;
    if (!material || !stage) return;
    dr_bitmap_t* detail = stage->key_values.GetKeyValueBitmap("ground_detail_texture", nullptr);
    if (detail) material->textures[ModelSurfaceMaterial::CUSTOM].bitmap = detail;
}

// The stage's "ground_detail_texture" becomes the detail texture of each terrain material; the
// material holds a reference of its own.
void GloomkinCobaltfernDelegate::OnTerrainChunkModelCreated(ModelMaterial* material) {
    dr_graphics_api_t* g = Graphics();
    if (!material || !g) return;
    dr_bitmap_t* before = material->textures[ModelSurfaceMaterial::CUSTOM].bitmap;
    PrepareGroundMaterial(material);
    dr_bitmap_t* detail = material->textures[ModelSurfaceMaterial::CUSTOM].bitmap;
    if (!detail || detail == before) return;
    const int one = 1;
    if (g->DR_Graphics_IncreaseBitmapReferenceCount) g->DR_Graphics_IncreaseBitmapReferenceCount(detail, &one);
}

void GloomkinCobaltfernDelegate::DrawOverlay(Stage* stage, SOCamera*) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    DrawBitmap(GetBitmap(kArrowBitmap), 0.0f, 0.0f, 0.0f, 0.01f);
    if (stage && stage->stage_editor_open) {
        for (int y = 0; y < stage->height; y++) {
            for (int x = 0; x < stage->width; x++) {
                const StageCell* cell = stage->GetCell(x, y);
                dr_bitmap_t* bitmap = cell ? GetCellEditorBitmap(cell) : nullptr;
                if (!bitmap || bitmap->width <= 0) continue;
                DrawBitmap(bitmap, cell->corner[0] + 30.0f, cell->corner[1] + 30.0f, 0.0f,
                           kCellSize / static_cast<float>(bitmap->width));
            }
        }
        for (StageObject* object : stage->type_lists[SO_TYPE_MARKER]) {
            if (object) DrawMarker(static_cast<const SOMarker*>(object));
        }
    }
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(1.0f);
}

// The HUD's ground marks (the glow and bases under the actors) are queued in the ground pass,
// the game core's per-pass hook, which also draws the damager things' sprites they come with;
// queuing them here too would draw them twice, so the framework's rule stays.
void GloomkinCobaltfernDelegate::OnRenderableClusterPrepare(RenderableCluster* cluster, Stage* stage) {
    CobaltfernDelegate::OnRenderableClusterPrepare(cluster, stage);
}
// The HUD's interaction prompt, with the framework's prompt bitmaps (its interaction marker as
// the bubble, its line) and its prompt scale.
void GloomkinCobaltfernDelegate::DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    const CobaltfernFramework::EngineResources& resources = framework.engine_resources;
    GloomkinGame::Instance().hud.DrawInteractionPrompt(stage, tooltip, fade ? *fade : 1.0f, resources.interaction_marker,
                                                       resources.tripatch_line,
                                                       framework.GetSettingFloat(SETTING_interaction_icon_scale));
}
