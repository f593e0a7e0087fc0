// The decal type registry and the reading of "decals/" files.
#include "framework/services/framework_services.h"
#include "framework/stage/objects/decal_type.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/screens/localization_manager.h"

namespace {

const char* const kDecalFolder = "decals/";
const char* const kSettingsFile = "cobaltfern.xml";
const char* const kMappingsArray = "DECAL_TYPE_MAPPINGS";
// A mapping chain longer than this is taken as a loop.
const int kMaxMappingSteps = 16;
// Cache mode of decal textures: kept on the GPU for the whole run.
const int kDecalCacheMode = 4;

Array<DecalType*>& Registry() {
    static Array<DecalType*> registry;
    return registry;
}

bool EndsWith(const char* text, const char* tail) {
    const size_t length = strlen(text);
    const size_t tail_length = strlen(tail);
    return length >= tail_length && strcmp(text + length - tail_length, tail) == 0;
}

// The file name without its folder.
const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int PackModeCode(const char* text) {
    if (!text) return 2;
    if (strcmp(text, "NO_PADDING") == 0) return 3;
    if (strcmp(text, "PAD_EXPAND") == 0) return 0;
    if (strcmp(text, "PAD_EXPAND_TILED") == 0) return 1;
    return 2;
}

bool HasAlpha(const dr_bitmap_t* bitmap) { return bitmap && (bitmap->flags & DRI_BITMAP_ALPHA) != 0; }

dr_string_list_t* FindDecalFiles(const char* wildcards) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return nullptr;
    return dr->fs->DR_FileSystem_FindFiles(kDecalFolder, wildcards, false);
}

void ReleaseList(dr_string_list_t* list) {
    if (!list) return;
    if (dr && dr->DR_ReleaseStringList) {
        dr->DR_ReleaseStringList(list);
    } else {
        DR_ReleaseStringList(list);
    }
}

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

// The "to" name DECAL_TYPE_MAPPINGS gives for an old type name, or null.
const char* MappedName(const char* name) {
    const DMArray* mappings = DataManager::GetProgramInstance().GetArray(kSettingsFile, kMappingsArray);
    if (!mappings) return nullptr;
    const char* to = mappings->GetNodeValue(name, "to");
    return to && to[0] ? to : nullptr;
}

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

}  // namespace

DecalType::DecalType() {
    material.Init();
    memset(bounds, 0, sizeof bounds);
    SetLocalBox(8.0f, 8.0f, 4.0f, 4.0f);
}

void DecalType::SetLocalBox(float w, float h, float z_half, float radius) {
    bounds[0] = bounds[1] = bounds[2] = 0.0f;
    bounds[3] = radius;
    bounds[4] = -w / 2;
    bounds[5] = -h / 2;
    bounds[6] = -z_half;
    bounds[7] = w / 2;
    bounds[8] = h / 2;
    bounds[9] = z_half;
}

Tags& DecalType::GlobalMaterialTags() {
    static Tags tags;
    return tags;
}

int DecalType::GetCount() { return Registry().Count(); }

DecalType* DecalType::GetAt(int index) {
    return index >= 0 && index < Registry().Count() ? Registry()[index] : nullptr;
}

DecalType* DecalType::Find(const char* id) {
    if (!id) return nullptr;
    for (DecalType* type : Registry()) {
        if (strcmp(type->id.c_str(), id) == 0) return type;
    }
    return nullptr;
}

DecalType* DecalType::Create(const char* id) {
    DecalType* type = new DecalType();
    type->id.Assign(id ? id : "");
    type->index = Registry().Count();
    SERVICE_DEBUG("Adding Decal Type '%s'...", type->id.c_str());
    Registry().Add(type);
    return type;
}

void DecalType::FreeAll() {
    for (DecalType* type : Registry()) delete type;
    Registry().Clear();
}

void DecalType::FinishAllMaterials() {
    for (DecalType* type : Registry()) type->FinishMaterial();
}

void DecalType::LoadAll() {
    SERVICE_DEBUG("%s", "Loading decal tile types..");
    LocalizationManager::Instance().AddNewStringsComment("Decal texts");
    if (dr_string_list_t* files = FindDecalFiles("*.xml")) {
        for (int i = 0; i < files->count && files->items && !FrameworkServices::IsQuitRequested(); i++) {
            const char* path = files->items[i];
            if (!path || !EndsWith(path, ".xml")) continue;
            const String base(BaseName(path));
            const String id = base.Substring(0, base.Length() - 4);
            DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(path);
            const DMArray* info = database ? database->FindArray("INFO") : nullptr;
            if (!info) {
                SERVICE_LOG(1, "Decal type file '%s' is missing array.", path);
                continue;
            }
            DecalType* type = Find(id.c_str());
            if (!type) type = Create(id.c_str());
            type->ReadFromNode(info->GetNodeAt(0));
            type->FinishMaterial();
        }
        ReleaseList(files);
    }
    if (dr_string_list_t* files = FindDecalFiles("*-diffuse.jpg;*-diffuse.png")) {
        for (int i = 0; i < files->count && files->items; i++) {
            const char* path = files->items[i];
            if (!path) continue;
            const String base(BaseName(path));
            const char* tail = EndsWith(path, "-diffuse.jpg") ? "-diffuse.jpg" : "-diffuse.png";
            if (!EndsWith(path, tail)) continue;
            const String id = base.Substring(0, base.Length() - static_cast<int>(strlen(tail)));
            if (Find(id.c_str())) continue;
            bool used = false;
            for (DecalType* type : Registry()) {
                const dr_bitmap_t* diffuse = type->GetDiffuseBitmap();
                if (diffuse && diffuse->name && strcmp(BaseName(diffuse->name), base.c_str()) == 0) used = true;
            }
            if (used) continue;
            DecalType* type = Create(id.c_str());
            type->SetDiffuseBitmap(path);
            type->FinishMaterial();
        }
        ReleaseList(files);
    }
    SERVICE_DEBUG("%d decal types loaded.", GetCount());
}

void DecalType::ReadFromNode(const DMNode* node) {
    const char* word = node ? node->GetValue("type") : nullptr;
    if (!word) {
        SERVICE_POPUP(2, "Decal '%s' missing 'type' parameter in xml. Not loading decal type.", id.c_str());
        return;
    }
    if (strcmp(word, "BITMAP") == 0) {
        kind = DECAL_KIND_BITMAP;
    } else if (strcmp(word, "TEXT") == 0) {
        kind = DECAL_KIND_TEXT;
    } else if (strcmp(word, "MODEL") == 0) {
        kind = DECAL_KIND_MODEL;
    } else {
        SERVICE_POPUP(2, "Decal '%s' has unknown 'type' parameter '%s' xml. Not loading decal type.", id.c_str(), word);
        return;
    }
    if (const char* model_name = node->GetValue("model")) model = ModelManager::GetModel(model_name);
    const char* width_text = node->GetValue("width");
    const char* height_text = node->GetValue("height");
    width = width_text ? static_cast<float>(atof(width_text)) : 0.0f;
    height = height_text ? static_cast<float>(atof(height_text)) : 0.0f;
    const char* slot_keys[] = {"diffuse", "normals", "specular", "glow"};
    const int slots[] = {kDiffuseSlot, kNormalsSlot, kSpecularSlot, kGlowSlot};
    for (int i = 0; i < 4; i++) {
        const char* name = node->GetValue(slot_keys[i]);
        if (!name || !name[0] || !dr || !dr->graphics) continue;
        dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(name, DRI_GetDefaultBitmapCacheMode());
        material.textures[slots[i]].bitmap = bitmap;
        if (slots[i] == kDiffuseSlot) material.has_alpha = HasAlpha(bitmap);
    }
    own_material_tags.Clear();
    if (const char* tags = node->GetValue("material_tags")) own_material_tags.AddTags(tags);
    own_material_tags.AddTag("DECAL");
    const int pack_mode = PackModeCode(node->GetValue("bitmap_pack_mode"));
    // Types load on the loading thread while the main thread uploads queued bitmaps, which
    // reads and settles the pack mode: the mode is written under the bitmap's busy flag.
    for (const ModelSurfaceMaterialTexture& slot : material.textures) {
        dr_bitmap_t* bitmap = slot.bitmap;
        if (!bitmap) continue;
        DRI_AcquireBitmapBusy(bitmap);
        bitmap->pack_mode = pack_mode;
        DRI_ReleaseBitmapBusy(bitmap);
    }
    FinishTextures();
    if (const char* font_name = node->GetValue("font")) {
        if (dr && dr->graphics) font = dr->graphics->DR_Graphics_LoadFont(font_name);
    }
    const char* text_value = node->GetValue("text");
    text.Assign(text_value ? text_value : "");
    is_text = IsTrueText(text_value) ? 1 : 0;
    if (is_text && !text.IsEmpty()) LocalizationManager::Localize(text.c_str());

    switch (kind) {
        case DECAL_KIND_MODEL:
            // The model's own box and sphere; a model that did not load keeps the initial bounds.
            if (model && model->loaded) {
                for (int i = 0; i < 3; i++) {
                    bounds[i] = model->sphere_center[i];
                    bounds[4 + i] = model->bounds_min[i];
                    bounds[7 + i] = model->bounds_max[i];
                }
                bounds[3] = model->sphere_radius;
            }
            break;
        case DECAL_KIND_TEXT:
            if (font && dr && dr->graphics) {
                float w = 0.0f, h = 0.0f;
                dr->graphics->DR_Graphics_GetTextSize(font, &w, &h, "%s", text.IsEmpty() ? "TEXT" : text.c_str());
                SetLocalBox(w, h, 0.5f, std::max(std::max(w, h), 1.0f));
            }
            break;
        default:
            if (const dr_bitmap_t* diffuse = GetDiffuseBitmap()) {
                const float w = static_cast<float>(diffuse->width);
                const float h = static_cast<float>(diffuse->height);
                SetLocalBox(w, h, 0.5f, std::max(std::max(w, h), 1.0f));
            }
            break;
    }
}

void DecalType::FinishTextures() {
    if (!dr || !dr->graphics) return;
    for (const ModelSurfaceMaterialTexture& slot : material.textures) {
        dr_bitmap_t* bitmap = slot.bitmap;
        if (!bitmap) continue;
        if (bitmap->flags & DRI_BITMAP_RENDER_TARGET) {
            const int one = 1;
            dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
        } else {
            dr->graphics->DR_Graphics_SetBitmapCacheMode(bitmap, kDecalCacheMode);
        }
    }
}

void DecalType::SetDiffuseBitmap(const char* name) {
    kind = DECAL_KIND_BITMAP;
    if (!name || !dr || !dr->graphics) return;
    dr_bitmap_t* diffuse = dr->graphics->DR_Graphics_LoadBitmap(name, kDecalCacheMode);
    material.textures[kDiffuseSlot].bitmap = diffuse;
    material.has_alpha = HasAlpha(diffuse);
    const char* marker = strstr(name, "-diffuse.");
    if (!marker) return;
    const String head = String(name).Substring(0, static_cast<int>(marker - name));
    const char* rest = marker + strlen("-diffuse.");
    const String normals = String::Format("%s-normals.%s", head.c_str(), rest);
    const String specular = String::Format("%s-specular.%s", head.c_str(), rest);
    if (FileExists(normals.c_str())) {
        material.textures[kNormalsSlot].bitmap = dr->graphics->DR_Graphics_LoadBitmap(normals.c_str(), kDecalCacheMode);
    }
    if (FileExists(specular.c_str())) {
        material.textures[kSpecularSlot].bitmap = dr->graphics->DR_Graphics_LoadBitmap(specular.c_str(), kDecalCacheMode);
    }
}

void DecalType::FinishMaterial() {
    material.blend_mode = 1;  // NORMAL
    material.render_mode = 0;
    material.pass = 0;
    material.tags = GlobalMaterialTags();
    material.tags.AddAll(own_material_tags);
    material.two_sided = false;
    material.shader_effect = SurfaceEffectRegistry::FindSurfaceMaterialEffect(&material, false, false);
    const dr_bitmap_t* diffuse = GetDiffuseBitmap();
    if (width <= 0.0f && height <= 0.0f && diffuse) {
        width = static_cast<float>(diffuse->width);
        height = static_cast<float>(diffuse->height);
    }
}

DecalType* DecalType::GetTypeById(const char* name) {
    if (!name) return nullptr;
    String current(name);
    for (int step = 0; step <= kMaxMappingSteps; step++) {
        if (DecalType* type = Find(current.c_str())) return type;
        const char* to = MappedName(current.c_str());
        if (!to) break;
        current.Assign(to);
    }
    String suggestion(name);
    suggestion.Replace("decals/", "");
    suggestion.Replace(".png", "");
    if (strcmp(suggestion.c_str(), name) != 0 && Find(suggestion.c_str())) {
        SERVICE_POPUP(1, "Unknown decal type '%s'. Did you mean '%s'?", name, suggestion.c_str());
    } else {
        SERVICE_POPUP(1, "Unknown decal type '%s'.", name);
    }
    DecalType* placeholder = Create(name);
    placeholder->kind = DECAL_KIND_BITMAP;
    if (dr && dr->graphics)
        placeholder->material.textures[kDiffuseSlot].bitmap = dr->graphics->DR_Graphics_GetBitmap(kPlaceholderBitmap);
    placeholder->FinishMaterial();
    return placeholder;
}
