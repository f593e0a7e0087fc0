// The stage editor's "Coloring" tab: painting the colouring colour onto actor materials, decals,
// ground tiles and ground vertices, picking a colour from them with ALT, and the preview square.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/editor_coloring_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/actor_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_dropdownlist.h"

namespace {

constexpr int kKeyAlt = 18;
constexpr int kButtonLeft = 510;
constexpr int kButtonRight = 511;
constexpr const char* kMaterialKeyPrefix = "color_material_";
// The far end of the ray cast into the actors' models: the pointer's point on this plane.
constexpr float kRayPlaneHeight = 5000.0f;
constexpr float kVertexPaintRadius = 20.0f;
constexpr float kPreviewSide = 12.0f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

EditorColoringPalette* FindColoringPalette(const Array<EditorPalette*>& palettes) {
    return FindPalette<EditorColoringPalette>(palettes, "ColoringPalette");
}

// The selected line of "Coloring_Mode"; empty without the drop-down or a selected line.
String ColoringMode(const ScreenStageEditor* editor) {
    UIComp* comp = editor->GetComp("Coloring_Mode");
    if (!comp || comp->type != UICompDropDownList::kType) return String();
    const UICompDropDownList::Line* line = static_cast<UICompDropDownList*>(comp)->GetSelectedLine();
    return line ? line->id : String();
}

bool Is(const String& text, const char* wanted) { return strcmp(text.c_str(), wanted) == 0; }

// The inverse of an affine row-major matrix (translation in 3, 7, 11); false when singular.
bool InvertAffine(const float* m, float* out) {
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (std::fabs(det) < 1e-12f) return false;
    const float k = 1.0f / det;
    const float r[9] = {(e * i - f * h) * k, (c * h - b * i) * k, (b * f - c * e) * k,
                        (f * g - d * i) * k, (a * i - c * g) * k, (c * d - a * f) * k,
                        (d * h - e * g) * k, (b * g - a * h) * k, (a * e - b * d) * k};
    for (int row = 0; row < 3; row++) {
        out[row * 4 + 0] = r[row * 3 + 0];
        out[row * 4 + 1] = r[row * 3 + 1];
        out[row * 4 + 2] = r[row * 3 + 2];
        out[row * 4 + 3] = -(r[row * 3 + 0] * m[3] + r[row * 3 + 1] * m[7] + r[row * 3 + 2] * m[11]);
    }
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
    return true;
}

// The matrix the model renderers draw the actor's model with: the actor's world matrix, then its
// render scale and offset, lifted by its ground offset.
void ModelMatrix(const SOActor* actor, float* out) {
    const float* w = actor->transform.world_matrix;
    const float s = actor->render_scale;
    const float* o = actor->render_offset;
    const float m[16] = {s, 0, 0, o[0], 0, s, 0, o[1], 0, 0, s, o[2], 0, 0, 0, 1};
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += w[r * 4 + k] * m[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
    out[11] += GetActorGroundOffset(actor);
}

// The nearest hit of the segment on the actors' model surfaces, each tested in the frame its
// model is drawn in; the surface index of the hit goes to part (-1 for none).
SOActor* RayCastActorModels(Stage* stage, const vec3_t& from, const vec3_t& to, int* part) {
    *part = -1;
    SOActor* nearest = nullptr;
    float best = FLT_MAX;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        const Model* model = actor ? actor->model_renderable.model : nullptr;
        if (!model) continue;
        // Every surface keeps its place, so the index found is the model's surface index.
        std::vector<TriangleSurface> surfaces;
        for (const ModelSurface* surface : model->surfaces) {
            const bool usable = surface && surface->positions && surface->indices;
            surfaces.push_back({usable ? surface->positions : nullptr, usable ? surface->vertex_count : 0,
                                usable ? surface->indices : nullptr, usable ? surface->index_count : 0});
        }
        if (surfaces.empty()) continue;
        float matrix[16], inverse[16];
        ModelMatrix(actor, matrix);
        if (!InvertAffine(matrix, inverse)) continue;
        const TriangleModel triangles = {surfaces.data(), static_cast<int>(surfaces.size())};
        vec3_t point, normal;
        int surface_index = -1;
        if (!IntersectSegmentModelSurface(&triangles, TransformPoint(inverse, from), TransformPoint(inverse, to),
                                          &point, &normal, &surface_index)) {
            continue;
        }
        const vec3_t hit = TransformPoint(matrix, point);
        const float dx = hit.x - from.x, dy = hit.y - from.y, dz = hit.z - from.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        if (distance >= best) continue;
        best = distance;
        nearest = actor;
        *part = surface_index;
    }
    return nearest;
}

// The material a surface of the actor draws with (its override, else the model's own).
ModelSurfaceMaterial* SurfaceMaterial(SOActor* actor, int index) {
    ActorModelRenderable& renderable = actor->model_renderable;
    if (ModelInstanceRecord* record = renderable.GetRecord(index)) {
        if (record->material) return record->material;
    }
    const Model* model = renderable.model;
    if (!model || index < 0 || index >= model->surfaces.Count() || !model->surfaces[index]) return nullptr;
    return model->surfaces[index]->material;
}

// The actor's renderer takes its material colours again and its chunk is to be saved.
void RefreshColouredActor(Stage* stage, SOActor* actor) {
    if (actor->actor_type && actor->actor_type->renderer) actor->actor_type->renderer->ApplyMaterialOverrides(actor);
    stage->MarkStageObjectChunkModified(actor);
}

// The ground around the cell is drawn again: its chunk is to be saved and the terrain of it
// and of its neighbours is rebuilt.
void RefreshGroundAroundCell(Stage* stage, StageCell* cell) {
    const float size = static_cast<float>(Stage::GetCellSize());
    const float x = (static_cast<float>(cell->x) + 0.5f) * size, y = (static_cast<float>(cell->y) + 0.5f) * size;
    if (StageChunk* chunk = stage->GetChunkAtPosition(x, y)) chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    stage->MarkCellChanged(cell);
}

void CopyColour(const float* from, float* to) { memcpy(to, from, 4 * sizeof(float)); }

}  // namespace

bool ScreenStageEditor::HandleColoringTabInput(const dr_event_t* event) {
    Stage* stage = Stage::GetActive();
    if (!event || !stage) return true;
    if (event->type != DR_EVENT_POINTER_DOWN && event->type != DR_EVENT_POINTER_MOVE) return true;
    const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
    if (IsPointOverEditorUI(x, y)) return true;
    const bool left = IsEditorKeyHeld(kButtonLeft) || event->pointer.button_key == kButtonLeft;
    const bool right = IsEditorKeyHeld(kButtonRight) || event->pointer.button_key == kButtonRight;
    if (!left && !right) return true;

    const bool pick = IsEditorKeyHeld(kKeyAlt);
    EditorColoringPalette* palette = FindColoringPalette(palettes);
    // Without a paint item (the right button, or nothing selected) painting resets to white.
    const bool paint_item = left && palette && palette->GetSelectedEntry();
    selection.PickUnderPointer(x, y);
    const String mode = ColoringMode(this);
    StageObject* hovered = static_cast<StageObject*>(selection.hovered.Get());

    if (Is(mode, "STAGE_OBJECTS") && hovered) {
        if (hovered->IsType(SO_TYPE_ACTOR)) {
            SOActor* actor = static_cast<SOActor*>(hovered);
            int part = -1;
            SOCamera* camera = stage->active_camera ? stage->active_camera : stage->base_camera;
            if (camera) {
                const vec3_t eye = camera->GetPosition();
                const vec3_t far_point = stage->ProjectScreenCoordinatesToPlane(x, y, kRayPlaneHeight);
                // Only a part of the hovered actor's own model is one of its materials.
                if (RayCastActorModels(stage, eye, far_point, &part) != actor) part = -1;
            }
            if (actor->model_renderable.model && part >= 0 && part < actor->model_renderable.SurfaceCount()) {
                ModelSurfaceMaterial* material = SurfaceMaterial(actor, part);
                if (!material || !material->tags.HasTag(TagRegistry::GetTagById("COLORABLE"))) return true;
                if (!paint_item) return true;
                const String key = String::Format("%s%s", kMaterialKeyPrefix, material->name.c_str());
                if (pick) {
                    const color_t current = {coloring_color[0], coloring_color[1], coloring_color[2],
                                             coloring_color[3]};
                    const color_t picked = actor->key_values.GetKeyValueColor(key.c_str(), current);
                    coloring_color[0] = picked.r, coloring_color[1] = picked.g;
                    coloring_color[2] = picked.b, coloring_color[3] = picked.a;
                    return true;
                }
                KeyValueColor* value = actor->key_values.SetKeyValueColor(
                    key.c_str(), coloring_color[0], coloring_color[1], coloring_color[2], coloring_color[3]);
                if (value) value->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
                RefreshColouredActor(stage, actor);
                return true;
            }
            // No material under the pointer: every material colour of the actor at once.
            bool changed = false;
            for (int i = actor->key_values.GetCount() - 1; i >= 0; i--) {
                KeyValue* value = actor->key_values.GetKeyValueAt(i);
                const char* key = value ? value->GetName() : nullptr;
                if (!value || value->GetType() != KEY_VALUE_TYPE_COLOR || !key ||
                    strncmp(key, kMaterialKeyPrefix, strlen(kMaterialKeyPrefix)) != 0) {
                    continue;
                }
                KeyValueColor* colour = static_cast<KeyValueColor*>(value);
                if (pick) {
                    coloring_color[0] = colour->red, coloring_color[1] = colour->green;
                    coloring_color[2] = colour->blue, coloring_color[3] = colour->alpha;
                    continue;
                }
                const String before = value->ToString();
                if (paint_item) {
                    colour->red = coloring_color[0], colour->green = coloring_color[1];
                    colour->blue = coloring_color[2], colour->alpha = coloring_color[3];
                } else {
                    // Back to the type's colour; white, the renderer's neutral tint, where the
                    // type has none.
                    const KeyValue* type_value =
                        actor->actor_type ? actor->actor_type->custom_key_values.FindKeyValue(key) : nullptr;
                    if (type_value) {
                        value->FromString(type_value->ToString().c_str());
                    } else {
                        colour->red = colour->green = colour->blue = colour->alpha = 1.0f;
                    }
                }
                if (strcmp(before.c_str(), value->ToString().c_str()) != 0) changed = true;
            }
            if (changed) RefreshColouredActor(stage, actor);
        } else if (hovered->IsType(SO_TYPE_DECAL)) {
            SODecal* decal = static_cast<SODecal*>(hovered);
            if (pick) {
                CopyColour(decal->color, coloring_color);
            } else {
                CopyColour(paint_item ? coloring_color : kWhite, decal->color);
                decal->rebuild_pending = 1;
                const float* p = decal->transform.stage_position;
                stage->MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], p[2]}, CHUNK_DIRTY_DECALS);
                decal->UpdateTransform();
            }
        }
        return true;
    }

    if (Is(mode, "GROUND_PER_TILE")) {
        const vec3_t ground = stage->ProjectScreenPointToGround(x, y, 0.0f);
        StageCell* cell = stage->GetCellAtPosition(ground.x, ground.y);
        if (!cell) return true;
        if (pick) {
            CopyColour(cell->colour, coloring_color);
        } else {
            const float* colour = paint_item ? coloring_color : kWhite;
            CopyColour(colour, cell->colour);
            const uint32_t packed = PackCellColour(colour[0], colour[1], colour[2], colour[3]);
            for (StageCellVertex& vertex : cell->vertices) vertex.colour = packed;
            const float size = static_cast<float>(Stage::GetCellSize());
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    const int32_t cx = cell->x + dx, cy = cell->y + dy;
                    if (cx < 0 || cy < 0 || cx >= stage->width || cy >= stage->height) continue;
                    const float centre_x = (static_cast<float>(cx) + 0.5f) * size;
                    const float centre_y = (static_cast<float>(cy) + 0.5f) * size;
                    if (StageChunk* chunk = stage->GetChunkAtPosition(centre_x, centre_y)) {
                        chunk->MarkDirty(CHUNK_DIRTY_ALL);
                    }
                }
            }
            stage->RequestDecalSweep();
        }
        RefreshGroundAroundCell(stage, cell);
        return true;
    }

    if (Is(mode, "GROUND_PER_VERTEX")) {
        const vec3_t ground = stage->ProjectScreenPointToGround(x, y, 0.0f);
        if (pick) {
            if (const StageCellVertex* vertex = stage->FindGroundVertexNear(ground)) {
                const uint32_t c = vertex->colour;
                coloring_color[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
                coloring_color[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
                coloring_color[2] = static_cast<float>(c & 0xFF) / 255.0f;
                coloring_color[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
            }
        } else {
            stage->PaintGroundVertexColorAtPosition(ground, coloring_color, kVertexPaintRadius);
        }
    }
    return true;
}

void ScreenStageEditor::DrawColoringPreview() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    Stage* stage = Stage::GetActive();
    EditorColoringPalette* palette = FindColoringPalette(palettes);
    EditorColoringPalette::Entry* entry = palette ? palette->GetSelectedEntry() : nullptr;
    // Nothing to show the colour of without a selected colour.
    if (!g || !stage || !entry) return;
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t ground =
        stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
    const float* c = entry->item.color;
    g->DR_Graphics_SetColor(&c[0], &c[1], &c[2]);
    g->DR_Graphics_SetAlpha(&c[3]);
    const float left = ground.x - kPreviewSide / 2.0f, top = ground.y - kPreviewSide / 2.0f;
    g->DR_Graphics_DrawRect(&left, &top, &kPreviewSide, &kPreviewSide);
}
