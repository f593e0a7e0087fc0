// Material render buckets: model surfaces handed in during a frame's preparation, grouped by
// (pass, material, shader effect) so that each group is drawn with one shader binding, one
// texture binding and one blend change. MaterialBucketSet serves the stage renderer's passes;
// DepthBucketList serves a light's shadow-map depth pass.
#pragma once

#include <utility>
#include <vector>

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
    // Which buckets of the pass a Draw takes: every one, only the opaque ones of the first pass
    // (depth written, colour replaced), or every one but those.
    enum class Buckets { kAll, kOpaque, kNotOpaque };
    // The pass's buckets in their order. The surfaces of the first pass's opaque buckets are drawn
    // nearest the eye first when it is set, grouped by colour.
    void Draw(int pass, Buckets which = Buckets::kAll);
    void FreeBuckets();

    Array<MaterialBucket*> lists[kPasses];
    // The camera's position for the opaque surfaces' order (three floats), or null.
    const float* eye = nullptr;
    // The first pass's opaque buckets come after nearer surfaces already drawn: they take only the
    // pixels they are strictly nearer at, so those surfaces keep the pixels of exactly equal depth
    // as if they had been drawn after them.
    bool opaque_after_nearer = false;

private:
    std::vector<std::pair<float, ModelInstanceRecord*>> keyed_surfaces;  // the sort's storage, kept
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
