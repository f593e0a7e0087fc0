// The projected-ground surface effects (the ground drawn from a projected texture or from tiles)
// and the two plain effects that clear and write the diffuse, normals and specular buffers.
#pragma once

#include "framework/render/shader_effect_surface.h"

// Ground surfaces: every texture binding gets filter 3 and clamped addressing, no blend mode is
// set, and "texture_0_size" describes the texture bound on unit 0.
class ShaderEffectProjectedGroundTexture : public ShaderEffectModelSurfaceMaterial {
public:
    ShaderEffectProjectedGroundTexture(const char* effect_name, const char* file);
    void BindTextures(const ModelSurfaceMaterial* material) override;
    void OnRegistryShutdown() override;

protected:
    // The size written to "texture_0_size" for the bitmap on unit 0: its texture size.
    virtual void TextureSize(const ModelSurfaceMaterial* material, const dr_bitmap_t* bitmap, float* size) const;
};

// Ground tiles: as the projected texture, but "texture_0_size" is the bitmap's size times the
// material's texture scale pair.
class ShaderEffectProjectedGroundTile : public ShaderEffectProjectedGroundTexture {
public:
    ShaderEffectProjectedGroundTile(const char* effect_name, const char* file);
    void ReadShaderParameters() override;

protected:
    void TextureSize(const ModelSurfaceMaterial* material, const dr_bitmap_t* bitmap, float* size) const override;
};

class ShaderEffectClearDiffuseNormalsSpecular : public ShaderEffect {
public:
    ShaderEffectClearDiffuseNormalsSpecular();
    void ReadShaderParameters() override;
    void SetFrameConstants() override;
    void OnRegistryShutdown() override;

    float diffuse_clear_color[4] = {0, 0, 0, 0};
    float normals_clear_color[4] = {0, 0, 0, 0};
    float specular_clear_color[4] = {0, 0, 0, 0};
    int32_t diffuse_index = -1, normals_index = -1, specular_index = -1;
};

class ShaderEffectWriteDiffuseNormalsSpecular : public ShaderEffect {
public:
    ShaderEffectWriteDiffuseNormalsSpecular();
    void SetFrameConstants() override {}
    void OnRegistryShutdown() override;
};
