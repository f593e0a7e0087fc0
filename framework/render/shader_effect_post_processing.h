// Post-processing shader effects: a whole image drawn through a full-screen shader (FXAA, radial
// blur, chromatic aberration, colour grading), and the standard effect set that framework
// start-up creates: these four, the diffuse/normals/specular pair and the projected-ground
// effects.
#pragma once

#include "framework/render/shader_effect.h"

class ShaderEffectPostProcessingFilter : public ShaderEffect {
public:
    // The shader file is "shaders/standard/post-processing-<id>.xml".
    explicit ShaderEffectPostProcessingFilter(const char* effect_id);
    void OnRegistryShutdown() override;

    // The constants for the bitmap, then the bitmap centred on (x + w scale / 2, y + h scale / 2)
    // (half a pixel further for odd sizes), unrotated, at the scale. A null bitmap only sets the
    // constants and binds the shader.
    virtual void DrawBitmap(dr_bitmap_t* bitmap, float x, float y, float scale);
    // The constants for the bitmap, then one quad of it over the rectangle in the current
    // colour and alpha at the current default depth.
    virtual void DrawRectangle(dr_bitmap_t* bitmap, float x, float y, float width, float height);
    // Sets the subclass's constants for the bitmap and binds the shader (a missing shader binds
    // the engine's default one).
    virtual void SetBitmapConstants(dr_bitmap_t* bitmap);

protected:
    int32_t PixelIndex(const char* constant) const;
    void SetPixelConstant(int32_t index, const float* value) const;
};

class ShaderEffectPostProcessingFXAA : public ShaderEffectPostProcessingFilter {
public:
    ShaderEffectPostProcessingFXAA();
    void SetBitmapConstants(dr_bitmap_t* bitmap) override;
    int32_t screen_dimensions_index = -1;
};

class ShaderEffectPostProcessingRadialBlur : public ShaderEffectPostProcessingFilter {
public:
    ShaderEffectPostProcessingRadialBlur();
    void SetBitmapConstants(dr_bitmap_t* bitmap) override;
    float origin_x = 0.5f, origin_y = 0.5f, strength = 1.0f, brightness = 1.0f;
    int32_t texel_size_index = -1;
    int32_t blur_index = -1;
};

class ShaderEffectPostProcessingChromaticAberration : public ShaderEffectPostProcessingFilter {
public:
    ShaderEffectPostProcessingChromaticAberration();
    void SetBitmapConstants(dr_bitmap_t* bitmap) override;
    // In pixels of the program's reference size.
    float offset_x = 0.0f, offset_y = 0.0f;
    int32_t texel_offset_index = -1;
};

class ShaderEffectPostProcessingColorGrading : public ShaderEffectPostProcessingFilter {
public:
    ShaderEffectPostProcessingColorGrading();
    // Binds table A on texture unit 1 and B on unit 2 too.
    void SetBitmapConstants(dr_bitmap_t* bitmap) override;
    float interpolation[4] = {0, 0, 0, 0};  // the second value blends table A (0) to B (1)
    dr_bitmap_t* lookup_table_a = nullptr;
    dr_bitmap_t* lookup_table_b = nullptr;
    int32_t interpolation_index = -1;
};

class ShaderEffectProjectedGroundTexture;
class ShaderEffectProjectedGroundTile;
class ShaderEffectClearDiffuseNormalsSpecular;
class ShaderEffectWriteDiffuseNormalsSpecular;

// The fourteen standard effects, in creation order. The registry owns them; a slot empties when
// the registry shuts down.
struct StandardShaderEffects {
    static const int kCount = 14;

    ShaderEffectPostProcessingFXAA* fxaa = nullptr;
    ShaderEffectPostProcessingRadialBlur* radial_blur = nullptr;
    ShaderEffectPostProcessingChromaticAberration* chromatic_aberration = nullptr;
    ShaderEffectPostProcessingColorGrading* color_grading = nullptr;
    ShaderEffectClearDiffuseNormalsSpecular* clear_diffuse_normals_specular = nullptr;
    ShaderEffectWriteDiffuseNormalsSpecular* write_diffuse_normals_specular = nullptr;
    // Lit diffuse, with shadows, with normals and specular, with all three.
    ShaderEffectProjectedGroundTexture* ground_texture[4] = {nullptr, nullptr, nullptr, nullptr};
    ShaderEffectProjectedGroundTile* ground_tile[4] = {nullptr, nullptr, nullptr, nullptr};

    static StandardShaderEffects& Get();
    // The "material" and "depth-material" descriptions of "shaders/standard/", then the
    // fourteen effects, each added to the registry; the tile effects then take the
    // ground-tile material tag.
    static void Load();
    // The "material" descriptions of "shaders/standard/" again, then every effect reloads.
    static void Reload();
    // The effect in creation order (0 to 13), or null.
    ShaderEffect* At(int index) const;
    // Empties the slot that holds the effect.
    void Forget(const ShaderEffect* effect);
};
