// The selection's drawing in the stage view: the highlights of the selected objects with their
// parent links, the axis cross of a single selection, the selection rectangle, an object's
// highlight by kind and the line from the transform pivot to the pointer.
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/stage_editor_overlays.h"
#include "framework/editor/stage_editor_selection.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

SOCamera* ViewCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

vec3_t StagePosition(const StageObject* object) {
    return vec3_t{object->transform.stage_position[0], object->transform.stage_position[1],
                  object->transform.stage_position[2]};
}

void SetDepth(float z) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetDepthDefault(&z);
}

void SetAlpha(float a) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetAlpha(&a);
}

void Line(float x0, float y0, float x1, float y1) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}

void PushWorld(const float* matrix) {
    if (dr_graphics_api_t* g = Graphics())
        g->DR_Graphics_PushWorldTransform(reinterpret_cast<const dr_matrix4_t*>(matrix));
}

void PopWorld() {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_PopWorldTransform();
}

// An actor whose loaded type draws: its outline through the stage camera's projection pushed a
// little towards the eye, so that it shows over the actor's own surface.
void DrawActorOutline(SOActor* actor, const float* colour) {
    dr_graphics_api_t* g = Graphics();
    Stage* stage = actor->stage ? actor->stage : Stage::GetActive();
    SOCamera* camera = ViewCamera(stage);
    ActorType* type = actor->GetActorType();
    g->DR_Graphics_SetRenderState(2, 1);
    g->DR_Graphics_SetRenderState(4, 1);
    g->DR_Graphics_SetRenderState(0, 0);
    g->DR_Graphics_SetShader(nullptr);
    g->DR_Graphics_SetRenderState(0, 1);
    bool pushed = false;
    if (camera) {
        camera->SetDepthOffset(0.2f);
        g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(camera->projection_matrix));
        camera->SetDepthOffset(0.0f);
        pushed = true;
    }
    g->DR_Graphics_SetRenderState(2, 1);
    g->DR_Graphics_SetRenderState(4, 0);
    const uint32_t argb = PackOverlayColour(colour[0], colour[1], colour[2], colour[3]);
    const int kind = type->collider.type;
    ModelInstance* instance = actor->render_instance;
    if ((kind == ColliderModel::TYPE_MESH || kind == ColliderModel::TYPE_NONE) && instance && instance->model) {
        PushWorld(instance->transform);
        instance->model->DrawWireframe(colour);
        PopWorld();
    } else if (kind == ColliderModel::TYPE_NONE) {
        // The bounds box (min x y z, max x y z) in the highlight's colour.
        SetOverlayColour(colour[0], colour[1], colour[2], colour[3]);
        DrawWireBox(actor->bounds + 4, actor->bounds + 7);
    } else {
        type->collider.DebugDraw(argb, actor->transform.world_matrix);
    }
    if (pushed) g->DR_Graphics_PopProjectionTransform();
    g->DR_Graphics_SetRenderState(2, 0);
    g->DR_Graphics_SetRenderState(4, 0);
    g->DR_Graphics_SetBlend(1);
}

void DrawDecalOutline(SODecal* decal) {
    const uint8_t kind = decal->decal_type ? decal->decal_type->kind : static_cast<uint8_t>(DECAL_KIND_BITMAP);
    if (kind == DECAL_KIND_TEXT || kind == DECAL_KIND_MODEL) {
        const float half_width = (decal->local_box[3] - decal->local_box[0]) * 0.5f;
        const float half_height = (decal->local_box[4] - decal->local_box[1]) * 0.5f;
        PushWorld(decal->transform.world_matrix);
        Line(-half_width, -half_height, half_width, -half_height);
        Line(half_width, -half_height, half_width, half_height);
        Line(half_width, half_height, -half_width, half_height);
        Line(-half_width, half_height, -half_width, -half_height);
        PopWorld();
        return;
    }
    vec3_t corners[4];
    const StageObject* parent = decal->GetParent();
    for (int i = 0; i < 4; i++) {
        const float* p = decal->corners[i].position;
        corners[i] = vec3_t{p[0], p[1], p[2]};
        if (parent) corners[i] = TransformPoint(parent->transform.world_matrix, corners[i]);
    }
    const uint32_t argb = CurrentOverlayColour();
    DrawOverlayLine3D(corners[0], corners[1], argb);
    DrawOverlayLine3D(corners[1], corners[3], argb);
    DrawOverlayLine3D(corners[2], corners[0], argb);
    DrawOverlayLine3D(corners[3], corners[2], argb);
}

}  // namespace

void StageEditorSelection::DrawSelection() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    // 1. The selected objects, each child with a line to its parent.
    const float orange[4] = {1.0f, 0.5647059f, 0.0f, 0.2f};
    for (int i = 0; i < Count(); i++) {
        StageObject* object = Get(i);
        if (!object || !object->HasFlag(SO_FLAG_VISIBLE)) continue;
        DrawObjectHighlight(object, orange);
        if (const StageObject* parent = object->GetParent()) {
            DrawOverlayLine3D(StagePosition(object), StagePosition(parent), 0x7FFFFFFFu);
        }
    }
    // 2. The axes of a single selected object.
    if (Count() == 1) {
        if (const StageObject* only = Get(0)) {
            PushWorld(only->transform.world_matrix);
            const vec3_t origin = {0.0f, 0.0f, 0.0f};
            DrawOverlayLine3D(origin, vec3_t{16.0f, 0.0f, 0.0f}, 0xF2FF0000u);
            DrawOverlayLine3D(origin, vec3_t{0.0f, 16.0f, 0.0f}, 0xF200FF00u);
            DrawOverlayLine3D(origin, vec3_t{0.0f, 0.0f, 16.0f}, 0xF20000FFu);
            PopWorld();
        }
    }
    // 3. The rectangle being dragged out.
    if (mode == 1) {
        const float one = 1.0f, zero = 0.0f;
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        const int align = 0;
        g->DR_Graphics_SetTextAlign(&align);
        SetOverlayColour(1.0f, 1.0f, 1.0f, 1.0f);
        g->DR_Graphics_SetBlend(1);
        SetDepth(rectangle_start[2]);
        const float x0 = std::fmin(rectangle_start[0], rectangle_end[0]);
        const float y0 = std::fmin(rectangle_start[1], rectangle_end[1]);
        const float width = std::fabs(rectangle_start[0] - rectangle_end[0]);
        const float height = std::fabs(rectangle_start[1] - rectangle_end[1]);
        SetAlpha(0.075f);
        g->DR_Graphics_DrawRect(&x0, &y0, &width, &height);
        SetAlpha(0.5f);
        Line(x0, y0, x0 + width, y0);
        Line(x0 + width, y0, x0 + width, y0 + height);
        Line(x0 + width, y0 + height, x0, y0 + height);
        Line(x0, y0 + height, x0, y0);
        SetAlpha(1.0f);
    }
}

void StageEditorSelection::DrawObjectHighlight(StageObject* object, const float* colour) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !object || !colour) return;
    if (object->IsType(SO_TYPE_ACTOR)) {
        SOActor* actor = static_cast<SOActor*>(object);
        const ActorType* type = actor->GetActorType();
        if (type && type->GetLoadState() == ACTOR_TYPE_LOADED && type->renderer) {
            DrawActorOutline(actor, colour);
            return;
        }
        SetOverlayColour(colour[0], colour[1], colour[2], colour[3]);
        const float radius = object->bounds[3];
        DrawOverlayCircle(object->bounds[0], object->bounds[1], radius, OverlayCircleSegments(radius));
        return;
    }
    if (object->IsType(SO_TYPE_DECAL)) {
        SetOverlayColour(colour[0], colour[1], colour[2], colour[3]);
        DrawDecalOutline(static_cast<SODecal*>(object));
        return;
    }
    SetOverlayColour(colour[0], colour[1], colour[2], colour[3]);
    SetDepth(object->bounds[2]);
    DrawOverlayCircle(object->bounds[0], object->bounds[1], 16.0f, 18);
    const float radius = object->bounds[3];
    DrawOverlayCircle(object->bounds[0], object->bounds[1], radius, OverlayCircleSegments(radius));
    SetDepth(0.0f);
}

void StageEditorSelection::DrawPivotLine() {
    dr_graphics_api_t* g = Graphics();
    if (!g || mode < 2 || mode > 6 || !Get(0)) return;
    ScreenManager& screens = ScreenManager::Instance();
    SOCamera* camera = ViewCamera(Stage::GetActive());
    if (!camera) return;
    screens.ResetLineWidth();
    const vec3_t p = camera->ProjectToScreen(GetPivot());
    SetOverlayColour(0.0f, 1.0f, 0.0f, 0.5f);
    Line(p.x, p.y, screens.pointers[0].position[0], screens.pointers[0].position[1]);
}
