// Reading, scanning and looking up the layout cache, and refreshing one entry of its file.
#include "game/levelgen/layout_cache.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_instructions.h"

const char* const LayoutCache::kCacheFile = "res://layoutcache.xml";
const char* const LayoutCache::kFallbackLayout = "stages/biomes/dungeon/layouts/46x30-simple.xml";

namespace {

const char kLayoutsArray[] = "LAYOUTS";

// The text split at '-', each part read with atof (a part of 64 characters or more reads as 0),
// into at most count values; missing parts stay as they are.
void ReadDashedFloats(const char* text, float* values, int count) {
    if (!text) return;
    const char* part = text;
    for (int i = 0; i < count; i++) {
        const char* dash = strchr(part, '-');
        const size_t length = dash ? static_cast<size_t>(dash - part) : strlen(part);
        if (length >= 64) {
            values[i] = 0.0f;
        } else {
            char buffer[64];
            memcpy(buffer, part, length);
            buffer[length] = '\0';
            values[i] = static_cast<float>(atof(buffer));
        }
        if (!dash) return;
        part = dash + 1;
    }
}

int32_t ReadInteger(const char* text, int32_t missing) {
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : missing;
}

// The record's class and ranges from a layout's key values.
void ReadKeyValues(const KeyValueStore& keys, LayoutInfo* info) {
    info->layout_class = LayoutCache::ParseLayoutClass(keys.GetKeyValueString("layout_class", nullptr));
    info->min_level = keys.GetKeyValueInteger("min_level", 0);
    info->max_level = keys.GetKeyValueInteger("max_level", 9999999);
    info->min_diff_level = keys.GetKeyValueInteger("min_diff_level", 0);
    info->max_diff_level = keys.GetKeyValueInteger("max_diff_level", 9999999);
}

}  // namespace

LayoutCache::~LayoutCache() {
    for (LayoutInfo* info : layouts_) delete info;
    for (LayoutInfo* info : spare_) delete info;
}

int32_t LayoutCache::ParseLayoutClass(const char* text) {
    if (!text) return LEVEL_LAYOUT_NORMAL;
    if (strstr(text, "BOSS")) return LEVEL_LAYOUT_BOSS;
    if (strcmp(text, "CHALLENGE") == 0) return LEVEL_LAYOUT_CHALLENGE;
    if (strcmp(text, "ENDLESS_CHALLENGE") == 0) return LEVEL_LAYOUT_ENDLESS_CHALLENGE;
    return LEVEL_LAYOUT_NORMAL;
}

const char* LayoutCache::GetLayoutClassName(int32_t layout_class) {
    switch (layout_class) {
        case LEVEL_LAYOUT_BOSS: return "BOSS";
        case LEVEL_LAYOUT_CHALLENGE: return "CHALLENGE";
        case LEVEL_LAYOUT_ENDLESS_CHALLENGE: return "ENDLESS_CHALLENGE";
        default: return "NORMAL";
    }
}

String LayoutCache::GetThemeIdOfPath(const char* path) {
    if (!path) return String();
    const char* first = strchr(path, '/');
    const char* second = first ? strchr(first + 1, '/') : nullptr;
    if (!second) return String();
    const char* start = second + 1;
    const size_t length = strcspn(start, "/");
    if (length >= 512) return String();
    return String(start).Substring(0, static_cast<int>(length));
}

void LayoutCache::Clear() {
    for (LayoutInfo* info : layouts_) spare_.Add(info);
    layouts_.Clear();
}

LayoutInfo* LayoutCache::TakeRecord(const char* path) {
    for (int i = 0; i < spare_.Count(); i++) {
        if (strcmp(spare_[i]->path.c_str(), path) == 0) {
            LayoutInfo* info = spare_[i];
            spare_.RemoveAt(i);
            *info = LayoutInfo();
            info->path = path;
            return info;
        }
    }
    LayoutInfo* info = new LayoutInfo();
    info->path = path;
    return info;
}

void LayoutCache::Uncache(const char* path) {
    for (int i = layouts_.Count() - 1; i >= 0; i--) {
        if (strcmp(layouts_[i]->path.c_str(), path) == 0) {
            spare_.Add(layouts_[i]);
            layouts_.RemoveAt(i);
            return;
        }
    }
}

void LayoutCache::Load() {
    Clear();
    const bool exists = dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(kCacheFile);
    if (exists && !ProgramInfo::ProductFeatureExists("SKIP_CACHES")) {
        LoadCacheFile(kCacheFile);
    } else {
        Scan();
    }
}

void LayoutCache::LoadCacheFile(const char* file) {
    DMDatabase database;
    database.Load(file);
    const DMArray* layouts = database.FindArray(kLayoutsArray);
    if (!layouts) return;
    for (int i = 0; i < layouts->GetNodeCount(); i++) {
        const DMNode* node = layouts->GetNodeAt(i);
        LayoutInfo* info = TakeRecord(node->GetId() ? node->GetId() : "");
        info->min_level = ReadInteger(node->GetValue("min_level"), 0);
        info->max_level = ReadInteger(node->GetValue("max_level"), 9999);
        info->min_diff_level = ReadInteger(node->GetValue("min_diff_level"), 0);
        info->max_diff_level = ReadInteger(node->GetValue("max_diff_level"), 9999);
        float size[2] = {0.0f, 0.0f};
        ReadDashedFloats(node->GetValue("size"), size, 2);
        info->width = size[0];
        info->height = size[1];
        if (const char* theme = node->GetValue("theme_id")) info->theme_id = theme;
        info->layout_class = ParseLayoutClass(node->GetValue("layout_class"));
        float ambient[3] = {0.0f, 0.0f, 0.0f};
        ReadDashedFloats(node->GetValue("ambient_light"), ambient, 3);
        info->ambient_r = ambient[0];
        info->ambient_g = ambient[1];
        info->ambient_b = ambient[2];
        layouts_.Add(info);
    }
}

void LayoutCache::Scan() {
    const char* folder = GameSettings::Instance().GetString("LEVELGEN_STAGES_DIR");
    if (!folder || !dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    // The nodes of the cache file's form, built as the scan goes; nothing saves them.
    DMDatabase scanned;
    for (int b = 0; b < BiomeDatabase::GetBiomeCount(); b++) {
        const Biome* biome = BiomeDatabase::GetBiomeAt(b);
        const String directory = String::Format("%s/%s/layouts", folder, biome->id.c_str());
        dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(directory.c_str(), "*.*", false);
        if (!files) continue;
        for (int i = 0; i < files->count; i++) {
            const char* path = files->items[i];
            if (!path || TextEndsWith(path, ".jpg")) continue;
            AddLayoutFromFile(path);
            WriteNode(&scanned, *layouts_[layouts_.Count() - 1]);
        }
        if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
    }
}

void LayoutCache::AddLayoutFromFile(const char* path) {
    if (!path) return;
    DMDatabase database;
    database.Load(path);
    const DMArray* info_array = database.FindArray("INFO");
    KeyValueStore keys;
    if (info_array) {
        if (const DMNode* node = info_array->FindNode("key_values")) keys.ReadFromNode(node);
    }
    auto value = [info_array](const char* node_id, const char* key) -> const char* {
        return info_array ? info_array->GetNodeValue(node_id, key) : nullptr;
    };
    const char* red = value("ambient_light", "r");
    const char* green = value("ambient_light", "g");
    const char* blue = value("ambient_light", "b");
    const float ambient[3] = {red ? static_cast<float>(atof(red)) : 0.0f,
                              green ? static_cast<float>(atof(green)) : 1.0f,
                              blue ? static_cast<float>(atof(blue)) : 0.0f};
    const float width = static_cast<float>(ReadInteger(value("cells_width", "value"), 0));
    const float height = static_cast<float>(ReadInteger(value("cells_height", "value"), 0));

    Uncache(path);
    LayoutInfo* info = TakeRecord(path);
    info->ambient_r = ambient[0];
    info->ambient_g = ambient[1];
    info->ambient_b = ambient[2];
    info->width = width;
    info->height = height;
    info->theme_id = GetThemeIdOfPath(path);
    ReadKeyValues(keys, info);
    layouts_.Add(info);
}

Array<LayoutInfo*> LayoutCache::FindLayouts(const LevelInstructions& instructions) const {
    Array<LayoutInfo*> found;
    const char* id = instructions.biome ? instructions.biome->id.c_str() : nullptr;
    if (!BiomeDatabase::HasBiome(id)) return found;
    for (LayoutInfo* info : layouts_) {
        if (strcmp(info->theme_id.c_str(), id) != 0) continue;
        if (instructions.level_number < info->min_level || instructions.level_number > info->max_level) continue;
        if (instructions.base_difficulty < info->min_diff_level || instructions.base_difficulty > info->max_diff_level) {
            continue;
        }
        if (info->layout_class != instructions.required_type) continue;
        found.Add(info);
    }
    return found;
}

Array<LayoutInfo*> LayoutCache::FindLayoutsOfBiome(const char* biome_id) const {
    Array<LayoutInfo*> found;
    for (LayoutInfo* info : layouts_) {
        if (biome_id && strcmp(info->theme_id.c_str(), biome_id) == 0) found.Add(info);
    }
    return found;
}

LayoutInfo* LayoutCache::FindLayoutByPath(const char* path) const {
    if (!path) return nullptr;
    const int length = static_cast<int>(strlen(path));
    for (LayoutInfo* info : layouts_) {
        if (info->path.Length() == length && memcmp(info->path.c_str(), path, length) == 0) return info;
    }
    return nullptr;
}

void LayoutCache::WriteNode(DMDatabase* database, const LayoutInfo& info) {
    DMArray* layouts = database->FindArray(kLayoutsArray);
    if (!layouts) layouts = database->AddArray(kLayoutsArray);
    DMNode* node = layouts->GetOrAddNode(info.path.c_str());
    node->SetValueFormat("min_level", "%d", static_cast<int>(info.min_level));
    node->SetValueFormat("max_level", "%d", static_cast<int>(info.max_level));
    node->SetValueFormat("min_diff_level", "%d", static_cast<int>(info.min_diff_level));
    node->SetValueFormat("max_diff_level", "%d", static_cast<int>(info.max_diff_level));
    node->SetValueFormat("size", "%.0f-%.0f", info.width, info.height);
    node->SetValue("theme_id", info.theme_id.c_str());
    node->SetValue("layout_class", GetLayoutClassName(info.layout_class));
    node->SetValueFormat("ambient_light", "%.2f-%.2f-%.2f", info.ambient_r, info.ambient_g, info.ambient_b);
}

void LayoutCache::WriteDatabase(DMDatabase* database) const {
    for (const LayoutInfo* info : layouts_) WriteNode(database, *info);
}

bool LayoutCache::UpdateEntry(const char* path, const Stage* stage, const char* cache_file) {
    if (!path || !stage || !cache_file || !dr || !dr->fs) return false;
    // The record as a scan of the saved file would read it.
    Uncache(path);
    LayoutInfo* info = TakeRecord(path);
    info->ambient_r = stage->ambient_light[0];
    info->ambient_g = stage->ambient_light[1];
    info->ambient_b = stage->ambient_light[2];
    info->width = static_cast<float>(stage->width);
    info->height = static_cast<float>(stage->height);
    info->theme_id = GetThemeIdOfPath(path);
    ReadKeyValues(stage->key_values, info);
    layouts_.Add(info);

    DMDatabase database;
    if (dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(cache_file) && !database.Load(cache_file)) {
        // A cache that cannot be read is left as it is rather than replaced by one entry.
        SERVICE_POPUP(1, "Layout cache '%s' could not be read; the entry of '%s' is not saved.", cache_file, path);
        return false;
    }
    WriteNode(&database, *info);
    dr_buffer_t* text = database.SerializeToXml();
    if (!text) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile ? dr->fs->DR_FileSystem_OpenFile(cache_file, "w") : nullptr;
    bool written = false;
    if (file) {
        const size_t length = static_cast<size_t>(text->length);
        written = dr->fs->DR_FileSystem_WriteFile(text->data, length, file) == length;
        dr->fs->DR_FileSystem_CloseFile(file);
    }
    DR_ReleaseBuffer(text);
    if (!written) SERVICE_POPUP(1, "Layout cache '%s' could not be written.", cache_file);
    return written;
}
