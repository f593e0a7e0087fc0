#include "framework/render/shader_effect_post_processing.h"

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/tags.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect_projected_ground.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const char* const kStandardFolder = "shaders/standard/";

String PostProcessingFile(const char* effect_id) {
    return String::Format("shaders/standard/post-processing-%s.xml", effect_id ? effect_id : "");
}

uint32_t ColorByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

}  // namespace

// ---- ShaderEffectPostProcessingFilter

ShaderEffectPostProcessingFilter::ShaderEffectPostProcessingFilter(const char* effect_id)
    : ShaderEffect(effect_id, PostProcessingFile(effect_id).c_str()) {}

void ShaderEffectPostProcessingFilter::OnRegistryShutdown() { StandardShaderEffects::Get().Forget(this); }

int32_t ShaderEffectPostProcessingFilter::PixelIndex(const char* constant) const {
    return shader && Graphics() ? Graphics()->DR_Graphics_GetShaderPixelConstantIndex(shader, constant) : -1;
}

void ShaderEffectPostProcessingFilter::SetPixelConstant(int32_t index, const float* value) const {
    if (shader && index >= 0) Graphics()->DR_Graphics_SetShaderPixelConstant(shader, index, 1, value);
}

void ShaderEffectPostProcessingFilter::SetBitmapConstants(dr_bitmap_t*) {
    // Without a shader the engine's default shader draws the bitmap unprocessed.
    if (Graphics()) Graphics()->DR_Graphics_SetShader(shader);
}

void ShaderEffectPostProcessingFilter::DrawBitmap(dr_bitmap_t* bitmap, float x, float y, float scale) {
    SetBitmapConstants(bitmap);
    if (!bitmap || !Graphics()) return;
    const float w = static_cast<float>(bitmap->width), h = static_cast<float>(bitmap->height);
    float cx = x + w * scale / 2.0f, cy = y + h * scale / 2.0f;
    if (bitmap->width % 2) cx += 0.5f;
    if (bitmap->height % 2) cy += 0.5f;
    const float angle = 0.0f;
    Graphics()->DR_Graphics_DrawBitmapRS(bitmap, &cx, &cy, &angle, &scale);
}

void ShaderEffectPostProcessingFilter::DrawRectangle(dr_bitmap_t* bitmap, float x, float y, float width,
                                                     float height) {
    SetBitmapConstants(bitmap);
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const dr_color_t c = g->DR_Graphics_GetColor();
    const uint32_t argb = ColorByte(c.a) << 24 | ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b);
    const float z = g->DR_Graphics_GetDepthDefault();
    const dr_batch_vertex_t quad[4] = {{x, y, z, argb, 0, 0},
                                       {x + width, y, z, argb, 1, 0},
                                       {x, y + height, z, argb, 0, 1},
                                       {x + width, y + height, z, argb, 1, 1}};
    g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

// ---- The four post-processing effects

ShaderEffectPostProcessingFXAA::ShaderEffectPostProcessingFXAA() : ShaderEffectPostProcessingFilter("FXAA") {
    screen_dimensions_index = PixelIndex("screen_dimensions");
}

void ShaderEffectPostProcessingFXAA::SetBitmapConstants(dr_bitmap_t* bitmap) {
    if (bitmap) {
        const float value[4] = {static_cast<float>(bitmap->texture_width), static_cast<float>(bitmap->texture_height),
                                0, 0};
        SetPixelConstant(screen_dimensions_index, value);
    }
    ShaderEffectPostProcessingFilter::SetBitmapConstants(bitmap);
}

ShaderEffectPostProcessingRadialBlur::ShaderEffectPostProcessingRadialBlur()
    : ShaderEffectPostProcessingFilter("RadialBlur") {
    texel_size_index = PixelIndex("texel_size");
    blur_index = PixelIndex("blur_origin_strength_brightness");
}

void ShaderEffectPostProcessingRadialBlur::SetBitmapConstants(dr_bitmap_t* bitmap) {
    if (bitmap && bitmap->texture_width > 0 && bitmap->texture_height > 0) {
        const float w = static_cast<float>(bitmap->texture_width), h = static_cast<float>(bitmap->texture_height);
        const float texel[4] = {1.0f / w, 1.0f / h, w, h};
        SetPixelConstant(texel_size_index, texel);
    }
    const float blur[4] = {origin_x, origin_y, strength, brightness};
    SetPixelConstant(blur_index, blur);
    ShaderEffectPostProcessingFilter::SetBitmapConstants(bitmap);
}

ShaderEffectPostProcessingChromaticAberration::ShaderEffectPostProcessingChromaticAberration()
    : ShaderEffectPostProcessingFilter("ChromaticAberration") {
    texel_offset_index = PixelIndex("texel_offset");
}

void ShaderEffectPostProcessingChromaticAberration::SetBitmapConstants(dr_bitmap_t* bitmap) {
    const float reference_width = DRI_Program && DRI_Program->parameters.reference_width > 0
                                      ? static_cast<float>(DRI_Program->parameters.reference_width)
                                      : 0.0f;
    const float reference_height = DRI_Program && DRI_Program->parameters.reference_height > 0
                                       ? static_cast<float>(DRI_Program->parameters.reference_height)
                                       : 0.0f;
    // Without a reference size there is no pixel to measure the offset in.
    const float value[4] = {reference_width > 0 ? offset_x / reference_width : 0.0f,
                            reference_height > 0 ? offset_y / reference_height : 0.0f,
                            bitmap ? static_cast<float>(bitmap->texture_width) : 0.0f,
                            bitmap ? static_cast<float>(bitmap->texture_height) : 0.0f};
    SetPixelConstant(texel_offset_index, value);
    ShaderEffectPostProcessingFilter::SetBitmapConstants(bitmap);
}

ShaderEffectPostProcessingColorGrading::ShaderEffectPostProcessingColorGrading()
    : ShaderEffectPostProcessingFilter("ColorGrading") {
    interpolation_index = PixelIndex("lookup_table_interpolation_factor");
}

void ShaderEffectPostProcessingColorGrading::SetBitmapConstants(dr_bitmap_t* bitmap) {
    SetPixelConstant(interpolation_index, interpolation);
    if (shader && Graphics()) {
        Graphics()->DR_Graphics_SetTexture(1, lookup_table_a);
        Graphics()->DR_Graphics_SetTexture(2, lookup_table_b);
    }
    ShaderEffectPostProcessingFilter::SetBitmapConstants(bitmap);
}

// ---- StandardShaderEffects

StandardShaderEffects& StandardShaderEffects::Get() {
    static StandardShaderEffects set;
    return set;
}

ShaderEffect* StandardShaderEffects::At(int index) const {
    ShaderEffect* const order[kCount] = {fxaa,
                                         radial_blur,
                                         chromatic_aberration,
                                         color_grading,
                                         clear_diffuse_normals_specular,
                                         write_diffuse_normals_specular,
                                         ground_texture[0],
                                         ground_texture[1],
                                         ground_texture[2],
                                         ground_texture[3],
                                         ground_tile[0],
                                         ground_tile[1],
                                         ground_tile[2],
                                         ground_tile[3]};
    return index >= 0 && index < kCount ? order[index] : nullptr;
}

void StandardShaderEffects::Forget(const ShaderEffect* effect) {
    if (!effect) return;
    if (fxaa == effect) fxaa = nullptr;
    if (radial_blur == effect) radial_blur = nullptr;
    if (chromatic_aberration == effect) chromatic_aberration = nullptr;
    if (color_grading == effect) color_grading = nullptr;
    if (clear_diffuse_normals_specular == effect) clear_diffuse_normals_specular = nullptr;
    if (write_diffuse_normals_specular == effect) write_diffuse_normals_specular = nullptr;
    for (int i = 0; i < 4; i++) {
        if (ground_texture[i] == effect) ground_texture[i] = nullptr;
        if (ground_tile[i] == effect) ground_tile[i] = nullptr;
    }
}

void StandardShaderEffects::Load() {
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    registry.LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL, kStandardFolder, "material");
    registry.LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL_DEPTH, kStandardFolder, "depth-material");
    StandardShaderEffects& set = Get();
    registry.Add(set.fxaa = new ShaderEffectPostProcessingFXAA);
    registry.Add(set.radial_blur = new ShaderEffectPostProcessingRadialBlur);
    registry.Add(set.chromatic_aberration = new ShaderEffectPostProcessingChromaticAberration);
    registry.Add(set.color_grading = new ShaderEffectPostProcessingColorGrading);
    registry.Add(set.clear_diffuse_normals_specular = new ShaderEffectClearDiffuseNormalsSpecular);
    registry.Add(set.write_diffuse_normals_specular = new ShaderEffectWriteDiffuseNormalsSpecular);
    static const char* const kGroundKinds[4] = {"LitDiffuse", "LitDiffuseShadows", "LitDiffuseNormalsSpecular",
                                                "LitDiffuseNormalsSpecularShadows"};
    for (int i = 0; i < 4; i++) {
        const String id = String::Format("ProjectedGroundTexture%s", kGroundKinds[i]);
        const String file =
            String::Format("shaders/standard/custom-material-ProjectedGroundTexture%s.xml", kGroundKinds[i]);
        registry.Add(set.ground_texture[i] = new ShaderEffectProjectedGroundTexture(id.c_str(), file.c_str()));
    }
    // The tile effects share the texture effects' shader files.
    for (int i = 0; i < 4; i++) {
        const String id = String::Format("ProjectedGroundTile%s", kGroundKinds[i]);
        const String file =
            String::Format("shaders/standard/custom-material-ProjectedGroundTexture%s.xml", kGroundKinds[i]);
        registry.Add(set.ground_tile[i] = new ShaderEffectProjectedGroundTile(id.c_str(), file.c_str()));
        set.ground_tile[i]->material_tag = TagRegistry::GetTagById("GROUND_TILE");
    }
}

void StandardShaderEffects::Reload() {
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    registry.LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL, kStandardFolder, "material");
    registry.ReloadAll();
}
