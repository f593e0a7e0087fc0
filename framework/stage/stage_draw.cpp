// Drawing one view of the stage, the sweep of temporary decals, and the lighting upkeep: the
// shadow-light list, the full relight after graphics options change and the relight of actors
// when lights or static geometry move.
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_query_candidates.h"
#include "framework/stage/stage_internal.h"
#include "framework/stage/stage_parts.h"

namespace {

using stage_internal::ActiveDelegate;
using stage_internal::Setting;
using stage_internal::Exists;
using stage_internal::OnMainThread;

// Texture formats of the off-screen targets.
const int32_t kDepthTargetFormat = 3;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetRenderState(int state, int value) {
    if (Graphics() && Graphics()->DR_Graphics_SetRenderState) Graphics()->DR_Graphics_SetRenderState(state, value);
}

SOLight* ResolveLight(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return Exists(object) && object->type == SO_TYPE_LIGHT ? static_cast<SOLight*>(object) : nullptr;
}

// The built flag is what lets a ready terrain chunk be relit when it is next prepared.
void FlagTerrainForRelight(StageChunk* chunk) {
    if (chunk->ground_model_count.load() == 0) return;
    for (int t = 0; t < chunk->terrain_chunk_count; t++) {
        TerrainChunk& terrain = chunk->terrain_chunks[t];
        if (terrain.HasGroundModel()) terrain.built = true;
    }
}

// The stage-map image as one quad over the stage rectangle (0, 0)-(width, height) at depth 0,
// in the drawing colour with full alpha, through the camera's field of view over the screen's
// shape. Depth writing is still off here, so the scene drawn next covers it wherever it has
// geometry. The placeholder of a stage without a map image file draws nothing.
void DrawMapImageUnderScene(dr_bitmap_t* image, const SOCamera* camera, float width, float height) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !camera || !image || !image->name || strcmp(image->name, "!NONE") == 0) return;
    if (!g->DR_Graphics_DrawBitmapQuad || !g->DR_Graphics_PushProjectionTransform ||
        !g->DR_Graphics_PopProjectionTransform || !(width > 0.0f) || !(height > 0.0f)) {
        return;
    }
    float screen_width = 0.0f, screen_height = 0.0f;
    ScreenManager::GetWindowSize(&screen_width, &screen_height);
    const float aspect = screen_width > 0.0f && screen_height > 0.0f ? screen_width / screen_height : camera->aspect;
    const float focal = 1.0f / std::tan(camera->fov * 0.5f);
    dr_matrix4_t projection;
    memcpy(projection.m, camera->GetProjectionMatrix(), sizeof projection.m);
    if (camera->projection_type == CAMERA_PROJECTION_PERSPECTIVE && std::isfinite(focal) && aspect > 0.0f) {
        projection.m[0] = focal / aspect;
        projection.m[5] = -focal;
    }
    const float one = 1.0f, zero = 0.0f;
    const int align_left = 0;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align_left);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&one);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    const float saved_depth = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.0f;
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&zero);
    const dr_color_t c = g->DR_Graphics_GetColor ? g->DR_Graphics_GetColor() : dr_color_t{1, 1, 1, 1};
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
    };
    const uint32_t argb = 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    const dr_batch_vertex_t quad[4] = {
        {0.0f, 0.0f, 0.0f, argb, 0.0f, 0.0f},
        {width, 0.0f, 0.0f, argb, 1.0f, 0.0f},
        {0.0f, height, 0.0f, argb, 0.0f, 1.0f},
        {width, height, 0.0f, argb, 1.0f, 1.0f},
    };
    g->DR_Graphics_PushProjectionTransform(&projection);
    g->DR_Graphics_DrawBitmapQuad(image, quad);
    g->DR_Graphics_PopProjectionTransform();
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&saved_depth);
}

}  // namespace

void Stage::Draw(SOCamera* camera) {
    // 1.
    if (suspended) return;
    dr_graphics_api_t* graphics = Graphics();
    // 2.
    if (!initialised) {
        if (graphics) graphics->DR_Graphics_ClearRGB(0.5f, 0.3f, 0.1f);
        return;
    }
    // 3.
    update_phase = 5;
    const int64_t start = dr && dr->DR_GetTimeNanoseconds ? dr->DR_GetTimeNanoseconds() : 0;
    SetRenderState(2, 0);
    SetRenderState(4, 0);
    // 4.
    if (decal_sweep_pending) {
        decal_sweep_pending = false;
        if (!OnMainThread()) {
            decal_sweep_pending = true;
        } else {
            SweepDecals();
            decal_sweep_done = true;
        }
    }
    if (!decal_sweep_done && OnMainThread()) {
        SweepDecals();
        decal_sweep_done = true;
    }
    // 5.
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->SetupStageLighting(this, camera);
    if (camera) camera->PushTransforms();
    // 6. In the editor the stage-map image lies under the scene, so the designer sees the whole
    // stage's picture where the ground is not loaded or not built yet.
    if (stage_editor_open && !rendering_map_image && Setting(SETTING_draw_stage_map_in_editor)) {
        DrawMapImageUnderScene(GetMapImage(), camera, static_cast<float>(width_units),
                               static_cast<float>(height_units));
    }
    // 7.
    SetRenderState(4, 1);
    // 8.
    if (!suspended) {
        draw_counter++;
        if (parts) parts->SetRenderCamera(this, camera);
        if (draw_counter == 1) {
            if (parts) parts->PrimeRenderers(this);
            // The first draw loads what the camera sees and builds its ground at once.
            RequestChunksForViewAndWait(camera);
        }
        if (parts) parts->RenderFrame(this);
    }
    // 9.
    if (CobaltfernDelegate* delegate = ActiveDelegate()) {
        delegate->DrawBeforeOverlay(this, camera);
        delegate->DrawOverlay(this, camera);
    }
    // 10, 11. The timed debug shapes, under the camera's transforms; expired ones go.
    if (Setting(SETTING_draw_debug_helpers)) debug_helpers.DrawAndPrune();
    if (camera) camera->PopTransforms();
    (void)start;
    update_phase = 0;
}

void Stage::DrawToRenderTarget(SOCamera* camera, dr_bitmap_t* color_target, dr_bitmap_t* depth_target) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !color_target) return;
    SetRenderState(4, 1);
    if (!depth_target) {
        const dr_bitmap_params_t params = RenderTargetParams(kDepthTargetFormat, color_target->width, color_target->height);
        depth_target = graphics->DR_Graphics_CreateBitmap("rt_depth", &params);
    }
    graphics->DR_Graphics_PushRenderTargetWithDepth(color_target, depth_target);
    graphics->DR_Graphics_ClearDepth(1.0f);
    graphics->DR_Graphics_DiscardStateCache();
    Draw(camera);
    graphics->DR_Graphics_PopRenderTargets();
    SetRenderState(2, 0);
    SetRenderState(4, 0);
    graphics->DR_Graphics_SetBlend(1);
    const float one = 1.0f;
    graphics->DR_Graphics_SetAlpha(&one);
    graphics->DR_Graphics_SetColor(&one, &one, &one);
}

void Stage::SweepDecals() {
    Array<StageObject*>& decals = type_lists[SO_TYPE_DECAL];
    for (int i = decals.Count() - 1; i >= 0; i--) {
        if (i >= decals.Count()) continue;
        StageObject* decal = decals[i];
        if (Exists(decal) && !decal->GetParent() && !decal->IsSaved()) DeleteStageObject(decal);
    }
}

SOLight* Stage::GetFirstShadowLight() const {
    return shadow_lights.Count() > 0 ? ResolveLight(shadow_lights[0]) : nullptr;
}

SOLight* Stage::GetSecondShadowLight() const {
    return shadow_lights.Count() > 1 ? ResolveLight(shadow_lights[1]) : nullptr;
}

bool Stage::HasShadowMapLight() const {
    SOLight* light = GetFirstShadowLight();
    return light && light->HasFlag(SO_FLAG_ENABLED) && light->shadow_method == SHADOW_METHOD_SHADOW_MAP &&
           Setting(SETTING_draw_shadows);
}

void Stage::CollectLightsForBounds(StageLightSet* lights, const float* box, bool for_static, bool for_dynamic,
                                   bool for_ground) {
    if (!lights) return;
    *lights = StageLightSet();
    if (!box) return;
    StageLightingRecord record;
    GatherLighting(&record, box, for_static, for_dynamic, for_ground);
    for (int i = 0; i < 4; i++) lights->ambient[i] = record.ambient[i];
    for (int i = 0; i < record.full_count; i++) {
        if (!record.full[i].AddToLightSet(lights)) break;
    }
    // Point colours already carry the light's intensity.
    for (int i = 0; i < record.compact_count && i < StageLightSet::kMaxPoint; i++) {
        StageLightSet::Point& out = lights->point[i];
        const LightCompactEntry& in = record.compact[i];
        for (int c = 0; c < 3; c++) {
            out.position_radius[c] = in.position[c];
            out.color[c] = in.color[c];
        }
        out.position_radius[3] = in.radius;
        out.color[3] = 1.0f;
        lights->point_count = i + 1;
    }
}

const Array<StageLightData>& Stage::RefreshLightData() {
    const bool shadows = Setting(SETTING_draw_shadows);
    if (light_data_count != shadow_lights.Count()) {
        light_data_count = shadow_lights.Count();
        light_data.Clear();
        for (int i = 0; i < shadow_lights.Count(); i++) {
            StageLightData entry;
            SOLight* light = ResolveLight(shadow_lights[i]);
            if (light && light->HasFlag(SO_FLAG_ENABLED)) {
                entry.valid = true;
                light->AddToLightingRecord(&entry.record);
            }
            light_data.Add(entry);
        }
    }
    for (int i = 0; i < light_data.Count() && i < shadow_lights.Count(); i++) {
        SOLight* light = ResolveLight(shadow_lights[i]);
        light_data[i].shadow_bitmap = shadows && light ? light->shadow_map : nullptr;
    }
    return light_data;
}

void Stage::RefreshAllLighting() {
    if (!initialised) return;
    light_data_count = -1;
    RefreshLightData();
    for (int i = 0; i < type_lists[SO_TYPE_ACTOR].Count(); i++) {
        StageActor* actor = static_cast<StageActor*>(type_lists[SO_TYPE_ACTOR][i]);
        if (Exists(actor)) actor->RefreshRenderer();
    }
    for (int i = 0; i < GetChunkCount(); i++) {
        StageChunk& chunk = chunks[i];
        if (chunk.state != CHUNK_STATE_LOADED) continue;
        chunk.MarkDirty(CHUNK_DIRTY_ALL);
        FlagTerrainForRelight(&chunk);
    }
    for (int i = 0; i < type_lists[SO_TYPE_LIGHT].Count(); i++) {
        StageObject* light = type_lists[SO_TYPE_LIGHT][i];
        // Each light keeps its own drawing state (its shadow targets); the renderer reads the
        // lights from the stage each frame and keeps no record of them.
        if (Exists(light)) light->UpdateVisuals(renderer, 0.0f);
    }
}

void Stage::RelightAroundLight(SOLight* light) {
    if (!light || (initialised && game_ended)) return;
    if (light->affects_ground_grid && chunks && chunk_width > 0 && chunk_height > 0) {
        const float* p = light->transform.stage_position;
        const float reach = light->stage_radius;
        const float span_x = static_cast<float>(chunk_width * 60), span_y = static_cast<float>(chunk_height * 60);
        auto clamp = [](float value, int last) {
            if (!(value > 0.0f)) return 0;
            return value >= static_cast<float>(last) ? last : static_cast<int>(value);
        };
        const int x0 = clamp((p[0] - reach) / span_x, chunks_x - 1), x1 = clamp((p[0] + reach) / span_x, chunks_x - 1);
        const int y0 = clamp((p[1] - reach) / span_y, chunks_y - 1), y1 = clamp((p[1] + reach) / span_y, chunks_y - 1);
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                StageChunk* chunk = GetChunk(x, y);
                if (chunk && chunk->IsLoaded()) FlagTerrainForRelight(chunk);
            }
        }
    }
    // The actors in its reach take its light anew (a directional light reaches them all
    // through the renderer's directional list instead).
    const bool lights_actors = light->affects_dynamic_actors || light->affects_static_actors;
    if (lights_actors && light->light_type != LIGHT_TYPE_DIRECTIONAL) {
        if (parts) parts->RelightActorsInSphere(this, light->transform.stage_position, light->stage_radius);
    }
}

void Stage::RelightLightsOf(StageObject* object) {
    if (!object || (initialised && game_ended)) return;
    if (object->type == SO_TYPE_LIGHT) RelightAroundLight(static_cast<SOLight*>(object));
    for (int i = 0; i < object->children.Count(); i++) RelightLightsOf(object->children[i]);
}

void Stage::MarkSpaceChanged(const float* box) {
    if (!box || !game_started) return;
    if (!changed_space_valid) {
        for (int i = 0; i < 6; i++) changed_space[i] = box[i];
        changed_space_valid = true;
    } else {
        for (int i = 0; i < 3; i++) {
            changed_space[i] = std::fmin(changed_space[i], box[i]);
            changed_space[i + 3] = std::fmax(changed_space[i + 3], box[i + 3]);
        }
    }
    // The actors lit by a vertex-baked light inside the grown box bake their light again.
    if (!query_service) return;
    for (StageObject* object :
         QuerySpatialDatabaseObjectsInBox(this, StageObjectLayer(SO_TYPE_LIGHT), changed_space)) {
        if (!Exists(object) || object->type != SO_TYPE_LIGHT) continue;
        SOLight* light = static_cast<SOLight*>(object);
        if (light->shadow_method == SHADOW_METHOD_VERTEX_BAKED) {
            if (parts) parts->RelightActorsInSphere(this, light->transform.stage_position, light->stage_radius);
        }
    }
}
