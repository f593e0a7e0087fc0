// The ground tile type registry: loading from "ground-tiles/", lookups with renamed ids and
// placeholders, and each type's display name, spans and material.
#include "framework/stage/chunks/ground_tile_type.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/services/framework_services.h"

namespace {

const int kTileUnits = 60;
const char* const kFolder = "ground-tiles/";

Array<GroundTileType*>& Registry() {
    static Array<GroundTileType*> types;
    return types;
}

GroundTilePhysicsMaterialLookup g_physics_material_lookup = nullptr;

bool Quitting() { return FrameworkServices::IsQuitRequested(); }

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// Bitmaps are taken in cache mode 4.
dr_bitmap_t* LoadTexture(const char* path) {
    if (!path || !*path || !dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(path, 4);
}

bool FileExists(const char* path) { return dr && dr->fs && dr->fs->DR_FileSystem_FileExists(path); }

void ReleaseList(dr_string_list_t* list) {
    if (!list) return;
    if (dr && dr->DR_ReleaseStringList) {
        dr->DR_ReleaseStringList(list);
    } else {
        DR_ReleaseStringList(list);
    }
}

// The file name after the last "/".
const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The path with the first occurrence of from replaced by to; empty when from is absent.
String ReplaceOnce(const char* path, const char* from, const char* to) {
    const char* at = strstr(path, from);
    if (!at) return String();
    String result(path);
    result = String(path).Substring(0, static_cast<int>(at - path));
    result.AppendFormat("%s%s", to, at + strlen(from));
    return result;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

bool IsDelimiter(char c) { return c == ' ' || c == ',' || c == ';'; }

}  // namespace

void SetGroundTilePhysicsMaterialLookup(GroundTilePhysicsMaterialLookup lookup) { g_physics_material_lookup = lookup; }

bool GroundTileType::TagTextHasWord(const char* text, const char* word) {
    if (!text || !word || !*word) return false;
    const size_t length = strlen(word);
    for (const char* at = strstr(text, word); at; at = strstr(at + 1, word)) {
        const bool starts = at == text || IsDelimiter(at[-1]);
        const bool ends = at[length] == '\0' || IsDelimiter(at[length]);
        if (starts && ends) return true;
    }
    return false;
}

String GroundTileType::DisplayNameFromId(const char* id) {
    String result(id ? id : "");
    if (!result.text) return result;
    for (char* c = result.text; *c; c++) {
        if (*c == '-' || *c == '_') *c = ' ';
    }
    const unsigned char first = static_cast<unsigned char>(result.text[0]);
    if (first < 0x80 && isalpha(first)) result.text[0] = static_cast<char>(toupper(first));
    return result;
}

GroundTileType* GroundTileType::Find(const char* id) {
    if (!id) return nullptr;
    for (GroundTileType* type : Registry()) {
        if (type && strcmp(type->id.c_str(), id) == 0) return type;
    }
    return nullptr;
}

GroundTileType* GroundTileType::Create(const char* id) {
    GroundTileType* type = new GroundTileType();
    type->id.Assign(id ? id : "");
    Array<GroundTileType*>& types = Registry();
    if (types.Capacity() == 0) types.SetCapacity(32);
    type->index = types.Count();
    types.Add(type);
    return type;
}

int GroundTileType::GetCount() { return Registry().Count(); }

GroundTileType* GroundTileType::GetByIndex(int index) {
    return index >= 0 && index < Registry().Count() ? Registry()[index] : nullptr;
}

void GroundTileType::DeleteAll() {
    for (GroundTileType* type : Registry()) delete type;
    Registry().Clear();
}

GroundTileType* GroundTileType::GetByName(const char* id) {
    const DMArray* mappings = DataManager::GetProgramInstance().GetArray("cobaltfern.xml", "GROUND_TILE_MAPPINGS");
    return GetByNameWithMappings(id, mappings);
}

GroundTileType* GroundTileType::GetByNameWithMappings(const char* id, const DMArray* mappings) {
    if (!id) return nullptr;
    String current(id);
    // A rename chain is followed a bounded number of steps, so a circular one cannot hang the
    // load; it ends at the placeholder.
    for (int step = 0; step <= kMaxMappingSteps; step++) {
        if (GroundTileType* found = Find(current.c_str())) return found;
        const char* to = mappings ? mappings->GetNodeValue(current.c_str(), "to") : nullptr;
        if (!to || !*to || step == kMaxMappingSteps) break;
        current.Assign(to);
    }
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "Unknown ground tile type '%s'. Generating placeholder type for this session.", current.c_str());
    }
    GroundTileType* placeholder = Create(current.c_str());
    // The placeholder type shows the engine's placeholder bitmap.
    if (dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        placeholder->diffuse = dr->graphics->DR_Graphics_GetBitmap("!NONE");
    }
    placeholder->Finish();
    return placeholder;
}

void GroundTileType::ReadFromNode(const DMNode* node) {
    if (!node) return;
    if (const char* text = node->GetValue("name")) name.Assign(text);
    const char* diffuse_path = node->GetValue("diffuse");
    if (diffuse_path && *diffuse_path) {
        diffuse = LoadTexture(diffuse_path);
    } else {
        diffuse = nullptr;
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "Ground tile '%s' is missing diffuse texture (always required).",
                         node->GetId() ? node->GetId() : id.c_str());
        }
    }
    normals = LoadTexture(node->GetValue("normals"));
    specular = LoadTexture(node->GetValue("specular"));
    if (const char* size = node->GetValue("size")) {
        span_x = span_y = atoi(size) / kTileUnits;
    } else if (diffuse) {
        span_x = diffuse->width / kTileUnits;
        span_y = diffuse->height / kTileUnits;
    }
    if (const char* text = node->GetValue("tags")) {
        tags.AddTags(text);
        skip_rendering = TagTextHasWord(text, "SKIP_RENDERING");
    }
    const char* material_name = node->GetValue("physics_material");
    physics_material = g_physics_material_lookup && material_name ? g_physics_material_lookup(material_name) : nullptr;
    const char* z = node->GetValue("z_offset");
    z_offset = z ? static_cast<float>(atof(z)) : 0.0f;
    const char* marker = node->GetValue("forced_tile_pattern_marker");
    forced_tile_pattern_marker = marker ? marker[0] : 0;
    const char* temperature = node->GetValue("temperature_modifier");
    temperature_modifier = temperature ? static_cast<float>(atof(temperature)) : 0.0f;
}

void GroundTileType::InitFromImage(const char* path) {
    if (!path) return;
    diffuse = LoadTexture(path);
    if (diffuse) {
        span_x = diffuse->width / kTileUnits;
        span_y = diffuse->height / kTileUnits;
    }
    const String normals_path = ReplaceOnce(path, "-diffuse.", "-normals.");
    if (normals_path.c_str()[0] && FileExists(normals_path.c_str())) {
        normals = LoadTexture(normals_path.c_str());
        const String specular_path = ReplaceOnce(path, "-diffuse.", "-specular.");
        if (specular_path.c_str()[0] && FileExists(specular_path.c_str())) specular = LoadTexture(specular_path.c_str());
    }
}

void GroundTileType::Finish() {
    if (name.c_str()[0] == '\0') name = DisplayNameFromId(id.c_str());
    material.Init();
    material.name = id;
    material.textures[0].bitmap = diffuse;
    material.textures[1].bitmap = normals;
    material.textures[2].bitmap = specular;
    // A diffuse with an alpha channel makes the tile transparent: it stays out of the ground
    // and depth models and is drawn with the other transparent quads.
    transparent = diffuse && (diffuse->flags & DRI_BITMAP_ALPHA);
    material.has_alpha = transparent;
    if (diffuse && diffuse->width > 0 && diffuse->height > 0) {
        texture_scale[0] = static_cast<float>(span_x * kTileUnits) / static_cast<float>(diffuse->width);
        texture_scale[1] = static_cast<float>(span_y * kTileUnits) / static_cast<float>(diffuse->height);
    }
    // The tag the start-up registers for ground tiles, once it has.
    const int tag = TagRegistry::FindTagId("GROUND_TILE");
    if (tag > 0) material.tags.SetTag(tag);
    if (!DeveloperMode()) return;
    FrameworkServices& framework = FrameworkServices::Instance();
    if (!diffuse) {
        framework.PrintWarning("Ground tile '%s' is missing diffuse texture.", id.c_str());
    } else if (diffuse->name && strstr(diffuse->name, "textures/") &&
               (!IsPowerOfTwo(diffuse->width) || !IsPowerOfTwo(diffuse->height))) {
        framework.PrintWarning("Ground tile '%s' texture dimensions not power of two! (%dx%d)", id.c_str(),
                               diffuse->width, diffuse->height);
    } else if (diffuse->kind == 1 &&
               (diffuse->width != span_x * kTileUnits || diffuse->height != span_y * kTileUnits)) {
        framework.PrintWarning("Ground tile '%s' texture '%s' width or height isn't multiple of %d.", id.c_str(),
                               diffuse->name ? diffuse->name : "", kTileUnits);
    }
}

void GroundTileType::LoadAll() {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Loading ground tile types..");
    if (dr && dr->fs && dr->fs->DR_FileSystem_FindFiles) {
        dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(kFolder, "*.xml", false);
        for (int i = 0; files && files->items && i < files->count && !Quitting(); i++) {
            const char* path = files->items[i];
            if (!path) continue;
            String file_id(BaseName(path));
            const int length = static_cast<int>(strlen(file_id.c_str()));
            if (length > 4 && strcmp(file_id.c_str() + length - 4, ".xml") == 0) file_id = file_id.Substring(0, length - 4);
            DMDatabase database;
            const DMArray* info = database.Load(path) ? database.FindArray("INFO") : nullptr;
            if (!info) {
                if (dr->DR_Log) dr->DR_Log(1, "Ground tile file '%s' is missing array.", path);
                continue;
            }
            GroundTileType* type = Find(file_id.c_str());
            if (!type) type = Create(file_id.c_str());
            type->ReadFromNode(info->GetNodeAt(0));
            type->key_values.Clear();
            if (const DMArray* values = database.FindArray("KEY_VALUES")) type->key_values.ReadFromArray(values);
        }
        ReleaseList(files);

        files = dr->fs->DR_FileSystem_FindFiles(kFolder, "*-diffuse.jpg;*-diffuse.png", false);
        for (int i = 0; files && files->items && i < files->count && !Quitting(); i++) {
            const char* path = files->items[i];
            if (!path) continue;
            String file_id(BaseName(path));
            for (const char* ending : {"-diffuse.jpg", "-diffuse.png"}) {
                const String trimmed = ReplaceOnce(file_id.c_str(), ending, "");
                if (trimmed.c_str()[0]) file_id = trimmed;
            }
            if (Find(file_id.c_str())) continue;
            bool known = false;
            for (GroundTileType* type : Registry()) {
                if (type->diffuse && type->diffuse->name && strcmp(type->diffuse->name, path) == 0) known = true;
            }
            if (known) continue;
            Create(file_id.c_str())->InitFromImage(path);
        }
        ReleaseList(files);
    }
    for (GroundTileType* type : Registry()) type->Finish();
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("%d ground tile types loaded.", GetCount());
}
