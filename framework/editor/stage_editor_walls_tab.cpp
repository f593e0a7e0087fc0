// The stage editor's "Walls" tab: painting and removing wall tiles with the wall tile palette's
// selected entry, the selected entry's information fields and the walls preview.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/editor_wall_tile_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

namespace {

constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
constexpr int kButtonLeft = 510;
constexpr int kButtonRight = 511;
// The grid of the eraser and of brush scripts.
constexpr int32_t kDefaultTileSize = 60;
// A Shift stroke keeps to its main axis once the pointer is this far from its start.
constexpr float kAxisLockDistance = 24.0f;
// The height the ground query answers where there is no ground.
constexpr float kNoGroundHeight = 10000.0f;
// Brush scripts get the cell under the point moved by this much on both axes.
constexpr float kScriptCellOffset = 30.0f;

// The plane point of the last pointer down in the tab, kept for the program run.
vec3_t g_wall_stroke_anchor = {0.0f, 0.0f, 0.0f};

EditorWallTilePalette* FindWallTilePalette(const Array<EditorPalette*>& palettes) {
    return FindPalette<EditorWallTilePalette>(palettes, "WallTilePalette");
}

const EditorWallTile* SelectedWallTile(const Array<EditorPalette*>& palettes) {
    EditorWallTilePalette* palette = FindWallTilePalette(palettes);
    EditorWallTilePalette::Entry* entry = palette ? palette->GetSelectedEntry() : nullptr;
    return entry ? &entry->item : nullptr;
}

// The tileset's tile size; false for an unknown tileset or without a registry.
bool FindTilesetSize(const char* tileset_id, bool report_unknown, int32_t* tile_size, String* category) {
    StageWallTileRegistry* registry = g_stage_wall_tile_registry;
    return registry && registry->FindTileset(tileset_id, report_unknown, tile_size, category, nullptr);
}

// Runs the brush script's SetWallTile for the cell in a machine of its own.
void RunWallBrushScript(const char* script, int32_t cell_x, int32_t cell_y) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("WallTab");
    if (!vm) return;
    scripts.ExecFile(vm, script);
    scripts.CallFunctionWithTwoIntegersReturningBool(vm, "SetWallTile", cell_x, cell_y);
    scripts.DestroyVM(vm);
}

void DrawSquareOutline(dr_graphics_api_t* g, float x0, float y0, float side) {
    const float x1 = x0 + side, y1 = y0 + side;
    g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y0);
    g->DR_Graphics_DrawLine(&x1, &y0, &x1, &y1);
    g->DR_Graphics_DrawLine(&x1, &y1, &x0, &y1);
    g->DR_Graphics_DrawLine(&x0, &y1, &x0, &y0);
}

// The number typed into the wall height field; 0 without the field or a number.
float ReadWallBrushHeight(const ScreenStageEditor* editor) {
    UIComp* field = editor->GetComp("Tileset_brush_z");
    if (!field) return 0.0f;
    const String text = ScreenManager::Instance().GetCompText(field, "");
    return static_cast<float>(atof(text.c_str()));
}

}  // namespace

bool ScreenStageEditor::HandleWallsTabInput(const dr_event_t* event) {
    Stage* stage = Stage::GetActive();
    if (!event || !stage) return true;
    if (event->type != DR_EVENT_POINTER_DOWN && event->type != DR_EVENT_POINTER_MOVE) return true;
    const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
    if (IsPointOverEditorUI(x, y)) return true;
    ScreenManager& screens = ScreenManager::Instance();

    // The height follows the ground under the pointer on every handled event.
    UIComp* snap = GetComp("Tileset_brush_snap_z_to_ground");
    UIComp* height_field = GetComp("Tileset_brush_z");
    if (snap && height_field && screens.GetCheckboxValue(snap, false)) {
        const vec3_t at = stage->ProjectScreenCoordinatesToPlane(x, y, ReadWallBrushHeight(this));
        const float ground = stage->GetGroundZAtPosition(at, kNoGroundHeight);
        screens.SetCompText(height_field, "%d", static_cast<int>(std::round(ground)));
    }

    const bool left = IsEditorKeyHeld(kButtonLeft) || event->pointer.button_key == kButtonLeft;
    const bool right = IsEditorKeyHeld(kButtonRight) || event->pointer.button_key == kButtonRight;
    if (!left && !right) return true;

    const float z = ReadWallBrushHeight(this);
    const float plane = IsEditorKeyHeld(kKeyControl) ? 0.0f : z;
    if (event->type == DR_EVENT_POINTER_DOWN) {
        g_wall_stroke_anchor = stage->ProjectScreenCoordinatesToPlane(x, y, plane);
        PushUndo();
    }
    vec3_t point = stage->ProjectScreenCoordinatesToPlane(x, y, plane);
    point.z = ReadWallBrushHeight(this);
    const float dx = point.x - g_wall_stroke_anchor.x, dy = point.y - g_wall_stroke_anchor.y;
    if (IsEditorKeyHeld(kKeyShift) && std::sqrt(dx * dx + dy * dy) > kAxisLockDistance) {
        if (std::fabs(dx) > std::fabs(dy)) {
            point.y = g_wall_stroke_anchor.y;
        } else {
            point.x = g_wall_stroke_anchor.x;
        }
    }

    const EditorWallTile* tile = SelectedWallTile(palettes);
    if (!tile) return true;
    StageWallTileRegistry* registry = g_stage_wall_tile_registry;
    if (!tile->tileset.IsEmpty()) {
        if (!registry) return true;
        if (left) {
            registry->PlaceWallTileFromTileset(stage, point, tile->tileset.c_str());
        } else {
            int32_t tile_size = 0;
            if (FindTilesetSize(tile->tileset.c_str(), true, &tile_size, nullptr)) {
                registry->RemoveWallTileAtPoint(stage, point, tile_size, tile->tileset.c_str());
            }
        }
    } else if (!tile->script.IsEmpty()) {
        if (StageCell* cell = stage->GetCellAtPosition(point.x + kScriptCellOffset, point.y + kScriptCellOffset)) {
            RunWallBrushScript(tile->script.c_str(), cell->x, cell->y);
        }
    } else if (registry) {
        registry->RemoveWallTileAtPoint(stage, point, kDefaultTileSize, nullptr);
    }
    return true;
}

void ScreenStageEditor::RefreshWallTileInfo() {
    const EditorWallTile* tile = SelectedWallTile(palettes);
    if (!tile) return;
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* id_field = GetComp("Tileset_tileset_id");
    UIComp* category_field = GetComp("Tileset_category");
    UIComp* pattern_field = GetComp("Tileset_pattern");
    int32_t tile_size = 0;
    String category;
    // Asked after every event of the tab: an unknown id is reported where it is painted with.
    if (!tile->tileset.IsEmpty() && FindTilesetSize(tile->tileset.c_str(), false, &tile_size, &category)) {
        screens.SetCompText(id_field, "Id: %s", tile->tileset.c_str());
        screens.SetCompText(category_field, "Category: %s", category.c_str());
        screens.SetCompText(pattern_field, "Tile size: %dx%d", tile_size, tile_size);
    } else {
        screens.SetCompText(id_field, "Empty");
        screens.SetCompText(category_field, "Use to erase all tilesets.");
        screens.SetCompText(pattern_field, "%s", "");
    }
}

void ScreenStageEditor::DrawWallsPreview() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    Stage* stage = Stage::GetActive();
    if (!g || !stage) return;
    int32_t size = kDefaultTileSize;
    const EditorWallTile* tile = SelectedWallTile(palettes);
    if (tile && !tile->tileset.IsEmpty() && !FindTilesetSize(tile->tileset.c_str(), false, &size, nullptr)) return;
    if (size <= 0) return;

    const float z = ReadWallBrushHeight(this);
    const float plane = IsEditorKeyHeld(kKeyControl) ? 0.0f : z;
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t at =
        stage->ProjectScreenCoordinatesToPlane(screens.pointers[0].position[0], screens.pointers[0].position[1], plane);
    const float side = static_cast<float>(size);
    const float grid_x = side * std::round(at.x / side), grid_y = side * std::round(at.y / side);
    const float half = static_cast<float>(size / 2);

    const float white = 1.0f, dim = 0.5f, faint = 0.75f, opaque = 1.0f, ground = 0.0f;
    g->DR_Graphics_SetColor(&white, &white, &white);
    g->DR_Graphics_SetAlpha(&dim);
    g->DR_Graphics_SetDepthDefault(&ground);
    DrawSquareOutline(g, grid_x - half, grid_y - half, side);
    g->DR_Graphics_SetAlpha(&opaque);
    g->DR_Graphics_SetDepthDefault(&z);
    DrawSquareOutline(g, grid_x - half, grid_y - half, side);
    g->DR_Graphics_SetDepthDefault(&plane);
    g->DR_Graphics_SetAlpha(&faint);
    DrawSquareOutline(g, grid_x - 2.0f, grid_y - 2.0f, 4.0f);
    g->DR_Graphics_SetAlpha(&opaque);
    g->DR_Graphics_SetDepthDefault(&ground);
}

int32_t ScreenStageEditor::GetSelectedWallTileSize() const {
    const EditorWallTile* tile = SelectedWallTile(palettes);
    int32_t size = kDefaultTileSize;
    if (!tile || tile->tileset.IsEmpty() || !FindTilesetSize(tile->tileset.c_str(), false, &size, nullptr)) {
        return kDefaultTileSize;
    }
    return size > 0 ? size : kDefaultTileSize;
}
