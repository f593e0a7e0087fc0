// The stage editor's "Ground" tab: its input and its brush previews.
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/draw_values.h"
#include "framework/editor/editor_ground_tile_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

namespace {

constexpr int kKeyControl = 17;
constexpr int kKeyAlt = 18;
constexpr int kButtonLeft = 510;
constexpr int kButtonRight = 511;
constexpr float kCell = EditorStageGroundTileBrush::kCellSize;

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

}  // namespace

bool ScreenStageEditor::HandleGroundTabInput(const dr_event_t* event) {
    if (!event || ground_tile_brush.HandleSizeInput(event)) return true;
    ShowGroundTileShaderEffect();
    const int32_t type = event->type;
    if (type != DR_EVENT_POINTER_DOWN && type != DR_EVENT_POINTER_MOVE) return true;
    const int button = type == DR_EVENT_POINTER_DOWN ? event->pointer.button_key : 0;
    const bool left = KeyHeld(kButtonLeft) || button == kButtonLeft;
    const bool right = KeyHeld(kButtonRight) || button == kButtonRight;
    if (!left && !right) return true;
    if (IsPointerOverEditorUI()) return true;
    Stage* stage = Stage::GetActive();
    if (!stage) return true;
    const vec3_t ground = stage->ProjectScreenPointToGround(static_cast<float>(event->pointer.x),
                                                            static_cast<float>(event->pointer.y), 0.0f);
    EditorGroundTilePalette* palette = EditorGroundTilePalette::Find(palettes);
    if (KeyHeld(kKeyAlt)) {
        const StageCell* cell = EditorStageGroundTileBrush::CellUnder(stage, ground.x, ground.y);
        if (cell && cell->tile_type) {
            // Only an entry of the page shown can be picked.
            if (palette) palette->SelectType(cell->tile_type);
            return true;
        }
    }
    GroundTileType* selected = palette ? palette->GetSelectedType() : nullptr;
    // The right button erases in both tools.
    GroundTileType* tile = right ? nullptr : selected;
    if (strcmp(ground_tile_brush_mode.c_str(), "Fill") == 0) {
        ground_tile_brush.FloodFill(static_cast<int32_t>(ground.x / kCell), static_cast<int32_t>(ground.y / kCell),
                                    tile);
        stage->decal_sweep_pending = true;
        return true;
    }
    if (strcmp(ground_tile_brush_mode.c_str(), "Paint") != 0) return true;
    const int span_x = ground_tile_brush.GetSpanX(), span_y = ground_tile_brush.GetSpanY();
    float x = ground.x, y = ground.y;
    if (KeyHeld(kKeyControl)) {
        const float block_x = static_cast<float>(span_x) * kCell, block_y = static_cast<float>(span_y) * kCell;
        x = block_x * std::trunc(x / block_x);
        y = block_y * std::trunc(y / block_y);
    }
    for (int i = 0; i < span_y; i++) {
        for (int j = 0; j < span_x; j++) {
            ground_tile_brush.PaintCell(tile, right, x + kCell * static_cast<float>(j),
                                        y + kCell * static_cast<float>(i));
        }
    }
    return true;
}

void ScreenStageEditor::DrawGroundTabPreview() {
    Stage* stage = Stage::GetActive();
    if (!stage || !dr || !dr->graphics) return;
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t ground =
        stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
    if (strcmp(ground_tile_brush_mode.c_str(), "Paint") == 0) {
        ground_tile_brush.DrawPreview(ground.x, ground.y);
        return;
    }
    if (strcmp(ground_tile_brush_mode.c_str(), "Fill") != 0) return;
    if (!EditorStageGroundTileBrush::CellUnder(stage, ground.x, ground.y)) return;
    const float x = kCell * std::trunc(ground.x / kCell), y = kCell * std::trunc(ground.y / kCell);
    const float zero = 0.0f;
    dr->graphics->DR_Graphics_SetDepthDefault(&zero);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    draw_values::Alpha(1.0f);
    draw_values::Line(x, y, x + kCell, y);
    draw_values::Line(x + kCell, y, x + kCell, y + kCell);
    draw_values::Line(x + kCell, y + kCell, x, y + kCell);
    draw_values::Line(x, y + kCell, x, y);
}
