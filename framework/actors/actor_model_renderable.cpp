#include "framework/actors/actor_model_renderable.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"

void (*g_actor_light_set_directionals)(StageLightSet* set) = AddMainStageDirectionalLights;
bool (*g_actor_shadow_maps_wanted)() = MainStageWantsShadowMaps;
int ActorModelRenderable::unoptimal_depth_warnings = 0;

void AddMainStageDirectionalLights(StageLightSet* set) {
    Stage* stage = Stage::GetActive();
    if (!set || !stage) return;
    StageLightingRecord record;
    record.Reset(stage->ambient_light);
    stage->AddShadowLights(&record);
    for (int i = 0; i < record.full_count; i++) {
        if (!record.full[i].AddToLightSet(set)) break;
    }
}

bool MainStageWantsShadowMaps() {
    const Stage* stage = Stage::GetActive();
    return stage && stage->HasShadowMapLight();
}

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && Graphics() && Graphics()->DR_Graphics_ReleaseBitmap) Graphics()->DR_Graphics_ReleaseBitmap(bitmap);
}

void RetainBitmap(dr_bitmap_t* bitmap) {
    const int one = 1;
    if (bitmap && Graphics() && Graphics()->DR_Graphics_IncreaseBitmapReferenceCount)
        Graphics()->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
}

bool SameName(const ModelSurfaceMaterial* material, const char* id) {
    return material && id && strcmp(material->name.c_str(), id) == 0;
}

}  // namespace

ActorModelRenderable::ActorModelRenderable() : light_parameters(instance.lighting) { Reset(); }

ActorModelRenderable::~ActorModelRenderable() { Clear(); }

void ActorModelRenderable::Reset() {
    model = nullptr;
    pose = nullptr;
    enabled = true;
    light_parameters_valid = false;
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    memcpy(ambient, black, sizeof ambient);
    memset(additive_ambient, 0, sizeof additive_ambient);
    memcpy(default_glow, white, sizeof default_glow);
    for (int i = 0; i < instance.record_count; i++) memcpy(instance.records[i].second_color, white, sizeof white);
    // The instance is drawn under the renderable's transform: the two are kept equal.
    memcpy(transform, kIdentity, sizeof transform);
    memcpy(instance.transform, kIdentity, sizeof instance.transform);
    receive_shadows = true;
    instance_prepared = false;
    effects_picked = false;
    effects_shadow_state = false;
}

bool ActorModelRenderable::IsSurfaceSkinned(int index) const {
    if (!model || index < 0 || index >= model->surfaces.Count() || !pose) return false;
    return model->surfaces[index]->IsSkinned();
}

void ActorModelRenderable::SetModel(Model* new_model, bool receive) {
    receive_shadows = receive;
    enabled = true;
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    memcpy(ambient, black, sizeof ambient);
    memset(additive_ambient, 0, sizeof additive_ambient);
    memcpy(default_glow, white, sizeof default_glow);
    point_lights.Clear();
    light_parameters_valid = false;
    ground_tile_tag = TagRegistry::GetTagById("GROUND_TILE");
    if (new_model == model) {
        FindGroundTileSurfaces();
        return;
    }
    if (model) {
        Clear();
        receive_shadows = receive;
    }
    model = new_model;
    if (!model) {
        enabled = false;
        FindGroundTileSurfaces();
        return;
    }
    memcpy(transform, kIdentity, sizeof transform);
    if (model->skeleton) pose = SkeletonPose::Create(model->skeleton);
    instance.Init(model, pose);
    memcpy(instance.transform, transform, sizeof transform);
    const bool shadows = g_actor_shadow_maps_wanted && g_actor_shadow_maps_wanted();
    for (int i = 0; i < model->surfaces.Count(); i++) {
        ModelSurface* surface = model->surfaces[i];
        ModelInstanceRecord& record = instance.records[i];
        const bool skinned = IsSurfaceSkinned(i);
        // Every surface is drawn under the instance transform; a skinned one adds its pose's
        // matrices, which stay in the model's frame (UpdatePoseMatrices).
        record.transform = instance.transform;
        memcpy(record.second_color, white, sizeof white);
        record.lighting = &instance.lighting;
        record.pose = pose;
        if (!surface->index_buffer) surface->CreateBuffers();
        SurfaceShaderEffect* effect = SurfaceEffectRegistry::FindSurfaceMaterialEffect(surface->material, skinned, shadows);
        if (effect) record.effect = effect;
        const int format = record.effect && record.effect->shader ? record.effect->shader->vertex_format : 7;
        record.vertex_buffer = model->GetVertexBufferForVertexFormat(surface, format);
        record.index_buffer = surface->index_buffer;
        surfaces.Add(SurfaceOverride());
    }
    // Surfaces of the other blend modes start with a colour alpha of 0 in the instance; a
    // material without a blend mode (NULL) draws opaque and keeps its alpha.
    for (int i = 0; i < instance.record_count; i++) {
        const ModelSurfaceMaterial* material = instance.records[i].material;
        const int blend = material ? material->blend_mode : 0;
        if (blend != 0 && blend != 1 && blend != 3) instance.records[i].color[3] = 0.0f;
    }
    // The depth pass reads depth effects from a scratch look-up; a slow vertex format is reported.
    for (int i = 0; i < model->surfaces.Count(); i++) {
        SurfaceShaderEffect* depth = SurfaceEffectRegistry::FindDepthEffect(model->surfaces[i]);
        if (!depth || !depth->shader) continue;
        const int f = depth->shader->vertex_format;
        if (f == 1 || f == 7 || f == 15 || f == 385 || f == 399) continue;
        unoptimal_depth_warnings++;
        FrameworkServices::Instance().PrintWarning("Model '%s' unoptimal depth generation format (shader effect '%s')",
                                                     model->name.IsEmpty() ? "NULL" : model->name.c_str(),
                                                     depth->name.c_str());
    }
    FindGroundTileSurfaces();
}

void ActorModelRenderable::Clear() {
    for (int i = 0; i < surfaces.Count(); i++) {
        SurfaceOverride& o = surfaces[i];
        if (o.override_material && !o.borrowed) {
            const ModelSurfaceMaterial* own = model && i < model->surfaces.Count() ? model->surfaces[i]->material : nullptr;
            for (int slot = 0; slot < ModelSurfaceMaterial::kTextureSlots; slot++) {
                dr_bitmap_t* bitmap = o.override_material->textures[slot].bitmap;
                if (bitmap && (!own || own->textures[slot].bitmap != bitmap)) ReleaseBitmap(bitmap);
            }
            delete o.override_material;
        }
        o = SurfaceOverride();
        if (ModelInstanceRecord* record = GetRecord(i)) {
            record->material = model && i < model->surfaces.Count() ? model->surfaces[i]->material : nullptr;
            const float white[4] = {1, 1, 1, 1};
            memcpy(record->color, white, sizeof white);
            memcpy(record->second_color, white, sizeof white);
        }
    }
    surfaces.Clear();
    delete pose;
    pose = nullptr;
    instance.Init(nullptr, nullptr);
    point_lights.Clear();
    Reset();
    ground_tile_surfaces = false;
}

void ActorModelRenderable::SetTransform(const float* matrix) {
    if (!matrix) return;
    bool changed = false;
    for (int i = 0; i < 16 && !changed; i++) changed = std::fabs(matrix[i] - transform[i]) > 0.001f;
    if (!changed) return;
    memcpy(transform, matrix, sizeof transform);
    memcpy(instance.transform, matrix, sizeof transform);
    // The pose's matrices are in the model's frame: a new transform leaves them as they are.
    light_parameters_valid = false;
}

void ActorModelRenderable::UpdatePoseMatrices() {
    if (!pose || pose->bones.Count() == 0) return;
    // The bone matrices stay in the model's frame: the surfaces are drawn under the instance
    // transform and bone queries apply the actor's world matrix themselves. A pose someone
    // computed under another root is computed again.
    if (!pose->changed && memcmp(pose->root_transform, kIdentity, sizeof kIdentity) == 0) return;
    light_parameters_valid = false;
    pose->CalculateMatrices(nullptr);
    pose->changed = false;
}

void ActorModelRenderable::EnsurePrepared() {
    if (!model) return;
    // A model released by everyone else is not drawn; the bound state stays until Clear, so the
    // pose the actor's animations hold stays valid.
    if (model->references == 0) {
        enabled = false;
        return;
    }
    if (!instance_prepared) {
        PrepareBuffers();
        instance_prepared = true;
    }
}

void ActorModelRenderable::BuildLightParameters() {
    StageLightSet& set = instance.lighting;
    for (int i = 0; i < 4; i++) set.ambient[i] = ambient[i] + additive_ambient[i];
    set.point_count = 0;
    for (SOLight* light : point_lights) {
        if (set.point_count >= kMaxPointLights) break;
        StageLightSet::Point& p = set.point[set.point_count++];
        for (int k = 0; k < 3; k++) p.position_radius[k] = light->transform.stage_position[k];
        p.position_radius[3] = light->stage_radius;
        for (int k = 0; k < 3; k++) p.color[k] = light->color[k] * light->intensity;
        p.color[3] = light->intensity;
    }
    set.directional_count = 0;
    if (g_actor_light_set_directionals) g_actor_light_set_directionals(&set);
    if (!receive_shadows) {
        for (int i = 0; i < set.directional_count && i < StageLightSet::kMaxDirectional; i++) set.directional[i].shadow_map = nullptr;
    }
}

void ActorModelRenderable::UpdateForDraw() {
    if (!model) return;
    if (pose && pose->changed) light_parameters_valid = false;
    if (!light_parameters_valid) {
        light_parameters_valid = true;
        if (model->references == 0) {
            enabled = false;
            return;
        }
        EnsurePrepared();
        if (enabled && pose && pose->bones.Count() > 0 && pose->changed) UpdatePoseMatrices();
        BuildLightParameters();
    }
    const StageLightSet& set = instance.lighting;
    const bool state = set.directional_count > 0 && set.directional[0].shadow_map != nullptr;
    if (state != effects_shadow_state) {
        effects_shadow_state = state;
        effects_picked = false;
    } else if (effects_picked) {
        return;
    }
    effects_picked = true;
    PickEffects();
}

void ActorModelRenderable::PickEffects() {
    if (!model) return;
    const bool shadows = g_actor_shadow_maps_wanted && g_actor_shadow_maps_wanted() && receive_shadows;
    for (int i = 0; i < instance.record_count && i < model->surfaces.Count(); i++) {
        ModelInstanceRecord& record = instance.records[i];
        SurfaceShaderEffect* effect =
            SurfaceEffectRegistry::FindSurfaceMaterialEffect(record.material, IsSurfaceSkinned(i), shadows);
        if (!effect) continue;
        record.effect = effect;
        const int format = effect->shader ? effect->shader->vertex_format : 7;
        record.vertex_buffer = model->GetVertexBufferForVertexFormat(model->surfaces[i], format);
    }
}

void ActorModelRenderable::RefreshShaderEffects() {
    PickEffects();
    PrepareBuffers();
}

void ActorModelRenderable::PrepareBuffers() {
    if (!model) return;
    // Buffers only: the records keep their colours, materials and effects.
    for (int i = 0; i < instance.record_count && i < model->surfaces.Count(); i++) {
        ModelSurface* surface = model->surfaces[i];
        if (!surface->index_buffer) surface->CreateBuffers();
        ModelInstanceRecord& record = instance.records[i];
        const int format = record.effect && record.effect->shader ? record.effect->shader->vertex_format : 7;
        record.vertex_buffer = model->GetVertexBufferForVertexFormat(surface, format);
        record.index_buffer = surface->index_buffer;
    }
}

void ActorModelRenderable::SetAmbientColor(const float* colour) {
    if (!colour) return;
    memcpy(ambient, colour, sizeof ambient);
    light_parameters_valid = false;
}

void ActorModelRenderable::SetAdditiveAmbientColor(const float* colour) {
    if (!colour) return;
    memcpy(additive_ambient, colour, 3 * sizeof(float));
    additive_ambient[3] = 0.0f;
    light_parameters_valid = false;
}

void ActorModelRenderable::CopyLightSetupFrom(const ActorModelRenderable& other) {
    memcpy(ambient, other.ambient, sizeof ambient);
    memcpy(additive_ambient, other.additive_ambient, sizeof additive_ambient);
    memcpy(default_glow, other.default_glow, sizeof default_glow);
    point_lights.Clear();
    for (SOLight* light : other.point_lights) point_lights.Add(light);
    instance.lighting = other.instance.lighting;
}

void ActorModelRenderable::SetGlowColor(const float* colour) {
    if (!colour) return;
    memcpy(default_glow, colour, sizeof default_glow);
    for (int i = 0; i < instance.record_count; i++) memcpy(instance.records[i].second_color, colour, 4 * sizeof(float));
}

void ActorModelRenderable::SetMaterialColor(const char* material_id, const float* colour) {
    for (int i = 0; i < instance.record_count && colour; i++) {
        if (SameName(instance.records[i].material, material_id)) {
            memcpy(instance.records[i].color, colour, 4 * sizeof(float));
            return;
        }
    }
}

void ActorModelRenderable::SetMaterialGlowColor(const char* material_id, const float* colour) {
    for (int i = 0; i < instance.record_count && colour; i++) {
        if (SameName(instance.records[i].material, material_id)) {
            memcpy(instance.records[i].second_color, colour, 4 * sizeof(float));
            return;
        }
    }
}

void ActorModelRenderable::SetColorForTaggedMaterials(int tag, const float* colour) {
    for (int i = 0; i < instance.record_count && colour; i++) {
        const ModelSurfaceMaterial* material = instance.records[i].material;
        if (material && material->tags.HasTag(tag)) memcpy(instance.records[i].color, colour, 4 * sizeof(float));
    }
}

bool ActorModelRenderable::HasMaterialWithTag(int tag) const {
    if (tag == ground_tile_tag) return ground_tile_surfaces;
    for (int i = 0; i < instance.record_count; i++) {
        const ModelSurfaceMaterial* material = instance.records[i].material;
        if (material && material->tags.HasTag(tag)) return true;
    }
    return false;
}

void ActorModelRenderable::FindGroundTileSurfaces() {
    ground_tile_surfaces = false;
    for (int i = 0; i < instance.record_count && !ground_tile_surfaces; i++) {
        const ModelSurfaceMaterial* material = instance.records[i].material;
        ground_tile_surfaces = material && material->tags.HasTag(ground_tile_tag);
    }
}

void ActorModelRenderable::BorrowMaterialForTaggedSurfaces(int tag, ModelSurfaceMaterial* material) {
    for (int i = 0; i < instance.record_count && i < surfaces.Count(); i++) {
        ModelInstanceRecord& record = instance.records[i];
        if (!record.material || !record.material->tags.HasTag(tag)) continue;
        SurfaceOverride& o = surfaces[i];
        if (o.override_material && !o.borrowed) delete o.override_material;
        o.override_material = material;
        o.borrowed = true;
        record.material = material;
    }
    FindGroundTileSurfaces();
}

bool ActorModelRenderable::OverrideMaterialTexture(const char* material_id, int slot, dr_bitmap_t* bitmap) {
    if (!model || surfaces.Count() == 0 || !material_id || slot < 0 || slot >= ModelSurfaceMaterial::kTextureSlots)
        return false;
    for (int i = 0; i < surfaces.Count() && i < model->surfaces.Count(); i++) {
        ModelSurfaceMaterial* own = model->surfaces[i]->material;
        if (!SameName(own, material_id) || !own->textures[slot].bitmap) continue;
        SurfaceOverride& o = surfaces[i];
        if (!o.override_material) {
            if (own->textures[slot].bitmap == bitmap) return true;
            ModelSurfaceMaterial* copy = new ModelSurfaceMaterial();
            *copy = *own;
            o.override_material = copy;
            o.borrowed = false;
            instance.records[i].material = copy;
            FindGroundTileSurfaces();
        }
        ModelSurfaceMaterialTexture& texture = o.override_material->textures[slot];
        if (texture.bitmap == bitmap) return true;
        if (texture.bitmap != own->textures[slot].bitmap && !o.borrowed) ReleaseBitmap(texture.bitmap);
        RetainBitmap(bitmap);
        texture.bitmap = bitmap;
        if (slot == ModelSurfaceMaterial::DIFFUSE) o.override_material->has_alpha = bitmap && (bitmap->flags & 1) != 0;
        return true;
    }
    return false;
}

void ActorModelRenderable::GetWorldBox(float* out) const {
    if (!out) return;
    memset(out, 0, 6 * sizeof(float));
    if (!model || model->surfaces.Count() == 0) return;
    for (int row = 0; row < 3; row++) {
        float centre = transform[row * 4 + 3], extent = 0.0f;
        for (int col = 0; col < 3; col++) {
            const float c = 0.5f * (model->bounds_min[col] + model->bounds_max[col]);
            const float h = 0.5f * (model->bounds_max[col] - model->bounds_min[col]);
            centre += transform[row * 4 + col] * c;
            extent += std::fabs(transform[row * 4 + col]) * h;
        }
        out[row] = centre - extent;
        out[row + 3] = centre + extent;
    }
}

void ActorModelRenderable::DrawWireframe(const float* matrix) {
    dr_graphics_api_t* g = Graphics();
    if (!model || !g || !g->DR_Graphics_PushWorldTransform) return;
    dr_matrix4_t world;
    if (matrix) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                float sum = 0.0f;
                for (int k = 0; k < 4; k++) sum += transform[r * 4 + k] * matrix[k * 4 + c];
                world.m[r * 4 + c] = sum;
            }
    } else {
        memcpy(world.m, transform, sizeof world.m);
    }
    g->DR_Graphics_PushWorldTransform(&world);
    const float white[4] = {1, 1, 1, 1};
    model->DrawWireframe(white);
    g->DR_Graphics_PopWorldTransform();
}
