// The material of a model surface: colours, tags, texture slots, render and blend modes, and
// the shader effect chosen to draw it.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/data/tags.h"

struct dr_bitmap_t;
struct dr_shader_t;

// stand-in(render): a surface effect is a name and a shader until the rendering effects and
// their registry exist.
struct SurfaceShaderEffect {
    String name;
    dr_shader_t* shader = nullptr;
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
    // Not owned; null clears.
    static void SetSurfaceEffect(SurfaceShaderEffect* effect);
};

// Blend mode names by value 0 to 8 ("NULL" ... "MIX_ADD").
// stand-in(stage): the stage's blend mode names are not built yet.
const char* DR_BlendModeToString(int blend_mode);
// An unknown name gives 1 (NORMAL) with a log line.
int DR_BlendModeFromString(const char* name);
