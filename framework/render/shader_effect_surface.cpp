#include "framework/render/shader_effect_surface.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

int Vertex(dr_shader_t* shader, const char* constant) {
    return shader ? Graphics()->DR_Graphics_GetShaderVertexConstantIndex(shader, constant) : -1;
}

int Pixel(dr_shader_t* shader, const char* constant) {
    return shader ? Graphics()->DR_Graphics_GetShaderPixelConstantIndex(shader, constant) : -1;
}

int Elements(const ShaderTool::ShaderConstantTable& table, int index) {
    return index >= 0 && index < table.count ? table.entries[index].elementCount : 0;
}

void SetVertex(dr_shader_t* shader, int index, int count, const float* value) {
    if (index >= 0) Graphics()->DR_Graphics_SetShaderVertexConstant(shader, index, count, value);
}

void SetPixel(dr_shader_t* shader, int index, int count, const float* value) {
    if (index >= 0) Graphics()->DR_Graphics_SetShaderPixelConstant(shader, index, count, value);
}

int SpecialSlot(const char* input) {
    if (!input) return 0;
    if (strcmp(input, "directional_light_0_shadow_map") == 0) return -1;
    if (strcmp(input, "environment_map") == 0) return -2;
    if (strcmp(input, "ground_map") == 0) return -3;
    return 0;
}

void BindUnit(int unit, dr_bitmap_t* bitmap, int filter) {
    Graphics()->DR_Graphics_SetTexture(unit, bitmap);
    Graphics()->DR_Graphics_SetTextureFilter(unit, filter, filter, filter);
}

}  // namespace

ShaderEffectModelSurfaceMaterial::ShaderEffectModelSurfaceMaterial(const char* effect_name, const char* file)
    : ShaderEffect(effect_name, file) {
    kind = SHADER_EFFECT_SURFACE_MATERIAL;
    for (int32_t& index : vertex_index) index = -1;
    for (int32_t& index : pixel_index) index = -1;
}

void ShaderEffectModelSurfaceMaterial::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    if (!shader) return;
    const char* mode = Graphics()->DR_Graphics_GetShaderUserParameter(shader, "render_mode");
    render_mode = !mode ? 2 : strcmp(mode, "ANY") == 0 ? 2 : strcmp(mode, "TRANSPARENT") == 0 ? 1 : 0;
    for (float& c : glow_color) c = 1.0f;
    const char* tag = Graphics()->DR_Graphics_GetShaderUserParameter(shader, "material_tag");
    material_tag = tag ? TagRegistry::GetTagById(tag) : 0;
    // Inputs past the eighth have no slot code; the shader record holds no more than eight.
    memset(texture_slots, 0, sizeof texture_slots);
    for (int i = 0; i < shader->texture_count && i < kSlotMapSize; i++) {
        const dr_shader_texture_input_t& input = shader->textures[i];
        int code = ModelSurfaceMaterial::GetTextureSlotByName(input.name.c_str());
        if (code <= 0) code = SpecialSlot(input.name.c_str());
        texture_slots[i] = code;
        if (code == 0 && !input.bitmap)
            SERVICE_POPUP(1, "Shader effect '%s' shader '%s' is using unsupported ModelSurfaceMaterial::TextureSlot name '%s'.",
                          name.c_str(), shader_file.c_str(), input.name.c_str());
    }
    const char* vertex_names[V_COUNT] = {"time_key", "bone_transforms", "material_color", "mouse_pos",
                                         "directional_light_0_world_view_projection", "texture_0_size"};
    const char* pixel_names[P_COUNT] = {"time_key", "glow_color", "eye_position", "ambient_light", "num_lights",
                                        "directional_light_color", "directional_light_direction",
                                        "directional_light_shadow_parms", "point_light_color",
                                        "point_light_position_radius", "material_color", "specular_color_shininess",
                                        "material_custom_float4_a", "mouse_pos", "fog_color", "fog_range_density"};
    for (int i = 0; i < V_COUNT; i++) vertex_index[i] = Vertex(shader, vertex_names[i]);
    for (int i = 0; i < P_COUNT; i++) pixel_index[i] = Pixel(shader, pixel_names[i]);
    bone_slots = Elements(shader->vertex_constants, vertex_index[V_BONES]);
    directional_slots = Elements(shader->pixel_constants, pixel_index[P_DIR_COLOR]);
    point_slots = Elements(shader->pixel_constants, pixel_index[P_POINT_COLOR]);
    skinned = bone_slots >= 1 && bone_slots <= kMaxBones;
    directional = directional_slots >= 1 && directional_slots <= kMaxDirectional && pixel_index[P_DIR_COLOR] >= 0 &&
                  pixel_index[P_DIR_DIRECTION] >= 0;
    point = point_slots >= 1 && point_slots <= kMaxPoint && pixel_index[P_POINT_COLOR] >= 0 &&
            pixel_index[P_POINT_POSITION] >= 0;
    lit = directional || point;
    shadowed = directional && vertex_index[V_SHADOW_WVP] >= 0;
}

bool ShaderEffectModelSurfaceMaterial::HasMaterialTextures(const ModelSurfaceMaterial* material) const {
    if (!shader || !material) return false;
    for (int i = 0; i < shader->texture_count && i < kSlotMapSize; i++) {
        if (shader->textures[i].bitmap) continue;
        const int code = texture_slots[i];
        if (code == 0) return false;
        if (code > 0 && !material->textures[code].bitmap) return false;
    }
    return true;
}

bool ShaderEffectModelSurfaceMaterial::AcceptsMaterial(const ModelSurfaceMaterial* material, bool is_skinned,
                                                       bool is_shadowed) {
    if (!material || skinned != is_skinned || shadowed != is_shadowed) return false;
    if (render_mode != 2 && render_mode != material->render_mode) return false;
    if (!HasMaterialTextures(material)) return false;
    return material_tag == 0 || material->tags.HasTag(material_tag);
}

bool ShaderEffectModelSurfaceMaterial::AcceptsMaterialWithLights(const ModelSurfaceMaterial* material,
                                                                 bool is_skinned, const StageLightSet* lights) {
    if (!material || skinned != is_skinned) return false;
    if (render_mode != 2 && render_mode != material->render_mode) return false;
    const int points = lights ? lights->point_count : 0;
    const int directionals = lights ? lights->directional_count : 0;
    if (points > 0 && !point) return false;
    if (directionals == 0) {
        if (shadowed) return false;
    } else if (!directional || (shadowed && !lights->directional[0].shadow_map)) {
        return false;
    }
    if (!HasMaterialTextures(material)) return false;
    return material_tag == 0 || material->tags.HasTag(material_tag);
}

void ShaderEffectModelSurfaceMaterial::SetDrawConstants(const ModelInstanceRecord* record) {
    if (!record) return;
    const SkeletonPose* pose = record->pose;
    if (skinned && pose && pose->bones.Count() >= 1 && pose->bones.Count() <= kMaxBones) {
        for (int i = 0; i < pose->bones.Count(); i++) memcpy(bones + 16 * i, pose->bones[i]->skinning_matrix, 64);
        staged_bones = pose->bones.Count();
    }
    const StageLightSet* lights = record->lighting;
    if (lit && lights) {
        if (lights->directional_count > 0 && lights->directional[0].shadow_map) {
            memcpy(shadow_matrix, lights->directional[0].shadow_view_projection, sizeof shadow_matrix);
            shadow_map = lights->directional[0].shadow_map;
        }
        memcpy(ambient, lights->ambient, sizeof ambient);
        staged_directional = staged_point = 0;
        for (int i = 0; i < lights->directional_count && i < StageLightSet::kMaxDirectional &&
                        staged_directional < directional_slots;
             i++) {
            const StageLightSet::Directional& light = lights->directional[i];
            float* d = dir_direction + 4 * staged_directional;
            memcpy(d, light.direction, sizeof(float) * 3);
            d[3] = light.shadow_parms[2];
            memcpy(dir_color + 4 * staged_directional, light.color, sizeof(float) * 4);
            memcpy(dir_shadow + 4 * staged_directional, light.shadow_parms, sizeof(float) * 4);
            staged_directional++;
        }
        if (pixel_index[P_NUM_LIGHTS] < 0) {
            for (; staged_directional < directional_slots && staged_directional < kMaxDirectional; staged_directional++) {
                const float direction[4] = {0, 0, 0, 1}, none[4] = {0, 0, 0, 0}, parms[4] = {1, 1, 1, 0};
                memcpy(dir_direction + 4 * staged_directional, direction, sizeof direction);
                memcpy(dir_color + 4 * staged_directional, none, sizeof none);
                memcpy(dir_shadow + 4 * staged_directional, parms, sizeof parms);
            }
        }
        for (int i = 0; i < lights->point_count && i < StageLightSet::kMaxPoint && staged_point < point_slots; i++) {
            const StageLightSet::Point& light = lights->point[i];
            if (light.position_radius[3] <= 0.0f) continue;
            memcpy(point_color + 4 * staged_point, light.color, sizeof(float) * 4);
            memcpy(point_position + 4 * staged_point, light.position_radius, sizeof(float) * 4);
            staged_point++;
        }
        if (vertex_index[V_SHADOW_WVP] >= 0) {
            float product[16];
            if (record->transform) MultiplyMatrices4x4(product, shadow_matrix, record->transform);
            else memcpy(product, shadow_matrix, sizeof product);
            SetVertex(shader, vertex_index[V_SHADOW_WVP], 1, product);
        }
    }
    SetPixel(shader, pixel_index[P_MATERIAL_COLOR], 1, record->color);
    SetVertex(shader, vertex_index[V_MATERIAL_COLOR], 1, record->color);
    if (record->material) {
        const float specular[4] = {record->material->specular[0], record->material->specular[1],
                                   record->material->specular[2], record->material->specular_power};
        SetPixel(shader, pixel_index[P_SPECULAR], 1, specular);
    }
    SetPixel(shader, pixel_index[P_CUSTOM], 1, record->custom);
    memcpy(glow_color, record->second_color, sizeof glow_color);
    SetFrameConstants();
}

void ShaderEffectModelSurfaceMaterial::SetFrameConstants() {
    if (!shader || !Graphics()) return;
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    if (vertex_index[V_TIME] >= 0 || pixel_index[P_TIME] >= 0) {
        const float t[4] = {static_cast<float>(dr->DR_GetTime() % 3600000u) / 1000.0f, 0, 0, 0};
        SetVertex(shader, vertex_index[V_TIME], 1, t);
        SetPixel(shader, pixel_index[P_TIME], 1, t);
    }
    if (pixel_index[P_FOG_COLOR] >= 0 && pixel_index[P_FOG_RANGE] >= 0) {
        SetPixel(shader, pixel_index[P_FOG_COLOR], 1, registry.fog_color);
        SetPixel(shader, pixel_index[P_FOG_RANGE], 1, registry.fog_range_density);
    }
    if (pixel_index[P_EYE] >= 0) {
        const float* view = Graphics()->DR_Graphics_GetViewPosition();
        const float eye[4] = {view ? view[0] : 0.0f, view ? view[1] : 0.0f, view ? view[2] : 0.0f, 0.0f};
        SetPixel(shader, pixel_index[P_EYE], 1, eye);
    }
    if (lit) {
        SetPixel(shader, pixel_index[P_AMBIENT], 1, ambient);
        if (directional) {
            SetPixel(shader, pixel_index[P_DIR_DIRECTION], directional_slots, dir_direction);
            SetPixel(shader, pixel_index[P_DIR_SHADOW], directional_slots, dir_shadow);
            SetPixel(shader, pixel_index[P_DIR_COLOR], directional_slots, dir_color);
        }
        if (point) {
            SetPixel(shader, pixel_index[P_POINT_POSITION], point_slots, point_position);
            SetPixel(shader, pixel_index[P_POINT_COLOR], point_slots, point_color);
        }
        if (pixel_index[P_NUM_LIGHTS] >= 0) {
            const int32_t counts[4] = {staged_directional, staged_point,
                                       staged_directional > 0 && dir_color[3] > 0.0f ? 1 : 0, 0};
            SetPixel(shader, pixel_index[P_NUM_LIGHTS], 1, reinterpret_cast<const float*>(counts));
        }
    }
    if (vertex_index[V_MOUSE] >= 0 || pixel_index[P_MOUSE] >= 0) {
        int width = 0, height = 0;
        Graphics()->DR_Graphics_GetRenderTargetSize(&width, &height);
        const float* cursor = ScreenManager::Instance().pointers[0].position;
        const float mouse[4] = {cursor[0], cursor[1], width > 0 ? cursor[0] / width : 0.0f,
                                height > 0 ? cursor[1] / height : 0.0f};
        SetVertex(shader, vertex_index[V_MOUSE], 1, mouse);
        SetPixel(shader, pixel_index[P_MOUSE], 1, mouse);
    }
    SetPixel(shader, pixel_index[P_GLOW], 1, glow_color);
    if (skinned) SetVertex(shader, vertex_index[V_BONES], bone_slots, bones);
}

void ShaderEffectModelSurfaceMaterial::BindTexturesWithFilter(const ModelSurfaceMaterial* material, int filter,
                                                              bool full) {
    if (!shader || !Graphics() || !material) return;
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    if (full) {
        registry.global_textures[1] = shadow_map;
        Graphics()->DR_Graphics_SetBlend(material->blend_mode);
    }
    dr_bitmap_t* unit0 = nullptr;
    for (int i = 0; i < shader->texture_count && i < kSlotMapSize; i++) {
        const int code = texture_slots[i];
        const bool own = shader->textures[i].bitmap != nullptr;
        if (code > 0) {
            const ModelSurfaceMaterialTexture& slot = material->textures[code];
            if (!slot.bitmap) continue;
            Graphics()->DR_Graphics_SetTextureAddressMode(i, slot.address[0], slot.address[1], slot.address[2]);
            BindUnit(i, slot.bitmap, filter);
            if (i == 0) unit0 = slot.bitmap;
        } else if (code < 0) {
            Graphics()->DR_Graphics_SetTextureAddressMode(i, 2, 2, 2);
            dr_bitmap_t* global = registry.global_textures[-code];
            if (!global && own) continue;
            BindUnit(i, global, filter);
            if (i == 0) unit0 = global;
        } else if (!own) {
            BindUnit(i, nullptr, filter);
        }
    }
    if (full && unit0 && vertex_index[V_TEXTURE_0_SIZE] >= 0 && unit0->texture_width > 0 && unit0->texture_height > 0) {
        const float w = static_cast<float>(unit0->texture_width), h = static_cast<float>(unit0->texture_height);
        const float size[4] = {w, h, 1.0f / w, 1.0f / h};
        SetVertex(shader, vertex_index[V_TEXTURE_0_SIZE], 1, size);
    }
}

void ShaderEffectModelSurfaceMaterial::BindTextures(const ModelSurfaceMaterial* material) {
    BindTexturesWithFilter(material, 3, true);
}

void ShaderEffectModelSurfaceMaterial::DrawSurface(ModelInstanceRecord* record) {
    if (!record || !Graphics()) return;
    if (!record->vertex_buffer && record->surface && record->surface->model) {
        record->vertex_buffer = record->surface->model->GetVertexBufferForVertexFormat(
            record->surface, shader ? shader->vertex_format : 7);
    }
    dr_vertex_buffer_t* vertices = record->vertex_buffer;
    if (!vertices) return;
    if (shader && (vertices->format != shader->vertex_format || !Graphics()->DR_Graphics_IsShaderLoaded(shader))) return;
    if (record->transform) {
        dr_matrix4_t world;
        memcpy(world.m, record->transform, sizeof world.m);
        Graphics()->DR_Graphics_PushWorldTransform(&world);
    }
    Graphics()->DR_Graphics_DrawVertexBuffer(vertices, record->index_buffer);
    if (record->transform) Graphics()->DR_Graphics_PopWorldTransform();
}

// ---- Depth variant

ShaderEffectModelSurfaceMaterialDepth::ShaderEffectModelSurfaceMaterialDepth(const char* effect_name, const char* file)
    : ShaderEffectModelSurfaceMaterial(effect_name, file) {
    kind = SHADER_EFFECT_SURFACE_MATERIAL_DEPTH;
}

void ShaderEffectModelSurfaceMaterialDepth::SetFrameConstants() {
    if (shader && skinned) SetVertex(shader, vertex_index[V_BONES], bone_slots, bones);
}

void ShaderEffectModelSurfaceMaterialDepth::SetDrawConstants(const ModelInstanceRecord* record) {
    const SkeletonPose* pose = record ? record->pose : nullptr;
    if (skinned && pose && pose->bones.Count() >= 1 && pose->bones.Count() <= kMaxBones) {
        for (int i = 0; i < pose->bones.Count(); i++) memcpy(bones + 16 * i, pose->bones[i]->skinning_matrix, 64);
        staged_bones = pose->bones.Count();
    }
    SetFrameConstants();
}

void ShaderEffectModelSurfaceMaterialDepth::BindTextures(const ModelSurfaceMaterial* material) {
    BindTexturesWithFilter(material, 2, false);
}

bool ShaderEffectModelSurfaceMaterialDepth::HasTextureInput() const { return shader && shader->texture_count > 0; }
