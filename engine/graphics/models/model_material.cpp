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
SurfaceShaderEffect* g_effect = nullptr;
SurfaceShaderEffect* g_depth_effect = nullptr;
const Tags* g_override_tags = nullptr;

}  // namespace

void ModelSurfaceMaterial::Init() { *this = ModelSurfaceMaterial(); }

int ModelSurfaceMaterial::GetTextureSlotByName(const char* slot_name) {
    if (!slot_name) return -1;
    for (int slot = 1; slot < kTextureSlots; slot++) {
        if (strcmp(kSlotNames[slot], slot_name) == 0) return slot;
    }
    return -1;
}

const char* ModelSurfaceMaterial::GetTextureSlotName(int slot) {
    return slot >= 1 && slot < kTextureSlots ? kSlotNames[slot] : nullptr;
}

SurfaceShaderEffect* SurfaceEffectRegistry::FindSurfaceMaterialEffect(const ModelSurfaceMaterial*, bool, bool) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    return g_effect;
}

SurfaceShaderEffect* SurfaceEffectRegistry::FindLitSurfaceMaterialEffect(const ModelSurfaceMaterial*, bool,
                                                                         const ModelLightingParameters*) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    return g_effect;
}

SurfaceShaderEffect* SurfaceEffectRegistry::FindSurfaceMaterialDepthEffect(const ModelSurface*) {
    std::lock_guard<std::mutex> lock(g_effect_lock);
    return g_depth_effect;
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
    SERVICE_LOG(1, "DR_BlendModeToString: unknown blend mode %d", blend_mode);
    return "NORMAL";
}

int DR_BlendModeFromString(const char* name) {
    for (int i = 0; i < 9; i++) {
        if (name && strcmp(kBlendModes[i], name) == 0) return i;
    }
    SERVICE_LOG(1, "DR_BlendModeFromString: unknown blend mode '%s'", name ? name : "");
    return 1;
}
