// The ground tile brush.
#include "framework/editor/stage_editor_ground_brush.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
// Ground heights outside any tile, for the outline corners.
constexpr float kNoGround = 10000.0f;

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool IsPointerEvent(int32_t type) {
    return type == DR_EVENT_POINTER_DOWN || type == DR_EVENT_POINTER_UP || type == DR_EVENT_POINTER_MOVE;
}

struct CellCoordinates {
    int32_t x, y;
};

bool CellExists(const Stage* stage, int32_t x, int32_t y) {
    return stage && !stage->IsCellOutsideStage(x, y) && stage->GetCell(x, y) != nullptr;
}

void Rectangle(float x, float y, float w, float h) {
    draw_values::Line(x, y, x + w, y);
    draw_values::Line(x + w, y, x + w, y + h);
    draw_values::Line(x + w, y + h, x, y + h);
    draw_values::Line(x, y + h, x, y);
}

void SetDepth(float z) { dr->graphics->DR_Graphics_SetDepthDefault(&z); }

// The first cell of a span that lies past the distance from the span's corner, kept in 0..span
// (the distance may be any float: the pointer's ground point can lie far off).
int SpanIndex(float distance, int span) {
    const float cells = std::ceil(distance / EditorStageGroundTileBrush::kCellSize);
    if (!(cells > 0.0f)) return 0;
    return cells >= static_cast<float>(span) ? span : static_cast<int>(cells);
}

}  // namespace

EditorStageGroundTileBrush::~EditorStageGroundTileBrush() { DestroyVM(); }

void EditorStageGroundTileBrush::DestroyVM() {
    if (vm) SquirrelManager::Instance().DestroyVM(vm);
    vm = nullptr;
}

void EditorStageGroundTileBrush::LoadScript(const char* path) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    DestroyVM();
    vm = scripts.CreateVM(kVMName);
    script_path = path ? path : "";
    if (vm) scripts.ExecFile(vm, script_path.c_str());
}

void EditorStageGroundTileBrush::Reset() {
    DestroyVM();
    editor = Screen::FindScreen("StageEditor");
    LoadScript(kDefaultScript);
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCompText(Comp("GroundTileBrush_span_x"), "%d", 1);
    screens.SetCompText(Comp("GroundTileBrush_span_y"), "%d", 1);
}

UIComp* EditorStageGroundTileBrush::Comp(const char* name) const {
    Screen* screen = editor ? editor : Screen::FindScreen("StageEditor");
    return screen ? screen->GetComp(name) : nullptr;
}

bool EditorStageGroundTileBrush::Checked(const char* name) const {
    return ScreenManager::Instance().GetCheckboxValue(Comp(name), false);
}

StageCell* EditorStageGroundTileBrush::CellUnder(const Stage* stage, float x, float y) {
    return stage && stage->IsPositionInsideStage(x, y) ? stage->GetCellAtPosition(x, y) : nullptr;
}

int EditorStageGroundTileBrush::ClampSpan(double value) {
    if (!(value >= 1.0)) return 1;  // NaN too
    if (value >= static_cast<double>(kMaxSpan)) return kMaxSpan;
    return static_cast<int>(value);
}

int EditorStageGroundTileBrush::ParseSpan(const char* text) {
    if (!text || !*text) return 1;
    // Read as a floating value so that any number of digits stays in range before the clamp.
    return ClampSpan(std::trunc(strtod(text, nullptr)));
}

int EditorStageGroundTileBrush::SpanFromDrag(float start, float end) {
    return ClampSpan(std::round(std::fabs(start - end) / kCellSize));  // half away from zero
}

int EditorStageGroundTileBrush::GetSpanX() const {
    UIComp* comp = Comp("GroundTileBrush_span_x");
    return comp ? ParseSpan(ScreenManager::Instance().GetCompText(comp, "").c_str()) : 1;
}

int EditorStageGroundTileBrush::GetSpanY() const {
    UIComp* comp = Comp("GroundTileBrush_span_y");
    return comp ? ParseSpan(ScreenManager::Instance().GetCompText(comp, "").c_str()) : 1;
}

void EditorStageGroundTileBrush::SetSpans(int span_x, int span_y) {
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCompText(Comp("GroundTileBrush_span_x"), "%d", ClampSpan(span_x));
    screens.SetCompText(Comp("GroundTileBrush_span_y"), "%d", ClampSpan(span_y));
}

float EditorStageGroundTileBrush::ReadHeight() {
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* field = Comp("GroundTileBrush_z");
    height = field ? static_cast<float>(atof(screens.GetCompText(field, "0").c_str())) : 0.0f;
    screens.SetCompText(field, "%.0f", static_cast<double>(height));
    return height;
}

bool EditorStageGroundTileBrush::HandleSizeInput(const dr_event_t* event) {
    if (!event) return false;
    const int32_t type = event->type;
    if (IsPointerEvent(type)) {
        ReadHeight();
        if (!KeyHeld(kKeyShift)) {
            dragging = false;
            return false;
        }
        Stage* stage = Stage::GetActive();
        if (!stage) return true;
        const vec3_t ground = stage->ProjectScreenPointToGround(static_cast<float>(event->pointer.x),
                                                                static_cast<float>(event->pointer.y), 0.0f);
        if (type == DR_EVENT_POINTER_DOWN && !dragging) {
            dragging = true;
            drag_start[0] = ground.x;
            drag_start[1] = ground.y;
        }
        if (type == DR_EVENT_POINTER_UP) {
            dragging = false;
            return true;
        }
        if (!dragging) return true;
        SetSpans(SpanFromDrag(drag_start[0], ground.x), SpanFromDrag(drag_start[1], ground.y));
        return true;
    }
    if (type == DR_EVENT_MOUSE_WHEEL) {
        if (!KeyHeld(kKeyShift)) return true;
        const int step = event->pointer.wheel_delta / 120;  // truncated toward zero
        SetSpans(ClampSpan(static_cast<double>(GetSpanX()) + step), ClampSpan(static_cast<double>(GetSpanY()) + step));
        return true;
    }
    return false;
}

void EditorStageGroundTileBrush::PaintCell(GroundTileType* type, bool erase, float x, float y) {
    Stage* stage = Stage::GetActive();
    StageCell* cell = CellUnder(stage, x, y);
    if (!cell) return;
    if (type) {
        if (Checked("GroundTileBrush_affects_tile_bitmap")) SetCellType(cell->x, cell->y, type);
        if (Checked("GroundTileBrush_set_z")) stage->SetGroundTileZ(cell->x, cell->y, height);
        if (Checked("GroundTileBrush_weld_tiles")) stage->WeldGroundVerticesOfCell(cell->x, cell->y);
    } else {
        if (Checked("GroundTileBrush_affects_tile_bitmap") || erase) cell->tile_type = nullptr;
        cell->tile_angle = 0.0f;
        cell->tile_scale = 1.0f;
        for (float& channel : cell->colour) channel = 1.0f;
        const float centre_x = (static_cast<float>(cell->x) + 0.5f) * kCellSize;
        const float centre_y = (static_cast<float>(cell->y) + 0.5f) * kCellSize;
        if (StageChunk* chunk = stage->GetChunkAtPosition(centre_x, centre_y)) chunk->MarkDirty(CHUNK_DIRTY_ALL);
    }
    stage->decal_sweep_pending = true;
}

void EditorStageGroundTileBrush::SetCellType(int32_t cell_x, int32_t cell_y, GroundTileType* type) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    Stage* stage = Stage::GetActive();
    if (type) {
        if (vm) {
            const SQInteger top = scripts.BeginCall(vm, "SetGroundTile");
            sq_pushinteger(vm, cell_x);
            sq_pushinteger(vm, cell_y);
            sq_pushstring(vm, type->id.c_str(), -1);
            scripts.CallFunction(vm, 3);
            sq_settop(vm, top);
        }
    } else if (scripts.HasFunction(vm, "RemoveGroundTile")) {
        const SQInteger top = scripts.BeginCall(vm, "RemoveGroundTile");
        sq_pushinteger(vm, cell_x);
        sq_pushinteger(vm, cell_y);
        scripts.CallFunction(vm, 2);
        sq_settop(vm, top);
    } else if (CellExists(stage, cell_x, cell_y)) {
        stage->GetCell(cell_x, cell_y)->tile_type = nullptr;
    }
    // The ground around the cell is rebuilt with its new tile.
    if (stage) stage->MarkCellChanged(cell_x, cell_y);
}

void EditorStageGroundTileBrush::FloodFill(int32_t start_x, int32_t start_y, GroundTileType* type) {
    Stage* stage = Stage::GetActive();
    if (!CellExists(stage, start_x, start_y)) return;
    GroundTileType* old_type = stage->GetCell(start_x, start_y)->tile_type;
    Array<CellCoordinates> stack;
    stack.Add(CellCoordinates{start_x, start_y});
    while (stack.Count() > 0) {
        const CellCoordinates at = stack[stack.Count() - 1];
        stack.RemoveAt(stack.Count() - 1);
        if (!CellExists(stage, at.x, at.y)) continue;
        StageCell* cell = stage->GetCell(at.x, at.y);
        if (cell->tile_type == type || cell->tile_type != old_type) continue;
        SetCellType(at.x, at.y, type);
        // The script may have changed the stage; the cell is looked up again.
        cell = stage->GetCell(at.x, at.y);
        if (!cell || cell->tile_type != type) {
            FrameworkServices::Instance().PrintWarning("%s", kFillWarning);
            return;
        }
        stack.Add(CellCoordinates{at.x, at.y + 1});
        stack.Add(CellCoordinates{at.x, at.y - 1});
        stack.Add(CellCoordinates{at.x + 1, at.y});
        stack.Add(CellCoordinates{at.x - 1, at.y});
    }
}

void EditorStageGroundTileBrush::DrawPreview(float x, float y) {
    Stage* stage = Stage::GetActive();
    if (!stage || !dr || !dr->graphics || !CellUnder(stage, x, y)) return;
    const int span_x = GetSpanX(), span_y = GetSpanY();
    const bool snapped = KeyHeld(kKeyControl);
    const float unit_x = snapped ? static_cast<float>(span_x) * kCellSize : kCellSize;
    const float unit_y = snapped ? static_cast<float>(span_y) * kCellSize : kCellSize;
    const float corner_x = std::round(x / unit_x - 0.5f) * unit_x;
    const float corner_y = std::round(y / unit_y - 0.5f) * unit_y;
    const float width = static_cast<float>(span_x) * kCellSize, depth = static_cast<float>(span_y) * kCellSize;
    draw_values::Color(1.0f, 1.0f, 1.0f);
    if (Checked("GroundTileBrush_set_z")) {
        SetDepth(0.0f);
        draw_values::Alpha(0.1f);
        Rectangle(corner_x, corner_y, width, depth);
        DrawCellOutlines(corner_x, corner_y, 0.5f);
        SetDepth(height);
        draw_values::Alpha(1.0f);
        Rectangle(corner_x, corner_y, width, depth);
        SetDepth(0.0f);
    } else {
        draw_values::Alpha(0.5f);
        SetDepth(0.0f);
        Rectangle(corner_x, corner_y, width, depth);
        DrawCellOutlines(corner_x, corner_y, 0.85f);
    }
    draw_values::Alpha(1.0f);
}

void EditorStageGroundTileBrush::DrawCellOutlines(float corner_x, float corner_y, float alpha) {
    Stage* stage = Stage::GetActive();
    if (!stage || !dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine3D) return;
    const float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const uint32_t colour = static_cast<uint32_t>(clamped * 255.0f + 0.5f) << 24 | 0x00FFFFFFu;
    const int span_x = GetSpanX(), span_y = GetSpanY();
    // Only the spanned cells inside the stage: the others have no ground to follow, and a wide
    // brush would otherwise draw up to a million outlines a frame.
    const int first_j = SpanIndex(-corner_x, span_x), end_j = SpanIndex(stage->width_units - corner_x, span_x);
    const int first_i = SpanIndex(-corner_y, span_y), end_i = SpanIndex(stage->height_units - corner_y, span_y);
    for (int i = first_i; i < end_i; i++) {
        for (int j = first_j; j < end_j; j++) {
            const float x0 = corner_x + kCellSize * static_cast<float>(j) + 1.0f;
            const float y0 = corner_y + kCellSize * static_cast<float>(i) + 1.0f;
            const float x1 = x0 + kCellSize - 2.0f, y1 = y0 + kCellSize - 2.0f;
            const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
            float zs[4];
            for (int k = 0; k < 4; k++) zs[k] = stage->GetGroundZAtPosition(vec3_t{xs[k], ys[k], 0.0f}, kNoGround);
            for (int k = 0; k < 4; k++) {
                const int n = (k + 1) % 4;
                const dr_batch_vertex_t line[2] = {{xs[k], ys[k], zs[k], colour, 0.0f, 0.0f},
                                                   {xs[n], ys[n], zs[n], colour, 0.0f, 0.0f}};
                dr->graphics->DR_Graphics_DrawLine3D(line);
            }
        }
    }
}
