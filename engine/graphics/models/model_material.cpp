#include "engine/graphics/models/model_material.h"

#include <cstring>
#include <mutex>

#include "engine/core/service_messages.h"

namespace {

const char* const kSlotNames[ModelSurfaceMaterial::kTextureSlots] = {
    nullptr, "diffuse_map", "normal_map", "specular_map", "glow_map", "sphere_map", "custom_map"};
const char* const kBlendModes[9] = {"NULL",     "NORMAL",      "ADDITIVE",     "REPLACE", "SUBTRACTIVE",
                                    "MULTIPLY", "MULTIPLY_2X", "MULTIPLY_ADD", "MIX_ADD"};

std::mutex g_effect_lock;
SurfaceEffectLookups g_lookups;
SurfaceShaderEffect* g_effect = nullptr;
SurfaceShaderEffect* g_depth_effect = nullptr;
const Tags* g_override_tags = nullptr;

}  // namespace

void ModelSurfaceMaterial::Init() { *this = ModelSurfaceMaterial(); }

bool ModelSurfaceMaterial::Equals(const ModelSurfaceMaterial* left, const ModelSurfaceMaterial* right) {
    if (!left || !right) return false;
    if (!left->tags.Equals(right->tags) || left->two_sided != right->two_sided) return false;
    for (int slot = 0; slot < kTextureSlots; slot++) {
        if (left->textures[slot].bitmap != right->textures[slot].bitmap || left->textures[slot].exclusive) return false;
    }
    return true;
}

int ModelSurfaceMaterial::GetTextureSlotByName(const char* slot_name) {
    if (!slot_name) return 0;
    for (int slot = 1; slot < kTextureSlots; slot++) {
        if (strcmp(kSlotNames[slot], slot_name) == 0) return slot;
    }
    return 0;
}

const char* ModelSurfaceMaterial::GetTextureSlotName(int slot) {
    return slot >= 1 && slot < kTextureSlots ? kSlotNames[slot] : nullptr;
}

SurfaceShaderEffect* SurfaceEffectRegistry::FindSurfaceMaterialEffect(const ModelSurfaceMaterial* material,
                                                                      bool skinned, bool shadowed) {
    std::unique_lock<std::mutex> lock(g_effect_lock);
    auto find = g_lookups.find_surface_material_effect;
    if (!find) return g_effect;
    lock.unlock();
    return find(material, skinned, shadowed);
}

SurfaceShaderEffect* SurfaceEffectRegistry::FindSurfaceMaterialEffectForLights(const ModelSurfaceMaterial* material,
                                                                               bool skinned,
                                                                               const StageLightSet* lights) {
    std::unique_lock<std::mutex> lock(g_effect_lock);
    auto find = g_lookups.find_surface_material_effect_for_lights;
    if (!find) return g_effect;
    lock.unlock();
    return find(material, skinned, lights);
}

SurfaceShaderEffect* SurfaceEffectRegistry::FindDepthEffect(const ModelSurface* surface) {
    std::unique_lock<std::mutex> lock(g_effect_lock);
    auto find = g_lookups.find_depth_effect;
    if (!find) return g_depth_effect;
    lock.unlock();
    return find(surface);
}

void SurfaceEffectRegistry::SetLookups(const SurfaceEffectLookups* lookups) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    g_lookups = lookups ? *lookups : SurfaceEffectLookups();
}

void SurfaceEffectRegistry::SetSurfaceEffect(SurfaceShaderEffect* effect) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    g_effect = effect;
}

void SurfaceEffectRegistry::SetDepthEffect(SurfaceShaderEffect* effect) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    g_depth_effect = effect;
}

const Tags* SurfaceEffectRegistry::GetMaterialOverrideTags() {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    return g_override_tags;
}

void SurfaceEffectRegistry::SetMaterialOverrideTags(const Tags* tags) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    g_override_tags = tags;
}

const char* DR_BlendModeToString(int blend_mode) {
    if (blend_mode >= 0 && blend_mode <= 8) return kBlendModes[blend_mode];
    SERVICE_POPUP(1, "DR_BlendModeToString: unknown blend mode %d", blend_mode);
    return "NORMAL";
}

int DR_BlendModeFromString(const char* name) {
    for (int i = 0; i < 9; i++) {
        if (name && strcmp(kBlendModes[i], name) == 0) return i;
    }
    SERVICE_POPUP(1, "DR_BlendModeFromString: unknown blend mode '%s'. Blend modes: %s", name ? name : "",
                  "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD");
    return 1;
}
