// Loading and looking up the biomes.
#include "game/levelgen/biome_database.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "game/levelgen/level_generator.h"

const char* (*BiomeDatabase::completed_quests)() = nullptr;

namespace {

// Owned; sorted by min_diff after loading.
Array<Biome*>& Biomes() {
    static Array<Biome*> biomes;
    return biomes;
}

// The text after the last '/' without its last 4 characters (the extension).
String IdOfPath(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const int length = static_cast<int>(strlen(name));
    const int kept = length > 4 ? length - 4 : 0;
    return String(name).Substring(0, kept);
}

dr_bitmap_t* LoadBitmap(const char* name) {
    if (!name || !*name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(name, 4);
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
        dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
    }
}

Biome* ReadBiome(const char* path) {
    Biome* biome = new Biome();
    biome->id = IdOfPath(path);
    biome->file = path;
    DMDatabase database;
    database.Load(path);
    const DMArray* data = database.FindArray("data");
    if (data) {
        const char* status = data->GetNodeValue("status", "value");
        if (status && strcmp(status, "DISABLED_IN_MAIN_GAME") == 0) {
            const String feature = String::Format("FORCE_ENABLE_%s", biome->id.c_str());
            biome->disabled = !ProgramInfo::ProductFeatureExists(feature.c_str());
        }
        if (const char* art = data->GetAttribute("loading_art")) biome->loading_art = art;
        if (const DMNode* node = data->FindNode("key_values")) biome->key_values.ReadFromNode(node);
    }
    const KeyValueStore& keys = biome->key_values;
    biome->min_diff = keys.GetKeyValueInteger("min_diff", 0);
    if (data) {
        biome->fog_bitmap = LoadBitmap(data->GetNodeValue("info", "fog_bm"));
        biome->minimap_start_icon = LoadBitmap(data->GetNodeValue("info", "minimap_level_start_icon"));
        biome->minimap_start_icon_graves = LoadBitmap(data->GetNodeValue("info", "minimap_level_start_icon_graves"));
    }
    biome->unlock_with_static_quest = keys.GetKeyValueString("unlock_with_static_quest", "");
    biome->procedural_base = keys.GetKeyValueString("procedural_base", "");
    biome->coin_drop_mul = keys.GetKeyValueFloat("coin_drop_mul", 1.0f);
    return biome;
}

Biome* FindBiome(const char* id) {
    if (!id) return nullptr;
    Array<Biome*>& biomes = Biomes();
    for (int i = 0; i < biomes.Count(); i++) {
        if (strcmp(biomes[i]->id.c_str(), id) == 0) return biomes[i];
    }
    return nullptr;
}

Biome* GetBiomeOrWarn(const char* id) {
    Biome* biome = FindBiome(id);
    if (!biome) SERVICE_LOG(1, "Invalid biome id %s", id ? id : "(null)");
    return biome;
}

}  // namespace

void BiomeDatabase::Load() {
    const char* folder = GameSettings::Instance().GetString("LEVELGEN_STAGES_DIR");
    if (!folder || !dr || !dr->fs || !dr->fs->DR_FileSystem_IsPathValid || !dr->fs->DR_FileSystem_FindFiles) return;
    if (!dr->fs->DR_FileSystem_IsPathValid(folder)) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(folder, "*.*", false);
    if (!files) return;
    for (int i = 0; i < files->count; i++) {
        const char* path = files->items[i];
        if (!path || TextEndsWith(path, ".jpg")) continue;
        Biomes().Add(ReadBiome(path));
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
    Array<Biome*>& biomes = Biomes();
    if (biomes.Count() < 2) return;
    std::stable_sort(&biomes[0], &biomes[0] + biomes.Count(),
                     [](const Biome* a, const Biome* b) { return a->min_diff < b->min_diff; });
}

void BiomeDatabase::Clear() {
    Array<Biome*>& biomes = Biomes();
    for (int i = 0; i < biomes.Count(); i++) {
        ReleaseBitmap(biomes[i]->fog_bitmap);
        ReleaseBitmap(biomes[i]->minimap_start_icon);
        ReleaseBitmap(biomes[i]->minimap_start_icon_graves);
        delete biomes[i];
    }
    biomes.Clear();
}

bool BiomeDatabase::HasBiome(const char* id) { return GetBiomeOrWarn(id) != nullptr; }

Biome* BiomeDatabase::GetBiome(const char* id) { return GetBiomeOrWarn(id); }

void BiomeDatabase::GetBiomes(Array<Biome*>* list, bool all) {
    Array<Biome*>& biomes = Biomes();
    for (int i = 0; i < biomes.Count(); i++) {
        if (all || IsBiomeUnlocked(biomes[i])) list->Add(biomes[i]);
    }
}

void BiomeDatabase::GetUnlockedBiomes(Array<Biome*>* list) {
    GetBiomes(list, true);
    for (int i = list->Count() - 1; i >= 0; i--) {
        if (!IsBiomeUnlocked((*list)[i])) list->RemoveAt(i);
    }
}

bool BiomeDatabase::IsBiomeUnlocked(const Biome* biome) {
    if (!biome || biome->disabled) return false;
    if (biome->unlock_with_static_quest.IsEmpty()) return true;
    const char* completed = completed_quests ? completed_quests() : nullptr;
    return completed && strstr(completed, biome->unlock_with_static_quest.c_str()) != nullptr;
}

int32_t BiomeDatabase::CountUnlockedBiomes() {
    int32_t count = 0;
    Array<Biome*>& biomes = Biomes();
    for (int i = 0; i < biomes.Count(); i++) {
        if (IsBiomeUnlocked(biomes[i])) count++;
    }
    return count;
}

int32_t BiomeDatabase::GetUnlockedBiomeInteger(int32_t index, const char* key, int32_t default_value) {
    Array<Biome*>& biomes = Biomes();
    int32_t unlocked = 0;
    for (int i = 0; i < biomes.Count(); i++) {
        if (!IsBiomeUnlocked(biomes[i])) continue;
        if (unlocked++ == index) return biomes[i]->key_values.GetKeyValueInteger(key, default_value);
    }
    return default_value;
}

void BiomeDatabase::EnableAllBiomes() {
    Array<Biome*>& biomes = Biomes();
    for (int i = 0; i < biomes.Count(); i++) biomes[i]->disabled = false;
}

Biome* BiomeDatabase::GetCurrentBiome() {
    if (Biome* biome = LevelGenerator::Get().current.biome) return biome;
    const Stage* stage = Stage::GetActive();
    const char* path = stage ? stage->filename.c_str() : "";
    if (strstr(path, "stages/biomes")) {
        // The text between the path's second and third '/' (to its end without a third).
        const char* first = strchr(path, '/');
        const char* second = first ? strchr(first + 1, '/') : nullptr;
        const char* start = second ? second + 1 : path + strlen(path);
        size_t length = strcspn(start, "/");
        if (length > 1022) length = 1022;
        const String id = String(start).Substring(0, static_cast<int>(length));
        return GetBiomeOrWarn(id.c_str());
    }
    return GetBiomeOrWarn("dungeon");
}

const char* BiomeDatabase::GetCurrentBiomeId() {
    const Biome* biome = GetCurrentBiome();
    return biome ? biome->id.c_str() : "dungeon";
}

int32_t BiomeDatabase::GetBiomeCount() { return Biomes().Count(); }

Biome* BiomeDatabase::GetBiomeAt(int32_t index) {
    Array<Biome*>& biomes = Biomes();
    return index >= 0 && index < biomes.Count() ? biomes[index] : nullptr;
}
