// The model XML form: a database with format version "0.9.2", read through the DataManager
// and written as text line by line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clamped_int.h"
#include "engine/core/clock.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"

void LoadModelTexture(ModelSurfaceMaterial* material, int slot, const char* model_path, const char* texture_name,
                      bool check_power_of_two);

namespace {

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : DR_GetTime(); }

bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled() : DR_IsDeveloperModeEnabled();
}

float NodeFloat(const DMNode* node, const char* key, float missing = 0.0f) {
    const char* value = node ? node->GetValue(key) : nullptr;
    return value ? (float)atof(value) : missing;
}

int NodeInt(const DMNode* node, const char* key) {
    const char* value = node ? node->GetValue(key) : nullptr;
    return value ? atoi(value) : 0;
}

// Up to four comma-separated numbers; each missing one is 1.
void ReadFourNumbers(const char* text, float* out) {
    for (int k = 0; k < 4; k++) out[k] = 1.0f;
    const char* p = text;
    for (int k = 0; k < 4 && p && *p; k++) {
        out[k] = (float)atof(p);
        p = strchr(p, ',');
        if (p) p++;
    }
}

// A whole word of the tag text, between the start or end and ' ', ',' or ';'.
bool HasTagWord(const char* tags, const char* word) {
    size_t length = strlen(word);
    auto separator = [](char c) { return c == ' ' || c == ',' || c == ';'; };
    for (const char* p = tags ? strstr(tags, word) : nullptr; p; p = strstr(p + 1, word)) {
        bool start = p == tags || separator(p[-1]);
        bool end = p[length] == 0 || separator(p[length]);
        if (start && end) return true;
    }
    return false;
}

}  // namespace

bool Model::LoadXML(const char* path) {
    uint32_t start = Now();
    name = path ? path : "";
    DataManager& manager = DataManager::GetEngineInstance();
    DMDatabase* database = manager.GetDatabase(path);
    if (!database) return false;
    const char* version = database->FindNode("INFO", "format") ? database->FindNode("INFO", "format")->GetValue("version")
                                                                : nullptr;
    if (!version) {
        SERVICE_POPUP(2, "Model '%s' has no 'format' version defined. Not loading model.", path);
        manager.UnloadDatabase(database);
        return false;
    }
    auto fail = [&](bool free_model) {
        if (free_model) Free();
        manager.UnloadDatabase(database);
        return false;
    };

    if (DMArray* array = database->FindArray("MATERIALS")) {
        for (int m = 0; m < array->GetNodeCount(); m++) {
            const DMNode* node = array->GetNodeAt(m);
            const char* id = node->GetId() ? node->GetId() : "";
            if (array->FindNode(id) != node)
                SERVICE_POPUP(1, "Model %s material #%d has not got unique id ('%s').", path, m, id);
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
            material->Init();
            AddMaterial(material);
            material->name = id;
            const char* tags = node->GetValue("tags");
            if (tags && *tags) material->tags.AddTags(tags);
            material->two_sided = HasTagWord(tags, "TWO_SIDED");
            for (int v = 0; v < node->GetValueCount(); v++) {
                const char* key = node->GetKeyAt(v);
                const char* value = node->GetValueAt(v);
                if (!key) continue;
                if (!value) value = "";
                size_t length = strlen(key);
                int slot = ModelSurfaceMaterial::GetTextureSlotByName(key);
                if (length > 4 && strcmp(key + length - 4, "_map") == 0 && slot > 0) {
                    LoadModelTexture(material, slot, path, value, false);
                } else if (strcmp(key, "color") == 0) {
                    ReadFourNumbers(value, material->color);
                } else if (strcmp(key, "specular") == 0) {
                    float numbers[4];
                    ReadFourNumbers(value, numbers);
                    material->specular[0] = numbers[0], material->specular[1] = numbers[1];
                    material->specular[2] = numbers[2], material->specular[3] = 1.0f;
                    material->specular_power = numbers[3];
                } else if (strcmp(key, "render_mode") == 0) {
                    material->render_mode = strcmp(value, "TRANSPARENT") == 0 ? 1 : strcmp(value, "ANY") == 0 ? 2 : 0;
                } else if (strcmp(key, "blend_mode") == 0) {
                    material->blend_mode = DR_BlendModeFromString(value);
                } else if (strcmp(key, "two_sided") == 0) {
                    material->two_sided = strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0;
                }
            }
        }
    }

    DMArray* surface_array = database->FindArray("SURFACES");
    if (!surface_array) {
        SERVICE_POPUP(1, "Model '%s' is missing SURFACES array.", path);
        return fail(false);
    }
    if (DMArray* skeleton_array = database->FindArray("SKELETON")) {
        const char* skeleton_name = skeleton_array->GetAttribute("name");
        if (!skeleton_name) {
            SERVICE_POPUP(1, "Model '%s' skeleton has no name. Each skeleton needs to be named for compatibility checks. Not loading model at all.",
                          path);
            return fail(true);
        }
        delete skeleton;
        skeleton = new Skeleton(skeleton_name);
        skeleton->LoadFromArray(skeleton_array);
    }

    for (int s = 0; s < surface_array->GetNodeCount(); s++) {
        const DMNode* node = surface_array->GetNodeAt(s);
        const char* id = node->GetId() ? node->GetId() : "";
        ModelSurface* surface = new ModelSurface;
        AddSurface(surface);
        surface->name = id;
        surface->material = FindMaterial(node->GetValue("material"));
        const char* primitive = node->GetValue("primitive_format");
        if (!primitive || strcmp(primitive, "TRIANGLES") != 0) {
            SERVICE_POPUP(1, "Model '%s' surface #%d primitive_format is not TRIANGLES. '%s' is not supported.", path, s,
                          primitive ? primitive : "");
            return fail(true);
        }
        auto find = [&](const char* kind) {
            return database->FindArray(String::Format("SURFACE_%s_%s", id, kind).c_str());
        };
        DMArray* positions = find("POSITIONS");
        if (!positions) {
            SERVICE_POPUP(1, "Model '%s' is missing SURFACE_%s_POSITIONS array.", path, id);
            return fail(true);
        }
        DMArray* indices = find("INDICES");
        if (!indices) {
            SERVICE_POPUP(1, "Model '%s' is missing SURFACE_%s_INDICES array.", path, id);
            return fail(true);
        }
        int vertex_count = positions->GetNodeCount();
        int index_count = indices->GetNodeCount();
        if (vertex_count == 0 && index_count > 0) {
            // No vertex for an index to name, not even the first: the surface keeps no indices.
            SERVICE_POPUP(1, "Model %s Index #%d = %d out of range (%d vertices).", path, 0,
                          NodeInt(indices->GetNodeAt(0), "i"), vertex_count);
            index_count = 0;
        }
        surface->vertex_count = vertex_count;
        surface->index_count = index_count;
        if (vertex_count > 0) surface->positions = static_cast<float*>(malloc(12 * (size_t)vertex_count));
        for (int v = 0; surface->positions && v < vertex_count; v++) {
            const DMNode* p = positions->GetNodeAt(v);
            surface->positions[3 * v] = NodeFloat(p, "x");
            surface->positions[3 * v + 1] = NodeFloat(p, "y");
            surface->positions[3 * v + 2] = NodeFloat(p, "z");
        }
        if (index_count > 0) surface->indices = static_cast<uint16_t*>(malloc(2 * (size_t)index_count));
        for (int k = 0; surface->indices && k < index_count; k++) {
            int value = NodeInt(indices->GetNodeAt(k), "i");
            if (value < 0 || value >= vertex_count) {
                // Kept in range so that nothing reads past the vertex arrays.
                SERVICE_POPUP(1, "Model %s Index #%d = %d out of range (%d vertices).", path, k, value, vertex_count);
                value = 0;
            }
            surface->indices[k] = (uint16_t)value;
        }
        // An optional array whose size differs from the vertex count is treated as missing.
        auto optional = [&](const char* kind) -> DMArray* {
            DMArray* array = find(kind);
            if (array && array->GetNodeCount() != vertex_count) {
                SERVICE_POPUP(1, "Model '%s' is SURFACE_%s_%s array size doesn't match vertex count (%d).", path, id, kind,
                              array->GetNodeCount());
                return nullptr;
            }
            return array;
        };
        auto read_vectors = [&](DMArray* array, const char* x, const char* y, const char* z, const char* what) {
            float* out = static_cast<float*>(malloc(12 * (size_t)vertex_count));
            for (int v = 0; out && v < vertex_count; v++) {
                const DMNode* n = array->GetNodeAt(v);
                float* e = out + 3 * v;
                e[0] = NodeFloat(n, x), e[1] = NodeFloat(n, y), e[2] = NodeFloat(n, z);
                if (std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) < 0.999f)
                    SERVICE_LOG(1, "%s #%d too short in model '%s' surface %d", what, v, path, s);
            }
            return out;
        };
        surface->colors = static_cast<uint32_t*>(malloc(4 * (size_t)(vertex_count > 0 ? vertex_count : 1)));
        DMArray* colors = optional("COLORS");
        for (int v = 0; surface->colors && v < vertex_count; v++) {
            uint32_t packed = 0xFFFFFFFFu;
            if (colors) {
                const DMNode* n = colors->GetNodeAt(v);
                auto byte = [&](const char* key) { return uint32_t{ChannelToByte(NodeFloat(n, key, 1.0f))}; };
                packed = byte("a") << 24 | byte("r") << 16 | byte("g") << 8 | byte("b");
            }
            surface->colors[v] = packed;
        }
        if (DMArray* normals = optional("NORMALS")) {
            bool n_names = vertex_count > 0 && normals->GetNodeAt(0)->GetValue("nx");
            surface->normals = n_names ? read_vectors(normals, "nx", "ny", "nz", "Normal")
                                       : read_vectors(normals, "x", "y", "z", "Normal");
        } else if (vertex_count > 0) {
            surface->normals = static_cast<float*>(malloc(12 * (size_t)vertex_count));
            surface->CalculateNormals();
        }
        if (DMArray* uvs = find("TEXTURE_COORDINATES_0")) {
            if ((uvs = optional("TEXTURE_COORDINATES_0")) && vertex_count > 0) {
                surface->texture_coordinates = static_cast<float*>(malloc(8 * (size_t)vertex_count));
                for (int v = 0; surface->texture_coordinates && v < vertex_count; v++) {
                    surface->texture_coordinates[2 * v] = NodeFloat(uvs->GetNodeAt(v), "u");
                    surface->texture_coordinates[2 * v + 1] = NodeFloat(uvs->GetNodeAt(v), "v");
                }
            }
        } else {
            for (int k = 1; k <= 8; k++) {
                if (!find(String::Format("TEXTURE_COORDINATES_%d", k).c_str())) continue;
                String base = String::Format("SURFACE_%s_TEXTURE_COORDINATES", id);
                SERVICE_POPUP(1, "Model '%s' hasn't got %s_0 defined byt has %s_%d. Fix xml.", path, base.c_str(),
                              base.c_str(), k);
                break;
            }
        }
        if (DMArray* tangents = optional("TANGENTS")) surface->tangents = read_vectors(tangents, "x", "y", "z", "Tangent");
        if (DMArray* bitangents = optional("BITANGENTS"))
            surface->bitangents = read_vectors(bitangents, "x", "y", "z", "Bitangent");
        if (DMArray* weights = find("VERTEX_WEIGHTS")) {
            if (!skeleton) {
                SERVICE_DEBUG("Model '%s' has no skeleton but has vertex weights defined. Ignoring vertex weights.", path);
            } else if (weights->GetNodeCount() > 0) {
                int count = weights->GetNodeCount();
                surface->vertex_weights = static_cast<VertexWeight*>(malloc(sizeof(VertexWeight) * (size_t)count));
                surface->vertex_weight_count = surface->vertex_weights ? count : 0;
                int bone_count = skeleton->bones.Count();
                bool all_one_on_root = true;
                for (int w = 0; w < surface->vertex_weight_count; w++) {
                    const DMNode* n = weights->GetNodeAt(w);
                    int bone = NodeInt(n, "bi"), vertex = NodeInt(n, "vi");
                    VertexWeight& record = surface->vertex_weights[w];
                    record.bone_index = (uint16_t)(bone < 0 || bone > 65535 ? 0xFFFF : bone);
                    record.vertex_index = (uint16_t)(vertex < 0 || vertex > 65535 ? 0xFFFF : vertex);
                    record.weight = NodeFloat(n, "w");
                    if (record.bone_index != 0 || std::fabs(record.weight - 1.0f) > 1e-6f) all_one_on_root = false;
                }
                if (DeveloperMode()) ValidateVertexWeights(surface);
                // Records naming a missing vertex or bone are dropped so that skinning never
                // reads past its arrays.
                int kept = 0;
                for (int w = 0; w < surface->vertex_weight_count; w++) {
                    const VertexWeight& record = surface->vertex_weights[w];
                    if (record.vertex_index >= vertex_count || record.bone_index >= bone_count) continue;
                    surface->vertex_weights[kept++] = record;
                }
                surface->vertex_weight_count = kept;
                if (all_one_on_root || kept == 0) {
                    free(surface->vertex_weights);
                    surface->vertex_weights = nullptr;
                    surface->vertex_weight_count = 0;
                } else {
                    surface->unskinned = 0;
                }
            }
        }
    }

    for (ModelSurface* surface : surfaces) {
        if (surface->material && surface->material->textures[2].bitmap && (!surface->tangents || !surface->bitangents))
            surface->CalculateTangents();
    }
    manager.UnloadDatabase(database);
    for (ModelSurface* surface : surfaces) {
        if (!surface->normals || !surface->material || !surface->material->tags.ContainsTag("POINT_NORMALS_UP")) continue;
        for (int k = 0; k < surface->vertex_count; k++) {
            float* n = surface->normals + 3 * k;
            n[0] = 0.0f, n[1] = 0.0f, n[2] = -1.0f;
        }
    }
    Optimize();
    CalculateBounds();
    float eye[3] = {sphere_center[0], sphere_center[1], sphere_center[2] - 100.0f * sphere_radius};
    for (ModelSurface* surface : surfaces) {
        const dr_bitmap_t* diffuse = surface->material ? surface->material->textures[1].bitmap : nullptr;
        if (!(diffuse && (diffuse->flags & DRI_BITMAP_ALPHA))) surface->SortTrianglesByDistance(eye);
    }
    UpdateMaterialShaderEffects();
    loaded = 1;
    SERVICE_DEBUG("Loaded model '%s' with %d surfaces in %d msecs.", path, surfaces.Count(), (int)(Now() - start));
    return true;
}

namespace {

// Text for a double-quoted attribute value.
String Escaped(const char* text) {
    String out("");
    for (const char* p = text ? text : ""; *p; p++) {
        switch (*p) {
            case '&': out.AppendFormat("&amp;"); break;
            case '<': out.AppendFormat("&lt;"); break;
            case '>': out.AppendFormat("&gt;"); break;
            case '"': out.AppendFormat("&quot;"); break;
            default: out.AppendFormat("%c", *p); break;
        }
    }
    return out;
}

}  // namespace

bool Model::SaveXML(const char* path) {
    dr_file_t* file = dr && dr->fs && dr->fs->DR_FileSystem_OpenFile ? dr->fs->DR_FileSystem_OpenFile(path, "w")
                                                                     : DR_FileSystem_OpenFile(path, "w");
    if (!file) return false;
    String text("");
    auto line = [&](const char* format, auto... args) {
        if constexpr (sizeof...(args) == 0) {
            text.AppendFormat("%s", format);
        } else {
            text.AppendFormat(format, args...);
        }
        text.AppendFormat("\n");
    };
    line("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
    line("<root>");
    line("");
    line(" <array id=\"INFO\">");
    line("  <node id=\"format\" version=\"0.9.2\"/>");
    line("  <node id=\"coordinate_system\" left=\"-x\" up=\"-y\" forward=\"+z\"/>");
    line(" </array>");
    line("");
    line(" <array id=\"MATERIALS\">");
    for (const ModelSurfaceMaterial* material : materials) {
        line("  <node id=\"%s\"", Escaped(material->name.c_str()).c_str());
        // Slot 0 has no attribute name the readers know and is not stored.
        for (int slot = 1; slot < ModelSurfaceMaterial::kTextureSlots; slot++) {
            const dr_bitmap_t* bitmap = material->textures[slot].bitmap;
            if (bitmap)
                line("   %s=\"%s\"", ModelSurfaceMaterial::GetTextureSlotName(slot), Escaped(bitmap->name).c_str());
        }
        const float* c = material->color;
        if (c[0] != 1.0f || c[1] != 1.0f || c[2] != 1.0f || c[3] != 1.0f)
            line("   color=\"%.9g,%.9g,%.9g,%.9g\"", (double)c[0], (double)c[1], (double)c[2], (double)c[3]);
        const float* s = material->specular;
        if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f || material->specular_power != 24.0f)
            line("   specular=\"%.9g,%.9g,%.9g,%.9g\"", (double)s[0], (double)s[1], (double)s[2], (double)material->specular_power);
        if (material->render_mode == 1 || material->render_mode == 2)
            line("   render_mode=\"%s\"", material->render_mode == 1 ? "TRANSPARENT" : "ANY");
        if (material->blend_mode != 0) line("   blend_mode=\"%s\"", DR_BlendModeToString(material->blend_mode));
        String tags = material->tags.ToString();
        if (!tags.IsEmpty()) line("   tags=\"%s\"", Escaped(tags.c_str()).c_str());
        if (material->two_sided) line("   two_sided=\"true\"");
        line("  />");
    }
    line(" </array>");
    line("");
    if (skeleton) {
        line(" <array id=\"SKELETON\" name=\"%s\">", Escaped(skeleton->name.c_str()).c_str());
        for (const SkeletonBone* bone : skeleton->bones) {
            if (bone->parent_name.IsEmpty()) line("  <node id=\"%s\"", Escaped(bone->name.c_str()).c_str());
            else
                line("  <node id=\"%s\" parent=\"%s\"", Escaped(bone->name.c_str()).c_str(),
                     Escaped(bone->parent_name.c_str()).c_str());
            for (int r = 0; r < 4; r++) {
                const float* m = bone->rest + 4 * r;
                line("   m%d1=\"%.5f\" m%d2=\"%.5f\" m%d3=\"%.5f\" m%d4=\"%.5f\"", r + 1, (double)m[0], r + 1, (double)m[1],
                     r + 1, (double)m[2], r + 1, (double)m[3]);
            }
            line("  />");
        }
        line(" </array>");
        line("");
    }
    line(" <array id=\"SURFACES\">");
    for (const ModelSurface* surface : surfaces)
        line("  <node id=\"%s\" primitive_format=\"TRIANGLES\" material=\"%s\"/>", Escaped(surface->name.c_str()).c_str(),
             Escaped(surface->material ? surface->material->name.c_str() : "").c_str());
    line(" </array>");
    line("");
    for (const ModelSurface* surface : surfaces) {
        String id = Escaped(surface->name.c_str());
        int v = surface->vertex_count;
        auto vectors = [&](const char* kind, const float* data) {
            if (!data || v <= 0) return;
            line(" <array id=\"SURFACE_%s_%s\">", id.c_str(), kind);
            for (int k = 0; k < v; k++)
                line("  <node x=\"%.5f\" y=\"%.5f\" z=\"%.5f\"/>", (double)data[3 * k], (double)data[3 * k + 1],
                     (double)data[3 * k + 2]);
            line(" </array>");
            line("");
        };
        vectors("POSITIONS", surface->positions);
        bool white = true;
        for (int k = 0; surface->colors && k < v; k++) white = white && surface->colors[k] == 0xFFFFFFFFu;
        if (!white) {
            // Each byte c is written so that the reader's int(value x 255) gives c back.
            auto channel = [](uint32_t c) { return c >= 255 ? 1.0 : (c + 0.001) / 255.0; };
            line(" <array id=\"SURFACE_%s_COLORS\">", id.c_str());
            for (int k = 0; k < v; k++) {
                uint32_t c = surface->colors[k];
                line("  <node r=\"%.9g\" g=\"%.9g\" b=\"%.9g\" a=\"%.9g\"/>", channel(c >> 16 & 255), channel(c >> 8 & 255),
                     channel(c & 255), channel(c >> 24 & 255));
            }
            line(" </array>");
            line("");
        }
        vectors("NORMALS", surface->normals);
        if (surface->texture_coordinates && v > 0) {
            line(" <array id=\"SURFACE_%s_TEXTURE_COORDINATES_0\">", id.c_str());
            for (int k = 0; k < v; k++)
                line("  <node u=\"%.5f\" v=\"%.5f\"/>", (double)surface->texture_coordinates[2 * k],
                     (double)surface->texture_coordinates[2 * k + 1]);
            line(" </array>");
            line("");
        }
        vectors("TANGENTS", surface->tangents);
        vectors("BITANGENTS", surface->bitangents);
        line(" <array id=\"SURFACE_%s_INDICES\">", id.c_str());
        for (int k = 0; k < surface->index_count; k++) line("  <node i=\"%d\"/>", surface->indices[k]);
        line(" </array>");
        line("");
        if (surface->vertex_weights && surface->vertex_weight_count > 0) {
            line(" <array id=\"SURFACE_%s_VERTEX_WEIGHTS\">", id.c_str());
            for (int k = 0; k < surface->vertex_weight_count; k++) {
                const VertexWeight& w = surface->vertex_weights[k];
                line("  <node vi=\"%d\" bi=\"%d\" w=\"%g\"/>", w.vertex_index, w.bone_index, (double)w.weight);
            }
            line(" </array>");
            line("");
        }
    }
    line("</root>");
    auto write = dr && dr->fs && dr->fs->DR_FileSystem_WriteFile ? dr->fs->DR_FileSystem_WriteFile : DR_FileSystem_WriteFile;
    bool written = write(text.c_str(), (size_t)text.Length(), file) == (size_t)text.Length();
    if (dr && dr->fs && dr->fs->DR_FileSystem_CloseFile) dr->fs->DR_FileSystem_CloseFile(file);
    else DR_FileSystem_CloseFile(file);
    return written;
}
