// The ground grid and chunk overlay of the stage view: a grid of the stage's cells that fades
// out with the camera's distance, a frame around each chunk in the colour of its state, chunk
// labels on multichunk stages and the editor cursor's circle.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/models/model.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_overlays.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"

namespace {

constexpr float kCell = 60.0f;
// Ground vertices along a cell's side, minus one.
constexpr int32_t kSubdivisions = 2;
// Beyond this camera distance the grid follows the cells' stored heights only.
constexpr float kFineGridDistance = 2000.0f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

FrameworkServices& Framework() { return FrameworkServices::Instance(); }

SOCamera* ViewCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

void SetDepth(float z) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetDepthDefault(&z);
}

void WhiteLine(float x0, float y0, float z0, float x1, float y1, float z1, float alpha) {
    DrawOverlayLine3D(vec3_t{x0, y0, z0}, vec3_t{x1, y1, z1}, PackOverlayColour(1.0f, 1.0f, 1.0f, alpha));
}

dr_font_t* DeveloperFont() {
    dr_font_t* font = GetEngineResources().small_font;
    return font ? font : ScreenManager::Instance().small_font;
}

// The distance from the camera to the ground point under the screen's middle.
float CentreDistance(const Stage* stage, const SOCamera* camera) {
    const ScreenManager& screens = ScreenManager::Instance();
    const float x = screens.offset_x + SOCamera::ScreenWidth() * 0.5f;
    const float y = screens.offset_y + SOCamera::ScreenHeight() * 0.5f;
    const vec3_t ground = stage->ProjectScreenCoordinatesToPlane(x, y, 0.0f);
    const vec3_t eye = camera->GetPosition();
    const float dx = ground.x - eye.x, dy = ground.y - eye.y, dz = ground.z - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A flat chunk: straight lines at its height, the far edges left to the neighbours and frame.
void DrawFlatGrid(const StageChunk* chunk, float fade, int32_t period) {
    const float z = chunk->terrain_height - 0.5f;
    const float x0 = chunk->origin[0], y0 = chunk->origin[1];
    const float x1 = x0 + kCell * static_cast<float>(chunk->width);
    const float y1 = y0 + kCell * static_cast<float>(chunk->height);
    for (int32_t i = 0; i < chunk->height; i++) {
        const int32_t row = chunk->first_cell_y + i;
        const float y = kCell * static_cast<float>(row);
        WhiteLine(x0, y, z, x1, y, z, fade * (IsGroundGridLineEmphasised(row, period) ? 0.25f : 0.1f));
    }
    for (int32_t j = 0; j < chunk->width; j++) {
        const int32_t column = chunk->first_cell_x + j;
        const float x = kCell * static_cast<float>(column);
        WhiteLine(x, y0, z, x, y1, z, fade * (IsGroundGridLineEmphasised(column, period) ? 0.25f : 0.1f));
    }
}

// Near the camera with no emphasis: every cell's edges through its corner vertices.
void DrawCellEdges(StageChunk* chunk, float fade) {
    if (!chunk->IsLoaded() || !chunk->cells) return;
    const uint32_t colour = PackOverlayColour(1.0f, 1.0f, 1.0f, fade * 0.2f);
    static const int kCorners[5][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    for (int i = 0; i < chunk->width * chunk->height; i++) {
        const StageCell& cell = chunk->cells[i];
        for (int k = 0; k < 4; k++) {
            const StageCellVertex& a = cell.GetVertex(kCorners[k][0], kCorners[k][1]);
            const StageCellVertex& b = cell.GetVertex(kCorners[k + 1][0], kCorners[k + 1][1]);
            DrawOverlayLine3D(vec3_t{a.x, a.y, a.z}, vec3_t{b.x, b.y, b.z}, colour);
        }
    }
}

// Near the camera with emphasis: the vertex grid, following the ground's height.
void DrawVertexGrid(const Stage* stage, const StageChunk* chunk, float fade, int32_t period) {
    const int32_t s = kSubdivisions;
    const float step = kCell / static_cast<float>(s);
    auto height_at = [stage](float x, float y) {
        return stage->GetTerrainHeightAtPosition(vec3_t{x, y, 0.0f}, 0.0f) - 0.5f;
    };
    for (int32_t i = 0; i < s * chunk->height; i++) {
        const int32_t gy = s * chunk->first_cell_y + i;
        const float y = static_cast<float>(60 * gy / s);
        for (int32_t j = 0; j < s * chunk->width; j++) {
            const int32_t gx = s * chunk->first_cell_x + j;
            const float x = static_cast<float>(60 * gx / s);
            const float z = height_at(x, y);
            const float along_x = fade * (IsGroundGridLineEmphasised(gy, period * s) ? 0.35f : 0.2f);
            WhiteLine(x, y, z, x + step, y, height_at(x + step, y), along_x);
            const float along_y = fade * (IsGroundGridLineEmphasised(gx, period * s) ? 0.35f : 0.2f);
            WhiteLine(x, y, z, x, y + step, height_at(x, y + step), along_y);
        }
    }
}

// Far from the camera: the cells at their stored heights, the chunk's first row and column as
// its border (blue while its objects are modified).
void DrawCellGrid(const Stage* stage, const StageChunk* chunk, float fade, int32_t period) {
    const bool modified = (chunk->dirty & CHUNK_DIRTY_OBJECTS) != 0;
    const uint32_t border = modified ? PackOverlayColour(0.0f, 0.0f, 1.0f, fade * 0.95f)
                                     : PackOverlayColour(1.0f, 1.0f, 1.0f, fade * 0.95f);
    for (int32_t i = 0; i < chunk->height; i++) {
        const int32_t y = chunk->first_cell_y + i;
        for (int32_t j = 0; j < chunk->width; j++) {
            const int32_t x = chunk->first_cell_x + j;
            const float z = stage->GetCellHeight(x, y) - 0.5f;
            const vec3_t from = {kCell * static_cast<float>(x), kCell * static_cast<float>(y), z};
            const uint32_t along_x =
                i == 0 ? border
                       : PackOverlayColour(1.0f, 1.0f, 1.0f,
                                           fade * (IsGroundGridLineEmphasised(y, period) ? 0.25f : 0.05f));
            DrawOverlayLine3D(from, vec3_t{from.x + kCell, from.y, z}, along_x);
            const uint32_t along_y =
                j == 0 ? border
                       : PackOverlayColour(1.0f, 1.0f, 1.0f,
                                           fade * (IsGroundGridLineEmphasised(x, period) ? 0.25f : 0.05f));
            DrawOverlayLine3D(from, vec3_t{from.x, from.y + kCell, z}, along_y);
        }
    }
}

}  // namespace

// ---- Grid arithmetic. ----

float GroundGridFade(float distance) {
    const float fade = (5000.0f - distance) * 0.001f;
    return fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
}

bool IsGroundGridLineEmphasised(int32_t line, int32_t period) {
    if (period <= 0) return line == 0;
    return line % period == 0;
}

void GroundGridChunkRange(float view_min, float view_max, int32_t cells_per_chunk, int32_t chunk_count, int32_t* first,
                          int32_t* end) {
    const float chunk_units = kCell * static_cast<float>(cells_per_chunk > 0 ? cells_per_chunk : 1);
    auto clamp = [chunk_count](float value) {
        // Far outside the stage the float is clamped before it becomes an integer.
        if (!(value > 0.0f)) return 0;
        if (value >= static_cast<float>(chunk_count)) return chunk_count;
        return static_cast<int32_t>(value);
    };
    *first = clamp(std::trunc(view_min / chunk_units - 1.0f));
    *end = clamp(std::trunc(view_max / chunk_units + 1.0f));
}

// ---- The overlay. ----

void ScreenStageEditor::DrawGroundGridOverlay() {
    dr_graphics_api_t* g = Graphics();
    Stage* stage = Stage::GetActive();
    SOCamera* camera = ViewCamera(stage);
    FrameworkServices& framework = Framework();
    const bool hud = framework.GetSettingBoolean(SETTING_draw_editor_hud);
    if (!g || !stage || !camera || !hud || !framework.GetSettingBoolean(SETTING_editor_draw_ground_grid)) return;
    // 1.
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetRenderState(2, 1);
    g->DR_Graphics_SetRenderState(4, 0);
    g->DR_Graphics_SetRenderStateValue(1, 0);
    SetDepth(0.01f);
    // 2. The chunks the view covers, with a chunk of margin.
    float box[6];
    camera->GetFrustumBounds(box);
    int32_t first_x = 0, end_x = 0, first_y = 0, end_y = 0;
    GroundGridChunkRange(box[0], box[3], stage->chunk_width, stage->chunks_x, &first_x, &end_x);
    GroundGridChunkRange(box[1], box[4], stage->chunk_height, stage->chunks_y, &first_y, &end_y);
    // 3.
    for (int32_t y = first_y; y < end_y; y++) {
        for (int32_t x = first_x; x < end_x; x++) {
            StageChunk* chunk = stage->GetChunk(x, y);
            if (chunk && chunk->visibility != 0) DrawChunkOverlay(chunk);
        }
    }
    // 4. The editor cursor.
    const vec3_t cursor = stage->editor_cursor;
    if ((cursor.x != 0.0f || cursor.y != 0.0f || cursor.z != 0.0f) && hud) {
        SetDepth(cursor.z);
        SetOverlayColour(1.0f, 1.0f, 1.0f, 1.0f);
        DrawOverlayCircle(cursor.x, cursor.y, 10.0f, 22);
    }
    // 5.
    g->DR_Graphics_SetRenderState(2, 0);
    g->DR_Graphics_SetRenderState(4, 0);
    DrawStageBounds();
}

void ScreenStageEditor::DrawChunkOverlay(StageChunk* chunk) {
    dr_graphics_api_t* g = Graphics();
    Stage* stage = Stage::GetActive();
    SOCamera* camera = ViewCamera(stage);
    if (!g || !stage || !camera || !chunk) return;
    ScreenManager& screens = ScreenManager::Instance();
    // 1.
    const float distance = CentreDistance(stage, camera);
    const float fade = GroundGridFade(distance);
    // 2. On "Walls" the grid is emphasised at the selected tileset's tile size.
    int32_t period = g_stage_editor_grid_square_size;
    if (current_tab.c_str() && strcmp(current_tab.c_str(), "Walls") == 0) period = GetSelectedWallTileSize() / 60;
    // 3.
    if (fade > 0.0f) {
        if (chunk->terrain_flat) {
            DrawFlatGrid(chunk, fade, period);
        } else if (distance < kFineGridDistance && period == 1) {
            DrawCellEdges(chunk, fade);
        } else if (distance < kFineGridDistance) {
            DrawVertexGrid(stage, chunk, fade, period);
        } else {
            DrawCellGrid(stage, chunk, fade, period);
        }
    }
    // 4. The frame's colour by the chunk's state. A chunk marked modified is compared with its
    // file once per change (never while objects are being moved or transformed); when they are
    // equal the mark goes and the frame is yellow for this one frame.
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float alpha = 0.1f;
    if (!chunk->cells) {
        alpha = 0.1f;
    } else if (!chunk->IsLoaded()) {
        alpha = 0.25f;
    } else if (mode == kModeEditCurrentStage) {
        colour[2] = 0.5f;
        alpha = 0.5f;
    } else {
        alpha = 0.5f;
        const bool modified = (chunk->dirty & CHUNK_DIRTY_OBJECTS) != 0;
        bool cleared = false;
        if (modified && !chunk->unsaved && mode == kModeRestartStage && screens.GetScreenFromTop(0) == this &&
            !(selection.mode >= 2 && selection.mode <= 10)) {
            chunk->CheckUnsaved();
            cleared = (chunk->dirty & CHUNK_DIRTY_OBJECTS) == 0;
        }
        if (cleared) {
            colour[2] = 0.0f;
        } else if (modified) {
            colour[1] = colour[2] = 0.0f;
        } else {
            colour[0] = colour[2] = 0.0f;
        }
    }
    SetOverlayColour(colour[0], colour[1], colour[2], alpha);
    // 5. The frame, 3 units inside the chunk's rectangle.
    g->DR_Graphics_SetRenderState(2, 0);
    const float x0 = chunk->origin[0] + 3.0f, y0 = chunk->origin[1] + 3.0f;
    const float x1 = chunk->origin[0] + kCell * static_cast<float>(chunk->width) - 3.0f;
    const float y1 = chunk->origin[1] + kCell * static_cast<float>(chunk->height) - 3.0f;
    g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y0);
    g->DR_Graphics_DrawLine(&x1, &y0, &x1, &y1);
    g->DR_Graphics_DrawLine(&x1, &y1, &x0, &y1);
    g->DR_Graphics_DrawLine(&x0, &y1, &x0, &y0);
    // 6. The label of a chunk of a multichunk stage.
    SetOverlayColour(1.0f, 1.0f, 1.0f, fade * 0.5f);
    if (fade > 0.0f && (stage->chunks_x > 1 || stage->chunks_y >= 2) && g->DR_Graphics_DrawText) {
        dr_font_t* font = DeveloperFont();
        const float scale = 0.75f, zero = 0.0f;
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
        const int align = DR_ALIGN_LEFT | DR_ALIGN_TOP;
        g->DR_Graphics_SetTextAlign(&align);
        const float label_x = chunk->origin[0] + 4.0f, label_y = chunk->origin[1] + 2.0f;
        const String contents = FormatStageObjectCounts(chunk->objects);
        g->DR_Graphics_DrawText(font, &label_x, &label_y, "#%.3d: %d-%d (%s)", chunk->index, chunk->grid_x,
                                chunk->grid_y, contents.c_str());
        if (chunk->IsLoaded() && Framework().GetSettingBoolean(SETTING_verbose_debug_output)) {
            std::string details;
            char line[160];
            snprintf(line, sizeof line, "Optimizations: flat=%d single_color=%d single_tile=%d\n",
                     chunk->terrain_flat ? 1 : 0, chunk->terrain_uniform_color ? 1 : 0,
                     chunk->terrain_single_tile_type ? 1 : 0);
            details += line;
            for (int i = 0; i < chunk->terrain_chunk_count && chunk->terrain_chunks; i++) {
                const TerrainChunk& piece = chunk->terrain_chunks[i];
                snprintf(line, sizeof line, "Terrain %d: flat=%d single_color=%d single_tile=%d triangles %d\n", i,
                         piece.flat ? 1 : 0, piece.uniform_colour ? 1 : 0, piece.single_tile_type ? 1 : 0,
                         piece.ground_model ? piece.ground_model->GetTriangleCount() : 0);
                details += line;
            }
            const float details_y = label_y + 20.0f;
            g->DR_Graphics_DrawText(font, &label_x, &details_y, "%s", details.c_str());
        }
    }
    // 7.
    g->DR_Graphics_SetRenderState(2, 1);
}
