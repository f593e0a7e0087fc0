// The stage renderer's four renderable clusters: the ground with its decals and shadows, the
// actors, the particle emitters and the debug drawing.
#include <cmath>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/collider_model.h"
#include "framework/render/cameras/so_camera.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/particles/stage_particle_queue.h"
#include "framework/render/shader_effect.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/stage.h"

namespace {

bool Setting(EngineSetting setting) { return CobaltfernFramework::Instance().GetSettingBoolean(setting); }

}  // namespace

// ---- Ground ----

void RenderableClusterStageGround::PrepareFrame() {
    if (!Setting(SETTING_draw_ground)) return;
    for (StageChunk* chunk : renderer->visible_chunks) chunk->PrepareForRendering(renderer);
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
    // stand-in(debug_tools): the sound listener, velocity vectors, object bounds and shadow-map
    // views of the debug settings come with the debug drawing helpers; until they exist only the
    // colliders are drawn.
    if (pass == 3 && Setting(SETTING_draw_colliders)) DrawColliders();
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
