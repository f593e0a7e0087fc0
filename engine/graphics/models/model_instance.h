// What differs between two uses of one shared Model: transform, lighting, pose and one record
// per surface with its colours and the shader effect that draws it.
#pragma once

#include "engine/graphics/models/model.h"

struct dr_index_buffer_t;
struct dr_vertex_buffer_t;
class ModelInstance;
class SkeletonPose;

struct ModelInstanceRecord {
    // The material and the colour first, side by side: an actor's think puts the material's
    // colour back into the record each time, reading nothing else of it.
    ModelSurfaceMaterial* material = nullptr;
    float color[4] = {1, 1, 1, 1};  // an alpha of 1e-6 or less hides the record
    const float* transform = nullptr;  // the instance's transform
    ModelSurface* surface = nullptr;
    float second_color[4] = {1, 1, 1, 1};  // the glow colour
    float custom[4] = {0, 0, 0, 0};        // the custom value block the effects hand to the shader
    void* owner_data[2] = {nullptr, nullptr};
    SurfaceShaderEffect* effect = nullptr;
    StageLightSet* lighting = nullptr;
    SkeletonPose* pose = nullptr;
    dr_vertex_buffer_t* vertex_buffer = nullptr;
    dr_index_buffer_t* index_buffer = nullptr;
    ModelInstance* instance = nullptr;
};

class ModelInstance {
public:
    ModelInstance() = default;
    ~ModelInstance();
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;

    // One record per surface of the model, from its materials; an instance with a pose draws
    // skinned.
    void Init(Model* model, SkeletonPose* pose);
    // Takes the surfaces, materials and buffers again after the model changed.
    void Refresh();
    void AssignShaderEffects();
    void AssignDepthEffects();
    // Every record has an effect with a shader, buffers, and the shader's vertex format.
    bool IsValid() const;
    void Draw();
    // The state part of drawing a record: effect bind and constants, culling, depth writes.
    void ApplyRecord(ModelInstanceRecord* record);

    // What a bone query or a move reads comes first, the transform beside it.
    Model* model = nullptr;
    SkeletonPose* pose = nullptr;
    ModelInstanceRecord* records = nullptr;
    int record_count = 0;
    int record_capacity = 0;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    StageLightSet lighting;
};
