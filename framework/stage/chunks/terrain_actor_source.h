// The STATIC actors a terrain chunk bakes into its static-actor, shadow and depth models. The
// actors, their renderers and their shadows live above the stage, so the renderer registers the
// source before any stage draws; without one a terrain chunk bakes no actors (its ground and
// decals are built as ever).
#pragma once

#include "engine/core/array.h"
#include "engine/graphics/models/mesh_buffer.h"

class Model;
class ModelSurface;
class ModelSurfaceMaterial;
class TerrainChunk;

// A model surface placed in the stage by a matrix (row-major, translation in the last column),
// waiting to be merged with others of its material; model is the model it belongs to.
struct TerrainPlacedSurface {
    const ModelSurface* surface = nullptr;
    const float* matrix = nullptr;
    const Model* model = nullptr;
};

// The baked shadow meshes of one shadow material, appended actor after actor.
struct TerrainShadowBuffer {
    ModelSurfaceMaterial* material = nullptr;
    MeshBuffer mesh;
};

struct TerrainActorSource {
    // The surfaces of the rectangle's STATIC actors that bake into the static-actor model; each
    // actor is marked merged or not, and one whose type stands on the ground is placed anew.
    void (*collect_static_actor_surfaces)(TerrainChunk* terrain, Array<TerrainPlacedSurface>* parts) = nullptr;
    // The STATIC actors' baked shadow meshes appended into buffers (new ones, owned by the
    // caller) by material, another buffer when one would pass 16-bit indices; the actors keep
    // no shadow of their own from then on.
    void (*collect_shadow_meshes)(TerrainChunk* terrain, Array<TerrainShadowBuffer*>* buffers) = nullptr;
    // The unskinned model surfaces of the rectangle's shadow-casting STATIC actors for the depth
    // model; each such actor notes the terrain chunk that holds its depth geometry.
    void (*collect_depth_surfaces)(TerrainChunk* terrain, Array<TerrainPlacedSurface>* parts) = nullptr;
};

void SetTerrainActorSource(const TerrainActorSource* source);
// Null until the renderer registered its source.
const TerrainActorSource* GetTerrainActorSource();
