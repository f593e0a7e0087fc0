#include "framework/render/shader_effect_projected_ground.h"

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect_post_processing.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

int Pixel(dr_shader_t* shader, const char* constant) {
    return shader && Graphics() ? Graphics()->DR_Graphics_GetShaderPixelConstantIndex(shader, constant) : -1;
}

}  // namespace

// ---- Projected ground

ShaderEffectProjectedGroundTexture::ShaderEffectProjectedGroundTexture(const char* effect_name, const char* file)
    : ShaderEffectModelSurfaceMaterial(effect_name, file) {}

void ShaderEffectProjectedGroundTexture::OnRegistryShutdown() { StandardShaderEffects::Get().Forget(this); }

void ShaderEffectProjectedGroundTexture::TextureSize(const ModelSurfaceMaterial*, const dr_bitmap_t* bitmap,
                                                     float* size) const {
    size[0] = static_cast<float>(bitmap->texture_width);
    size[1] = static_cast<float>(bitmap->texture_height);
}

void ShaderEffectProjectedGroundTexture::BindTextures(const ModelSurfaceMaterial* material) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !shader) return;
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    registry.global_textures[1] = shadow_map;
    dr_bitmap_t* unit0 = nullptr;
    for (int i = 0; i < shader->texture_count && i < kSlotMapSize; i++) {
        const int code = texture_slots[i];
        dr_bitmap_t* bitmap = nullptr;
        if (code > 0) {
            bitmap = material ? material->textures[code].bitmap : nullptr;
            if (!bitmap) continue;
        } else if (code < 0) {
            bitmap = registry.global_textures[-code];
        }
        g->DR_Graphics_SetTexture(i, bitmap);
        g->DR_Graphics_SetTextureFilter(i, 3, 3, 3);
        g->DR_Graphics_SetTextureAddressMode(i, 2, 2, 2);
        if (i == 0) unit0 = bitmap;
    }
    if (unit0 && vertex_index[V_TEXTURE_0_SIZE] >= 0) {
        float size[4] = {0, 0, 0, 0};
        TextureSize(material, unit0, size);
        size[2] = size[0] != 0.0f ? 1.0f / size[0] : 0.0f;
        size[3] = size[1] != 0.0f ? 1.0f / size[1] : 0.0f;
        g->DR_Graphics_SetShaderVertexConstant(shader, vertex_index[V_TEXTURE_0_SIZE], 1, size);
    }
}

ShaderEffectProjectedGroundTile::ShaderEffectProjectedGroundTile(const char* effect_name, const char* file)
    : ShaderEffectProjectedGroundTexture(effect_name, file) {}

void ShaderEffectProjectedGroundTile::ReadShaderParameters() {
    // The ground-tile tag is given after registration; a reload keeps it.
    const int32_t given_tag = material_tag;
    ShaderEffectProjectedGroundTexture::ReadShaderParameters();
    if (given_tag != 0) material_tag = given_tag;
}

void ShaderEffectProjectedGroundTile::TextureSize(const ModelSurfaceMaterial* material, const dr_bitmap_t* bitmap,
                                                  float* size) const {
    const float sx = material ? material->texture_scale[0] : 1.0f, sy = material ? material->texture_scale[1] : 1.0f;
    size[0] = sx * static_cast<float>(bitmap->width);
    size[1] = sy * static_cast<float>(bitmap->height);
}

// ---- Diffuse, normals and specular buffers

ShaderEffectClearDiffuseNormalsSpecular::ShaderEffectClearDiffuseNormalsSpecular()
    : ShaderEffect("ClearDiffuseNormalsSpecular", "shaders/standard/custom-ClearDiffuseNormalsSpecular.xml") {}

void ShaderEffectClearDiffuseNormalsSpecular::ReadShaderParameters() {
    ShaderEffect::ReadShaderParameters();
    diffuse_index = Pixel(shader, "diffuse_clear_color");
    normals_index = Pixel(shader, "normals_clear_color");
    specular_index = Pixel(shader, "specular_clear_color");
}

void ShaderEffectClearDiffuseNormalsSpecular::SetFrameConstants() {
    dr_graphics_api_t* g = Graphics();
    if (!g || !shader) return;
    const int32_t indices[3] = {diffuse_index, normals_index, specular_index};
    const float* colours[3] = {diffuse_clear_color, normals_clear_color, specular_clear_color};
    for (int i = 0; i < 3; i++) {
        if (indices[i] >= 0) g->DR_Graphics_SetShaderPixelConstant(shader, indices[i], 1, colours[i]);
    }
}

void ShaderEffectClearDiffuseNormalsSpecular::OnRegistryShutdown() { StandardShaderEffects::Get().Forget(this); }

ShaderEffectWriteDiffuseNormalsSpecular::ShaderEffectWriteDiffuseNormalsSpecular()
    : ShaderEffect("WriteDiffuseNormalsSpecular", "shaders/standard/custom-WriteDiffuseNormalsSpecular.xml") {}

void ShaderEffectWriteDiffuseNormalsSpecular::OnRegistryShutdown() { StandardShaderEffects::Get().Forget(this); }
