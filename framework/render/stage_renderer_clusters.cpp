// The stage renderer's four renderable clusters: the ground with its decals and shadows, the
// actors, the particle emitters and the debug drawing.
#include <cmath>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/collider_model.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/particles/stage_particle_queue.h"
#include "framework/render/shader_effect.h"
#include "framework/render/stage_renderer.h"
#include "framework/render/terrain_chunk_rendering.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"

namespace {

bool Setting(EngineSetting setting) { return FrameworkServices::Instance().GetSettingBoolean(setting); }

}  // namespace

// ---- Ground ----

void RenderableClusterStageGround::PrepareFrame() {
    if (!Setting(SETTING_draw_ground)) return;
    for (StageChunk* chunk : renderer->visible_chunks) {
        chunk->PrepareForRendering(renderer->frame_counter);
        // A terrain chunk without ground still draws its merged static actors and shadows.
        for (int i = 0; i < chunk->terrain_chunk_count; i++) DrawTerrainChunkGroundAndActors(renderer, &chunk->terrain_chunks[i]);
    }
}

void RenderableClusterStageGround::RenderPass(int pass) {
    if (!Setting(SETTING_draw_ground)) return;
    if (pass == 1) {
        renderer->bucket_sets[1].Draw(1);
        // Tiles the ground models skip are drawn as textured quads over the ground.
        for (StageChunk* chunk : renderer->visible_chunks) chunk->DrawSkipRenderingTiles();
        if (dr_graphics_api_t* g = dr ? dr->graphics : nullptr) {
            const float zero = 0.0f, one = 1.0f;
            if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&zero);
            if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
        }
    } else if (pass == 2) {
        if (Setting(SETTING_draw_decals)) {
            for (int slot = 0; slot < TerrainChunk::kDecalSlots; slot++) {
                for (StageChunk* chunk : renderer->visible_chunks) chunk->DrawDecalLayer(slot);
            }
        }
        // The chunks' editor overlay (their grid, frame and label) is drawn by the stage editor's
        // own view pass over the finished stage, so the ground's pass draws none.
    }
}

void RenderableClusterStageGround::RenderShadowPass() {
    if (!Setting(SETTING_draw_shadows)) return;
    renderer->bucket_sets[2].Draw(2);
    QuadBatcher& shadows = renderer->quad_batchers[0];
    shadows.effect = renderer->GetFogAmount() > 0.01f
                         ? ShaderEffectRegistry::Instance().GetSurfaceMaterialEffect("Billboard")
                         : nullptr;
    shadows.Flush();
    // The static shadow meshes are baked into the terrain's shadow models; their hook draws
    // nothing.
}

// ---- Actors ----

void RenderableClusterStageActors::PrepareFrame() {
    // STATIC actors merged into a terrain chunk's static-actor model are drawn with the ground's
    // terrain (RenderableClusterStageGround), not again here.
    const bool draw_static = Setting(SETTING_draw_static_actors);
    const bool draw_dynamic = Setting(SETTING_draw_dynamic_actors);
    Array<StageObject*>& actors = renderer->visible_objects[SO_TYPE_ACTOR];
    for (int i = 0; i < actors.Count(); i++) {
        SOActor* actor = static_cast<SOActor*>(actors[i]);
        if (!actor->HasFlag(SO_FLAG_VISIBLE)) continue;
        if (actor->IsStaticGeometry() ? !draw_static : !draw_dynamic) continue;
        if (actor->merged_into_terrain) continue;
        actor->DrawRenderables(renderer);
    }
}

// ---- Particle emitters ----

void RenderableClusterStageParticleEmitters::PrepareFrame() {
    Array<StageObject*>& emitters = renderer->visible_objects[SO_TYPE_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count(); i++) {
        if (emitters[i]->HasFlag(SO_FLAG_VISIBLE)) emitters[i]->DrawRenderables(renderer);
    }
    // The stage's global particle system.
    if (renderer->stage && renderer->stage->particle_system) {
        StageParticleQueue queue(renderer);
        renderer->stage->particle_system->Draw(&queue);
    }
}

// ---- Debug ----

void RenderableClusterDebug::RenderPass(int pass) {
    if (pass == 3) {
        if (Setting(SETTING_draw_sound_listener)) DrawSoundListener();
        if (Setting(SETTING_draw_velocity_vectors)) DrawVelocityVectors();
        if (Setting(SETTING_draw_colliders)) DrawColliders();
        if (Setting(SETTING_draw_stage_object_bounds)) DrawObjectBounds();
    } else if (pass == 4) {
        if (Setting(SETTING_visualize_shadow_maps)) DrawShadowMaps();
    }
}

namespace {

void SetDepthDefault(float z) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetDepthDefault) dr->graphics->DR_Graphics_SetDepthDefault(&z);
}

void SetWhite() {
    dr_graphics_api_t* g = dr->graphics;
    const float one = 1.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
}

void GreenLine(const float from[3], const float to[3]) {
    DebugHelperLine line(from[0], from[1], from[2], to[0], to[1], to[2]);
    line.color[0] = line.color[2] = 0.0f;
    line.Draw();
}

}  // namespace

void RenderableClusterDebug::DrawSoundListener() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    SOCamera* camera = renderer->camera;
    Stage* stage = renderer->stage;
    if (!g || !camera || !stage) return;
    const StageSoundListener& listener = stage->sound_listener;
    const float* at = listener.position;
    g->DR_Graphics_SetRenderState(2, 0);
    SetWhite();
    g->DR_Graphics_SetBlend(1);
    camera->SetDepthOffset(0.05f);
    g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(camera->GetProjectionMatrix()));
    // Green: its place, the line down to the ground and its facing (forward long, up short).
    const float zero = 0.0f, one = 1.0f;
    g->DR_Graphics_SetColor(&zero, &one, &zero);
    SetDepthDefault(at[2]);
    const float x = at[0] - 1.5f, y = at[1] - 1.5f, side = 3.0f;
    g->DR_Graphics_DrawRect(&x, &y, &side, &side);
    const float ground[3] = {at[0], at[1], stage->GetTerrainHeightAtPosition(vec3_t{at[0], at[1], at[2]}, 0.0f)};
    GreenLine(at, ground);
    const float forward[3] = {at[0] + 60.0f * listener.forward[0], at[1] + 60.0f * listener.forward[1],
                              at[2] + 60.0f * listener.forward[2]};
    const float up[3] = {at[0] + 20.0f * listener.up[0], at[1] + 20.0f * listener.up[1], at[2] + 20.0f * listener.up[2]};
    GreenLine(at, forward);
    GreenLine(at, up);
    DebugHelperCircle circle(at[0], at[1], at[2], listener.distance_offset);
    circle.color[0] = circle.color[2] = 0.0f;
    circle.Draw();
    DebugHelperText label(at[0] + 5.0f, at[1], at[2], "Sound Listener");
    label.Draw();
    SetDepthDefault(ground[2]);
    const float gx = ground[0] - 1.0f, gy = ground[1] - 1.0f, ground_side = 2.0f;
    g->DR_Graphics_DrawRect(&gx, &gy, &ground_side, &ground_side);
    camera->SetDepthOffset(0.0f);
    g->DR_Graphics_PopProjectionTransform();
    SetDepthDefault(0.0f);
    g->DR_Graphics_SetRenderState(2, 1);
}

void RenderableClusterDebug::DrawVelocityVectors() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    SOCamera* camera = renderer->camera;
    if (!g || !camera) return;
    g->DR_Graphics_SetRenderState(2, 0);
    const float zero = 0.0f, one = 1.0f;
    camera->SetDepthOffset(0.05f);
    g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(camera->GetProjectionMatrix()));
    camera->SetDepthOffset(0.0f);
    g->DR_Graphics_SetColor(&zero, &one, &zero);
    g->DR_Graphics_SetAlpha(&one);
    for (StageObject* object : renderer->visible_objects[SO_TYPE_ACTOR]) {
        const SOActor* actor = static_cast<SOActor*>(object);
        const float* at = actor->transform.stage_position;
        // A tenth of a second of travel in the ground plane.
        const float x1 = at[0] + actor->linear_velocity[0] * 0.1f, y1 = at[1] + actor->linear_velocity[1] * 0.1f;
        SetDepthDefault(at[2]);
        g->DR_Graphics_DrawLine(&at[0], &at[1], &x1, &y1);
    }
    g->DR_Graphics_PopProjectionTransform();
    SetDepthDefault(0.0f);
    g->DR_Graphics_SetRenderState(2, 1);
}

void RenderableClusterDebug::DrawObjectBounds() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    SOCamera* camera = renderer->camera;
    Stage* stage = renderer->stage;
    if (!g || !camera || !stage) return;
    SetWhite();
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetRenderState(2, 1);
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (int i = 0; i < stage->GetStageObjectCount(type); i++) {
            const StageObject* object = stage->GetStageObject(type, i);
            if (!object) continue;
            if (type == SO_TYPE_LIGHT && static_cast<const SOLight*>(object)->light_type == LIGHT_TYPE_DIRECTIONAL) continue;
            const float* b = object->bounds;
            if (!camera->IsSphereVisible(vec3_t{b[0], b[1], b[2]}, b[3])) continue;
            DrawWireBox(b + 4, b + 7);
        }
    }
    for (StageChunk* chunk : renderer->visible_chunks) {
        if (chunk) DrawWireBox(chunk->bounds_min, chunk->bounds_max);
    }
}

void RenderableClusterDebug::DrawShadowMaps() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !g->DR_Graphics_DrawBitmapRS) return;
    SetWhite();
    g->DR_Graphics_SetBlend(1);
    for (StageObject* object : renderer->visible_objects[SO_TYPE_LIGHT]) {
        const SOLight* light = static_cast<SOLight*>(object);
        if (!light->HasFlag(SO_FLAG_ENABLED) || light->shadow_method != SHADOW_METHOD_SHADOW_MAP || !light->shadow_map ||
            light->shadow_map->width <= 0) {
            continue;
        }
        // 120 units wide at the light; the multiplied copies darken it until the depths read.
        const float* at = light->transform.stage_position;
        const float angle = 0.0f, scale = 120.0f / static_cast<float>(light->shadow_map->width);
        g->DR_Graphics_DrawBitmapRS(light->shadow_map, &at[0], &at[1], &angle, &scale);
        g->DR_Graphics_SetBlend(5);
        for (int i = 0; i < 20; i++) g->DR_Graphics_DrawBitmapRS(light->shadow_map, &at[0], &at[1], &angle, &scale);
        g->DR_Graphics_SetBlend(1);
    }
}

void RenderableClusterDebug::DrawColliders() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    SOCamera* camera = renderer->camera;
    if (!g || !camera) return;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetRenderState(2, 0);
    g->DR_Graphics_SetRenderState(4, 0);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    camera->SetDepthOffset(0.5f);
    g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(camera->GetProjectionMatrix()));
    for (StageObject* object : renderer->visible_objects[SO_TYPE_ACTOR]) {
        SOActor* actor = static_cast<SOActor*>(object);
        if (!actor->actor_type) continue;
        const float* b = actor->bounds;
        if (!camera->IsSphereVisible(vec3_t{b[0], b[1], b[2]}, b[3])) continue;
        // White at half alpha, in the actor's own space.
        actor->actor_type->collider.DebugDraw(0x80FFFFFFu, actor->transform.world_matrix);
    }
    camera->SetDepthOffset(0.0f);
    g->DR_Graphics_PopProjectionTransform();
    g->DR_Graphics_SetDepthDefault(&zero);
    g->DR_Graphics_SetRenderState(2, 1);
}
