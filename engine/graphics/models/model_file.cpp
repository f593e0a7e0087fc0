// Model files: the choice of form by extension, texture paths, and the model container
// (segments "INFO", "MATERIALS", "SKELETON", "SURFACES" and the per-surface arrays).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/file_text.h"
#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/binary_container.h"
#include "engine/graphics/models/segment_bytes.h"
#include "engine/data/file_system.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

const int kContainerVersion = 2;
const int kMaxString = 2047;

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : DR_GetTime(); }

bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled() : DR_IsDeveloperModeEnabled();
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }


// "TWO_SIDED" as a whole entry of a comma list.
bool HasTwoSidedEntry(const char* tags) {
    const char* word = "TWO_SIDED";
    size_t length = strlen(word);
    for (const char* p = tags ? strstr(tags, word) : nullptr; p; p = strstr(p + 1, word)) {
        bool start = p == tags || p[-1] == ',';
        bool end = p[length] == 0 || p[length] == ',';
        if (start && end) return true;
    }
    return false;
}

// The segment's block as an owned malloc'd array of at least bytes; taken over without
// copying when the container owns it. Null when the segment is shorter.
void* TakeSegmentData(BinaryContainerSegment* segment, size_t bytes) {
    if (!segment || !segment->data || segment->data_size < 0 || (size_t)segment->data_size < bytes || bytes == 0)
        return nullptr;
    if (segment->owns_data) {
        segment->owns_data = false;
        void* data = segment->data;
        segment->data = nullptr;
        return data;
    }
    void* copy = malloc(bytes);
    if (copy) memcpy(copy, segment->data, bytes);
    return copy;
}

}  // namespace

// Shared with the XML reader.
void LoadModelTexture(ModelSurfaceMaterial* material, int slot, const char* model_path, const char* texture_name,
                      bool check_power_of_two) {
    if (slot < 1 || slot >= ModelSurfaceMaterial::kTextureSlots) return;
    String path = ResolveTexturePath(model_path, texture_name);
    dr_bitmap_t* bitmap = nullptr;
    if (dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) bitmap = dr->graphics->DR_Graphics_LoadBitmap(path.c_str(), 4);
    if (material->textures[slot].bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap)
        dr->graphics->DR_Graphics_ReleaseBitmap(material->textures[slot].bitmap);
    material->textures[slot].bitmap = bitmap;
    if (slot == 1) material->has_alpha = bitmap && (bitmap->flags & DRI_BITMAP_ALPHA);
    if (check_power_of_two && bitmap && bitmap->width > 0 && bitmap->height > 0 &&
        (!IsPowerOfTwo(bitmap->width) || !IsPowerOfTwo(bitmap->height)))
        SERVICE_POPUP(1, "Model texture '%s' is not power-of-two (%dx%d).", bitmap->name ? bitmap->name : "", bitmap->width,
                      bitmap->height);
}

String CollapseParentDirectories(const char* path) {
    String text(path ? path : "");
    for (bool changed = true; changed;) {
        changed = false;
        const char* s = text.c_str();
        for (int i = 0; s[i]; i++) {
            if (s[i] != '/' || strncmp(s + i + 1, "../", 3) != 0) continue;
            int start = i;
            while (start > 0 && s[start - 1] != '/') start--;
            if (i - start == 2 && strncmp(s + start, "..", 2) == 0) continue;  // "../../" stays
            String element = text.Substring(start, i + 4 - start);
            if (element.IsEmpty()) continue;
            text.Replace(element.c_str(), "");
            changed = true;
            break;
        }
    }
    return text;
}

String ResolveTexturePath(const char* model_path, const char* texture_name) {
    const char* name = texture_name ? texture_name : "";
    if (strncmp(name, "./", 2) != 0) return CollapseParentDirectories(name);
    String model(model_path ? model_path : "");
    // The model's folder with its last slash, so a model at the root of a mount ("res://m.model")
    // keeps the mount's "//".
    const char* slash = strrchr(model.c_str(), '/');
    String path = slash ? model.Substring(0, (int)(slash - model.c_str()) + 1) : String("");
    path = path + (name + 2);
    return CollapseParentDirectories(path.c_str());
}

bool Model::Load(const char* path) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    const char* dot = path ? strrchr(slash ? slash : path, '.') : nullptr;
    const char* extension = dot ? dot + 1 : "";
    if (strcmp(extension, "model") == 0) {
        if (LoadContainer(path)) return true;
        String xml(path);
        xml.Replace(".model", "");
        xml = String::Format("%s.xml", xml.c_str());
        bool exists = dr && dr->fs && dr->fs->DR_FileSystem_FileExists ? dr->fs->DR_FileSystem_FileExists(xml.c_str())
                                                                         : DR_FileSystem_FileExists(xml.c_str());
        return exists && LoadXML(xml.c_str());
    }
    if (strcmp(extension, "xml") == 0) return LoadXML(path);
    SERVICE_POPUP(1, "Unknown model file format '%s'.", path ? path : "");
    return false;
}

bool Model::Save(const char* path) {
    size_t length = path ? strlen(path) : 0;
    if (length > 3 && strcmp(path + length - 3, "xml") == 0) return SaveXML(path);
    if (length > 5 && strcmp(path + length - 5, "model") == 0) return SaveContainer(path);
    SERVICE_POPUP(1, "Unknown file format for model '%s'. Format should be either .model or .xml.", path ? path : "");
    return false;
}

bool Model::LoadContainer(const char* path) {
    uint32_t start = Now();
    BinaryContainer container;
    container.allocation_mode = BinaryContainer::kAllocateMalloc;
    if (!container.LoadFromFile(path)) {
        SERVICE_POPUP(1, "Model file '%s' not found.", path);
        return false;
    }
    BinaryContainerSegment* info = container.FindSegment("INFO");
    BinaryContainerSegment* materials_segment = container.FindSegment("MATERIALS");
    BinaryContainerSegment* surfaces_segment = container.FindSegment("SURFACES");
    if (!info || !materials_segment || !surfaces_segment) return false;

    {
        SegmentReader reader(info);
        String word = reader.Text(kMaxString);
        int32_t version = reader.Int();
        if (reader.failed || (strcmp(word.c_str(), "version") != 0 && strcmp(word.c_str(), "VERSION") != 0)) {
            SERVICE_POPUP(1, "Failed to read model from '%s'.", path);
            return false;
        }
        if (version != kContainerVersion) {
            SERVICE_POPUP(1, "Unexpected model container version number (%d instead of expected %d) in '%s'.", version,
                          kContainerVersion, path);
            SERVICE_POPUP(1, "Failed to read model from '%s'.", path);
            return false;
        }
    }

    SegmentReader reader(materials_segment);
    int32_t material_count = reader.Int();
    for (int m = 0; m < material_count && !reader.failed; m++) {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
        material->Init();
        AddMaterial(material);
        material->name = reader.Text(kMaxString);
        String tags = reader.Text(kMaxString);
        if (!tags.IsEmpty()) material->tags.AddTags(tags.c_str());
        if (HasTwoSidedEntry(tags.c_str())) material->two_sided = true;
        int32_t property_count = reader.Int();
        for (int p = 0; p < property_count && !reader.failed; p++) {
            String property = reader.Text(kMaxString);
            const char* key = property.c_str();
            if (property.IsEmpty()) break;
            int slot = ModelSurfaceMaterial::GetTextureSlotByName(key);
            if (slot > 0) {
                String texture = reader.Text(kMaxString);
                if (!reader.failed) LoadModelTexture(material, slot, path, texture.c_str(), true);
            } else if (strcmp(key, "color") == 0) {
                for (float& c : material->color) c = reader.Float();
            } else if (strcmp(key, "specular") == 0) {
                for (int k = 0; k < 3; k++) material->specular[k] = reader.Float();
                material->specular[3] = 1.0f;
                material->specular_power = reader.Float();
            } else if (strcmp(key, "render_mode") == 0) {
                material->render_mode = reader.Byte();
            } else if (strcmp(key, "two_sided") == 0) {
                material->two_sided = reader.Byte() != 0;
            } else if (strcmp(key, "blend_mode") == 0) {
                String mode = reader.Text(kMaxString);
                if (!reader.failed) material->blend_mode = DR_BlendModeFromString(mode.c_str());
            }
        }
    }
    if (reader.failed) {
        SERVICE_POPUP(1, "Failed to read model from '%s'.", path);
        return false;
    }

    if (BinaryContainerSegment* skeleton_segment = container.FindSegment("SKELETON")) {
        SegmentReader bones(skeleton_segment);
        String skeleton_name = bones.Text(kMaxString);
        int32_t bone_count = bones.Int();
        delete skeleton;
        skeleton = new Skeleton(skeleton_name.c_str());
        for (int b = 0; b < bone_count && !bones.failed; b++) {
            SkeletonBone* bone = new SkeletonBone;
            bone->name = bones.Text(kMaxString);
            bone->parent_name = bones.Text(kMaxString);
            for (float& e : bone->rest) e = bones.Float();
            memcpy(bone->inverse_rest, bone->rest, sizeof(bone->rest));
            InvertMatrix4(bone->inverse_rest);
            skeleton->bones.Add(bone);
        }
        if (bones.failed) {
            SERVICE_POPUP(1, "Failed to read model from '%s'.", path);
            return false;
        }
        skeleton->ResolveParents();
        skeleton->LoadBoneGroups(String::Format("models/skeletons/%s.xml", skeleton_name.c_str()).c_str());
    }

    SegmentReader list(surfaces_segment);
    int32_t surface_count = list.Int();
    int bone_count = skeleton ? skeleton->bones.Count() : 0;
    for (int n = 0; n < surface_count; n++) {
        String surface_name = list.Text(kMaxString);
        String material_name = list.Text(kMaxString);
        int32_t vertex_count = list.Int();
        int32_t index_count = list.Int();
        int32_t weight_count = list.Int();
        if (list.failed || weight_count < 0) {
            SERVICE_POPUP(1, "Failed to read model from '%s'.", path);
            return false;
        }
        if (vertex_count < 1 || vertex_count > 65534) {
            SERVICE_POPUP(1, "Model '%s' surface #%d has invalid amount of vertices (%d). Discarding the surface.", path, n,
                          vertex_count);
            continue;
        }
        if (index_count < 1 || index_count > 999999) {
            SERVICE_POPUP(1, "Model '%s' surface #%d has invalid amount of indices (%d). Discarding the surface.", path, n,
                          index_count);
            continue;
        }
        ModelSurface* surface = new ModelSurface;
        AddSurface(surface);
        surface->name = surface_name;
        surface->material = FindMaterial(material_name.c_str());
        surface->vertex_count = vertex_count;
        surface->index_count = index_count;
        auto segment = [&](const char* kind) {
            return container.FindSegment(String::Format("SURFACE_%d_%s", n, kind).c_str());
        };
        size_t v = (size_t)vertex_count;
        surface->indices = static_cast<uint16_t*>(TakeSegmentData(segment("INDICES"), 2 * (size_t)index_count));
        surface->positions = static_cast<float*>(TakeSegmentData(segment("POSITIONS"), 12 * v));
        bool ok = surface->indices && surface->positions;
        for (int k = 0; ok && k < index_count; k++) ok = surface->indices[k] < vertex_count;
        // An optional array is absent when its segment is; a segment that is too short fails.
        auto optional = [&](const char* kind, size_t bytes) -> void* {
            BinaryContainerSegment* found = segment(kind);
            if (!found || !ok) return nullptr;
            void* data = TakeSegmentData(found, bytes);
            if (!data) ok = false;
            return data;
        };
        surface->colors = static_cast<uint32_t*>(optional("COLORS", 4 * v));
        surface->normals = static_cast<float*>(optional("NORMALS", 12 * v));
        surface->texture_coordinates = static_cast<float*>(optional("TEXTURE_COORDINATES_0", 8 * v));
        surface->tangents = static_cast<float*>(optional("TANGENTS", 12 * v));
        surface->bitangents = static_cast<float*>(optional("BITANGENTS", 12 * v));
        if (weight_count > 0 && ok) {
            surface->vertex_weights = static_cast<VertexWeight*>(optional("VERTEX_WEIGHTS", 8 * (size_t)weight_count));
            if (surface->vertex_weights) {
                surface->vertex_weight_count = weight_count;
                bool all_bone_0 = true;
                for (int w = 0; w < weight_count; w++) {
                    const VertexWeight& record = surface->vertex_weights[w];
                    if (record.vertex_index >= vertex_count || (skeleton && record.bone_index >= bone_count)) ok = false;
                    if (record.bone_index != 0) all_bone_0 = false;
                }
                surface->unskinned = all_bone_0 ? 1 : 0;
            }
        }
        if (!ok) {
            SERVICE_POPUP(1, "Failed to read model from '%s'.", path);
            return false;
        }
        if (!surface->colors) {
            surface->colors = static_cast<uint32_t*>(malloc(4 * v));
            for (size_t k = 0; surface->colors && k < v; k++) surface->colors[k] = 0xFFFFFFFFu;
        }
    }

    for (ModelSurface* surface : surfaces) {
        if (!surface->normals || !surface->material || !surface->material->tags.ContainsTag("POINT_NORMALS_UP")) continue;
        for (int k = 0; k < surface->vertex_count; k++) {
            float* n = surface->normals + 3 * k;
            n[0] = 0.0f, n[1] = 0.0f, n[2] = -1.0f;
        }
    }
    CalculateBounds();
    container.Close();
    UpdateMaterialShaderEffects();
    loaded = 1;
    if (DeveloperMode() && !Validate() && Optimize()) Save(FindFileInSearchPaths(path).c_str());
    SERVICE_DEBUG("Model Container '%s' loaded in %d msecs.", path, (int)(Now() - start));
    return true;
}

bool Model::SaveContainer(const char* path) {
    if (!Validate()) {
        SERVICE_POPUP(1, "Model '%s' is not valid: not saving to file.", name.c_str());
        return false;
    }
    String directory(path);
    if (const char* slash = strrchr(directory.c_str(), '/')) {
        directory = directory.Substring(0, (int)(slash - directory.c_str()));
        if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) dr->fs->DR_FileSystem_CreateDirectory(directory.c_str());
    }
    BinaryContainer container;
    std::vector<uint8_t> bytes;
    AppendText(&bytes, "version");
    AppendInt(&bytes, kContainerVersion);
    container.AddSegment("INFO", bytes.data(), (int32_t)bytes.size(), true);

    // Both required segments are always written, with a count of 0 when empty.
    bytes.clear();
    AppendInt(&bytes, materials.Count());
    for (const ModelSurfaceMaterial* material : materials) {
        AppendText(&bytes, material->name.c_str());
        String tags = material->tags.ToString();
        AppendText(&bytes, tags.c_str());
        std::vector<uint8_t> properties;
        int count = 0;
        // Slot 0 has no property name the readers know and is not stored.
        for (int slot = 1; slot < ModelSurfaceMaterial::kTextureSlots; slot++) {
            const dr_bitmap_t* bitmap = material->textures[slot].bitmap;
            if (!bitmap) continue;
            AppendText(&properties, ModelSurfaceMaterial::GetTextureSlotName(slot));
            AppendText(&properties, bitmap->name ? bitmap->name : "");
            count++;
        }
        const float* c = material->color;
        if (c[0] != 1.0f || c[1] != 1.0f || c[2] != 1.0f || c[3] != 1.0f) {
            AppendText(&properties, "color");
            for (int k = 0; k < 4; k++) AppendFloat(&properties, c[k]);
            count++;
        }
        const float* s = material->specular;
        if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f || s[3] != 1.0f ||
            std::fabs(material->specular_power - 24.0f) >= 1e-6f) {
            AppendText(&properties, "specular");
            for (int k = 0; k < 3; k++) AppendFloat(&properties, s[k]);
            AppendFloat(&properties, material->specular_power);
            count++;
        }
        if (material->render_mode != 0) {
            AppendText(&properties, "render_mode");
            uint8_t mode = (uint8_t)material->render_mode;
            AppendBytes(&properties, &mode, 1);
            count++;
        }
        if (material->blend_mode != 0 && material->blend_mode != 3) {
            AppendText(&properties, "blend_mode");
            AppendText(&properties, DR_BlendModeToString(material->blend_mode));
            count++;
        }
        if (material->two_sided) {
            AppendText(&properties, "two_sided");
            uint8_t one = 1;
            AppendBytes(&properties, &one, 1);
            count++;
        }
        AppendInt(&bytes, count);
        AppendBytes(&bytes, properties.data(), properties.size());
    }
    container.AddSegment("MATERIALS", bytes.data(), (int32_t)bytes.size(), true);

    if (skeleton) {
        bytes.clear();
        AppendText(&bytes, skeleton->name.c_str());
        AppendInt(&bytes, skeleton->bones.Count());
        for (const SkeletonBone* bone : skeleton->bones) {
            AppendText(&bytes, bone->name.c_str());
            AppendText(&bytes, bone->parent_name.c_str());
            for (float e : bone->rest) AppendFloat(&bytes, e);
        }
        container.AddSegment("SKELETON", bytes.data(), (int32_t)bytes.size(), true);
    }

    bytes.clear();
    AppendInt(&bytes, surfaces.Count());
    for (const ModelSurface* surface : surfaces) {
        AppendText(&bytes, surface->name.c_str());
        AppendText(&bytes, surface->material ? surface->material->name.c_str() : "");
        AppendInt(&bytes, surface->vertex_count);
        AppendInt(&bytes, surface->index_count);
        AppendInt(&bytes, surface->vertex_weights ? surface->vertex_weight_count : 0);
    }
    container.AddSegment("SURFACES", bytes.data(), (int32_t)bytes.size(), true);

    for (int n = 0; n < surfaces.Count(); n++) {
        const ModelSurface* surface = surfaces[n];
        int32_t v = surface->vertex_count;
        auto add = [&](const char* kind, const void* data, int32_t size) {
            if (data && size > 0) container.AddSegment(String::Format("SURFACE_%d_%s", n, kind).c_str(), data, size, false);
        };
        add("INDICES", surface->indices, 2 * surface->index_count);
        add("POSITIONS", surface->positions, 12 * v);
        bool white = true;
        for (int k = 0; surface->colors && k < v; k++) white = white && surface->colors[k] == 0xFFFFFFFFu;
        if (!white) add("COLORS", surface->colors, 4 * v);
        add("NORMALS", surface->normals, 12 * v);
        add("TEXTURE_COORDINATES_0", surface->texture_coordinates, 8 * v);
        add("TANGENTS", surface->tangents, 12 * v);
        add("BITANGENTS", surface->bitangents, 12 * v);
        add("VERTEX_WEIGHTS", surface->vertex_weights, 8 * surface->vertex_weight_count);
    }
    return container.SaveToFile(path, false);
}
