#include "framework/render/stage_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/light_shadow_rendering.h"
#include "framework/render/shader_effect.h"
#include "framework/render/terrain_chunk_rendering.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/world_text_queue.h"
#include "framework/stage/stage.h"

namespace {

// The lights' shadow maps read the drawn boxes and queue their casters through the renderer,
// and the terrain chunks bake their STATIC actors through it, registered before any stage draws.
[[maybe_unused]] const bool kLightShadowRenderingRegistered =
    (SetLightShadowRendering(GetRendererLightShadowRendering()), true);
[[maybe_unused]] const bool kTerrainActorSourceRegistered =
    (SetTerrainActorSource(GetRendererTerrainActorSource()), true);

// The stage's texts (a text decal's words) join the frame's world texts as copies.
void QueueCopiedWorldText(StageRenderer* renderer, const float* position, float angle, float scale, dr_font_t* font,
                          const char* text, const float* colour, int32_t blend_mode) {
    renderer->world_texts.AddCopiedText(position[0], position[1], position[2], angle, scale, font, text, colour,
                                        blend_mode);
}

[[maybe_unused]] const bool kWorldTextQueueRegistered = (SetWorldTextQueue(QueueCopiedWorldText), true);

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

bool Setting(EngineSetting setting) { return FrameworkServices::Instance().GetSettingBoolean(setting); }

bool InStage(const StageObject* object) { return object && object->serial != 0 && object->stage; }

void SetRenderState(int state, int value) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetRenderState(state, value);
}

// Shader none, text transform (1, 1, 0), alignment 0, alpha 1, colour white, blend NORMAL.
void ResetDrawingState() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetShader(nullptr);
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(BLEND_NORMAL);
}

// Layer masks of the frustum query: LIGHT, ACTOR, DECAL, PARTICLE_EMITTER, CAMERA; or without ACTOR.
const uint32_t kVisibleLayersWithActors = 234;
const uint32_t kVisibleLayersWithoutActors = 226;

float Dot(const vec3_t& a, const float* b) { return a.x * b[0] + a.y * b[1] + a.z * b[2]; }

}  // namespace

// ---- Life ----

StageRenderer::StageRenderer() {
    clusters.SetCapacity(32);
    static_shadow_meshes.SetCapacity(32);
    for (Array<StageObject*>& list : visible_objects) list.shrink = true;
    ground_cluster = new RenderableClusterStageGround(this);
    clusters.Add(ground_cluster);
    clusters.Add(new RenderableClusterStageActors(this));
    clusters.Add(new RenderableClusterStageParticleEmitters(this));
    clusters.Add(new RenderableClusterDebug(this));
    for (MeshBatcher& batcher : mesh_batchers) batcher.capacity = 64;
}

StageRenderer::~StageRenderer() {
    for (RenderableCluster* cluster : clusters) delete cluster;
    clusters.Clear();
    ground_cluster = nullptr;
    world_texts.Reset();
}

void StageRenderer::SetStage(Stage* new_stage) {
    stage = new_stage;
    frame_counter = initial_frame;
    Tags particle;
    particle = GetEngineResources().particle_tags;
    mesh_batchers[0].Init(particle);
    Tags decal;
    decal.SetOnlyTag(GetEngineResources().tag_decal);
    for (int i = 1; i < kMeshBatchers; i++) mesh_batchers[i].Init(decal);
    ground_bounds_valid = object_bounds_valid = false;
    memset(ground_bounds, 0, sizeof(ground_bounds));
    memset(object_bounds, 0, sizeof(object_bounds));
    memset(shadow_bounds, 0, sizeof(shadow_bounds));
}

void StageRenderer::Release() {
    if (!stage) return;
    for (MeshBatcher& batcher : mesh_batchers) batcher.ReleaseBuffers();
    ResetFrameLists();
    for (MaterialBucketSet& set : bucket_sets) set.FreeBuckets();
    for (ModelSurfaceMaterial* material : shadow_materials) delete material;
    shadow_materials.Clear();
}

void StageRenderer::ReleaseMaterialBuckets() {
    ResetFrameLists();
    for (MaterialBucketSet& set : bucket_sets) set.FreeBuckets();
}

void StageRenderer::PrimeRenderers() {
    // The stage's visual update with a time step of 0: lights, emitters, sounds and the
    // environment are brought up to date and the renderer update runs at its end.
    if (stage) stage->UpdateFrame(0.0f);
}

void StageRenderer::OnStageObjectDeleted(StageObject* object) {
    if (!object || object->type != SO_TYPE_ACTOR || !static_cast<SOActor*>(object)->terrain_shadow) return;
    StageChunk* chunk = object->GetChunk();
    if (!chunk) return;
    // The terrain's shadow model holds the actor's baked shadow: rebuild the terrain under it.
    chunk->MarkTerrainDirtyAtPosition(object->transform.stage_position[0], object->transform.stage_position[1],
                                      CHUNK_DIRTY_DECALS | CHUNK_DIRTY_TERRAIN);
}

void StageRenderer::ResetFrameLists() {
    for (MeshBatcher& batcher : mesh_batchers) batcher.Reset();
    for (QuadBatcher& batcher : quad_batchers) batcher.Reset();
    static_shadow_meshes.Clear();
    for (MaterialBucketSet& set : bucket_sets) set.Reset();
    sorted_quads.Reset();
    world_texts.Reset();
    for (Array<SOActor*>& list : pass_lists) list.Clear();
}

QuadBatcher* StageRenderer::GetQuadBatcherForLayer(float layer) {
    if (layer < -110.0f) return &quad_batchers[3];
    if (layer < -10.0f) return &quad_batchers[2];
    return &quad_batchers[1];
}

void StageRenderer::AddToPassList(int pass, SOActor* actor) {
    if (pass >= 0 && pass < kPassLists && actor) pass_lists[pass].Add(actor);
}

float StageRenderer::GetFogAmount() const {
    if (!stage || !stage->fog.enabled) return 0.0f;
    return stage->fog.color[3];
}

ModelSurfaceMaterial* StageRenderer::GetShadowMaterial(dr_bitmap_t* bitmap) {
    if (!bitmap) return nullptr;
    for (ModelSurfaceMaterial* material : shadow_materials) {
        if (material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap == bitmap) return material;
    }
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
    material->Init();
    ModelSurfaceMaterialTexture& diffuse = material->textures[ModelSurfaceMaterial::DIFFUSE];
    diffuse.bitmap = bitmap;
    for (int32_t& mode : diffuse.address) mode = 1;
    material->has_alpha = (bitmap->flags & 1) != 0;
    material->render_mode = 1;
    material->pass = 2;
    material->blend_mode = BLEND_NORMAL;
    material->tags.AddTag("SHADOW");
    material->shader_effect = ShaderEffectRegistry::Instance().FindSurfaceMaterialEffect(material, false, false);
    shadow_materials.Add(material);
    return material;
}

dr_bitmap_t* StageRenderer::GetSharedDepthBuffer(int width, int height) {
    dr_graphics_api_t* g = Graphics();
    if (shared_depth_buffer) {
        if ((shared_depth_buffer->width != width || shared_depth_buffer->height != height) && g) {
            g->DR_Graphics_ResizeBitmap(shared_depth_buffer, width, height);
        }
        return shared_depth_buffer;
    }
    if (!g) return nullptr;
    const dr_bitmap_params_t params = RenderTargetParams(3, width, height);
    shared_depth_buffer = g->DR_Graphics_CreateBitmap("stage_renderer_shared_depth_buffer", &params);
    return shared_depth_buffer;
}

// ---- Per frame ----

void StageRenderer::RemoveSwapped(Array<StageObject*>& list, int index) {
    const int last = list.Count() - 1;
    if (index < 0 || index > last) return;
    list[index] = list[last];
    list.RemoveAt(last);
}

void StageRenderer::WidenBounds(float* bounds, bool* valid, const float* box) {
    if (!*valid) {
        memcpy(bounds, box, sizeof(float) * 6);
        *valid = true;
        return;
    }
    for (int i = 0; i < 3; i++) {
        bounds[i] = std::fmin(bounds[i], box[i]);
        bounds[i + 3] = std::fmax(bounds[i + 3], box[i + 3]);
    }
}

void StageRenderer::UpdateStageObjectRenderers(float dt) {
    if (!stage) return;
    g_renderer_frame_number = static_cast<uint32_t>(frame_counter);
    if (!Setting(SETTING_update_all_stage_object_renderers)) {
        GatherVisibleObjects();
        for (Array<StageObject*>& list : visible_objects) {
            for (int i = 0; i < list.Count(); i++) {
                StageObject* object = list[i];
                object->last_drawn_frame = static_cast<uint32_t>(frame_counter);
                object->UpdateVisuals(this, dt * object->time_scale);
            }
        }
    } else {
        for (Array<StageObject*>& list : stage->type_lists) {
            for (int i = 0; i < list.Count(); i++) {
                StageObject* object = list[i];
                if (!InStage(object)) continue;
                StageChunk* chunk = object->GetChunk();
                if (chunk && !chunk->IsLoaded()) continue;
                object->UpdateVisuals(this, dt * object->time_scale);
            }
        }
    }
    for (const StageObjectHandle& handle : stage->shadow_lights) {
        StageObject* light = static_cast<StageObject*>(handle.Get());
        if (!InStage(light) || light->type != SO_TYPE_LIGHT) continue;
        if (light->last_drawn_frame == static_cast<uint32_t>(frame_counter)) continue;
        light->last_drawn_frame = static_cast<uint32_t>(frame_counter);
        light->UpdateVisuals(this, dt * light->time_scale);
    }
}

void StageRenderer::GatherVisibleObjects() {
    visible_chunks.Clear();
    for (Array<StageObject*>& list : visible_objects) list.Clear();
    ground_bounds_valid = object_bounds_valid = false;
    memset(ground_bounds, 0, sizeof(ground_bounds));
    memset(object_bounds, 0, sizeof(object_bounds));
    if (!stage || !camera || !stage->chunks) return;
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate();
    // 1.
    for (int i = 0; i < stage->GetChunkCount(); i++) {
        StageChunk* chunk = &stage->chunks[i];
        if (delegate) {
            delegate->UpdateVisibility(chunk, camera);
        } else {
            chunk->UpdateVisibility(&camera->frustum);
        }
        if (chunk->visibility != 0 && chunk->IsLoaded() && chunk->cells) visible_chunks.Add(chunk);
    }
    // 2.
    for (StageChunk* chunk : visible_chunks) {
        if (chunk->visibility == 1) {
            const float box[6] = {chunk->bounds_min[0], chunk->bounds_min[1], chunk->bounds_min[2],
                                  chunk->bounds_max[0], chunk->bounds_max[1], chunk->bounds_max[2]};
            WidenBounds(ground_bounds, &ground_bounds_valid, box);
        } else if (chunk->visibility == 2) {
            for (int t = 0; t < chunk->terrain_chunk_count; t++) {
                const TerrainChunk& piece = chunk->terrain_chunks[t];
                if (piece.visibility == 0) continue;
                const float box[6] = {piece.bounds_min[0], piece.bounds_min[1], piece.bounds_min[2],
                                      piece.bounds_max[0], piece.bounds_max[1], piece.bounds_max[2]};
                WidenBounds(ground_bounds, &ground_bounds_valid, box);
            }
        }
    }
    // 3.
    const bool draw_actors = Setting(SETTING_draw_actors);
    if (stage->spatial_database) {
        SpatialQuery query;
        query.layers = draw_actors ? kVisibleLayersWithActors : kVisibleLayersWithoutActors;
        query.lists = visible_objects;
        stage->spatial_database->QueryFrustum(&query, camera->frustum);
    }
    // 4.
    if (delegate) delegate->OnVisibleObjectsGathered(visible_objects);
    const bool multichunk_game = stage->IsMultichunk() && stage->game_started;
    // 5. While the map image renders, hidden actors are dropped.
    Array<StageObject*>& actors = visible_objects[SO_TYPE_ACTOR];
    if (stage->rendering_map_image) {
        for (int i = actors.Count() - 1; i >= 0; i--) {
            SOActor* actor = static_cast<SOActor*>(actors[i]);
            const bool shown = delegate ? delegate->IsActorVisible(actor)
                                        : !actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR);
            if (!shown) RemoveSwapped(actors, i);
        }
    }
    // 6.
    for (int i = 0; i < actors.Count();) {
        SOActor* actor = static_cast<SOActor*>(actors[i]);
        StageChunk* chunk = actor->GetChunk();
        const bool dropped = (multichunk_game && !actor->HasFlag(SO_FLAG_ENABLED)) || (chunk && !chunk->IsLoaded()) ||
                             !InStage(actor);
        if (dropped) {
            RemoveSwapped(actors, i);
            continue;
        }
        if (actor->RequestsUpdates() && (!chunk || chunk->IsLoaded())) actor->SetAwake(true);
        WidenBounds(object_bounds, &object_bounds_valid, actor->bounds + 4);
        i++;
    }
    // 7.
    Array<StageObject*>& emitters = visible_objects[SO_TYPE_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count();) {
        StageObject* emitter = emitters[i];
        if (multichunk_game && !emitter->HasFlag(SO_FLAG_ENABLED)) {
            RemoveSwapped(emitters, i);
            continue;
        }
        WidenBounds(object_bounds, &object_bounds_valid, emitter->bounds + 4);
        i++;
    }
}

void StageRenderer::PushProjection() {
    if (dr_graphics_api_t* g = Graphics()) {
        g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(camera->GetProjectionMatrix()));
    }
}

void StageRenderer::PopProjection() {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_PopProjectionTransform();
}

void StageRenderer::FillMeshBatcherLights(MeshBatcher& batcher) {
    // The lights of the active stage that reach what the batcher holds (dynamic-actor lights).
    batcher.lights = StageLightSet();
    Stage* lit = Stage::GetActive() ? Stage::GetActive() : stage;
    if (lit && batcher.quad_count > 0) lit->CollectLightsForBounds(&batcher.lights, batcher.bounds, false, true, false);
    batcher.lookup_bitmap = GetEngineResources().light_white;
}

void StageRenderer::BeginPass(int pass) {
    ResetDrawingState();
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    switch (pass) {
        case 1:
            for (int unit = 0; unit < 4; unit++) g->DR_Graphics_SetTextureFilter(unit, 3, 3, 3);
            g->DR_Graphics_SetBlend(BLEND_REPLACE);
            SetRenderState(1, 2);
            SetRenderState(2, 1);
            SetRenderState(3, 3);
            SetRenderState(4, 1);
            if (camera) {
                camera->SetDepthOffset(0.0f);
                PushProjection();
            }
            break;
        case 2:
            SetRenderState(1, 0);
            if (camera) {
                camera->SetDepthOffset(0.1f);
                PushProjection();
            }
            g->DR_Graphics_SetBlend(BLEND_NORMAL);
            SetRenderState(2, 1);
            SetRenderState(3, 3);
            SetRenderState(4, 0);
            break;
        case 3:
            g->DR_Graphics_SetBlend(BLEND_NORMAL);
            if (camera) {
                camera->SetDepthOffset(0.01f);
                PushProjection();
            }
            SetRenderState(2, 1);
            SetRenderState(3, 3);
            SetRenderState(4, 0);
            break;
        case 4:
            g->DR_Graphics_SetBlend(BLEND_NORMAL);
            g->DR_Graphics_SetFilterMode(2);
            SetRenderState(2, 0);
            SetRenderState(4, 0);
            break;
        default:
            break;
    }
}

void StageRenderer::EndPass(int pass) {
    if (pass >= 1 && pass <= 3 && camera) {
        PopProjection();
        camera->SetDepthOffset(0.0f);
    }
    ResetDrawingState();
}

void StageRenderer::RunTransparentTail() {
    Array<SOActor*>& overlays = pass_lists[3];
    if (overlays.Count() > 1 && camera) {
        const vec3_t d = camera->GetForwardAxis();
        const vec3_t e = camera->GetPosition();
        const float eye = d.x * e.x + d.y * e.y + d.z * e.z;
        std::sort(overlays.begin(), overlays.end(), [&d, eye](SOActor* a, SOActor* b) {
            return Dot(d, a->transform.stage_position) - eye < Dot(d, b->transform.stage_position) - eye;
        });
    }
    if (!camera) return;
    PushProjection();
    quad_batchers[1].Flush();
    sorted_quads.SortByDepth(camera);
    camera->SetDepthOffset(1.11f);
    PushProjection();
    SetRenderState(1, 0);
    sorted_quads.Draw(GetFogAmount() > 0.0f);
    PopProjection();
    quad_batchers[2].Flush();
    quad_batchers[3].Flush();
    world_texts.Draw();
    SetRenderState(1, 2);
    PopProjection();
}

void StageRenderer::Render() {
    if (!Setting(SETTING_rendering_enabled)) return;
    dr_graphics_api_t* g = Graphics();
    if (!stage || !g) return;
    // 1. The stage's preparation time would feed the frame statistics' history chart, which is
    // left undrawn; the preparation is not timed.
    frame_counter++;
    g_renderer_frame_number = static_cast<uint32_t>(frame_counter);
    // 2.
    if (stage->stage_editor_open) GatherVisibleObjects();
    // 3.
    const float zero = 0.0f;
    g->DR_Graphics_SetDepthDefault(&zero);
    ResetFrameLists();
    // 4.
    if (object_bounds_valid) {
        memcpy(shadow_bounds, object_bounds, sizeof(shadow_bounds));
        if (ground_bounds_valid) {
            bool valid = true;
            WidenBounds(shadow_bounds, &valid, ground_bounds);
        }
    } else if (ground_bounds_valid) {
        memcpy(shadow_bounds, ground_bounds, sizeof(shadow_bounds));
    } else {
        const float box[6] = {-100, -100, -100, 100, 100, 100};
        memcpy(shadow_bounds, box, sizeof(shadow_bounds));
    }
    // 5.
    Array<SOLight*> shadow_list;
    for (const StageObjectHandle& handle : stage->shadow_lights) {
        StageObject* object = static_cast<StageObject*>(handle.Get());
        if (!InStage(object) || object->type != SO_TYPE_LIGHT) continue;
        shadow_list.Add(static_cast<SOLight*>(object));
        object->PrepareDraw();
    }
    // 6.
    for (int type = 1; type < kVisibleTypes; type++) {
        Array<StageObject*>& list = visible_objects[type];
        for (int i = 0; i < list.Count();) {
            if (!InStage(list[i])) {
                RemoveSwapped(list, i);
                continue;
            }
            list[i]->PrepareDraw();
            i++;
        }
    }
    // 7.
    if (Setting(SETTING_draw_shadows_dynamic)) {
        for (SOLight* light : shadow_list) light->RenderShadowMap(this);
        for (StageObject* object : visible_objects[SO_TYPE_LIGHT]) {
            SOLight* light = static_cast<SOLight*>(object);
            if (light->shadow_method == SHADOW_METHOD_SHADOW_MAP && light->light_type != LIGHT_TYPE_DIRECTIONAL) {
                light->RenderShadowMap(this);
            }
        }
    }
    // 8. An actor seen for the first time refreshes its renderer.
    for (StageObject* object : visible_objects[SO_TYPE_ACTOR]) {
        SOActor* actor = static_cast<SOActor*>(object);
        if (actor->visible_frames == 0) actor->SetRendererDirty();
        actor->visible_frames++;
    }
    // 9.
    for (RenderableCluster* cluster : clusters) cluster->PrepareFrame();
    // 10.
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate();
    if (delegate) delegate->OnRenderableClusterPrepare(ground_cluster, stage);
    // 11.
    // The actors' opaque surfaces are drawn nearest first, and before the ground they stand on and
    // hide in part: what they hide then fails the depth test instead of being shaded and painted
    // over. The ground's opaque surfaces keep the actors' pixels of exactly equal depth, as when
    // the actors came after them. The rest of the actors' buckets still come after the ground.
    bucket_sets[0].eye = camera ? camera->transform.stage_position : nullptr;
    for (int pass = 1; pass <= 4; pass++) {
        current_pass = pass;
        BeginPass(pass);
        if (pass == 1) bucket_sets[0].Draw(pass, MaterialBucketSet::Buckets::kOpaque);
        bucket_sets[1].opaque_after_nearer = pass == 1;
        for (RenderableCluster* cluster : clusters) cluster->RenderPass(pass);
        bucket_sets[1].opaque_after_nearer = false;
        if (delegate) delegate->OnRenderableClusterRendered(ground_cluster, stage);
        bucket_sets[0].Draw(pass, pass == 1 ? MaterialBucketSet::Buckets::kNotOpaque : MaterialBucketSet::Buckets::kAll);
        for (SOActor* actor : pass_lists[pass]) {
            if (actor->actor_type && actor->actor_type->renderer) actor->actor_type->renderer->DrawOverlay(actor, this, pass);
        }
        if (pass == 1 && camera) {
            camera->SetDepthOffset(0.1f);
            PushProjection();
            camera->SetDepthOffset(0.0f);
            SetRenderState(1, 0);
            FillMeshBatcherLights(mesh_batchers[0]);
            mesh_batchers[0].Draw();
            SetRenderState(1, 2);
            PopProjection();
        } else if (pass == 2) {
            ground_cluster->RenderShadowPass();
            for (int i = 1; i <= 3; i++) {
                FillMeshBatcherLights(mesh_batchers[i]);
                mesh_batchers[i].Draw();
            }
            RunTransparentTail();
        } else if (pass == 3) {
            RunTransparentTail();
        }
        EndPass(pass);
    }
    current_pass = 0;
    bucket_sets[0].eye = nullptr;
    // 12.
    g->DR_Graphics_SetFilterMode(2);
    SetRenderState(2, 0);
    SetRenderState(4, 0);
    g->DR_Graphics_SetBlend(BLEND_NORMAL);
    SetRenderState(1, 0);
    // The graphics service keeps no line width of its own (lines are drawn one unit wide), so
    // there is no line width to put back for the UI.
}
