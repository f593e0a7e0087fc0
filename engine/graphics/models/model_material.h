// The material of a model surface (colours, tags, texture slots, render and blend modes, the
// shader effect chosen to draw it), the lights that reach a drawn object, and the model layer's
// view of a shader effect. The effects themselves and their registry live in the framework,
// which fills the lookup table below at start-up.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/data/tags.h"

struct dr_bitmap_t;
struct dr_shader_t;
class ModelSurface;
class ModelSurfaceMaterial;
struct ModelInstanceRecord;

// The lights that reach an object: ambient colour, up to two directional lights with their
// shadow maps and up to eight point lights. Filled by the stage (and the UI's model component),
// read by the surface-material effects. Also called the instance's lighting parameters.
struct StageLightSet {
    static const int kMaxDirectional = 2;
    static const int kMaxPoint = 8;
    struct Directional {
        float direction[3] = {0, 0, 1};  // towards the light
        float color[4] = {0, 0, 0, 0};
        float shadow_parms[4] = {1, 1, 1, 0};
        dr_bitmap_t* shadow_map = nullptr;
        float shadow_view_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    struct Point {
        float position_radius[4] = {0, 0, 0, 0};
        float color[4] = {0, 0, 0, 0};
    };
    // The counts beside the ambient colour: a rebuild of the set writes all three.
    float ambient[4] = {0, 0, 0, 1};
    int32_t directional_count = 0;
    int32_t point_count = 0;
    Directional directional[kMaxDirectional];
    Point point[kMaxPoint];
};

// What model drawing calls on an effect, in this order: Bind, SetDrawConstants, BindTextures,
// then DrawSurface for each record; further records of the same effect and material repeat
// SetDrawConstants and DrawSurface. The framework's ShaderEffect derives from it. The defaults
// bind the shader, keep the pose's skinning matrices as the bone constants and draw the
// record's buffers under its transform.
class SurfaceShaderEffect {
public:
    virtual ~SurfaceShaderEffect() = default;
    virtual void Bind();
    virtual void SetDrawConstants(const ModelInstanceRecord* record);
    virtual void BindTextures(const ModelSurfaceMaterial* material);
    virtual void DrawSurface(ModelInstanceRecord* record);
    // The depth effects that set their constants for every surface (not only the first of a
    // bucket).
    virtual bool WantsPerSurfaceConstants() const { return false; }

    String name;
    dr_shader_t* shader = nullptr;
    int32_t bone_count = 0;  // skinning matrices held in bone_matrices
    float bone_matrices[255 * 16] = {};
};

// One texture slot of a material: bitmap, address modes bound with it, and the exclusive flag
// (a material with it set in any slot never shares a bucket or batch).
struct ModelSurfaceMaterialTexture {
    dr_bitmap_t* bitmap = nullptr;
    int32_t address[3] = {2, 2, 2};
    bool exclusive = false;
    void* reference = nullptr;  // kept for its owner; nothing here reads it
};

class ModelSurfaceMaterial {
public:
    enum TextureSlot { NO_TEXTURE = 0, DIFFUSE = 1, NORMAL = 2, SPECULAR = 3, GLOW = 4, SPHERE = 5, CUSTOM = 6 };
    static const int kTextureSlots = 7;

    // Default values: white colour, white specular with power 24, opaque, no blend mode.
    void Init();
    // Same tags, same two-sidedness, and the same bitmap in every slot with no exclusive flag
    // on the left; the other fields are not compared, and only this side's flags are looked at.
    static bool Equals(const ModelSurfaceMaterial* left, const ModelSurfaceMaterial* right);
    // 1 "diffuse_map" ... 6 "custom_map"; 0 for any other name.
    static int GetTextureSlotByName(const char* slot_name);
    // The property name of slots 1 to 6; null for slot 0 and others.
    static const char* GetTextureSlotName(int slot);

    String name;
    float color[4] = {1, 1, 1, 1};
    float specular[4] = {1, 1, 1, 1};  // red, green, blue, unused
    float specular_power = 24.0f;
    Tags tags;
    SurfaceShaderEffect* shader_effect = nullptr;
    int render_mode = 0;  // 0 OPAQUE, 1 TRANSPARENT, 2 ANY
    // The render bucket list (and stage-renderer pass) of the surfaces. The model reader
    // completes it and the blend mode from the render mode, so both start unset (0).
    int pass = 0;
    int blend_mode = 0;  // 0 NULL ... 8 MIX_ADD
    bool has_alpha = false;  // the diffuse bitmap has an alpha channel
    bool two_sided = false;
    float texture_scale[4] = {1, 1, 1, 1};
    ModelSurfaceMaterialTexture textures[kTextureSlots];
};

// The effect lookups the model code makes; the framework's shader effect registry fills the
// table. With an empty slot a lookup finds nothing (or the effect set by SetSurfaceEffect /
// SetDepthEffect, which tests and tools use without the registry).
struct SurfaceEffectLookups {
    SurfaceShaderEffect* (*find_surface_material_effect)(const ModelSurfaceMaterial* material, bool skinned,
                                                         bool shadowed) = nullptr;
    SurfaceShaderEffect* (*find_surface_material_effect_for_lights)(const ModelSurfaceMaterial* material,
                                                                    bool skinned, const StageLightSet* lights) = nullptr;
    SurfaceShaderEffect* (*find_depth_effect)(const ModelSurface* surface) = nullptr;
};

class SurfaceEffectRegistry {
public:
    static SurfaceShaderEffect* FindSurfaceMaterialEffect(const ModelSurfaceMaterial* material, bool skinned,
                                                          bool shadowed);
    static SurfaceShaderEffect* FindSurfaceMaterialEffectForLights(const ModelSurfaceMaterial* material, bool skinned,
                                                                   const StageLightSet* lights);
    static SurfaceShaderEffect* FindDepthEffect(const ModelSurface* surface);
    // Null slots clear the table.
    static void SetLookups(const SurfaceEffectLookups* lookups);
    // One effect for every lookup when the table is empty (not owned; null clears).
    static void SetSurfaceEffect(SurfaceShaderEffect* effect);
    static void SetDepthEffect(SurfaceShaderEffect* effect);
    // Tags added to every material's tags for effect lookups (not owned; null for none).
    static const Tags* GetMaterialOverrideTags();
    static void SetMaterialOverrideTags(const Tags* tags);
};

// Blend mode names by value 0 to 8 ("NULL" ... "MIX_ADD"); an unknown value gives "NORMAL"
// with a popup (level 1).
const char* DR_BlendModeToString(int blend_mode);
// An unknown name gives 1 (NORMAL) with a popup (level 1) listing the names.
int DR_BlendModeFromString(const char* name);
