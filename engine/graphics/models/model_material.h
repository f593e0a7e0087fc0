// The material of a model surface: colours, tags, texture slots, render and blend modes, and
// the shader effect chosen to draw it.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/data/tags.h"

struct dr_bitmap_t;
struct dr_shader_t;
class ModelSurface;
class ModelSurfaceMaterial;
struct ModelInstanceRecord;

// stand-in(render): the lighting parameters a model instance carries, until the rendering
// effects lay them out; instances reset the leading colour and the two light counts.
struct ModelLightingParameters {
    float color[4] = {0, 0, 0, 1};
    int32_t light_count = 0;
    int32_t second_light_count = 0;
};

// stand-in(render): a surface effect is a name, a shader and the four operations model drawing
// calls, until the rendering effects and their registry exist. The default operations bind the
// shader, keep the pose's skinning matrices as the bone constants and draw the record's buffers
// under its transform.
struct SurfaceShaderEffect {
    virtual ~SurfaceShaderEffect() = default;
    virtual void Bind();
    virtual void SetRecordConstants(const ModelInstanceRecord* record);
    virtual void SetMaterialConstants(const ModelSurfaceMaterial* material);
    virtual void Draw(ModelInstanceRecord* record);

    String name;
    dr_shader_t* shader = nullptr;
    int32_t bone_count = 0;          // skinning matrices held in bone_matrices
    float bone_matrices[255 * 16] = {};
};

// stand-in(render): the surface material fields models read and write, until the rendering
// effects provide the material.
class ModelSurfaceMaterial {
public:
    static const int kTextureSlots = 7;

    // Default values: white colour, white specular with power 24, opaque, no blend mode.
    void Init();
    // 1 "diffuse_map" ... 6 "custom_map"; -1 for any other name.
    static int GetTextureSlotByName(const char* slot_name);
    // The property name of slots 1 to 6; null for slot 0 and others.
    static const char* GetTextureSlotName(int slot);

    String name;
    float color[4] = {1, 1, 1, 1};
    float specular[4] = {1, 1, 1, 1};  // red, green, blue, unused
    float specular_power = 24.0f;
    Tags tags;
    SurfaceShaderEffect* effect = nullptr;
    int render_mode = 0;    // 0 OPAQUE, 1 TRANSPARENT, 2 ANY
    int render_bucket = 0;
    int blend_mode = 0;     // 0 NULL ... 8 MIX_ADD
    bool alpha = false;     // the diffuse bitmap has an alpha channel
    bool two_sided = false;
    dr_bitmap_t* textures[kTextureSlots] = {};
};

// stand-in(render): surface effects registered by code (tests) until the effect registry
// loads them. The first registered effect fits every material.
class SurfaceEffectRegistry {
public:
    static SurfaceShaderEffect* FindSurfaceMaterialEffect(const ModelSurfaceMaterial* material, bool skinned,
                                                          bool instanced);
    // The effect for a lit material: the registered effect.
    static SurfaceShaderEffect* FindLitSurfaceMaterialEffect(const ModelSurfaceMaterial* material, bool skinned,
                                                             const ModelLightingParameters* lighting);
    // The depth effect for a surface: the registered depth effect.
    static SurfaceShaderEffect* FindSurfaceMaterialDepthEffect(const ModelSurface* surface);
    // Not owned; null clears.
    static void SetSurfaceEffect(SurfaceShaderEffect* effect);
    static void SetDepthEffect(SurfaceShaderEffect* effect);
    // Tags added to every material's tags for effect lookups (not owned; null for none).
    static const Tags* GetMaterialOverrideTags();
    static void SetMaterialOverrideTags(const Tags* tags);
};

// Blend mode names by value 0 to 8 ("NULL" ... "MIX_ADD").
// stand-in(stage): the stage's blend mode names are not built yet.
const char* DR_BlendModeToString(int blend_mode);
// An unknown name gives 1 (NORMAL) with a log line.
int DR_BlendModeFromString(const char* name);
