#include "framework/stage/objects/material_bucket_set.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/renderer/vertex_buffers.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const int kRenderStateCulling = 1;
const int kRenderStateDepthFunction = 3;  // its values count from GL_NEVER
const int kRenderStateDepthWrite = 4;
const int kDepthLess = 1;
const int kBlendReplace = 3;

// An opaque bucket of the first pass: depth written and tested, colour replaced. It looks the
// same in any drawing order (but for pixels of exactly equal depth).
bool IsOpaqueFirstPass(int pass, const MaterialBucket* bucket) {
    return pass == 1 && bucket->material.render_mode == 0 && bucket->material.blend_mode == kBlendReplace;
}

// The squared distance from the eye to the centre of the record's surface bounds in the world.
float DistanceSqFromEye(const ModelInstanceRecord* record, const float* eye) {
    vec3_t centre = {0, 0, 0};
    if (const ModelSurface* surface = record->surface) {
        centre = {0.5f * (surface->bounds_min[0] + surface->bounds_max[0]),
                  0.5f * (surface->bounds_min[1] + surface->bounds_max[1]),
                  0.5f * (surface->bounds_min[2] + surface->bounds_max[2])};
    }
    const vec3_t world = record->transform ? TransformPoint(record->transform, centre) : centre;
    const float dx = world.x - eye[0], dy = world.y - eye[1], dz = world.z - eye[2];
    return dx * dx + dy * dy + dz * dz;
}

// An opaque bucket's surfaces nearest the eye first: what they hide of the surfaces behind them
// fails the depth test before it is shaded, which a rasteriser without hidden-surface removal of
// its own would otherwise shade and then paint over. Equal distances keep their order.
void SortOpaqueSurfacesNearestFirst(MaterialBucket* bucket, const float* eye,
                                    std::vector<std::pair<float, ModelInstanceRecord*>>* keyed) {
    Array<ModelInstanceRecord*>& surfaces = bucket->surfaces;
    if (!eye || surfaces.Count() < 2) return;
    keyed->clear();
    for (ModelInstanceRecord* record : surfaces) keyed->emplace_back(DistanceSqFromEye(record, eye), record);
    std::stable_sort(keyed->begin(), keyed->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < surfaces.Count(); i++) surfaces[i] = (*keyed)[static_cast<size_t>(i)].second;
}

// An opaque bucket's surfaces grouped by colour, in their order within a colour. Each change of
// colour between two draws makes the rasteriser store its whole pixel state again, and one
// bucket holds every instance's surfaces of a material, colours mixed.
void GroupOpaqueSurfacesByColour(MaterialBucket* bucket) {
    Array<ModelInstanceRecord*>& surfaces = bucket->surfaces;
    bool mixed = false;
    for (int i = 1; i < surfaces.Count() && !mixed; i++) {
        mixed = memcmp(surfaces[i]->color, surfaces[0]->color, sizeof surfaces[0]->color) != 0;
    }
    if (!mixed) return;
    std::stable_sort(surfaces.begin(), surfaces.end(), [](const ModelInstanceRecord* a, const ModelInstanceRecord* b) {
        return memcmp(a->color, b->color, sizeof a->color) < 0;
    });
}

// Without a material the effect's own copy decides nothing: an empty material stands in.
const ModelSurfaceMaterial* MaterialOf(const ModelInstanceRecord* record) {
    static const ModelSurfaceMaterial empty;
    return record->material ? record->material : &empty;
}

}  // namespace

void BeginSurfaceDraw(ModelInstanceRecord* record) {
    if (!record || !record->effect) return;
    record->effect->Bind();
    record->effect->SetDrawConstants(record);
    record->effect->BindTextures(record->material);
    dr_graphics_api_t* g = Graphics();
    if (!g || !record->material) return;
    g->DR_Graphics_SetRenderStateValue(kRenderStateCulling, record->material->two_sided ? 0 : 2);
    if (record->material->render_mode == 0) g->DR_Graphics_SetRenderState(kRenderStateDepthWrite, 1);
    if (record->material->render_mode == 1) g->DR_Graphics_SetRenderState(kRenderStateDepthWrite, 0);
}

// ---- MaterialBucketSet

void MaterialBucketSet::Clear() {
    for (Array<MaterialBucket*>& list : lists) list.Reset();
}

MaterialBucket* MaterialBucketSet::GetBucket(int pass, const ModelSurfaceMaterial* material,
                                             SurfaceShaderEffect* effect) {
    if (pass < 0 || pass >= kPasses || !material) return nullptr;
    Array<MaterialBucket*>& list = lists[pass];
    for (MaterialBucket* bucket : list) {
        if (bucket->effect == effect && ModelSurfaceMaterial::Equals(material, &bucket->material)) return bucket;
    }
    MaterialBucket* bucket = new MaterialBucket;
    bucket->effect = effect;
    bucket->material = *material;
    list.Add(bucket);
    return bucket;
}

void MaterialBucketSet::AddSurface(ModelInstanceRecord* record) {
    if (!record) return;
    const ModelSurfaceMaterial* material = MaterialOf(record);
    MaterialBucket* bucket = GetBucket(material->pass, material, record->effect);
    if (bucket) bucket->surfaces.Add(record);
}

void MaterialBucketSet::AddModelInstance(ModelInstance* instance) {
    if (!instance) return;
    for (int i = 0; i < instance->record_count; i++) AddSurface(&instance->records[i]);
}

void MaterialBucketSet::Reset() {
    for (Array<MaterialBucket*>& list : lists) {
        for (MaterialBucket* bucket : list) bucket->surfaces.Clear();
    }
}

void MaterialBucketSet::Draw(int pass, Buckets which) {
    dr_graphics_api_t* g = Graphics();
    if (pass < 0 || pass >= kPasses || !g) return;
    for (MaterialBucket* bucket : lists[pass]) {
        if (bucket->surfaces.Count() == 0 || !bucket->effect) continue;
        const bool opaque = IsOpaqueFirstPass(pass, bucket);
        if ((which == Buckets::kOpaque && !opaque) || (which == Buckets::kNotOpaque && opaque)) continue;
        if (opaque) {
            SortOpaqueSurfacesNearestFirst(bucket, eye, &keyed_surfaces);
            GroupOpaqueSurfacesByColour(bucket);
        }
        BeginSurfaceDraw(bucket->surfaces[0]);
        g->DR_Graphics_SetBlend(bucket->material.blend_mode);
        const bool strictly_nearer = opaque && opaque_after_nearer && g->DR_Graphics_GetRenderState;
        const int depth_function = strictly_nearer ? g->DR_Graphics_GetRenderState(kRenderStateDepthFunction) : 0;
        if (strictly_nearer) g->DR_Graphics_SetRenderStateValue(kRenderStateDepthFunction, kDepthLess);
        const dr_shader_t* shader = bucket->effect->shader;
        for (ModelInstanceRecord* record : bucket->surfaces) {
            if (!record->vertex_buffer) continue;
            // Surfaces whose buffer does not suit the effect's shader are left out silently.
            if (shader && record->vertex_buffer->format != shader->vertex_format) continue;
            bucket->effect->SetDrawConstants(record);
            bucket->effect->DrawSurface(record);
        }
        if (strictly_nearer) g->DR_Graphics_SetRenderStateValue(kRenderStateDepthFunction, depth_function);
    }
}

void MaterialBucketSet::FreeBuckets() {
    for (Array<MaterialBucket*>& list : lists) {
        for (MaterialBucket* bucket : list) delete bucket;
        list.Reset();
    }
}

// ---- DepthBucketList

DepthBucket* DepthBucketList::GetBucket(const ModelSurfaceMaterial* material, SurfaceShaderEffect* effect,
                                        bool is_static) {
    if (!material) return nullptr;
    for (DepthBucket* bucket : buckets) {
        if (bucket->is_static == is_static && bucket->effect == effect &&
            ModelSurfaceMaterial::Equals(material, &bucket->material))
            return bucket;
    }
    DepthBucket* bucket = new DepthBucket;
    bucket->is_static = is_static;
    bucket->effect = effect;
    bucket->material = *material;
    buckets.Add(bucket);
    return bucket;
}

void DepthBucketList::AddModelInstance(ModelInstance* instance, bool is_static) {
    if (!instance) return;
    for (int i = 0; i < instance->record_count; i++) {
        ModelInstanceRecord* record = &instance->records[i];
        DepthBucket* bucket = GetBucket(MaterialOf(record), record->effect, is_static);
        if (bucket) bucket->surfaces.Add(record);
    }
}

void DepthBucketList::Reset() {
    for (DepthBucket* bucket : buckets) bucket->surfaces.Clear();
}

void DepthBucketList::Draw() {
    for (DepthBucket* bucket : buckets) DrawBucket(bucket);
}

void DepthBucketList::DrawBucket(DepthBucket* bucket) {
    dr_graphics_api_t* g = Graphics();
    if (!bucket || bucket->surfaces.Count() == 0 || !bucket->effect || !g) return;
    ModelInstanceRecord* first = bucket->surfaces[0];
    BeginSurfaceDraw(first);
    g->DR_Graphics_SetBlend(bucket->material.blend_mode);
    bucket->effect->SetDrawConstants(first);
    for (ModelInstanceRecord* record : bucket->surfaces) {
        if (!record->vertex_buffer) continue;
        if (bucket->is_static) {
            // Static geometry is already in world space.
            g->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
            continue;
        }
        if (bucket->effect->WantsPerSurfaceConstants()) bucket->effect->SetDrawConstants(record);
        dr_matrix4_t world;
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(world.m, record->transform ? record->transform : kIdentity, sizeof world.m);
        g->DR_Graphics_PushWorldTransform(&world);
        g->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
        g->DR_Graphics_PopWorldTransform();
    }
}

void DepthBucketList::FreeBuckets() {
    for (DepthBucket* bucket : buckets) {
        bucket->surfaces.Clear();
        delete bucket;
    }
    buckets.Reset();
}
