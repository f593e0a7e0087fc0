// The stage view overlays: object shapes, the prefab pivot, the painting tabs' previews, the selection and hover
// highlights, key-value handles and the transform lines.
#include "framework/editor/stage_editor_overlays.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

bool HudOn() { return FrameworkServices::Instance().GetSettingBoolean(SETTING_draw_editor_hud); }

SOCamera* ViewCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

void SetDepth(float z) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetDepthDefault(&z);
}

void SetAlpha(float a) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetAlpha(&a);
}

void SetBlendNormal() {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetBlend(1);
}

void FillRect(float x, float y, float width, float height) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_DrawRect(&x, &y, &width, &height);
}

void SetTextAlign(int flags) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetTextAlign(&flags);
}

void SetTextTransformPlain() {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_SetTextTransform) return;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
}

dr_font_t* EditorFont() {
    dr_font_t* font = GetStageEditorResources().small_font;
    return font ? font : ScreenManager::Instance().small_font;
}

vec3_t StagePosition(const StageObject* object) {
    return vec3_t{object->transform.stage_position[0], object->transform.stage_position[1],
                  object->transform.stage_position[2]};
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The object types whose editor shapes are drawn, in drawing order.
const int32_t kShapeTypes[] = {SO_TYPE_LIGHT,  SO_TYPE_SOUND_SOURCE, SO_TYPE_MARKER, SO_TYPE_PARTICLE_EMITTER,
                               SO_TYPE_CAMERA, SO_TYPE_ACTOR,        SO_TYPE_DECAL};

}  // namespace

// ---- Shared drawing helpers. ----

uint32_t PackOverlayColour(float red, float green, float blue, float alpha) {
    auto byte = [](float value) {
        const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return static_cast<uint32_t>(clamped * 255.0f);
    };
    return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

uint32_t CurrentOverlayColour() {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_GetColor) return 0xFFFFFFFFu;
    const dr_color_t colour = g->DR_Graphics_GetColor();
    const float alpha = g->DR_Graphics_GetAlpha ? g->DR_Graphics_GetAlpha() : colour.a;
    return PackOverlayColour(colour.r, colour.g, colour.b, alpha);
}

void SetOverlayColour(float red, float green, float blue, float alpha) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    g->DR_Graphics_SetColor(&red, &green, &blue);
    g->DR_Graphics_SetAlpha(&alpha);
}

void DrawOverlayLine3D(const vec3_t& from, const vec3_t& to, uint32_t argb) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_DrawLine3D) return;
    const dr_batch_vertex_t line[2] = {{from.x, from.y, from.z, argb, 0.0f, 0.0f},
                                       {to.x, to.y, to.z, argb, 0.0f, 0.0f}};
    g->DR_Graphics_DrawLine3D(line);
}

void DrawOverlayCircle(float x, float y, float radius, int segments) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_DrawLine || segments <= 0) return;
    const float step = 6.2831853f / static_cast<float>(segments);
    for (int i = 0; i < segments; i++) {
        const float x0 = x + radius * std::cos(step * static_cast<float>(i));
        const float y0 = y + radius * std::sin(step * static_cast<float>(i));
        const float x1 = x + radius * std::cos(step * static_cast<float>(i + 1));
        const float y1 = y + radius * std::sin(step * static_cast<float>(i + 1));
        g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
}

int OverlayCircleSegments(float radius) {
    const int segments = static_cast<int>(radius * 0.5f + 10.0f);
    return segments > 512 ? 512 : segments;
}

// ---- The object summary of a chunk. ----

String FormatStageObjectCounts(const Array<StageObject*> lists[8]) {
    std::string text;
    for (int type = 0; lists && type < 8; type++) {
        if (lists[type].Count() == 0) continue;
        char part[64];
        snprintf(part, sizeof part, "%d %sS, ", lists[type].Count(), StageObject::TypeToString(type));
        text += part;
    }
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
    if (text.empty()) text = "No objects";
    return String(text.c_str());
}

// ---- The overlay pass. ----

void ScreenStageEditor::DrawStageOverlays() {
    dr_graphics_api_t* g = Graphics();
    Stage* stage = Stage::GetActive();
    SOCamera* camera = ViewCamera(stage);
    if (!g || !stage || !camera) return;
    ScreenManager& screens = ScreenManager::Instance();
    const bool hud = HudOn();
    // 1. The stage camera's view as the world transform, so that pushed object matrices combine
    // with it.
    camera->UpdateView();
    g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(camera->projection_matrix));
    g->DR_Graphics_PushWorldTransform(reinterpret_cast<const dr_matrix4_t*>(camera->view_matrix));
    SetDepth(0.0f);
    // 2.
    DrawStageObjectShapes();
    // 3. The pivot a prefab stage is placed by: the middle of its chunk at height 0.
    if (hud && strstr(stage->filename.c_str() ? stage->filename.c_str() : "", "/prefabs/")) {
        const float a = selection.IsEmpty() ? 1.0f : 0.3f;
        const vec3_t c = {static_cast<float>(stage->chunk_width * Stage::GetCellSize() / 2),
                          static_cast<float>(stage->chunk_height * Stage::GetCellSize() / 2), 0.0f};
        SetOverlayColour(1.0f, 1.0f, 1.0f, a);
        DrawOverlayLine3D(c, vec3_t{c.x, c.y, -500.0f}, CurrentOverlayColour());
        SetDepth(0.0f);
        FillRect(c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
        SetDepth(-500.0f);
        SetTextAlign(DR_ALIGN_LEFT | DR_ALIGN_TOP);
        dr_font_t* font = EditorFont();
        float text_width = 0.0f, text_height = 0.0f;
        if (g->DR_Graphics_GetTextSize) g->DR_Graphics_GetTextSize(font, &text_width, &text_height, "Prefab pivot");
        SetOverlayColour(0.0f, 0.0f, 0.0f, 0.7f * a);
        FillRect(c.x - 2.0f, c.y - 2.0f, text_width + 4.0f, text_height + 4.0f);
        SetOverlayColour(1.0f, 1.0f, 1.0f, a);
        if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &c.x, &c.y, "Prefab pivot");
        SetDepth(0.0f);
    }
    // 4. The painting tabs show their tool's preview; the others the selection and the hover.
    const char* tab = current_tab.c_str() ? current_tab.c_str() : "";
    const bool over_panel = IsPointerOverEditorUI();
    if (strcmp(tab, "Ground") == 0) {
        if (!over_panel) DrawGroundTabPreview();
    } else if (strcmp(tab, "Coloring") == 0) {
        if (!over_panel) DrawColoringPreview();
    } else if (strcmp(tab, "Scripting") == 0) {
        DrawScriptBrushPreview();
    } else if (strcmp(tab, "Walls") == 0) {
        if (!over_panel) DrawWallsPreview();
    } else {
        const bool shown = hud || !selection.IsEmpty();
        if (shown) {
            selection.DrawSelection();
            if (selection.Count() == 1) DrawKeyValueHandles(selection.Get(0));
        }
        if (!over_panel) selection.PickUnderPointer(screens.pointers[0].position[0], screens.pointers[0].position[1]);
        StageObject* hovered = GetStageObject(selection.hovered);
        if (shown && hovered) {
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            selection.DrawObjectHighlight(hovered, white);
            const vec3_t at = StagePosition(hovered);
            SetDepth(at.z);
            FillRect(at.x - 1.0f, at.y - 1.0f, 2.0f, 2.0f);
        }
    }
    // 5. The height mode's vertical line through the pivot.
    if (selection.mode == 6 && selection.Get(0)) {
        const vec3_t p = selection.GetPivot();
        g->DR_Graphics_SetRenderState(2, 1);
        DrawOverlayLine3D(vec3_t{p.x, p.y, p.z - 1500.0f}, vec3_t{p.x, p.y, p.z + 1500.0f}, 0xFFFFFFFFu);
        g->DR_Graphics_SetRenderState(2, 0);
    }
    // 6 - 8. Always reached once the transforms are pushed, so the stacks stay balanced.
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_PopProjectionTransform();
    screens.ResetLineWidth();
    selection.DrawPivotLine();
}

void ScreenStageEditor::DrawStageObjectShapes() {
    dr_graphics_api_t* g = Graphics();
    Stage* stage = Stage::GetActive();
    if (!g || !stage) return;
    SetAlpha(1.0f);
    SetBlendNormal();
    SetDepth(0.0f);
    if (!HudOn()) return;
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetFirstDelegate();
    if (delegate) {
        const StageObject* only = selection.Count() == 1 ? selection.Get(0) : nullptr;
        for (int32_t type : kShapeTypes) {
            if (!selection.type_filters[type]) continue;
            for (int i = 0; i < stage->GetNumStageObjectsOfType(type); i++) {
                StageObject* object = stage->GetStageObjectOfType(type, i);
                if (!object || object == stage->active_camera) continue;
                delegate->DrawStageObjectInEditor(object, only == object);
            }
        }
    }
    SetDepth(0.0f);
    SetBlendNormal();
    SetAlpha(1.0f);
}

void ScreenStageEditor::DrawKeyValueHandles(StageObject* object) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !object) return;
    const bool top = ScreenManager::Instance().GetScreenFromTop(0) == this;
    const vec3_t at = StagePosition(object);
    dr_font_t* font = EditorFont();
    const KeyValueStore& values = object->key_values;
    for (int i = 0; i < values.GetCount(); i++) {
        KeyValue* value = values.GetKeyValueAt(i);
        if (!value) continue;
        const char* name = value->GetName() ? value->GetName() : "";
        switch (value->GetType()) {
            case KEY_VALUE_TYPE_PATH: {
                const PathData& path = static_cast<KeyValuePath*>(value)->path;
                const float* matrix = path.relative_coordinates ? object->transform.world_matrix : kIdentity;
                path.DrawDebug(matrix, top);
                if (path.nodes.Count() == 0) break;
                const PathNode& node = path.nodes[0];
                const vec3_t p = TransformPoint(matrix, vec3_t{node.x, node.y, node.z});
                DrawOverlayLine3D(p, at, PackOverlayColour(1.0f, 0.0f, 1.0f, 63.0f / 255.0f));
                SetDepth(p.z);
                SetTextAlign(DR_ALIGN_CENTER);
                SetTextTransformPlain();
                SetOverlayColour(1.0f, 0.0f, 1.0f, 1.0f);
                FillRect(p.x - 3.5f, p.y - 3.5f, 7.0f, 7.0f);
                const float text_y = p.y + 10.0f;
                if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &p.x, &text_y, "%s", name);
                break;
            }
            case KEY_VALUE_TYPE_POSITION: {
                const KeyValuePosition* position = static_cast<KeyValuePosition*>(value);
                const vec3_t p = {position->x, position->y, position->z};
                DrawOverlayLine3D(at, p, PackOverlayColour(1.0f, 0.0f, 1.0f, 127.0f / 255.0f));
                SetDepth(p.z);
                SetTextAlign(DR_ALIGN_CENTER);
                SetOverlayColour(1.0f, 0.0f, 1.0f, 1.0f);
                FillRect(p.x - 2.0f, p.y - 2.0f, 5.0f, 5.0f);
                const float text_y = p.y + 20.0f;
                if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &p.x, &text_y, "%s", name);
                break;
            }
            case KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE: {
                const StageObject* target =
                    static_cast<StageObject*>(static_cast<KeyValueStageObjectReference*>(value)->GetStageObject());
                if (!target) break;
                const vec3_t p = StagePosition(target);
                DrawOverlayLine3D(at, p, PackOverlayColour(1.0f, 0.0f, 1.0f, 127.0f / 255.0f));
                SetDepth(p.z);
                SetTextAlign(DR_ALIGN_CENTER);
                SetAlpha(1.0f);
                if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &p.x, &p.y, "%s", name);
                break;
            }
            default:
                break;
        }
    }
}

void ScreenStageEditor::DrawStageBounds() {
    dr_graphics_api_t* g = Graphics();
    Stage* stage = Stage::GetActive();
    if (!g || !stage) return;
    ScreenManager& screens = ScreenManager::Instance();
    // Screen space: the default projection and no view.
    g->DR_Graphics_PushProjectionTransform(nullptr);
    g->DR_Graphics_PushViewTransform(nullptr);
    SetTextTransformPlain();
    SetTextAlign(DR_ALIGN_LEFT | DR_ALIGN_TOP);
    SetOverlayColour(1.0f, 1.0f, 1.0f, 1.0f);
    SetBlendNormal();
    screens.ResetLineWidth();
    const float* box = stage->world_bounds;
    const vec3_t a = stage->ProjectStagePointToScreen(vec3_t{box[0], box[1], box[2]});
    const vec3_t b = stage->ProjectStagePointToScreen(vec3_t{box[3], box[4], box[5]});
    g->DR_Graphics_DrawLine(&a.x, &a.y, &b.x, &a.y);
    g->DR_Graphics_DrawLine(&b.x, &a.y, &b.x, &b.y);
    g->DR_Graphics_DrawLine(&b.x, &b.y, &a.x, &b.y);
    g->DR_Graphics_DrawLine(&a.x, &b.y, &a.x, &a.y);
    g->DR_Graphics_PopViewTransform();
    g->DR_Graphics_PopProjectionTransform();
}
