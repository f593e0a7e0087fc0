#include "engine/graphics/models/model_instance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/renderer/vertex_buffers.h"

namespace {

const int kDefaultVertexFormat = 7;
const uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

int EffectFormat(const SurfaceShaderEffect* effect) {
    return effect && effect->shader ? effect->shader->vertex_format : kDefaultVertexFormat;
}

void SetCulling(int value) {
    if (Graphics() && Graphics()->DR_Graphics_SetRenderStateValue) Graphics()->DR_Graphics_SetRenderStateValue(1, value);
}

void Line(const float* a, const float* b, uint32_t color) {
    if (!Graphics() || !Graphics()->DR_Graphics_DrawLine3D) return;
    dr_batch_vertex_t line[2] = {{a[0], a[1], a[2], color, 0, 0}, {b[0], b[1], b[2], color, 0, 0}};
    Graphics()->DR_Graphics_DrawLine3D(line);
}

// A line from a point along a direction scaled by length.
void Ray(const float* from, const float* direction, float length, uint32_t color) {
    const float to[3] = {from[0] + direction[0] * length, from[1] + direction[1] * length,
                         from[2] + direction[2] * length};
    Line(from, to, color);
}

void Translation(const float* m, float* out) { out[0] = m[3], out[1] = m[7], out[2] = m[11]; }

// The affine product of two row-major matrices (bottom row 0 0 0 1).
void Affine(float* out, const float* a, const float* b) {
    float r[16];
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 4; c++) {
            float sum = c == 3 ? a[row * 4 + 3] : 0.0f;
            for (int k = 0; k < 3; k++) sum += a[row * 4 + k] * b[k * 4 + c];
            r[row * 4 + c] = sum;
        }
    }
    r[12] = r[13] = r[14] = 0.0f, r[15] = 1.0f;
    memcpy(out, r, sizeof(r));
}

uint32_t PackColor(const float* color) {
    auto byte = [](float value) {
        float scaled = value * 255.0f;
        return (uint32_t)(scaled < 0.0f ? 0.0f : scaled > 255.0f ? 255.0f : scaled);
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

// The effect lookup sees the material's tags with the global override tags added.
SurfaceShaderEffect* FindEffectWithOverrides(ModelSurfaceMaterial* material, bool skinned,
                                             const StageLightSet* lighting) {
    const Tags* overrides = SurfaceEffectRegistry::GetMaterialOverrideTags();
    if (!overrides || !material) return SurfaceEffectRegistry::FindSurfaceMaterialEffectForLights(material, skinned, lighting);
    const Tags saved = material->tags;
    material->tags.AddAll(*overrides);
    SurfaceShaderEffect* effect = SurfaceEffectRegistry::FindSurfaceMaterialEffectForLights(material, skinned, lighting);
    material->tags = saved;
    return effect;
}

}  // namespace

// ---- Default surface effect operations

void SurfaceShaderEffect::Bind() {
    if (!shader && !name.IsEmpty()) SERVICE_POPUP(1, "Shader '%s' not found.", name.c_str());
    if (Graphics() && Graphics()->DR_Graphics_SetShader) Graphics()->DR_Graphics_SetShader(shader);
}

void SurfaceShaderEffect::SetDrawConstants(const ModelInstanceRecord* record) {
    bone_count = 0;
    const SkeletonPose* pose = record ? record->pose : nullptr;
    if (!pose || pose->bones.Count() < 1 || pose->bones.Count() > 255) return;
    for (int i = 0; i < pose->bones.Count(); i++) memcpy(bone_matrices + 16 * i, pose->bones[i]->skinning_matrix, 64);
    bone_count = pose->bones.Count();
}

void SurfaceShaderEffect::BindTextures(const ModelSurfaceMaterial*) {}

void SurfaceShaderEffect::DrawSurface(ModelInstanceRecord* record) {
    if (!record || !shader || !Graphics()) return;
    dr_vertex_buffer_t* vertices = record->vertex_buffer;
    if (!vertices && record->surface && record->surface->model)
        vertices = record->surface->model->GetVertexBufferForVertexFormat(record->surface, shader->vertex_format);
    if (!vertices || vertices->format != shader->vertex_format) return;
    dr_matrix4_t world;
    memcpy(world.m, record->transform ? record->transform : record->instance->transform, sizeof(world.m));
    Graphics()->DR_Graphics_PushWorldTransform(&world);
    Graphics()->DR_Graphics_DrawVertexBuffer(vertices, record->index_buffer);
    Graphics()->DR_Graphics_PopWorldTransform();
}

// ---- ModelInstance

ModelInstance::~ModelInstance() { delete[] records; }

void ModelInstance::Init(Model* new_model, SkeletonPose* new_pose) {
    lighting = StageLightSet();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(transform, identity, sizeof(transform));
    model = new_model;
    pose = new_pose;
    record_count = 0;
    if (!model) return;
    const int surface_count = model->surfaces.Count();
    if (surface_count != record_capacity) {
        delete[] records;
        records = surface_count > 0 ? new ModelInstanceRecord[surface_count] : nullptr;
        record_capacity = surface_count;
    }
    for (int i = 0; i < surface_count; i++) {
        ModelSurface* surface = model->surfaces[i];
        ModelInstanceRecord& record = records[i];
        record = ModelInstanceRecord();
        record.transform = transform;
        record.surface = surface;
        ModelSurfaceMaterial* material = surface->material;
        if (material) memcpy(record.color, material->color, sizeof(record.color));
        record.effect = material ? material->shader_effect : nullptr;
        record.material = material;
        record.lighting = &lighting;
        record.pose = pose;
        record.vertex_buffer = model->GetVertexBufferForVertexFormat(surface, EffectFormat(record.effect));
        record.index_buffer = surface->index_buffer;
        record.instance = this;
    }
    record_count = surface_count;
}

void ModelInstance::Refresh() {
    if (!model) return;
    for (int i = 0; i < record_count && i < model->surfaces.Count(); i++) {
        ModelSurface* surface = model->surfaces[i];
        surface->CreateBuffers();
        ModelInstanceRecord& record = records[i];
        record.surface = surface;
        record.material = surface->material;
        record.effect = surface->material ? surface->material->shader_effect : nullptr;
        if (surface->material) memcpy(record.color, surface->material->color, sizeof(record.color));
        record.vertex_buffer = model->GetVertexBufferForVertexFormat(surface, EffectFormat(record.effect));
        record.index_buffer = surface->index_buffer;
    }
}

void ModelInstance::AssignShaderEffects() {
    for (int i = 0; i < record_count; i++) {
        ModelInstanceRecord& record = records[i];
        record.effect = FindEffectWithOverrides(record.material, pose != nullptr, &lighting);
        ModelSurface* surface = record.surface;
        if (!surface) continue;
        if (!surface->index_buffer) surface->CreateBuffers();
        record.vertex_buffer = record.effect && model ? model->GetVertexBufferForVertexFormat(surface, EffectFormat(record.effect))
                                                      : nullptr;
        record.index_buffer = surface->index_buffer;
    }
}

void ModelInstance::AssignDepthEffects() {
    for (int i = 0; i < record_count; i++) {
        ModelInstanceRecord& record = records[i];
        ModelSurface* surface = record.surface;
        record.effect = SurfaceEffectRegistry::FindDepthEffect(surface);
        record.vertex_buffer = nullptr;
        if (!surface) continue;
        if (record.effect) {
            ModelSurfaceVertexBuffer* buffer = surface->GetVertexBufferRecord(EffectFormat(record.effect));
            record.vertex_buffer = buffer ? buffer->vertex_buffer : nullptr;
        }
        if (!surface->index_buffer) surface->CreateIndexBuffer();
        record.index_buffer = surface->index_buffer;
    }
}

bool ModelInstance::IsValid() const {
    if (!model || !model->loaded || model->references == 0) return false;
    for (int i = 0; i < record_count; i++) {
        const ModelInstanceRecord& record = records[i];
        if (!record.effect || !record.effect->shader || !record.vertex_buffer || !record.index_buffer) return false;
        if (record.effect->shader->vertex_format != record.vertex_buffer->format) return false;
    }
    return true;
}

void ModelInstance::Draw() {
    if (!model || model->references == 0) return;
    for (int i = 0; i < record_count && i < model->surfaces.Count(); i++) model->DrawRecord(model->surfaces[i], &records[i]);
}

void ModelInstance::ApplyRecord(ModelInstanceRecord* record) {
    if (!record || !record->effect) return;
    record->effect->Bind();
    record->effect->SetDrawConstants(record);
    record->effect->BindTextures(record->material);
    if (!Graphics() || !record->material) return;
    SetCulling(record->material->two_sided ? 0 : 2);
    if (record->material->render_mode != 2 && Graphics()->DR_Graphics_SetRenderState)
        Graphics()->DR_Graphics_SetRenderState(4, record->material->render_mode == 0 ? 1 : 0);
}

// ---- Model drawing

void Model::DrawRecord(ModelSurface* surface, ModelInstanceRecord* record) {
    if (surface && !surface->index_buffer) surface->CreateBuffers();
    if (!record || !record->effect || record->color[3] <= 1e-6f) return;
    SurfaceShaderEffect* effect = record->effect;
    effect->Bind();
    effect->SetDrawConstants(record);
    effect->BindTextures(record->material);
    if (record->material && Graphics()) {
        SetCulling(record->material->two_sided ? 0 : 2);
        if (record->material->render_mode != 2 && Graphics()->DR_Graphics_SetRenderState)
            Graphics()->DR_Graphics_SetRenderState(4, record->material->render_mode == 0 ? 1 : 0);
    }
    effect->DrawSurface(record);
    if (Graphics() && Graphics()->DR_Graphics_SetShader) Graphics()->DR_Graphics_SetShader(nullptr);
}

void Model::DrawWithInstance(ModelInstance* instance) {
    if (!instance || !instance->model || instance->model->references == 0) return;
    for (int i = 0; i < instance->record_count && i < surfaces.Count(); i++) DrawRecord(surfaces[i], &instance->records[i]);
}

// ---- Debug drawing

void Model::DrawWireframe(const float* color) {
    SetCulling(0);
    const float fallback[4] = {1, 1, 1, 1};
    const uint32_t packed = PackColor(color ? color : fallback);
    for (ModelSurface* surface : surfaces) {
        if (!surface->positions) continue;
        for (int t = 0; t + 2 < surface->index_count; t += 3) {
            const int i0 = surface->indices[t], i1 = surface->indices[t + 1], i2 = surface->indices[t + 2];
            if (i0 >= surface->vertex_count || i1 >= surface->vertex_count || i2 >= surface->vertex_count) continue;
            const float* p = surface->positions;
            Line(p + 3 * i0, p + 3 * i1, packed);
            Line(p + 3 * i1, p + 3 * i2, packed);
            Line(p + 3 * i0, p + 3 * i2, packed);
        }
    }
}

void Model::DrawNormals() {
    const int saved = Graphics() && Graphics()->DR_Graphics_GetRenderState ? Graphics()->DR_Graphics_GetRenderState(1) : 0;
    SetCulling(0);
    for (ModelSurface* surface : surfaces) {
        if (!surface->positions) continue;
        for (int v = 0; v < surface->vertex_count; v++) {
            const float* p = surface->positions + 3 * v;
            if (surface->normals) Ray(p, surface->normals + 3 * v, 8.0f, kRed);
            if (surface->tangents) Ray(p, surface->tangents + 3 * v, 8.0f, kGreen);
            if (surface->bitangents) Ray(p, surface->bitangents + 3 * v, 8.0f, kBlue);
        }
    }
    SetCulling(saved);
}

void Model::DrawBounds() {
    SetCulling(0);
    float corners[8][3];
    for (int c = 0; c < 8; c++) {
        corners[c][0] = c & 1 ? bounds_max[0] : bounds_min[0];
        corners[c][1] = c & 2 ? bounds_max[1] : bounds_min[1];
        corners[c][2] = c & 4 ? bounds_max[2] : bounds_min[2];
    }
    for (int a = 0; a < 8; a++) {
        for (int b = 0; b < 8; b++) {
            int equal = 0;
            for (int k = 0; k < 3; k++) equal += std::fabs(corners[a][k] - corners[b][k]) <= 1e-6f ? 1 : 0;
            if (equal == 2) Line(corners[a], corners[b], kWhite);
        }
    }
}

void Model::DrawRestSkeleton() {
    SetCulling(0);
    if (!skeleton) return;
    for (const SkeletonBone* bone : skeleton->bones) {
        float origin[3];
        Translation(bone->rest, origin);
        const uint32_t colors[3] = {kRed, kGreen, kBlue};
        for (int r = 0; r < 3; r++) Ray(origin, bone->rest + 4 * r, 8.0f, colors[r]);
        if (bone->parent_index >= 0 && bone->parent_index < skeleton->bones.Count()) {
            float parent[3];
            Translation(skeleton->bones[bone->parent_index]->rest, parent);
            Line(origin, parent, kWhite);
        }
    }
}

void Model::DrawPoseSkeleton(SkeletonPose* pose, const float* root, bool draw_axes, bool draw_names) {
    SetCulling(0);
    if (!pose || !skeleton) return;
    skeleton->ResolveParents();
    pose->CalculateMatrices(root);
    const int count = pose->bones.Count() < skeleton->bones.Count() ? pose->bones.Count() : skeleton->bones.Count();
    Array<float> positions;
    for (int i = 0; i < count; i++) {
        float posed[16];
        Affine(posed, pose->bones[i]->skinning_matrix, skeleton->bones[i]->rest);
        positions.Add(posed[3]), positions.Add(posed[7]), positions.Add(posed[11]);
    }
    for (int i = 0; i < count; i++) {
        const float* m = pose->bones[i]->bone_matrix;
        const float* at = positions.Items() + 3 * i;
        if (draw_axes) {
            float origin[3];
            Translation(m, origin);
            const float x[3] = {m[0], m[4], m[8]}, y[3] = {m[1], m[5], m[9]}, z[3] = {m[2], m[6], m[10]};
            Ray(origin, x, -8.0f, kRed);
            Ray(origin, y, 8.0f, kGreen);
            Ray(origin, z, 8.0f, kBlue);
        }
        const int parent = skeleton->bones[i]->parent_index;
        if (parent >= 0 && parent < count) Line(at, positions.Items() + 3 * parent, kWhite);
        // The names are handed to the text service without a font; it draws nothing without one.
        if (draw_names && Graphics() && Graphics()->DR_Graphics_DrawText) {
            const float scale = 0.1f, angle = 0.0f;
            if (Graphics()->DR_Graphics_SetTextTransform) Graphics()->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
            if (Graphics()->DR_Graphics_SetDepthDefault) Graphics()->DR_Graphics_SetDepthDefault(&at[2]);
            Graphics()->DR_Graphics_DrawText(nullptr, &at[0], &at[1], "%s", skeleton->bones[i]->name.c_str());
        }
    }
}
