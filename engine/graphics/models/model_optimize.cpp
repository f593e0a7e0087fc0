// Cleaning of model surfaces (identical vertices, degenerate triangles, unreferenced vertices,
// small skin weights), the root bone fix, and the checks that decide whether a model is saved.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/features.h"
#include "engine/core/geometry.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/models/model.h"

namespace {

const float kSameVertex = 1e-4f;
const float kSamePosition = 1e-6f;
const float kSmallWeight = 0.05f;

bool Near(const float* a, const float* b, int count, float limit) {
    for (int k = 0; k < count; k++) {
        if (!(std::fabs(a[k] - b[k]) < limit)) return false;
    }
    return true;
}

template <typename T>
void RemoveElements(T* array, int count, int index, int per_vertex) {
    if (!array) return;
    memmove(array + (size_t)index * per_vertex, array + (size_t)(index + 1) * per_vertex,
            sizeof(T) * (size_t)(count - index - 1) * per_vertex);
}

bool ProductFeature(const char* token) {
    return dr && dr->DR_ProductFeatureExists ? dr->DR_ProductFeatureExists(token) : DR_ProductFeatureExists(token);
}

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : DR_GetTime(); }

}  // namespace

bool ModelSurface::IsSameVertex(int i, int j) const {
    if (positions && !Near(positions + 3 * i, positions + 3 * j, 3, kSameVertex)) return false;
    if (normals && !Near(normals + 3 * i, normals + 3 * j, 3, kSameVertex)) return false;
    if (tangents && !Near(tangents + 3 * i, tangents + 3 * j, 3, kSameVertex)) return false;
    if (bitangents && !Near(bitangents + 3 * i, bitangents + 3 * j, 3, kSameVertex)) return false;
    if (texture_coordinates && !Near(texture_coordinates + 2 * i, texture_coordinates + 2 * j, 2, kSameVertex))
        return false;
    if (colors && colors[i] != colors[j]) return false;
    return true;
}

void ModelSurface::MergeVertex(int removed, int kept) {
    if (removed < 0 || removed >= vertex_count) return;
    for (int k = 0; k < index_count; k++) {
        if (indices[k] == removed) indices[k] = (uint16_t)kept;
        if (indices[k] > removed) indices[k]--;
    }
    RemoveElements(positions, vertex_count, removed, 3);
    RemoveElements(normals, vertex_count, removed, 3);
    RemoveElements(colors, vertex_count, removed, 1);
    RemoveElements(texture_coordinates, vertex_count, removed, 2);
    vertex_count--;
    int out = 0;
    for (int w = 0; w < vertex_weight_count; w++) {
        VertexWeight record = vertex_weights[w];
        if (record.vertex_index == removed) continue;
        if (record.vertex_index > removed) record.vertex_index--;
        vertex_weights[out++] = record;
    }
    vertex_weight_count = out;
}

void ModelSurface::RemoveVertex(int index) {
    // Merging into a vertex that no index names moves nothing but the later indices.
    MergeVertex(index, index);
}

void ModelSurface::Optimize() {
    for (int i = 0; i < vertex_count; i++) {
        for (int j = i + 1; j < vertex_count; j++) {
            if (!IsSameVertex(i, j)) continue;
            SERVICE_LOG(0, "ModelSurface::Optimize removing identical vertex #%d.", j);
            MergeVertex(j, i);
        }
    }
    for (int t = 0; indices && index_count >= 3 && t < index_count / 3;) {
        uint16_t* tri = indices + 3 * t;
        bool degenerate = false;
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) {
            SERVICE_LOG(0, "ModelSurface::Optimize Surface triangle #%d degenerated (indices %d %d %d)", t, tri[0],
                        tri[1], tri[2]);
            degenerate = true;
        } else if (positions && tri[0] < vertex_count && tri[1] < vertex_count && tri[2] < vertex_count) {
            const float* p0 = positions + 3 * tri[0];
            const float* p1 = positions + 3 * tri[1];
            const float* p2 = positions + 3 * tri[2];
            if (Near(p0, p1, 3, kSamePosition) || Near(p1, p2, 3, kSamePosition) || Near(p0, p2, 3, kSamePosition)) {
                SERVICE_LOG(0, "ModelSurface::Optimize Surface triangle #%d degenerated, same positions (indices %d %d %d)",
                            t, tri[0], tri[1], tri[2]);
                degenerate = true;
            }
        }
        if (!degenerate) {
            t++;
            continue;
        }
        RemoveElements(indices, index_count / 3, t, 3);
        index_count -= 3;
    }
    std::vector<int> references((size_t)(vertex_count > 0 ? vertex_count : 0), 0);
    for (int k = 0; k < index_count; k++) {
        if (indices[k] < vertex_count) references[indices[k]]++;
    }
    for (int v = 0; v < vertex_count;) {
        if (references[v] > 0) {
            v++;
            continue;
        }
        SERVICE_LOG(0, "ModelSurface::Optimize Surface vertex #%d never referenced.", v);
        RemoveVertex(v);
        references.erase(references.begin() + v);
    }
    if (vertex_weight_count > 0 && vertex_weights) {
        int start = vertex_weight_count;
        int out = 0;
        for (int w = 0; w < vertex_weight_count; w++) {
            if (vertex_weights[w].weight < kSmallWeight) continue;
            vertex_weights[out++] = vertex_weights[w];
        }
        bool deleted = out < vertex_weight_count;
        vertex_weight_count = out;
        if (deleted) {
            std::vector<float> sums((size_t)(vertex_count > 0 ? vertex_count : 0), 0.0f);
            for (int w = 0; w < vertex_weight_count; w++) {
                if (vertex_weights[w].vertex_index < vertex_count) sums[vertex_weights[w].vertex_index] += vertex_weights[w].weight;
            }
            for (int w = 0; w < vertex_weight_count; w++) {
                int v = vertex_weights[w].vertex_index;
                if (v < vertex_count && sums[v] < 1.0f && sums[v] > 0.0f) vertex_weights[w].weight /= sums[v];
            }
        }
        for (int a = 0; a < vertex_weight_count; a++) {
            for (int b = a + 1; b < vertex_weight_count;) {
                if (vertex_weights[b].bone_index == vertex_weights[a].bone_index &&
                    vertex_weights[b].vertex_index == vertex_weights[a].vertex_index) {
                    vertex_weights[a].weight += vertex_weights[b].weight;
                    RemoveElements(vertex_weights, vertex_weight_count, b, 1);
                    vertex_weight_count--;
                } else {
                    b++;
                }
            }
        }
        if (vertex_weight_count < start)
            SERVICE_LOG(0, "ModelSurface::Optimize %d vertex weights with near zero (less than %g) weight removed.",
                        start - vertex_weight_count, (double)kSmallWeight);
    }
}

bool Model::Optimize() {
    if (ProductFeature("SKIP_MODEL_OPTIMIZATION")) {
        SERVICE_DEBUG("Skipping optimization.");
        return false;
    }
    bool root_fixed = false;
    if (skeleton && skeleton->bones.Count() > 0) {
        SkeletonBone* root = skeleton->bones[0];
        if (strcmp(root->name.c_str(), "root") != 0) {
            SERVICE_LOG(1, "Model::Optimize can't fix skeleton for '%s' as it has no 'root' bone #0.", name.c_str());
        } else {
            float* m = root->rest;
            float d = std::sqrt(m[3] * m[3] + m[7] * m[7] + m[11] * m[11]);
            if (d > 0.0f && d < 5.0f) {
                m[3] = m[7] = m[11] = 0.0f;
                memcpy(root->inverse_rest, m, sizeof(root->rest));
                InvertMatrix4(root->inverse_rest);
                SERVICE_LOG(1, "Model::Optimize fixed root position for '%s'.", name.c_str());
                root_fixed = true;
            } else if (d >= 5.0f) {
                SERVICE_LOG(1, "Model::Optimize can't fix root bone position for '%s' as it's too far from origo.",
                            name.c_str());
            }
        }
    }
    uint32_t start = Now();
    int vertices = GetVertexCount(), triangles = GetTriangleCount(), weights = GetVertexWeightCount();
    int v = vertices, t = triangles, w = weights;
    for (;;) {
        for (ModelSurface* surface : surfaces) surface->Optimize();
        int v2 = GetVertexCount(), t2 = GetTriangleCount(), w2 = GetVertexWeightCount();
        if (v2 == v && t2 == t && w2 == w) break;
        v = v2, t = t2, w = w2;
    }
    if (v == vertices && t == triangles && w == weights) return root_fixed;
    SERVICE_LOG(1, "Model '%s' can be optimized (%d -> %d verts, %d -> %d tris in %d msecs).", name.c_str(), vertices,
                v, triangles, t, (int)(Now() - start));
    return true;
}

bool Model::Validate() {
    for (ModelSurface* surface : surfaces) {
        if (surface->index_count <= 0 || surface->vertex_count <= 0) return false;
    }
    if (!skeleton) return true;
    const char* model_name = name.c_str();
    int count = skeleton->bones.Count();
    for (int i = 0; i < count; i++) {
        const SkeletonBone* bone = skeleton->bones[i];
        if (i == 0) {
            if (strcmp(bone->name.c_str(), "root") != 0)
                SERVICE_POPUP(1, "Model '%s' skeleton bone #0 is not called 'root' (name='%s'). First bone needs to be 'root'.",
                              model_name, bone->name.c_str());
            if (bone->parent_index != -1 || !bone->parent_name.IsEmpty())
                SERVICE_POPUP(1, "Model '%s' skeleton bone #0 can't be parented to anything as it should be 'root'. Parent index is %d.",
                              model_name, bone->parent_index);
            if (bone->rest[3] != 0.0f || bone->rest[7] != 0.0f || bone->rest[11] != 0.0f)
                SERVICE_POPUP(1, "Model '%s' skeleton bone #0 is not at origo (0,0,0) in rest pose. Position is (%g, %g %g).",
                              model_name, (double)bone->rest[3], (double)bone->rest[7], (double)bone->rest[11]);
            continue;
        }
        if (strcmp(bone->name.c_str(), "root") == 0)
            SERVICE_POPUP(1, "Model '%s' skeleton bone #%d can't be called 'root'. Only the first bone is 'root'.",
                          model_name, i);
        if (bone->parent_index < 0 || bone->parent_index >= count || bone->parent_name.IsEmpty())
            SERVICE_POPUP(1, "Model '%s' skeleton bone #%d parent index is out of bounds (parent index is %d). Each bone except #0 'root' needs to be parented to some other bone.",
                          model_name, i, bone->parent_index);
        if (bone->parent_index >= i)
            SERVICE_POPUP(1, "Model '%s' skeleton bone #%d parent index is >= bone index (parent index is %d). Parent bones need to be defined before children for optimized transforms.",
                          model_name, i, bone->parent_index);
    }
    return true;
}

bool Model::ValidateVertexWeights(ModelSurface* surface) {
    if (!surface) return false;
    int bone_count = skeleton ? skeleton->bones.Count() : 0;
    bool ok = true;
    std::vector<float> sums((size_t)(surface->vertex_count > 0 ? surface->vertex_count : 0), 0.0f);
    for (int w = 0; w < surface->vertex_weight_count; w++) {
        VertexWeight& record = surface->vertex_weights[w];
        if (record.bone_index >= bone_count) {
            SERVICE_POPUP(1, "Vertex weight #%d bone index out of bounds (%d not between 0 and %d)", w, record.bone_index,
                          bone_count - 1);
            record.bone_index = 0;
            ok = false;
        }
        if (record.vertex_index >= surface->vertex_count) {
            SERVICE_POPUP(1, "Vertex weight #%d vertex index out of bounds (%d not between 0 and %d)", w,
                          record.vertex_index, surface->vertex_count - 1);
            record.vertex_index = 0;
            ok = false;
        }
        if (record.vertex_index < sums.size()) sums[record.vertex_index] += record.weight;
    }
    for (int v = 0; v < surface->vertex_count; v++) {
        if (std::fabs(sums[v] - 1.0f) > 0.01f) {
            SERVICE_POPUP(1, "Combined weights (%g) for vertex %d don't equal 1.0", (double)sums[v], v);
            ok = false;
        }
    }
    return ok;
}
