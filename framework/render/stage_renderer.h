// The stage renderer: draws one stage through one camera. Each frame it finds what is
// visible, lets the renderable clusters and the objects put their geometry into its
// collections (quad batchers, mesh batchers, material buckets, sorted quads, world texts) and
// draws those collections in four passes with fixed render states.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/graphics/models/model_material.h"
#include "framework/render/mesh_batcher.h"
#include "framework/render/quad_batcher.h"
#include "framework/stage/objects/material_bucket_set.h"

class SOActor;
class SOCamera;
class Stage;
class StageChunk;
class StageObject;
class StageRenderer;
struct dr_bitmap_t;

// A part of the scene the renderer prepares and draws in its passes.
class RenderableCluster {
public:
    explicit RenderableCluster(StageRenderer* owner) : renderer(owner) {}
    virtual ~RenderableCluster() = default;
    RenderableCluster(const RenderableCluster&) = delete;
    RenderableCluster& operator=(const RenderableCluster&) = delete;

    virtual void Reserved() {}
    virtual void RenderPass(int) {}
    virtual void PrepareFrame() {}

    StageRenderer* renderer;
};

// The terrain ground and decals, and the shadow pass.
class RenderableClusterStageGround : public RenderableCluster {
public:
    using RenderableCluster::RenderableCluster;
    void RenderPass(int pass) override;
    void PrepareFrame() override;
    void RenderShadowPass();
};

class RenderableClusterStageActors : public RenderableCluster {
public:
    using RenderableCluster::RenderableCluster;
    void PrepareFrame() override;
};

class RenderableClusterStageParticleEmitters : public RenderableCluster {
public:
    using RenderableCluster::RenderableCluster;
    void PrepareFrame() override;
};

class RenderableClusterDebug : public RenderableCluster {
public:
    using RenderableCluster::RenderableCluster;
    void RenderPass(int pass) override;

private:
    // "draw_colliders": the collider outline of every visible actor in view, without depth test.
    void DrawColliders();
    // "draw_sound_listener": the listener's place, its line to the ground, its facing, its
    // distance circle and its name, in green.
    void DrawSoundListener();
    // "draw_velocity_vectors": a green line from each visible actor along a tenth of a second
    // of its velocity in the ground plane.
    void DrawVelocityVectors();
    // "draw_stage_object_bounds": the bounding box of every stage object in view (directional
    // lights aside), then of every visible chunk.
    void DrawObjectBounds();
    // "visualize_shadow_maps": each visible shadow-mapped light's shadow map, 120 units wide, at
    // the light.
    void DrawShadowMaps();
};

class StageRenderer {
public:
    static const int kQuadBatchers = 4;
    static const int kMeshBatchers = 4;
    static const int kBucketSets = 3;
    static const int kPassLists = 5;
    static const int kVisibleTypes = 8;

    StageRenderer();
    ~StageRenderer();
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    void SetStage(Stage* new_stage);
    void Release();
    void ReleaseMaterialBuckets();
    bool IsAwaitingFirstFrame() const { return frame_counter == initial_frame; }
    void PrimeRenderers();
    void NotifyStaticGeometryChanged() {}
    void OnStageObjectDeleted(StageObject* object);
    void UpdateStageObjectRenderers(float dt);
    void GatherVisibleObjects();
    void Render();
    void BeginPass(int pass);
    void EndPass(int pass);
    void ResetFrameLists();
    // Flushes and releases the per-frame lists after drawing (the same as ResetFrameLists).
    void ReleaseFrameLists() { ResetFrameLists(); }
    QuadBatcher* GetQuadBatcherForLayer(float layer);
    void AddToPassList(int pass, SOActor* actor);
    ModelSurfaceMaterial* GetShadowMaterial(dr_bitmap_t* bitmap);
    dr_bitmap_t* GetSharedDepthBuffer(int width, int height);
    // The fourth fog value of the bound stage; 0 when its fog is off.
    float GetFogAmount() const;

    const int32_t initial_frame = 1000;
    Array<RenderableCluster*> clusters;
    Stage* stage = nullptr;
    SOCamera* camera = nullptr;
    int32_t frame_counter = 1000;
    Array<void*> static_shadow_meshes;
    QuadBatcher quad_batchers[kQuadBatchers];
    MeshBatcher mesh_batchers[kMeshBatchers];
    MaterialBucketSet bucket_sets[kBucketSets];
    SortedQuadList sorted_quads{256};
    bool ground_bounds_valid = false;
    float ground_bounds[6] = {0, 0, 0, 0, 0, 0};
    bool object_bounds_valid = false;
    float object_bounds[6] = {0, 0, 0, 0, 0, 0};
    float shadow_bounds[6] = {0, 0, 0, 0, 0, 0};
    Array<StageObject*> visible_objects[kVisibleTypes];
    Array<StageChunk*> visible_chunks;
    WorldTextList world_texts{128};
    dr_bitmap_t* shared_depth_buffer = nullptr;
    Array<ModelSurfaceMaterial*> shadow_materials;
    Array<SOActor*> pass_lists[kPassLists];
    RenderableClusterStageGround* ground_cluster = nullptr;
    // The pass being drawn (1..4) while Render runs its passes, else 0; the delegate's per-pass
    // hook reads it.
    int32_t current_pass = 0;

private:
    void RunTransparentTail();
    // Removes the entry by swapping the last one in; the storage halves at a quarter.
    static void RemoveSwapped(Array<StageObject*>& list, int index);
    static void WidenBounds(float* bounds, bool* valid, const float* box);
    void PushProjection();
    void PopProjection();
    void FillMeshBatcherLights(MeshBatcher& batcher);
};
