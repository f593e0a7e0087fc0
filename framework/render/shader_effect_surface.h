// Surface-material shader effects: they feed lit or unlit model shaders with bones, lights,
// material colours and textures, fog, time and the cursor, and decide which materials they draw.
// The depth variant draws the same surfaces into shadow maps.
#pragma once

#include "framework/render/shader_effect.h"

class ShaderEffectModelSurfaceMaterial : public ShaderEffect {
public:
    static const int kMaxBones = 255;
    static const int kMaxDirectional = 4;
    static const int kMaxPoint = 16;
    static const int kSlotMapSize = 8;

    ShaderEffectModelSurfaceMaterial(const char* effect_name, const char* file);

    void ReadShaderParameters() override;
    void SetFrameConstants() override;
    bool AcceptsMaterial(const ModelSurfaceMaterial* material, bool skinned, bool shadowed) override;
    bool AcceptsMaterialWithLights(const ModelSurfaceMaterial* material, bool skinned,
                                   const StageLightSet* lights) override;
    void SetDrawConstants(const ModelInstanceRecord* record) override;
    void BindTextures(const ModelSurfaceMaterial* material) override;
    void DrawSurface(ModelInstanceRecord* record) override;
    virtual bool HasMaterialTextures(const ModelSurfaceMaterial* material) const;

    // Capability flags.
    bool skinned = false, lit = false, directional = false, point = false, shadowed = false;
    int32_t material_tag = 0;
    int32_t render_mode = 2;
    // Per shader texture input: 1..6 a material slot, -1..-3 a global texture, 0 unsupported.
    int32_t texture_slots[kSlotMapSize] = {};
    enum { V_TIME, V_BONES, V_MATERIAL_COLOR, V_MOUSE, V_SHADOW_WVP, V_TEXTURE_0_SIZE, V_COUNT };
    enum {
        P_TIME, P_GLOW, P_EYE, P_AMBIENT, P_NUM_LIGHTS, P_DIR_COLOR, P_DIR_DIRECTION, P_DIR_SHADOW,
        P_POINT_COLOR, P_POINT_POSITION, P_MATERIAL_COLOR, P_SPECULAR, P_CUSTOM, P_MOUSE, P_FOG_COLOR,
        P_FOG_RANGE, P_COUNT
    };
    int32_t vertex_index[V_COUNT];
    int32_t pixel_index[P_COUNT];
    int32_t bone_slots = 0, directional_slots = 0, point_slots = 0;

    // Staged per draw.
    float bones[kMaxBones * 16] = {};
    int32_t staged_bones = 0;
    float shadow_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    dr_bitmap_t* shadow_map = nullptr;
    float ambient[4] = {0, 0, 0, 1};
    int32_t staged_directional = 0;
    float dir_direction[kMaxDirectional * 4] = {};
    float dir_color[kMaxDirectional * 4] = {};
    float dir_shadow[kMaxDirectional * 4] = {};
    int32_t staged_point = 0;
    float point_color[kMaxPoint * 4] = {};
    float point_position[kMaxPoint * 4] = {};
    float glow_color[4] = {1, 1, 1, 1};

protected:
    // The rules of the material texture binding, shared with the depth variant.
    void BindTexturesWithFilter(const ModelSurfaceMaterial* material, int filter, bool full);
};

class ShaderEffectModelSurfaceMaterialDepth : public ShaderEffectModelSurfaceMaterial {
public:
    ShaderEffectModelSurfaceMaterialDepth(const char* effect_name, const char* file);
    void SetFrameConstants() override;
    bool AcceptsMaterial(const ModelSurfaceMaterial*, bool, bool) override { return false; }
    bool AcceptsMaterialWithLights(const ModelSurfaceMaterial*, bool, const StageLightSet*) override { return false; }
    void SetDrawConstants(const ModelInstanceRecord* record) override;
    void BindTextures(const ModelSurfaceMaterial* material) override;
    bool WantsPerSurfaceConstants() const override { return skinned; }
    // The shader has at least one texture input.
    bool HasTextureInput() const;
};
