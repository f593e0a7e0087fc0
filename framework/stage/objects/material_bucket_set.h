// Material render buckets: model surfaces handed in during a frame's preparation, grouped by
// (pass, material, shader effect) so that each group is drawn with one shader binding, one
// texture binding and one blend change. MaterialBucketSet serves the stage renderer's passes;
// DepthBucketList serves a light's shadow-map depth pass.
#pragma once

#include "engine/core/array.h"
#include "engine/graphics/models/model_instance.h"

struct MaterialBucket {
    SurfaceShaderEffect* effect = nullptr;
    ModelSurfaceMaterial material;  // a full copy; the first material met decides blend and colours
    Array<ModelInstanceRecord*> surfaces;
};

struct DepthBucket {
    bool is_static = false;
    SurfaceShaderEffect* effect = nullptr;
    ModelSurfaceMaterial material;
    Array<ModelInstanceRecord*> surfaces;
};

// Prepares the first record of a bucket: the effect's Bind, SetDrawConstants and BindTextures,
// culling off for two-sided materials, depth writing on for opaque and off for transparent ones.
void BeginSurfaceDraw(ModelInstanceRecord* record);

class MaterialBucketSet {
public:
    static const int kPasses = 5;

    MaterialBucketSet() { Clear(); }
    ~MaterialBucketSet() { FreeBuckets(); }
    MaterialBucketSet(const MaterialBucketSet&) = delete;
    MaterialBucketSet& operator=(const MaterialBucketSet&) = delete;

    // The five lists empty, without storage.
    void Clear();
    // The first bucket of the pass list whose material the given one Equals and whose effect is
    // the same; otherwise a new one appended. Passes outside 0..4 give null.
    MaterialBucket* GetBucket(int pass, const ModelSurfaceMaterial* material, SurfaceShaderEffect* effect);
    void AddModelInstance(ModelInstance* instance);
    void AddSurface(ModelInstanceRecord* record);
    // Every bucket's surface list emptied; buckets and storage kept.
    void Reset();
    void Draw(int pass);
    void FreeBuckets();

    Array<MaterialBucket*> lists[kPasses];
};

class DepthBucketList {
public:
    DepthBucketList() = default;
    ~DepthBucketList() { FreeBuckets(); }
    DepthBucketList(const DepthBucketList&) = delete;
    DepthBucketList& operator=(const DepthBucketList&) = delete;

    void Clear() { buckets.Reset(); }
    DepthBucket* GetBucket(const ModelSurfaceMaterial* material, SurfaceShaderEffect* effect, bool is_static);
    void AddModelInstance(ModelInstance* instance, bool is_static);
    void Reset();
    void Draw();
    void DrawBucket(DepthBucket* bucket);
    void FreeBuckets();

    Array<DepthBucket*> buckets;
};
