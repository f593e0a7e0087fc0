// The stage map screen: loading, the map image while open, the map drawing, the readout under
// the pointer and the camera jumps by click, drag, wheel and typed coordinates.
#include "framework/editor/screen_stage_editor_map.h"
#include "framework/editor/editor_prompts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/editor_map_drawing.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/physics/collider_model.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_marker.h"

namespace {

const int kButtonLeft = 510;
const int kButtonMiddle = 512;
const int kKeyG = 71;
const int kKeyM = 77;
const float kTransitionSpeed = 4.0f;
// Share of the reference screen the map spans along its longer side.
const float kMapShare = 0.85f;
// Pixels around the map that still count as on it for clicks.
const float kHitMargin = 16.0f;
// Where no cells are loaded the terrain reads this height.
const float kNoTerrainHeight = 10000.0f;
// Longest coordinate text read.
const size_t kMaximumPartLength = 63;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

// The small editor font ("editor/ui/fonts/small.mft"), which the stage editor loads.
dr_font_t* SmallFont() { return GetStageEditorResources().small_font; }

void ResetDrawingState() {
    draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    draw_values::TextAlign(0);
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    Graphics()->DR_Graphics_SetBlend(1);
}

void DrawFrame(float x0, float y0, float x1, float y1) {
    draw_values::Line(x0, y0, x1, y0);
    draw_values::Line(x1, y0, x1, y1);
    draw_values::Line(x1, y1, x0, y1);
    draw_values::Line(x0, y1, x0, y0);
}

// A chunk's own map image counts once it is a real image that has finished loading.
bool HasLoadedChunkImage(const StageChunk* chunk) {
    const dr_bitmap_t* image = chunk ? chunk->map_image : nullptr;
    return image && image->name && strcmp(image->name, "!NONE") != 0 && !image->busy;
}

// The marker's trigger shape as a collider outline centred at its origin.
void BuildMarkerCollider(const SOMarker* marker, ColliderModel* collider) {
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    if (marker->collider.kind == MarkerCollider::kBox) {
        collider->SetBox(centre, marker->collider.box_size);
    } else {
        collider->SetCylinder(centre, marker->collider.radius, marker->collider.height);
    }
}

// The decimal value of the part, or the fallback for a part too long to read.
float ReadPart(const std::string& part, float fallback) {
    if (part.size() > kMaximumPartLength) return fallback;
    return static_cast<float>(atof(part.c_str()));
}

}  // namespace

bool ParseMapJumpText(const char* text, float* x, float* y) {
    if (!text || !*text || !x || !y) return false;
    const std::string answer = text;
    char separator = 0;
    for (char candidate : {',', ' ', ';'}) {
        if (answer.find(candidate) != std::string::npos) {
            separator = candidate;
            break;
        }
    }
    if (!separator) {
        *x = ReadPart(answer, *x);
        return true;
    }
    const size_t first = answer.find(separator);
    *x = ReadPart(answer.substr(0, first), *x);
    const size_t next = answer.find(separator, first + 1);
    const size_t end = next == std::string::npos ? answer.size() : next;
    *y = ReadPart(answer.substr(first + 1, end - first - 1), *y);
    return true;
}

ScreenStageEditorMap::ScreenStageEditorMap() { SetName(kName); }

ScreenStageEditorMap::~ScreenStageEditorMap() = default;

bool ScreenStageEditorMap::OnLoad() {
    FrameworkServices& framework = FrameworkServices::Instance();
    framework.DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenStageEditorMap::OnDraw() {
    DrawComponents();
    if (!Graphics()) return;
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    Graphics()->DR_Graphics_SetBlend(1);
}

void ScreenStageEditorMap::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Map") || comp->type != UICompMarker::kType || !Graphics()) return;
    if (!Stage::GetActive()) return;
    DrawMap(comp);
    DrawPointerReadout();
}

void ScreenStageEditorMap::GetMapSize(const Stage* stage, float* width, float* height) {
    const ScreenManager& screens = Screens();
    *width = *height = 0.0f;
    if (!stage || stage->width_units <= 0 || stage->height_units <= 0) return;
    const float aspect = static_cast<float>(stage->width_units) / static_cast<float>(stage->height_units);
    if (aspect > 1.0f) {
        *width = static_cast<float>(screens.reference_width) * kMapShare;
        *height = *width / aspect;
    } else {
        *height = static_cast<float>(screens.reference_height) * kMapShare;
        *width = aspect * *height;
    }
}

bool ScreenStageEditorMap::ScreenToStage(float screen_x, float screen_y, float* stage_x, float* stage_y) const {
    const UIComp* map = GetComp("Map");
    const Stage* stage = Stage::GetActive();
    if (!map || !stage || map->width_before_scaling <= 0.0f || map->height_before_scaling <= 0.0f) return false;
    // The component's plane: its inverse transform at the component's depth.
    const float* m = map->inverse_transform;
    const float z = map->transform[11];
    const float local_x = m[0] * screen_x + m[1] * screen_y + m[2] * z + m[3];
    const float local_y = m[4] * screen_x + m[5] * screen_y + m[6] * z + m[7];
    *stage_x = local_x / map->width_before_scaling * static_cast<float>(stage->width_units);
    *stage_y = local_y / map->height_before_scaling * static_cast<float>(stage->height_units);
    return true;
}

void ScreenStageEditorMap::DrawMap(UIComp* map) {
    Stage* stage = Stage::GetActive();
    dr_graphics_api_t* g = Graphics();
    // 1. The size by the stage's aspect.
    float width = 0.0f, height = 0.0f;
    GetMapSize(stage, &width, &height);
    if (width <= 0.0f || height <= 0.0f) return;
    map->SetSize(width, height);
    map->Refresh();
    // The layout pass would place the resized map only next frame; drawn and hit now.
    map->UpdateTransform();
    // Drawing is in the component's unscaled space.
    width = map->width_before_scaling;
    height = map->height_before_scaling;
    map->PushTransform();
    const float a = map->GetFinalAlpha();
    SOCamera* camera = GetEditorStageCamera();
    const vec3_t at = camera ? camera->GetPosition() : vec3_t{0.0f, 0.0f, 0.0f};

    // 2. The caption.
    ResetDrawingState();
    draw_values::Alpha(a);
    if (dr_font_t* font = SmallFont()) {
        const float text_x = 0.0f, text_y = -18.0f;
        g->DR_Graphics_DrawText(font, &text_x, &text_y, "Size %dx%d - Camera (%0.f,%.0f)", stage->width, stage->height,
                                at.x, at.y);
    }
    // 3. The black field.
    draw_values::Color(0.0f, 0.0f, 0.0f);
    draw_values::Rect(0.0f, 0.0f, width, height);

    // 4. The stage's map image, then the chunks' own images over their tiles.
    draw_values::Alpha(a * 0.85f);
    const int32_t chunks_x = std::max(stage->chunks_x, 1), chunks_y = std::max(stage->chunks_y, 1);
    const float tile_w = width / static_cast<float>(chunks_x), tile_h = height / static_cast<float>(chunks_y);
    if (map_image) {
        draw_values::Color(0.75f, 0.75f, 0.75f);
        DrawMapImageQuad(map_image, 0.0f, 0.0f, width, height);
    }
    draw_values::Color(1.0f, 1.0f, 1.0f);
    for (int32_t cy = 0; cy < stage->chunks_y; cy++) {
        for (int32_t cx = 0; cx < stage->chunks_x; cx++) {
            StageChunk* chunk = stage->GetChunk(cx, cy);
            if (!HasLoadedChunkImage(chunk)) continue;
            DrawMapImageQuad(chunk->map_image, cx * tile_w, cy * tile_h, (cx + 1) * tile_w, (cy + 1) * tile_h);
        }
    }

    // 5. The markers' outlines, stage units scaled onto the map.
    const float scale = width / static_cast<float>(stage->width_units);
    draw_values::Color(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        SOMarker* marker = static_cast<SOMarker*>(stage->GetStageObject(SO_TYPE_MARKER, i));
        if (!marker) continue;
        const vec3_t position = GetStagePosition(marker);
        ColliderModel collider;
        BuildMarkerCollider(marker, &collider);
        const float transform[16] = {
            scale, 0.0f, 0.0f, scale * position.x, 0.0f, scale, 0.0f, scale * position.y, 0.0f, 0.0f, scale, 0.0f, 0.0f,
            0.0f,  0.0f, 1.0f};
        collider.DebugDraw(0xFF00FF00u, transform);
    }

    // 6. The chunk grid by load state.
    draw_values::Alpha(a * 0.5f);
    const float pixel = 1.0f / map->GetUIScaleFactor();
    for (int32_t cy = 0; cy < stage->chunks_y; cy++) {
        for (int32_t cx = 0; cx < stage->chunks_x; cx++) {
            const StageChunk* chunk = stage->GetChunk(cx, cy);
            const bool loaded = chunk && chunk->loaded && chunk->state == CHUNK_STATE_LOADED;
            if (loaded && (chunk->dirty & CHUNK_DIRTY_OBJECTS)) {
                draw_values::Color(1.0f, 0.2f, 0.2f);
            } else if (loaded) {
                draw_values::Color(1.0f, 1.0f, 1.0f);
            } else {
                draw_values::Color(0.5f, 0.5f, 0.5f);
            }
            DrawFrame(cx * tile_w + pixel, cy * tile_h + pixel, (cx + 1) * tile_w, (cy + 1) * tile_h);
        }
    }

    // 7. What the stage camera sees of the ground.
    draw_values::Alpha(a);
    if (camera) {
        draw_values::Color(0.3f, 0.7f, 1.0f);
        vec3_t corners[4];
        camera->GetScreenCornersOnPlane(corners, 0.0f);
        const int order[5] = {0, 1, 3, 2, 0};
        for (int i = 0; i < 4; i++) {
            const vec3_t& p = corners[order[i]];
            const vec3_t& q = corners[order[i + 1]];
            draw_values::Line(p.x * scale, p.y * scale, q.x * scale, q.y * scale);
        }
    }

    // 8. The border.
    draw_values::Color(1.0f, 1.0f, 1.0f);
    DrawFrame(0.0f, 0.0f, width, height);
    map->PopTransform();
}

void ScreenStageEditorMap::DrawPointerReadout() {
    ScreenManager& screens = Screens();
    Stage* stage = Stage::GetActive();
    const float px = screens.pointers[0].position[0], py = screens.pointers[0].position[1];
    float x = 0.0f, y = 0.0f;
    if (!ScreenToStage(px, py, &x, &y) || !stage->IsPositionInsideStage(x, y)) return;
    ResetDrawingState();
    screens.ResetLineWidth();
    draw_values::Alpha(transition_phase);
    draw_values::Rect(px - 2.0f, py - 2.0f, 4.0f, 4.0f);
    String text;
    text.AssignFormat("Pos %.0f %.0f", x, y);
    const int32_t chunk_index = stage->GetChunkIndexAtPosition(x, y);
    if (const StageChunk* chunk = stage->GetChunk(chunk_index)) {
        text.AppendFormat("\nChunk #%d: %d-%d", chunk_index, chunk->grid_x, chunk->grid_y);
    }
    if (const StageCell* cell = stage->GetCellAtPosition(x, y)) text.AppendFormat("\nCell %d-%d", cell->x, cell->y);
    dr_font_t* font = SmallFont();
    if (!font) return;
    const float text_y = py + 20.0f;
    Graphics()->DR_Graphics_DrawText(font, &px, &text_y, "%s", text.c_str());
}

void ScreenStageEditorMap::OnEnter() {
    SOCamera* camera = GetEditorStageCamera();
    camera_height = std::max(kMinimumCameraHeight, camera ? -camera->GetPosition().z : 0.0f);
    Stage* stage = Stage::GetActive();
    if (map_image || !stage) return;
    const String path = stage->GetMapImageFilePath();
    if (path.IsEmpty() || !dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists) return;
    if (!dr->fs->DR_FileSystem_FileExists(path.c_str())) return;
    map_image = FrameworkServices::Instance().asset_manager.LoadBitmapAsync(path.c_str());
}

void ScreenStageEditorMap::OnLeave() {
    if (!map_image) return;
    FrameworkServices::Instance().asset_manager.ReleaseBitmap(map_image);
    map_image = nullptr;
}

void ScreenStageEditorMap::Leave() { Screens().PopScreen(this); }

void ScreenStageEditorMap::OnBackAction() { Leave(); }

bool ScreenStageEditorMap::OnClick(UIComp* comp) {
    if (Named(comp, "Close")) {
        Leave();
        return true;
    }
    // "SelectCreatorScript" does nothing here.
    return false;
}

void ScreenStageEditorMap::JumpTo(float x, float y) {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    const float terrain = stage->GetTerrainHeightAtPosition(vec3_t{x, y, 0.0f}, kNoTerrainHeight);
    const vec3_t point = {x, y, std::min(terrain, 0.0f) - camera_height};
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->SetCameraTarget(point);
    if (SOCamera* camera = GetEditorStageCamera()) stage->SetStageObjectPosition(camera, point);
}

void ScreenStageEditorMap::AskForJump() {
    SOCamera* camera = GetEditorStageCamera();
    const vec3_t at = camera ? camera->GetPosition() : vec3_t{0.0f, 0.0f, 0.0f};
    char offered[96];
    snprintf(offered, sizeof offered, "%.0f,%.0f", at.x, at.y);
    EditorAskValue("EditValue: Jump to coordinate", offered, [this, at](const char* answer) {
        float x = at.x, y = at.y;
        if (ParseMapJumpText(answer, &x, &y)) JumpTo(x, y);
    });
}

bool ScreenStageEditorMap::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    switch (event->type) {
        case DR_EVENT_POINTER_DOWN:
        case DR_EVENT_POINTER_MOVE: {
            const bool dragging = IsEditorKeyHeld(kButtonLeft) || IsEditorKeyHeld(kButtonMiddle);
            if (event->type == DR_EVENT_POINTER_MOVE && !dragging) return false;
            const float px = static_cast<float>(event->pointer.x), py = static_cast<float>(event->pointer.y);
            const UIComp* map = GetComp("Map");
            float x = 0.0f, y = 0.0f;
            if (map && map->ContainsPointWithRadius(px, py, kHitMargin) && ScreenToStage(px, py, &x, &y)) JumpTo(x, y);
            return true;
        }
        case DR_EVENT_MOUSE_WHEEL: {
            const float notches = -static_cast<float>(event->pointer.wheel_delta) / 120.0f;
            camera_height += notches * std::max(std::fabs(camera_height * 0.1f), 10.0f);
            if (SOCamera* camera = GetEditorStageCamera()) {
                const vec3_t at = camera->GetPosition();
                JumpTo(at.x, at.y);
            }
            return false;
        }
        case DR_EVENT_KEY_DOWN:
            if (event->key.key == kKeyM) {
                Leave();
            } else if (event->key.key == kKeyG) {
                AskForJump();
            }
            return true;
        case DR_EVENT_KEY_UP:
            return true;
        default:
            return false;
    }
}
