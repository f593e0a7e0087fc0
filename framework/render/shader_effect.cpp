#include "framework/render/shader_effect.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/core/program.h"
#include "framework/render/shader_effect_image.h"
#include "framework/render/shader_effect_surface.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

// The program descriptor's quit flag.
bool Quitting() { return DRI_Program && __atomic_load_n(&DRI_Program->parameters.quit, __ATOMIC_ACQUIRE) != 0; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

SurfaceShaderEffect* LookupSurface(const ModelSurfaceMaterial* material, bool skinned, bool shadowed) {
    return ShaderEffectRegistry::Instance().FindSurfaceMaterialEffect(material, skinned, shadowed);
}

SurfaceShaderEffect* LookupForLights(const ModelSurfaceMaterial* material, bool skinned, const StageLightSet* lights) {
    return ShaderEffectRegistry::Instance().FindSurfaceMaterialEffectForLights(material, skinned, lights);
}

SurfaceShaderEffect* LookupDepth(const ModelSurface* surface) {
    return ShaderEffectRegistry::Instance().FindDepthEffect(surface);
}

}  // namespace

// ---- ShaderEffect

int32_t ShaderEffect::HashName(const char* text) {
    if (!text) return 0;
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) h = h * 37u + *p;
    return static_cast<int32_t>(h);
}

ShaderEffect::ShaderEffect(const char* effect_name, const char* file) {
    name = effect_name ? effect_name : "";
    name_hash = effect_name ? HashName(effect_name) : 0;
    if (!file || !*file || Quitting() || !Graphics()) return;
    shader_file = file;
    if (dr->fs && dr->fs->DR_FileSystem_FileExists(file)) {
        shader = Graphics()->DR_Graphics_GetShader(file);
    } else {
        SERVICE_POPUP(1, "Shader '%s' not found.", file);
    }
}

void ShaderEffect::Bind() {
    if (!shader && !shader_file.IsEmpty()) {
        // Reported once per effect: at every bind it would be a modal popup per draw.
        if (!reported_missing) SERVICE_POPUP(1, "Shader '%s' not found.", shader_file.c_str());
        reported_missing = true;
        return;
    }
    if (Graphics()) Graphics()->DR_Graphics_SetShader(shader);
}

void ShaderEffect::BindSecondary() {
    if (!shader && !shader_file.IsEmpty()) {
        if (!reported_missing) SERVICE_POPUP(1, "Shader '%s' not found.", shader_file.c_str());
        reported_missing = true;
        return;
    }
    if (Graphics()) Graphics()->DR_Graphics_SetSecondaryShader(shader);
}

void ShaderEffect::ReadShaderParameters() {
    const char* text = shader && Graphics() ? Graphics()->DR_Graphics_GetShaderUserParameter(shader, "priority") : nullptr;
    priority = text ? atoi(text) : 0;
}

void ShaderEffect::DrawRenderTarget(dr_bitmap_t* bitmap, float x, float y, float width, float height, float inset) {
    if (!bitmap || !Graphics()) return;
    // Quad coordinates are in the bitmap's drawn area (its source rectangle) from 0 to 1.
    const float u = bitmap->width > 0 ? inset / bitmap->width : 0.0f;
    const float v = bitmap->height > 0 ? inset / bitmap->height : 0.0f;
    const float z = Graphics()->DR_Graphics_GetDepthDefault();
    const uint32_t white = 0xFFFFFFFFu;
    const dr_batch_vertex_t quad[4] = {{x, y, z, white, u, v},
                                       {x + width, y, z, white, 1.0f - u, v},
                                       {x, y + height, z, white, u, 1.0f - v},
                                       {x + width, y + height, z, white, 1.0f - u, 1.0f - v}};
    Graphics()->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

void ShaderEffect::DrawBitmapWithPass(ShaderEffectHighPass* effect, dr_bitmap_t* bitmap, float x, float y,
                                      float scale) {
    if (!effect || !Graphics()) return;
    effect->SetPassConstants(bitmap);
    Graphics()->DR_Graphics_SetShader(effect->shader);
    if (!bitmap) return;
    const float w = static_cast<float>(bitmap->width), h = static_cast<float>(bitmap->height);
    float cx = x + w * scale / 2.0f, cy = y + h * scale / 2.0f;
    if (bitmap->width % 2) cx += 0.5f;
    if (bitmap->height % 2) cy += 0.5f;
    const float angle = 0.0f;
    Graphics()->DR_Graphics_DrawBitmapRS(bitmap, &cx, &cy, &angle, &scale);
}

// ---- ShaderEffectRegistry

ShaderEffectRegistry& ShaderEffectRegistry::Instance() {
    static ShaderEffectRegistry registry;
    return registry;
}

void ShaderEffectRegistry::Lock() {
    if (lock_) dr->threading->DR_Threading_LockMutex(lock_);
}

void ShaderEffectRegistry::Unlock() {
    if (lock_) dr->threading->DR_Threading_UnlockMutex(lock_);
}

void ShaderEffectRegistry::Init() {
    if (!lock_ && dr && dr->threading) lock_ = dr->threading->DR_Threading_CreateMutex("shader_effects");
    black_bitmap = assets_.GetBitmapIfExists("models/textures/black.png");
    white_bitmap = assets_.GetBitmapIfExists("models/textures/white.png");
    normals_bitmap = assets_.GetBitmapIfExists("models/textures/normals.png");
    Add(gaussian_blur = new ShaderEffectGaussianBlur);
    Add(high_pass = new ShaderEffectHighPass);
    Add(hue_saturation_brightness = new ShaderEffectHueSaturationBrightness);
    Add(distance_field_outline = new ShaderEffectDistanceFieldOutline);
    Add(distance_field_shadow = new ShaderEffectDistanceFieldShadow);
    LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL, "shaders/", "material");
    LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL_DEPTH, "shaders/", "depth-material");
    LoadEffectDescriptions(SHADER_EFFECT_UI, "shaders/", "ui");
    static const SurfaceEffectLookups lookups = {LookupSurface, LookupForLights, LookupDepth};
    SurfaceEffectRegistry::SetLookups(&lookups);
    for (ShaderEffect* effect : GetEffects()) SERVICE_DEBUG("Shader Effect %s priority %d", effect->name.c_str(), effect->priority);
}

void ShaderEffectRegistry::Add(ShaderEffect* effect) {
    if (!effect) return;
    if (effect->shader) effect->ReadShaderParameters();
    effect->OnRegistered();
    Lock();
    int at = 0;
    while (at < effects_.Count() && effects_[at]->priority > effect->priority) at++;
    effects_.Add(effect);
    for (int i = effects_.Count() - 1; i > at; i--) effects_[i] = effects_[i - 1];
    effects_[at] = effect;
    Unlock();
}

Array<ShaderEffect*> ShaderEffectRegistry::GetEffects() {
    Lock();
    Array<ShaderEffect*> copy;
    for (ShaderEffect* effect : effects_) copy.Add(effect);
    Unlock();
    return copy;
}

ShaderEffect* ShaderEffectRegistry::FindLocked(const char* effect_name) {
    if (!effect_name) return nullptr;
    const int32_t hash = ShaderEffect::HashName(effect_name);
    for (ShaderEffect* effect : effects_) {
        if (effect->name_hash == hash && strcmp(effect->name.c_str(), effect_name) == 0) return effect;
    }
    return nullptr;
}

ShaderEffect* ShaderEffectRegistry::FindEffect(const char* effect_name) {
    Lock();
    ShaderEffect* found = FindLocked(effect_name);
    Unlock();
    return found;
}

ShaderEffect* ShaderEffectRegistry::GetSurfaceMaterialEffect(const char* effect_name) {
    ShaderEffect* found = FindEffect(effect_name);
    return found && found->kind == SHADER_EFFECT_SURFACE_MATERIAL ? found : nullptr;
}

ShaderEffect* ShaderEffectRegistry::GetUIShaderEffect(const char* effect_name) {
    ShaderEffect* found = FindEffect(effect_name);
    return found && found->kind == SHADER_EFFECT_UI ? found : nullptr;
}

ShaderEffect* ShaderEffectRegistry::FindSurfaceMaterialEffect(const ModelSurfaceMaterial* material, bool skinned,
                                                              bool shadowed) {
    ShaderEffect* found = nullptr;
    Lock();
    for (ShaderEffect* effect : effects_) {
        if (effect->kind == SHADER_EFFECT_SURFACE_MATERIAL && effect->shader &&
            effect->AcceptsMaterial(material, skinned, shadowed)) {
            found = effect;
            break;
        }
    }
    Unlock();
    return found;
}

ShaderEffect* ShaderEffectRegistry::FindSurfaceMaterialEffectForLights(const ModelSurfaceMaterial* material,
                                                                       bool skinned, const StageLightSet* lights) {
    ShaderEffect* found = nullptr;
    Lock();
    for (ShaderEffect* effect : effects_) {
        if (effect->kind == SHADER_EFFECT_SURFACE_MATERIAL && effect->shader &&
            effect->AcceptsMaterialWithLights(material, skinned, lights)) {
            found = effect;
            break;
        }
    }
    Unlock();
    return found;
}

ShaderEffect* ShaderEffectRegistry::FindDepthEffect(const ModelSurface* surface) {
    if (!surface) return nullptr;
    const ModelSurfaceMaterial* material = surface->material;
    const bool surface_skinned = surface->IsSkinned();
    ShaderEffect* found = nullptr;
    Lock();
    for (ShaderEffect* effect : effects_) {
        if (effect->kind != SHADER_EFFECT_SURFACE_MATERIAL_DEPTH || !effect->shader) continue;
        auto* depth = static_cast<ShaderEffectModelSurfaceMaterialDepth*>(effect);
        if (depth->skinned != surface_skinned) continue;
        // A material whose diffuse bitmap has alpha needs a depth shader that samples a texture.
        if ((material && material->has_alpha) != depth->HasTextureInput()) continue;
        if (depth->material_tag != 0 && !(material && material->tags.HasTag(depth->material_tag))) continue;
        found = effect;
        break;
    }
    Unlock();
    return found;
}

void ShaderEffectRegistry::LoadEffectDescriptions(int kind, const char* folder, const char* kind_name) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    String directory = folder ? folder : "";
    if (directory.IsEmpty() || directory.c_str()[directory.Length() - 1] != '/') directory = directory + "/";
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(directory.c_str(), "*.xml", false);
    if (!files) return;
    const String prefix = String::Format("%s%s-", directory.c_str(), kind_name ? kind_name : "");
    for (int i = 0; i < files->count; i++) {
        if (Quitting()) break;
        const char* file = files->items[i];
        if (!file || strncmp(file, prefix.c_str(), prefix.Length()) != 0) continue;
        // The id is the name with every occurrence of the prefix and of ".xml" removed.
        std::string id = file;
        for (const std::string& cut : {std::string(prefix.c_str()), std::string(".xml")}) {
            for (size_t at = id.find(cut); at != std::string::npos; at = id.find(cut)) id.erase(at, cut.size());
        }
        ShaderEffect* existing = FindEffect(id.c_str());
        if (existing) {
            if (existing->shader && strcmp(existing->shader_file.c_str(), file) == 0) continue;
            SERVICE_POPUP(1, "Multiple shader effects with same id '%s'. Shaders '%s' and '%s'.", id.c_str(),
                          existing->shader ? existing->shader_file.c_str() : "null", file);
            continue;
        }
        ShaderEffect* effect = nullptr;
        if (kind == SHADER_EFFECT_SURFACE_MATERIAL) effect = new ShaderEffectModelSurfaceMaterial(id.c_str(), file);
        if (kind == SHADER_EFFECT_SURFACE_MATERIAL_DEPTH) effect = new ShaderEffectModelSurfaceMaterialDepth(id.c_str(), file);
        if (kind == SHADER_EFFECT_UI) effect = new ShaderEffectUI(id.c_str(), file);
        if (!effect) continue;
        effect->kind = kind;
        Add(effect);
    }
    dr->DR_ReleaseStringList(files);
}

void ShaderEffectRegistry::ReloadAll() {
    SERVICE_DEBUG("%s", "Reloading all shaders...");
    LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL, "shaders/", "material");
    LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL_DEPTH, "shaders/", "depth-material");
    LoadEffectDescriptions(SHADER_EFFECT_UI, "shaders/", "ui");
    const uint32_t start = Now();
    Lock();
    for (int i = 0; i < effects_.Count();) {
        ShaderEffect* effect = effects_[i];
        if (!effect->shader) {
            i++;
            continue;
        }
        const uint32_t stamp = effect->shader->source_stamp;
        const uint32_t began = Now();
        if (dr->fs->DR_FileSystem_FileExists(effect->shader_file.c_str())) {
            Graphics()->DR_Graphics_ReleaseShader(effect->shader);
            if (effect->shader->source_stamp != stamp) {
                effect->ReadShaderParameters();
                SERVICE_DEBUG("Reloading shader %s took %d msecs.", effect->shader_file.c_str(), (int)(Now() - began));
            }
            i++;
        } else {
            // The effect object stays alive: holders may still point at it.
            effects_.RemoveAt(i);
        }
    }
    for (int j = 0; j < effects_.Count(); j++) {
        for (int k = j + 1; k < effects_.Count(); k++) {
            if (effects_[j]->priority < effects_[k]->priority) {
                ShaderEffect* swap = effects_[j];
                effects_[j] = effects_[k];
                effects_[k] = swap;
            }
        }
    }
    Unlock();
    SERVICE_DEBUG("Reloading all shaders took %d msecs.", (int)(Now() - start));
}

dr_bitmap_t* ShaderEffectRegistry::AcquireRenderTarget(int width, int height) {
    if (!Graphics()) return nullptr;
    dr_bitmap_t* target = nullptr;
    if (targets_free.Count() > 0) {
        target = targets_free[0];
        targets_free.RemoveAt(0);
    } else {
        // Format 8: the colour render-target format the screen manager uses too.
        const dr_bitmap_params_t params = RenderTargetParams(8, width, height);
        const String target_name = String::Format("SE_GeneralUsageRT_%d", targets_in_use.Count());
        target = Graphics()->DR_Graphics_CreateBitmap(target_name.c_str(), &params);
        if (!target) return nullptr;
    }
    targets_in_use.Add(target);
    if (target->texture_width < width || target->texture_height < height) {
        const int w = target->pixel_width > width ? target->pixel_width : width;
        const int h = target->pixel_height > height ? target->pixel_height : height;
        Graphics()->DR_Graphics_ResizeBitmap(target, w, h);
    }
    target->width = width;
    target->height = height;
    if (Graphics()->DR_Graphics_SetBitmapSourceRectangle)
        Graphics()->DR_Graphics_SetBitmapSourceRectangle(target, 0, 0, width, height);
    return target;
}

void ShaderEffectRegistry::ReleaseRenderTarget(dr_bitmap_t* target) {
    for (int i = 0; i < targets_in_use.Count(); i++) {
        if (targets_in_use[i] != target) continue;
        targets_in_use.RemoveAt(i);
        targets_free.Add(target);
        return;
    }
}

void ShaderEffectRegistry::ForgetGlobalTexture(dr_bitmap_t* bitmap) {
    for (int i = 1; i <= 3; i++) {
        if (global_textures[i] == bitmap) global_textures[i] = nullptr;
    }
}

void ShaderEffectRegistry::Shutdown() {
    SurfaceEffectRegistry::SetLookups(nullptr);
    if (Graphics()) {
        for (dr_bitmap_t* target : targets_free) Graphics()->DR_Graphics_ReleaseBitmap(target);
    }
    targets_free.Reset();
    Array<ShaderEffect*> effects = GetEffects();
    for (ShaderEffect* effect : effects) effect->OnRegistryShutdown();
    Lock();
    for (ShaderEffect* effect : effects_) delete effect;
    effects_.Reset();
    Unlock();
    gaussian_blur = nullptr;
    high_pass = nullptr;
    hue_saturation_brightness = nullptr;
    distance_field_outline = nullptr;
    distance_field_shadow = nullptr;
    if (black_bitmap || white_bitmap || normals_bitmap) assets_.ReleaseAll();
    black_bitmap = white_bitmap = normals_bitmap = nullptr;
    for (dr_bitmap_t*& texture : global_textures) texture = nullptr;
    if (lock_) dr->threading->DR_Threading_DestroyMutex(lock_);
    lock_ = nullptr;
}
