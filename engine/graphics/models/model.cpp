#include "engine/graphics/models/model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/renderer/vertex_buffers.h"

namespace {

const uint32_t kBufferUsage = 4;

template <typename T>
T* AllocateArray(int count) {
    return count > 0 ? static_cast<T*>(malloc(sizeof(T) * (size_t)count)) : nullptr;
}

void* EngineAlloc(size_t size) { return dr && dr->DR_Alloc ? dr->DR_Alloc(size) : DR_Alloc(size); }
void EngineFree(void* memory) {
    if (dr && dr->DR_Free) dr->DR_Free(memory);
    else DR_Free(memory);
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void FreeIndexBuffer(dr_index_buffer_t** buffer) {
    if (*buffer && Graphics() && Graphics()->DR_Graphics_FreeIndexBuffer) Graphics()->DR_Graphics_FreeIndexBuffer(*buffer);
    *buffer = nullptr;
}

void FreeVertexBuffer(dr_vertex_buffer_t** buffer) {
    if (*buffer && Graphics() && Graphics()->DR_Graphics_FreeVertexBuffer)
        Graphics()->DR_Graphics_FreeVertexBuffer(*buffer);
    *buffer = nullptr;
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Normalise3(float* v) {
    float length = Length3(v);
    if (length != 0.0f) v[0] /= length, v[1] /= length, v[2] /= length;
}

}  // namespace

// ---- ModelSurface ---------------------------------------------------------------------------

ModelSurface::~ModelSurface() {
    Free();
    for (ModelSurfaceVertexBuffer* record : vertex_buffers) delete record;
}

void ModelSurface::Allocate(int vertexCount, int indexCount) {
    vertex_count = vertexCount;
    index_count = indexCount;
    positions = AllocateArray<float>(3 * vertexCount);
    normals = AllocateArray<float>(3 * vertexCount);
    colors = AllocateArray<uint32_t>(vertexCount);
    texture_coordinates = AllocateArray<float>(2 * vertexCount);
    indices = AllocateArray<uint16_t>(indexCount);
}

void ModelSurface::AddVertexData(int format, int vertexCount, int indexCount) {
    vertex_count = vertexCount;
    index_count = indexCount;
    indices = AllocateArray<uint16_t>(indexCount);
    ModelSurfaceVertexBuffer* record = new ModelSurfaceVertexBuffer;
    record->vertex_format = format;
    if (vertexCount > 0) record->raw_data = static_cast<uint8_t*>(EngineAlloc((size_t)vertexCount * VertexFormatStride(format)));
    vertex_buffers.Add(record);
}

uint8_t* ModelSurface::GetVertexData(int format) const {
    for (ModelSurfaceVertexBuffer* record : vertex_buffers) {
        if (record->vertex_format == format) return record->raw_data;
    }
    return nullptr;
}

void ModelSurface::SetQuadIndices() {
    if (!indices || index_count < 6) return;
    for (int q = 0; q < index_count / 6; q++) {
        uint16_t* i = indices + 6 * q;
        uint16_t base = (uint16_t)(4 * q);
        i[0] = base, i[1] = base + 1, i[2] = base + 2, i[3] = base + 1, i[4] = base + 3, i[5] = base + 2;
    }
}

void ModelSurface::CalculateNormals() {
    if (!positions || !normals || !indices) return;
    memset(normals, 0, sizeof(float) * 3 * (size_t)vertex_count);
    for (int t = 0; t + 2 < index_count; t += 3) {
        int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= vertex_count || i1 >= vertex_count || i2 >= vertex_count) continue;
        const float* p0 = positions + 3 * i0;
        const float* p1 = positions + 3 * i1;
        const float* p2 = positions + 3 * i2;
        float a[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        float b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        Normalise3(n);
        for (int corner : {i0, i1, i2}) {
            for (int k = 0; k < 3; k++) normals[3 * corner + k] += n[k];
        }
    }
    for (int v = 0; v < vertex_count; v++) Normalise3(normals + 3 * v);
}

void ModelSurface::CalculateTangents() {
    if (!positions || !normals || !texture_coordinates || !indices || vertex_count <= 0) return;
    if (!tangents) tangents = AllocateArray<float>(3 * vertex_count);
    if (!bitangents) bitangents = AllocateArray<float>(3 * vertex_count);
    if (!tangents || !bitangents) return;
    CalculateTangentFrames(vertex_count, positions, 3, texture_coordinates, 2, tangents, bitangents, 3, indices,
                           index_count);
}

void ModelSurface::BuildSkinningData() {
    if (!positions || !vertex_weights || vertex_count <= 0) return;
    if (!skinning_data) skinning_data = AllocateArray<uint8_t>(20 * vertex_count);
    if (!skinning_data) return;
    memset(skinning_data, 0, 20 * (size_t)vertex_count);
    std::vector<uint8_t> counts((size_t)vertex_count, 0);
    for (int w = 0; w < vertex_weight_count; w++) {
        const VertexWeight& record = vertex_weights[w];
        if (record.vertex_index >= vertex_count) continue;
        uint8_t* bones = skinning_data + 20 * record.vertex_index;
        float weights[4];
        memcpy(weights, bones + 4, sizeof(weights));
        int slot = counts[record.vertex_index];
        if (slot < 4) {
            counts[record.vertex_index]++;
        } else {
            // Four influences already: the smallest gives way, but only to a larger weight.
            slot = 0;
            for (int k = 1; k < 4; k++) {
                if (weights[k] < weights[slot]) slot = k;
            }
            if (!(record.weight > weights[slot])) continue;
        }
        bones[slot] = (uint8_t)(record.bone_index & 0xFF);
        weights[slot] = record.weight;
        memcpy(bones + 4, weights, sizeof(weights));
    }
    for (int v = 0; v < vertex_count; v++) {
        if (counts[v] < 4) continue;
        float weights[4];
        memcpy(weights, skinning_data + 20 * v + 4, sizeof(weights));
        float sum = weights[0] + weights[1] + weights[2] + weights[3];
        if (sum < 1.0f && sum > 0.0f) {
            for (float& w : weights) w /= sum;
            memcpy(skinning_data + 20 * v + 4, weights, sizeof(weights));
        }
    }
}

void ModelSurface::CalculateBounds() {
    if (vertex_count <= 0) {
        for (int k = 0; k < 3; k++) bounds_min[k] = bounds_max[k] = 0.0f;
        return;
    }
    const float* data = nullptr;
    int stride = 3;
    if (positions) {
        data = positions;
    } else if (vertex_buffers.Count() > 0 && vertex_buffers[0]->raw_data) {
        data = reinterpret_cast<const float*>(vertex_buffers[0]->raw_data);
        stride = VertexFormatStride(vertex_buffers[0]->vertex_format) / 4;
    }
    if (data) {
        for (int k = 0; k < 3; k++) bounds_min[k] = bounds_max[k] = data[k];
        for (int v = 1; v < vertex_count; v++) {
            const float* p = data + (size_t)v * stride;
            for (int k = 0; k < 3; k++) {
                if (p[k] < bounds_min[k]) bounds_min[k] = p[k];
                if (p[k] > bounds_max[k]) bounds_max[k] = p[k];
            }
        }
    }
    for (int k = 0; k < 3; k++) sphere_center[k] = (bounds_min[k] + bounds_max[k]) * 0.5f;
    if (!data) return;
    float radius = 0.0f;
    for (int v = 0; v < vertex_count; v++) {
        const float* p = data + (size_t)v * stride;
        float d[3] = {p[0] - sphere_center[0], p[1] - sphere_center[1], p[2] - sphere_center[2]};
        float length = Length3(d);
        if (length > radius) radius = length;
    }
    sphere_radius = radius;
}

void ModelSurface::SortTrianglesByDistance(const float* point) {
    if (!positions || !indices) return;
    int triangles = index_count / 3;
    auto distance = [&](int t) {
        float c[3] = {0, 0, 0};
        for (int k = 0; k < 3; k++) {
            int v = indices[3 * t + k];
            if (v >= vertex_count) continue;
            for (int a = 0; a < 3; a++) c[a] += positions[3 * v + a] / 3.0f;
        }
        float d[3] = {c[0] - point[0], c[1] - point[1], c[2] - point[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    for (int i = 1; i < triangles; i++) {
        float d = distance(i);
        for (int k = 0; k < i; k++) {
            if (distance(k) > d) {
                for (int c = 0; c < 3; c++) {
                    uint16_t swap = indices[3 * k + c];
                    indices[3 * k + c] = indices[3 * i + c];
                    indices[3 * i + c] = swap;
                }
            }
        }
    }
}

void ModelSurface::Transform(const float* m) {
    for (int v = 0; positions && v < vertex_count; v++) {
        float* p = positions + 3 * v;
        float x = p[0], y = p[1], z = p[2];
        for (int r = 0; r < 3; r++) p[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
    }
    for (int v = 0; normals && v < vertex_count; v++) {
        float* n = normals + 3 * v;
        float x = n[0], y = n[1], z = n[2];
        for (int r = 0; r < 3; r++) n[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z;
        Normalise3(n);
    }
}

bool ModelSurface::IsSkinned() const {
    return model && model->skeleton && vertex_weights && vertex_weight_count > 0 && !unskinned;
}

void ModelSurface::CreateIndexBuffer() {
    if (index_buffer || !indices || index_count <= 0 || !Graphics() || !Graphics()->DR_Graphics_CreateIndexBuffer) return;
    index_buffer = Graphics()->DR_Graphics_CreateIndexBuffer(indices, index_count, kBufferUsage);
}

void ModelSurface::FillArraysForFormat(int format) {
    if (!positions || vertex_count <= 0) return;
    if ((format & VertexFormat::COLOR) && !colors) {
        colors = AllocateArray<uint32_t>(vertex_count);
        for (int v = 0; colors && v < vertex_count; v++) colors[v] = 0xFFFFFFFFu;
    }
    if ((format & VertexFormat::TEXTURE_COORDINATE_0) && !texture_coordinates) {
        texture_coordinates = AllocateArray<float>(2 * vertex_count);
        for (int v = 0; texture_coordinates && v < 2 * vertex_count; v++) texture_coordinates[v] = 0.5f;
    }
    if ((format & VertexFormat::NORMAL) && !normals) {
        normals = AllocateArray<float>(3 * vertex_count);
        CalculateNormals();
    }
    if (format & (VertexFormat::TANGENT | VertexFormat::BITANGENT)) CalculateTangents();
    if (format & (VertexFormat::BONE_INDICES_4 | VertexFormat::BONE_WEIGHTS_4)) BuildSkinningData();
}

void ModelSurface::WriteVertices(int format, uint8_t* out) const {
    VertexLayout layout = GetVertexLayout(format);
    if (layout.position < 0) return;
    static const float kZero[3] = {0, 0, 0};
    static const float kHalf[2] = {0.5f, 0.5f};
    static const uint8_t kNoSkin[20] = {};
    for (int v = 0; v < vertex_count; v++) {
        uint8_t* vertex = out + (size_t)v * layout.stride;
        memcpy(vertex + layout.position, positions + 3 * v, 12);
        if (layout.color >= 0) {
            uint32_t color = colors ? colors[v] : 0xFFFFFFFFu;
            memcpy(vertex + layout.color, &color, 4);
        }
        if (layout.uv >= 0) memcpy(vertex + layout.uv, texture_coordinates ? texture_coordinates + 2 * v : kHalf, 8);
        if (layout.normal >= 0) memcpy(vertex + layout.normal, normals ? normals + 3 * v : kZero, 12);
        if (layout.tangent >= 0) memcpy(vertex + layout.tangent, tangents ? tangents + 3 * v : kZero, 12);
        if (layout.bitangent >= 0) memcpy(vertex + layout.bitangent, bitangents ? bitangents + 3 * v : kZero, 12);
        const uint8_t* skin = skinning_data ? skinning_data + 20 * v : kNoSkin;
        if (layout.bone_indices >= 0) memcpy(vertex + layout.bone_indices, skin, 4);
        if (layout.bone_weights >= 0) memcpy(vertex + layout.bone_weights, skin + 4, 16);
    }
}

ModelSurfaceVertexBuffer* ModelSurface::GetVertexBufferRecord(int format) {
    CreateIndexBuffer();
    ModelSurfaceVertexBuffer* record = nullptr;
    for (ModelSurfaceVertexBuffer* candidate : vertex_buffers) {
        if (candidate->vertex_format == format) {
            record = candidate;
            break;
        }
    }
    if (record && record->vertex_buffer) return record;
    if (!positions) return nullptr;
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !graphics->DR_Graphics_CreateVertexBuffer || vertex_count <= 0) return nullptr;
    if (record) {
        EngineFree(record->raw_data);
        record->raw_data = nullptr;
    } else {
        record = new ModelSurfaceVertexBuffer;
        record->vertex_format = format;
        vertex_buffers.Add(record);
    }
    record->vertex_buffer = graphics->DR_Graphics_CreateVertexBuffer(format, nullptr, vertex_count, kBufferUsage);
    if (!record->vertex_buffer) return nullptr;
    FillArraysForFormat(format);
    if (graphics->DR_Graphics_LockVertexBuffer && graphics->DR_Graphics_LockVertexBuffer(record->vertex_buffer)) {
        if (record->vertex_buffer->data) WriteVertices(format, record->vertex_buffer->data);
        graphics->DR_Graphics_UnlockVertexBuffer(record->vertex_buffer);
    }
    return record;
}

void ModelSurface::CreateBuffers() {
    CreateIndexBuffer();
    if (!material) return;
    if (!material->shader_effect) material->shader_effect = SurfaceEffectRegistry::FindSurfaceMaterialEffect(material, IsSkinned(), false);
    if (!material->shader_effect) return;
    dr_graphics_api_t* graphics = Graphics();
    for (int r = 0; r < vertex_buffers.Count(); r++) {
        ModelSurfaceVertexBuffer* record = vertex_buffers[r];
        if (record->vertex_buffer) continue;
        if (record->raw_data) {
            if (graphics && graphics->DR_Graphics_CreateVertexBuffer)
                record->vertex_buffer = graphics->DR_Graphics_CreateVertexBuffer(record->vertex_format, record->raw_data,
                                                                                 vertex_count, kBufferUsage);
        } else {
            GetVertexBufferRecord(record->vertex_format);
        }
    }
    int format = material->shader_effect->shader ? material->shader_effect->shader->vertex_format : kDefaultVertexFormat;
    if (model) model->GetVertexBufferForVertexFormat(this, format);
}

void ModelSurface::ReleaseBuffers() {
    FreeIndexBuffer(&index_buffer);
    FreeIndexBuffer(&index_buffer2);
    for (ModelSurfaceVertexBuffer* record : vertex_buffers) {
        FreeVertexBuffer(&record->vertex_buffer);
        FreeVertexBuffer(&record->vertex_buffer2);
    }
}

void ModelSurface::Free() {
    ReleaseBuffers();
    for (ModelSurfaceVertexBuffer* record : vertex_buffers) {
        EngineFree(record->raw_data);
        record->raw_data = nullptr;
    }
    free(positions);
    free(normals);
    free(colors);
    free(texture_coordinates);
    free(tangents);
    free(bitangents);
    free(skinning_data);
    free(vertex_weights);
    free(indices);
    positions = normals = texture_coordinates = tangents = bitangents = nullptr;
    colors = nullptr;
    skinning_data = nullptr;
    vertex_weights = nullptr;
    indices = nullptr;
    vertex_count = index_count = vertex_weight_count = 0;
}

// ---- Model ----------------------------------------------------------------------------------

Model::~Model() { Free(); }

void Model::AddSurface(ModelSurface* surface) {
    surface->index = surfaces.Count();
    surface->model = this;
    surfaces.Add(surface);
}

void Model::AddMaterial(ModelSurfaceMaterial* material) { materials.Add(material); }

ModelSurfaceMaterial* Model::FindMaterial(const char* material_name) const {
    if (!material_name) return nullptr;
    for (ModelSurfaceMaterial* material : materials) {
        if (strcmp(material->name.c_str(), material_name) == 0) return material;
    }
    return nullptr;
}

void Model::Free() {
    loaded = 0;
    if (!name.IsEmpty()) SERVICE_DEBUG("Freeing model '%s'...", name.c_str());
    delete skeleton;
    skeleton = nullptr;
    for (ModelSurfaceMaterial* material : materials) {
        for (const ModelSurfaceMaterialTexture& slot : material->textures) {
            dr_bitmap_t* bitmap = slot.bitmap;
            if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap)
                dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
        }
        delete material;
    }
    materials.Reset();
    for (ModelSurface* surface : surfaces) delete surface;
    surfaces.Reset();
}

int Model::GetVertexCount() const {
    int count = 0;
    for (ModelSurface* surface : surfaces) count += surface->vertex_count;
    return count;
}

int Model::GetTriangleCount() const {
    int count = 0;
    for (ModelSurface* surface : surfaces) count += surface->index_count / 3;
    return count;
}

int Model::GetVertexWeightCount() const {
    int count = 0;
    for (ModelSurface* surface : surfaces) count += surface->vertex_weight_count;
    return count;
}

bool Model::IsSkinned() const {
    for (ModelSurface* surface : surfaces) {
        if (surface->IsSkinned()) return true;
    }
    return false;
}

void Model::UpdateMaterialShaderEffects() {
    bool skinned = IsSkinned();
    for (ModelSurfaceMaterial* material : materials) {
        material->shader_effect = SurfaceEffectRegistry::FindSurfaceMaterialEffect(material, skinned, false);
        if (material->render_mode == 1) {
            if (material->pass != 2) material->pass = 3;
            if (material->blend_mode == 0) material->blend_mode = 2;
        } else if (material->render_mode == 0) {
            material->pass = 1;
            if (material->blend_mode == 0) material->blend_mode = 3;
        }
    }
}

void Model::CalculateBounds() {
    for (ModelSurface* surface : surfaces) surface->CalculateBounds();
    for (int k = 0; k < 3; k++) {
        bounds_min[k] = 1e6f;
        bounds_max[k] = -1e6f;
    }
    for (ModelSurface* surface : surfaces) {
        for (int k = 0; k < 3; k++) {
            if (surface->bounds_min[k] < bounds_min[k]) bounds_min[k] = surface->bounds_min[k];
            if (surface->bounds_max[k] > bounds_max[k]) bounds_max[k] = surface->bounds_max[k];
        }
    }
    if (surfaces.Count() == 0) {
        sphere_center[0] = sphere_center[1] = sphere_center[2] = sphere_radius = 0.0f;
    } else {
        float c[3];
        memcpy(c, surfaces[0]->sphere_center, sizeof(c));
        float r = surfaces[0]->sphere_radius;
        for (int s = 1; s < surfaces.Count(); s++) {
            const float* c2 = surfaces[s]->sphere_center;
            float r2 = surfaces[s]->sphere_radius;
            float delta[3] = {c2[0] - c[0], c2[1] - c[1], c2[2] - c[2]};
            float d = Length3(delta);
            if (!(r2 + d > r)) continue;
            float n[3] = {0, 0, 0};
            if (d != 0.0f) n[0] = delta[0] / d, n[1] = delta[1] / d, n[2] = delta[2] / d;
            float centre[3];
            for (int k = 0; k < 3; k++) centre[k] = ((c[k] - r * n[k]) + (c2[k] + r2 * n[k])) * 0.5f;
            float to2[3] = {c2[0] - centre[0], c2[1] - centre[1], c2[2] - centre[2]};
            float to1[3] = {c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]};
            float a = r2 + Length3(to2), b = r + Length3(to1);
            memcpy(c, centre, sizeof(c));
            r = a > b ? a : b;
        }
        memcpy(sphere_center, c, sizeof(c));
        sphere_radius = r;
    }
    float largest = 0.0f;
    for (ModelSurface* surface : surfaces) {
        const float* data = surface->positions;
        int stride = 3;
        if (!data && surface->vertex_buffers.Count() > 0 && surface->vertex_buffers[0]->raw_data) {
            data = reinterpret_cast<const float*>(surface->vertex_buffers[0]->raw_data);
            stride = VertexFormatStride(surface->vertex_buffers[0]->vertex_format) / 4;
        }
        for (int v = 0; data && v < surface->vertex_count; v++) {
            const float* p = data + (size_t)v * stride;
            float d = p[0] * p[0] + p[1] * p[1];
            if (d > largest) largest = d;
        }
    }
    xy_radius = std::sqrt(largest);
}

void Model::Transform(const float* m) {
    if (skeleton) {
        for (SkeletonBone* bone : skeleton->bones) {
            float* rest = bone->rest;
            float x = rest[3], y = rest[7], z = rest[11];
            for (int r = 0; r < 3; r++) rest[4 * r + 3] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
            memcpy(bone->inverse_rest, rest, sizeof(bone->rest));
            InvertMatrix4(bone->inverse_rest);
            for (int r = 0; r < 3; r++) Normalise3(rest + 4 * r);
            memcpy(bone->inverse_rest, rest, sizeof(bone->rest));
            InvertMatrix4(bone->inverse_rest);
        }
        skeleton->ResolveParents();
    }
    for (ModelSurface* surface : surfaces) surface->Transform(m);
    RecreateBuffers();
}

void Model::CalculateNormals() {
    for (ModelSurface* surface : surfaces) surface->CalculateNormals();
}

void Model::CalculateTangents() {
    for (ModelSurface* surface : surfaces) surface->CalculateTangents();
}

void Model::RecreateBuffers() {
    for (ModelSurface* surface : surfaces) {
        surface->ReleaseBuffers();
        surface->CreateBuffers();
    }
}

dr_vertex_buffer_t* Model::GetVertexBufferForVertexFormat(ModelSurface* surface, int format) {
    ModelSurfaceVertexBuffer* record = surface ? surface->GetVertexBufferRecord(format) : nullptr;
    if (record && record->vertex_buffer) return record->vertex_buffer;
    SERVICE_POPUP(1, "Model::GetVertexBufferForVertexFormat failed to return vertex buffer for format '%s'.",
                  VertexFormatToString(format).c_str());
    return nullptr;
}
