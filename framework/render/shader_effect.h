// Shader effects: one engine shader bound to the code that feeds it, and the process-wide
// registry that creates the built-in effects and those described by files under "shaders/",
// finds them by name or by what a material needs, reloads them and lends scratch render targets.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/graphics/models/model_material.h"
#include "framework/services/asset_manager.h"

struct dr_bitmap_t;
struct dr_mutex_t;
struct dr_shader_t;
class ModelSurface;
class ShaderEffectGaussianBlur;
class ShaderEffectHighPass;
class ShaderEffectHueSaturationBrightness;
class ShaderEffectDistanceFieldOutline;
class ShaderEffectDistanceFieldShadow;

enum ShaderEffectKind : int32_t {
    SHADER_EFFECT_PLAIN = 0,
    SHADER_EFFECT_SURFACE_MATERIAL = 1,
    SHADER_EFFECT_SURFACE_MATERIAL_DEPTH = 2,
    SHADER_EFFECT_UI = 3,
};

// The base of every effect. The name and shader fields come from SurfaceShaderEffect, the model
// layer's view of an effect.
class ShaderEffect : public SurfaceShaderEffect {
public:
    // Loads the shader file unless the program is quitting; a missing file is reported and
    // leaves the shader null.
    ShaderEffect(const char* effect_name, const char* file);
    ~ShaderEffect() override = default;

    // Binds the shader; an effect whose file was missing reports it once and binds nothing,
    // and one without a file binds the default shader.
    void Bind() override;
    virtual void BindSecondary();
    virtual void ReadShaderParameters();
    virtual void OnRegistered() {}
    virtual void OnRegistryShutdown() {}
    virtual void SetFrameConstants() {}
    virtual bool AcceptsMaterial(const ModelSurfaceMaterial*, bool /*skinned*/, bool /*shadowed*/) { return false; }
    virtual bool AcceptsMaterialWithLights(const ModelSurfaceMaterial*, bool /*skinned*/, const StageLightSet*) {
        return false;
    }
    void SetDrawConstants(const ModelInstanceRecord*) override {}
    void BindTextures(const ModelSurfaceMaterial*) override {}
    void DrawSurface(ModelInstanceRecord*) override {}

    // A bitmap drawn as one quad over (x, y, width, height), its texture coordinates inset by
    // inset texels of its drawn size, in the current colour.
    static void DrawRenderTarget(dr_bitmap_t* bitmap, float x, float y, float width, float height, float inset);
    // The effect's pass constants for the bitmap, its shader, then the bitmap centred on the
    // rectangle (x, y, w scale, h scale).
    static void DrawBitmapWithPass(ShaderEffectHighPass* effect, dr_bitmap_t* bitmap, float x, float y, float scale);

    static int32_t HashName(const char* text);

    int32_t name_hash = 0;
    String shader_file;
    int32_t priority = 0;
    int32_t kind = SHADER_EFFECT_PLAIN;
    bool reported_missing = false;  // the missing shader was reported at a bind
};

class ShaderEffectRegistry {
public:
    static ShaderEffectRegistry& Instance();

    // Lock, fallback bitmaps, built-in effects, then the "material", "depth-material" and "ui"
    // descriptions of "shaders/"; lists every effect with its priority in developer mode.
    void Init();
    // Reads the effect's parameters (when it has a shader), then inserts it before the first
    // effect of lower or equal priority. The registry owns it.
    void Add(ShaderEffect* effect);
    ShaderEffect* FindEffect(const char* name);
    // The first effect with the name, when it is of that kind.
    ShaderEffect* GetSurfaceMaterialEffect(const char* name);
    ShaderEffect* GetUIShaderEffect(const char* name);
    ShaderEffect* FindSurfaceMaterialEffect(const ModelSurfaceMaterial* material, bool skinned, bool shadowed);
    ShaderEffect* FindSurfaceMaterialEffectForLights(const ModelSurfaceMaterial* material, bool skinned,
                                                     const StageLightSet* lights);
    ShaderEffect* FindDepthEffect(const ModelSurface* surface);
    // Creates an effect for every new file "<folder><kind name>-<id>.xml" of the kind (1 to 3).
    void LoadEffectDescriptions(int kind, const char* folder, const char* kind_name);
    void ReloadAll();
    dr_bitmap_t* AcquireRenderTarget(int width, int height);
    void ReleaseRenderTarget(dr_bitmap_t* target);
    void ForgetGlobalTexture(dr_bitmap_t* bitmap);
    void EndFrame() {}
    void Shutdown();

    // Effects in list order (a copy taken under the lock).
    Array<ShaderEffect*> GetEffects();

    // Fallbacks: "models/textures/black.png", "white.png", "normals.png".
    dr_bitmap_t* black_bitmap = nullptr;
    dr_bitmap_t* white_bitmap = nullptr;
    dr_bitmap_t* normals_bitmap = nullptr;
    // 1 the shadow map of directional light 0, 2 the environment map, 3 the ground map; 0 unused.
    dr_bitmap_t* global_textures[4] = {nullptr, nullptr, nullptr, nullptr};
    float fog_color[4] = {1, 1, 1, 1};
    float fog_range_density[4] = {0, 500, 0.1f, 0};

    ShaderEffectGaussianBlur* gaussian_blur = nullptr;
    ShaderEffectHighPass* high_pass = nullptr;
    ShaderEffectHueSaturationBrightness* hue_saturation_brightness = nullptr;
    ShaderEffectDistanceFieldOutline* distance_field_outline = nullptr;
    ShaderEffectDistanceFieldShadow* distance_field_shadow = nullptr;

    Array<dr_bitmap_t*> targets_in_use;
    Array<dr_bitmap_t*> targets_free;

private:
    void Lock();
    void Unlock();
    // Under the lock.
    ShaderEffect* FindLocked(const char* name);

    // "shader_effects": guards the effect list. Taken alone; the fallback bitmaps' manager
    // has its own lock "AssetManager".
    dr_mutex_t* lock_ = nullptr;
    Array<ShaderEffect*> effects_;
    AssetManager assets_;
};
