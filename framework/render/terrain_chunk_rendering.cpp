#include "framework/render/terrain_chunk_rendering.h"

#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_shadows.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"

namespace {

// The actors of the owner chunk that are filed in it, stand in the rectangle and have a type
// and no parent.
template <typename Visit>
void ForEachActorOf(TerrainChunk* terrain, Visit visit) {
    StageChunk* owner = terrain->owner;
    const Array<StageObject*> actors = owner->GetTerrainObjects(SO_TYPE_ACTOR);
    for (int i = 0; i < actors.Count(); i++) {
        if (!actors[i] || actors[i]->serial == 0 || actors[i]->type != SO_TYPE_ACTOR) continue;
        SOActor* actor = static_cast<SOActor*>(actors[i]);
        if (actor->GetParent() || !actor->actor_type || actor->GetChunk() != owner) continue;
        const int cell_x = static_cast<int>(actor->transform.stage_position[0]) / 60;
        const int cell_y = static_cast<int>(actor->transform.stage_position[1]) / 60;
        if (!terrain->HoldsCell(cell_x, cell_y)) continue;
        visit(actor);
    }
}

// Whether a surface can be merged: it has geometry and stays within 16-bit indices.
bool IsMergeable(const ModelSurface* surface) {
    return surface && surface->positions && surface->vertex_count > 0 && surface->index_count > 0 &&
           surface->vertex_count <= kTerrainBatchMaxVertices;
}

// Whether the terrain bakes the actor's model into its static-actor model: a STATIC actor that
// may be cached statically, drawn by a renderer that supports it, with an unskinned model.
bool BakesIntoTerrain(const SOActor* actor) {
    if (!actor->IsStaticCacheCandidate()) return false;
    ActorRenderer* renderer = actor->actor_type->renderer;
    const Model* model = actor->model_renderable.model;
    return renderer && renderer->SupportsStaticCaching() && model && !model->IsSkinned() &&
           actor->model_renderable.enabled;
}

void CollectStaticActorSurfaces(TerrainChunk* terrain, Array<TerrainPlacedSurface>* parts) {
    ForEachActorOf(terrain, [&](SOActor* actor) {
        actor->merged_into_terrain = false;
        if (!actor->HasActorFlag(ACTOR_FLAG_STATIC)) return;
        // The terrain under the actor is being rebuilt: a type that stands on the ground is
        // placed again, at once when the ground under it is complete, else when the
        // neighbouring chunk that completes it loads.
        if (actor->AsksForGroundPlacement()) {
            actor->initial_ground = true;
            actor->RefreshGround();
        }
        if (!BakesIntoTerrain(actor)) return;
        const Model* model = actor->model_renderable.model;
        bool any = false;
        for (const ModelSurface* surface : model->surfaces) {
            if (!IsMergeable(surface)) continue;
            parts->Add(TerrainPlacedSurface{surface, actor->model_renderable.transform, model});
            any = true;
        }
        actor->merged_into_terrain = any;
    });
}

void CollectShadowMeshes(TerrainChunk* terrain, Array<TerrainShadowBuffer*>* buffers) {
    ForEachActorOf(terrain, [&](SOActor* actor) {
        actor->terrain_shadow = false;
        if (!actor->HasActorFlag(ACTOR_FLAG_STATIC) || actor->static_shadow_mesh.index_count <= 0) return;
        TerrainShadowBuffer* target = nullptr;
        for (TerrainShadowBuffer* buffer : *buffers) {
            if (buffer->material == actor->static_shadow_material) target = buffer;
        }
        for (int attempt = 0; attempt < 2; attempt++) {
            if (!target) {
                target = new TerrainShadowBuffer();
                target->material = actor->static_shadow_material;
                buffers->Add(target);
            }
            ModelSurfaceMaterial* material = nullptr;
            if (TakeActorShadowIntoTerrain(actor, &target->mesh, &material)) break;
            if (target->mesh.vertex_count == 0) break;  // a mesh no buffer takes
            target = nullptr;
        }
    });
}

void CollectDepthSurfaces(TerrainChunk* terrain, Array<TerrainPlacedSurface>* parts) {
    ForEachActorOf(terrain, [&](SOActor* actor) {
        if (!actor->HasActorFlag(ACTOR_FLAG_STATIC) || !actor->actor_type->cast_shadows) return;
        const Model* model = actor->model_renderable.model;
        actor->depth_terrain_chunk = actor->depth_terrain_index = -1;
        if (!model || model->IsSkinned()) return;
        actor->depth_terrain_chunk = terrain->owner->index;
        actor->depth_terrain_index = terrain->index;
        for (const ModelSurface* surface : model->surfaces) {
            if (IsMergeable(surface)) parts->Add(TerrainPlacedSurface{surface, actor->model_renderable.transform, model});
        }
    });
}

const TerrainActorSource kRendererTerrainActorSource = {
    CollectStaticActorSurfaces,
    CollectShadowMeshes,
    CollectDepthSurfaces,
};

}  // namespace

void DrawTerrainChunkGroundAndActors(StageRenderer* renderer, TerrainChunk* terrain) {
    if (!renderer || !terrain->ready || terrain->visibility == 0) return;
    const SOCamera* camera = renderer->camera;
    const int32_t visibility = terrain->visibility;
    // The merged static actors and their baked shadows are drawn whether or not the ground is.
    for (Model* model : {terrain->static_actor_model, terrain->shadow_model}) {
        if (!model) continue;
        const float box[6] = {model->bounds_min[0], model->bounds_min[1], model->bounds_min[2],
                              model->bounds_max[0], model->bounds_max[1], model->bounds_max[2]};
        if (visibility != 1 && camera && !camera->IsBoxVisible(box)) continue;
        if (model == terrain->static_actor_model) renderer->bucket_sets[0].AddModelInstance(&terrain->static_actor_instance);
        else renderer->bucket_sets[2].AddModelInstance(&terrain->shadow_instance);
    }
    const Model* ground_model = terrain->ground_model;
    if (!ground_model) return;
    const float box[6] = {ground_model->bounds_min[0], ground_model->bounds_min[1], ground_model->bounds_min[2],
                          ground_model->bounds_max[0], ground_model->bounds_max[1], ground_model->bounds_max[2]};
    const int whole = visibility == 1 || !camera ? 1 : camera->ClassifyBox(box);
    if (whole == 1) {
        renderer->bucket_sets[1].AddModelInstance(&terrain->ground_instance);
        return;
    }
    if (whole == 0) return;
    ModelInstance& ground = terrain->ground_instance;
    for (int i = 0; i < ground.record_count; i++) {
        const ModelSurface* surface = ground.records[i].surface;
        if (!surface) continue;
        const float own[6] = {surface->bounds_min[0], surface->bounds_min[1], surface->bounds_min[2],
                              surface->bounds_max[0], surface->bounds_max[1], surface->bounds_max[2]};
        if (camera->IsBoxVisible(own)) renderer->bucket_sets[1].AddSurface(&ground.records[i]);
    }
}

const TerrainActorSource* GetRendererTerrainActorSource() { return &kRendererTerrainActorSource; }
