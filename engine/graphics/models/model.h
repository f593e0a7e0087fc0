// Models in memory: surfaces (separate per-vertex arrays, skin weights, 16-bit indices and
// lazily built GPU buffers per vertex format), materials and an optional skeleton; their
// bounds, normals, tangents, optimisation, validation and both file forms.
#pragma once

#include <atomic>

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/models/skeleton.h"

struct dr_index_buffer_t;
struct dr_vertex_buffer_t;
class Model;
class ModelInstance;
class SkeletonPose;
struct ModelInstanceRecord;

// The same 8 bytes are stored in model files.
struct VertexWeight {
    uint16_t bone_index;
    uint16_t vertex_index;
    float weight;
};
static_assert(sizeof(VertexWeight) == 8, "VertexWeight is 8 bytes");

// One GPU vertex buffer of a surface per vertex format.
struct ModelSurfaceVertexBuffer {
    int vertex_format = 0;
    uint8_t* raw_data = nullptr;  // DR_Alloc'd, interleaved in vertex_format; or null
    dr_vertex_buffer_t* vertex_buffer = nullptr;
    dr_vertex_buffer_t* vertex_buffer2 = nullptr;
};

class ModelSurface {
public:
    ModelSurface() = default;
    ~ModelSurface();
    ModelSurface(const ModelSurface&) = delete;
    ModelSurface& operator=(const ModelSurface&) = delete;

    // Counts, and positions, normals, colours, texture coordinates and indices for them.
    void Allocate(int vertexCount, int indexCount);
    // Counts, the index array, and a record holding vertexCount interleaved vertices.
    void AddVertexData(int format, int vertexCount, int indexCount);
    uint8_t* GetVertexData(int format) const;
    void SetQuadIndices();

    void CalculateNormals();
    void CalculateTangents();
    void BuildSkinningData();
    void CalculateBounds();
    void SortTrianglesByDistance(const float* point);
    void Transform(const float* matrix);
    bool IsSkinned() const;

    void CreateIndexBuffer();
    // The record of a format with its vertex buffer, built from the arrays when missing;
    // null when nothing can be built.
    ModelSurfaceVertexBuffer* GetVertexBufferRecord(int format);
    void CreateBuffers();
    // Releases GPU buffers (both slots) and keeps the arrays.
    void ReleaseBuffers();
    // Releases buffers, raw data and arrays; counts become 0.
    void Free();

    // Optimisation (model_optimize.cpp).
    bool IsSameVertex(int i, int j) const;
    void MergeVertex(int removed, int kept);
    void RemoveVertex(int index);
    void Optimize();

    String name;
    int index = -1;
    Model* model = nullptr;
    ModelSurfaceMaterial* material = nullptr;
    int vertex_count = 0;
    float* positions = nullptr;
    float* normals = nullptr;
    uint32_t* colors = nullptr;  // 0xAARRGGBB
    float* texture_coordinates = nullptr;
    float* tangents = nullptr;
    float* bitangents = nullptr;
    uint8_t* skinning_data = nullptr;  // 20 bytes a vertex: 4 bone bytes, 4 float weights
    uint8_t unskinned = 1;
    VertexWeight* vertex_weights = nullptr;
    int vertex_weight_count = 0;
    uint16_t* indices = nullptr;
    int index_count = 0;
    dr_index_buffer_t* index_buffer = nullptr;
    dr_index_buffer_t* index_buffer2 = nullptr;
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    float sphere_center[3] = {0, 0, 0};
    float sphere_radius = 0.0f;
    Array<ModelSurfaceVertexBuffer*> vertex_buffers;

private:
    void FillArraysForFormat(int format);
    void WriteVertices(int format, uint8_t* out) const;
};

// A model is the handle key values keep (dr_model_t), so a model key value holds one.
class Model : public dr_model_t {
public:
    Model() = default;
    explicit Model(const char* model_name) : name(model_name) {}
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void AddSurface(ModelSurface* surface);
    void AddMaterial(ModelSurfaceMaterial* material);
    // First material of that name, or null.
    ModelSurfaceMaterial* FindMaterial(const char* material_name) const;
    void Free();

    int GetVertexCount() const;
    int GetTriangleCount() const;
    int GetVertexWeightCount() const;
    bool IsSkinned() const;
    void UpdateMaterialShaderEffects();
    void CalculateBounds();
    void Transform(const float* matrix);
    void CalculateNormals();
    void CalculateTangents();
    void RecreateBuffers();
    dr_vertex_buffer_t* GetVertexBufferForVertexFormat(ModelSurface* surface, int format);

    // Drawing with instance records and debug drawing (model_instance.cpp).
    void DrawRecord(ModelSurface* surface, ModelInstanceRecord* record);
    // This model's surfaces with another instance's records.
    void DrawWithInstance(ModelInstance* instance);
    void DrawWireframe(const float* color);
    void DrawNormals();
    void DrawBounds();
    void DrawRestSkeleton();
    void DrawPoseSkeleton(SkeletonPose* pose, const float* transform, bool draw_axes, bool draw_names);

    // File forms (model_file.cpp, model_xml.cpp).
    bool Load(const char* path);
    bool Save(const char* path);
    bool LoadContainer(const char* path);
    bool SaveContainer(const char* path);
    bool LoadXML(const char* path);
    bool SaveXML(const char* path);

    // Optimisation and validation (model_optimize.cpp).
    bool Optimize();
    bool Validate();
    bool ValidateVertexWeights(ModelSurface* surface);

    String name;
    // Counted under the model manager's lock; read without it while drawing on the main thread
    // as loading threads take references to the same model.
    std::atomic<int> references{0};
    Skeleton* skeleton = nullptr;
    Array<ModelSurfaceMaterial*> materials;
    Array<ModelSurface*> surfaces;
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    float sphere_center[3] = {0, 0, 0};
    float sphere_radius = 0.0f;
    float xy_radius = 0.0f;
    uint8_t loaded = 0;
    uint8_t loading = 0;  // a first load runs outside the model manager's lock
};

// Texture names of model files: "./name" is relative to the model's directory, any other
// name a resource path; "dir/../" pairs are removed.
String ResolveTexturePath(const char* model_path, const char* texture_name);
String CollapseParentDirectories(const char* path);
