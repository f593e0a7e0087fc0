#include "framework/render/actor_renderer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/engine_resources.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

dr_font_t* DefaultFont() { return GetEngineResources().small_font; }

const double kTwoPi = 6.283185307179586;

}  // namespace

ActorRenderer::ActorRenderer(const char* renderer_id, int32_t renderer_type) : type(renderer_type) {
    id.Assign(renderer_id ? renderer_id : "");
}

void ActorRenderer::GetLocalBounds(SOActor*, ActorRenderBounds* out) {
    if (out) memset(out, 0, sizeof(*out));
}

void ActorRenderer::UpdateLights(SOActor* actor) {
    if (!actor || !actor->stage || actor->HasActorFlag(ACTOR_FLAG_PROP)) return;
    ActorModelRenderable& renderable = actor->model_renderable;
    renderable.SetAmbientColor(actor->stage->ambient_light);
    renderable.ClearLights();
    if (!actor->stage->query_service) return;
    static SOLight* lights[512];
    const int32_t count = actor->stage->query_service->QueryLightsForActor(lights, actor);
    for (int32_t i = 0; i < count && i < 512; i++) renderable.AddLight(lights[i]);
}

void ActorRenderer::DrawDebugText(SOActor* actor) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !actor || actor->debug_message.IsEmpty()) return;
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    // Just above the actor's top (up is -z).
    const float depth = actor->bounds[6] - 20.0f;
    g->DR_Graphics_SetDepthDefault(&depth);
    g->DR_Graphics_DrawText(DefaultFont(), &actor->transform.position[0], &actor->transform.position[1], "%s",
                            actor->debug_message.c_str());
}

void ActorRenderer::UpdateRenderBounds(SOActor* actor) {
    if (!actor) return;
    ActorRenderBounds local;
    GetLocalBounds(actor, &local);
    const float* m = actor->transform.world_matrix;
    auto transform_point = [m](const float* p, float* out) {
        for (int row = 0; row < 3; row++) {
            out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
        }
    };
    ActorVisualBounds& bounds = actor->visual_bounds;
    transform_point(local.centre, bounds.centre);
    bounds.radius = local.radius * actor->transform.GetStageScale();
    float centre[3], half[3];
    for (int i = 0; i < 3; i++) {
        centre[i] = (local.box_min[i] + local.box_max[i]) * 0.5f;
        half[i] = (local.box_max[i] - local.box_min[i]) * 0.5f;
    }
    float world_centre[3];
    transform_point(centre, world_centre);
    for (int row = 0; row < 3; row++) {
        float extent = 0.0f;
        for (int col = 0; col < 3; col++) extent += std::fabs(m[row * 4 + col]) * half[col];
        bounds.min[row] = world_centre[row] - extent;
        bounds.max[row] = world_centre[row] + extent;
    }
    // A drawing placed on the ground stands at the ground height.
    const float lift = GetActorGroundOffset(actor);
    bounds.centre[2] += lift;
    bounds.min[2] += lift;
    bounds.max[2] += lift;
    if (actor->actor_type && actor->actor_type->shadow_method != ACTOR_SHADOW_NONE) actor->shadow_bake_pending = true;
}

void ActorRenderer::PlaceOnGround(SOActor* actor) {
    if (!actor || !actor->stage) return;
    const float x = actor->transform.stage_position[0], y = actor->transform.stage_position[1];
    const StageCell* cell = actor->stage->GetCellAtPosition(x, y);
    if (!cell) return;
    actor->ground_height = cell->GetHeightAt(x, y);
    cell->GetNormalAt(x, y, actor->ground_normal);
    actor->ground_placed = true;
    UpdateRenderBounds(actor);
}

int RelightActorsInSphere(Stage* stage, const float* centre, float radius) {
    if (!stage || !stage->query_service || !centre || !(radius > 0.0f)) return 0;
    ActorResultArray* found = stage->query_service->QueryActorsInRadius(vec3_t{centre[0], centre[1], centre[2]},
                                                                        radius, false);
    int marked = 0;
    for (int32_t i = 0; found && i < found->count; i++) {
        SOActor* actor = found->items[i];
        if (!actor || actor->serial == 0) continue;
        actor->lights_dirty = true;
        actor->SetRendererDirty();
        marked++;
    }
    if (found) stage->query_service->ReleaseActorResultArray(found);
    return marked;
}

float GetActorGroundOffset(const SOActor* actor) {
    return actor && actor->ground_placed ? actor->ground_height - actor->transform.stage_position[2] : 0.0f;
}

void ActorRenderer::DrawPreview(ActorType* actor_type, bool draw_collider, float size) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !actor_type) return;
    const float one = 1.0f, zero = 0.0f, half = 0.5f;
    const int centred = 12;
    g->DR_Graphics_SetAlpha(&one);
    const dr_color_t white = {1, 1, 1, 1};
    g->DR_Graphics_SetColorWithAlpha(&white);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetTextAlign(&centred);
    g->DR_Graphics_SetDepthDefault(&zero);
    g->DR_Graphics_SetTextWrapWidth(&size);
    g->DR_Graphics_SetTextTransform(&half, &half, &zero);
    std::string name = actor_type->GetFileName();
    for (char& c : name) {
        if (c == '/') c = ' ';
    }
    const size_t xml = name.find(".xml");
    if (xml != std::string::npos) name.erase(xml, 4);
    g->DR_Graphics_DrawText(DefaultFont(), &zero, &zero, "%s", name.c_str());
    if (draw_collider) actor_type->collider.DebugDraw(0xFFFFFFFFu, nullptr);
}

float MissingTextPulse(double seconds) {
    return static_cast<float>(1.1 * (1.0 + 0.15 * std::cos(kTwoPi * seconds)));
}

void ActorRendererMissing::Render(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer) return;
    const double seconds = dr && dr->DR_GetTime ? static_cast<double>(dr->DR_GetTime()) / 1000.0 : 0.0;
    const float* p = actor->transform.stage_position;
    const float colour[4] = {1.0f, 0.1f, 0.1f, 1.0f};
    renderer->world_texts.AddText(p[0], p[1], p[2] - 30.0f, actor->transform.GetStageAngle(),
                                  actor->transform.GetStageScale() * MissingTextPulse(seconds),
                                  GetEngineResources().small_font, "MISSING!", colour, 1);
}
