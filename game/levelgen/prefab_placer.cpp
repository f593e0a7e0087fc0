// Gathering and classifying prefab files, and reading prefab locations from their markers.
#include "game/levelgen/prefab_placer.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"

const char* const PrefabPlacer::kCacheFile = "res://prefabkvcache.xml";

namespace {

const char* const kTipTypeNames[] = {
    "NONE",  "WEAPON_RACK", "CHEST_OTHER", "HEALING",         "SACRIFICE",         "PERK",
    "BOSS",  "GRAVES",      "EXIT",        "STAIRS",          "REVENGE_TARGET",    "BOSS_ROOM",
    "BLOOD_STONES", "CHALLENGE_LEVEL", "ENDLESS_CHALLENGE", "RED_DOOR", "MYSTERY", "MAX",
};

// The map icon of each place kind, by value; NONE has none.
const char* const kTipTypeIcons[TIP_TYPE_MAX] = {
    nullptr,
    "minimap/weapon_rack.png",
    "minimap/chest.png",
    "minimap/healing_fountain.png",
    "minimap/sacrifice.png",
    "minimap/corpse.png",
    "minimap/boss-target.png",
    "minimap/graves.png",
    "minimap/exit.png",
    "minimap/entry.png",
    "minimap/target.png",
    "minimap/bossroom.png",
    "ui/gfx/bloodstone.png",
    "ui/gfx/challenge_level.png",
    "ui/gfx/endless_challenge.png",
    "ui/gfx/bloodstone.png",
    "minimap/mystery.png",
};

const char* const kPieceTexts[] = {"open", "straight", "cap", "tcross", "xcross", "turn"};

int32_t ReadInteger(const char* text) { return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0; }

// The place kind an actor type of a prefab gives, or -1 when it gives none.
int32_t ActorTypeTip(const char* type) {
    if (strstr(type, "weapon-rack.xml")) return TIP_TYPE_WEAPON_RACK;
    if (strstr(type, "chest-treasure.xml")) return TIP_TYPE_CHEST_OTHER;
    for (const char* gate : {"gate-catacomb-locked-red.xml", "gate-palace-red.xml", "gate-sewer-red.xml",
                             "gate-undervault-red.xml"}) {
        if (strstr(type, gate)) return TIP_TYPE_RED_DOOR;
    }
    if (strstr(type, "perk-skeleton.xml")) return TIP_TYPE_PERK;
    if (strstr(type, "sacrifice-altar.xml")) return TIP_TYPE_SACRIFICE;
    const ActorType* actor_type = ActorType::GetLoadedActorType(type);
    if (!actor_type) return -1;
    if (actor_type->tags.ContainsTag("HEALING_STATUE")) return TIP_TYPE_HEALING;
    for (const ActorInteraction* interaction : actor_type->interactions) {
        if (interaction && IsCommandWord(&interaction->command_to_send_to_activator_actor, "exit_marker_reached")) {
            return TIP_TYPE_EXIT;
        }
    }
    return -1;
}

}  // namespace

const char* GetPrefabTypeName(int32_t type) {
    if (type < 0 || type > TIP_TYPE_MAX) return "UNKNOWN";
    return kTipTypeNames[type];
}

int32_t GetTipTypeByName(const char* name) {
    if (!name) return TIP_TYPE_NONE;
    for (int32_t type = TIP_TYPE_WEAPON_RACK; type <= TIP_TYPE_MYSTERY; type++) {
        if (strcmp(name, kTipTypeNames[type]) == 0) return type;
    }
    return TIP_TYPE_NONE;
}

const char* GetTipTypeIconName(int32_t type) {
    return type > TIP_TYPE_NONE && type < TIP_TYPE_MAX ? kTipTypeIcons[type] : nullptr;
}

dr_bitmap_t* GetTipTypeIcon(int32_t type) {
    const char* name = GetTipTypeIconName(type);
    if (!name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    return dr->graphics->DR_Graphics_GetBitmap(name);
}

int32_t ParsePrefabPieceType(const char* text) {
    if (!text) return PREFAB_PIECE_OPEN;
    for (int32_t i = 0; i < 6; i++) {
        if (strcmp(text, kPieceTexts[i]) == 0) return PREFAB_PIECE_OPEN + i;
    }
    return PREFAB_PIECE_OPEN;
}

const char* GetPrefabPieceTypeName(int32_t type) {
    return type >= PREFAB_PIECE_OPEN && type <= PREFAB_PIECE_TURN ? kPieceTexts[type - PREFAB_PIECE_OPEN] : nullptr;
}

PrefabInfo::PrefabInfo() : key_values(new KeyValueStore()) {}

PrefabInfo::~PrefabInfo() { delete key_values; }

PrefabPlacer::~PrefabPlacer() { ClearPrefabs(); }

void PrefabPlacer::ClearPrefabs() {
    for (PrefabInfo* info : prefabs) delete info;
    prefabs.Clear();
    gathered = false;
}

void PrefabPlacer::GatherPrefabs() {
    SERVICE_DEBUG("Start gather prefabs");
    ClearPrefabs();
    DMDatabase cache;
    gather_cache_ = UsedCache(&cache);
    const char* folder = GameSettings::Instance().GetString("LEVELGEN_STAGES_DIR");
    if (folder && dr && dr->fs && dr->fs->DR_FileSystem_FindFiles) {
        for (int b = 0; b < BiomeDatabase::GetBiomeCount(); b++) {
            Biome* biome = BiomeDatabase::GetBiomeAt(b);
            const String directory = String::Format("%s/%s/prefabs", folder, biome->id.c_str());
            dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(directory.c_str(), "*.*", false);
            if (!files) continue;
            for (int i = 0; i < files->count; i++) {
                const char* path = files->items[i];
                if (!path || TextEndsWith(path, ".jpg")) continue;
                PrefabInfo* info = new PrefabInfo();
                info->biome = biome;
                info->path = path;
                ReadPrefabInfo(info, path);
                prefabs.Add(info);
            }
            if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
        }
    }
    gather_cache_ = nullptr;
    SERVICE_DEBUG("End gather prefabs");
    locations.SetCapacity(128);
    priority.Clear();
    for (int32_t type : {TIP_TYPE_BOSS_ROOM, TIP_TYPE_GRAVES, TIP_TYPE_STAIRS, TIP_TYPE_EXIT, TIP_TYPE_MYSTERY,
                         TIP_TYPE_HEALING, TIP_TYPE_SACRIFICE, TIP_TYPE_PERK, TIP_TYPE_WEAPON_RACK,
                         TIP_TYPE_CHEST_OTHER}) {
        priority.Add(type);
    }
    gathered = true;
}

const DMDatabase* PrefabPlacer::UsedCache(DMDatabase* own) const {
    if (ProgramInfo::ProductFeatureExists("SKIP_CACHES")) return nullptr;
    if (gather_cache_) return gather_cache_;
    const bool exists = dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(kCacheFile);
    return exists && own->Load(kCacheFile) ? own : nullptr;
}

void PrefabPlacer::ReadPrefabInfo(PrefabInfo* info, const char* path) {
    DMDatabase prefab;
    prefab.Load(path);
    const DMArray* info_array = prefab.FindArray("INFO");
    const DMNode* own_node = info_array ? info_array->FindNode("key_values") : nullptr;

    // The cache file's node of this prefab, when the cache is used.
    DMDatabase own_cache;
    const DMDatabase* cache = UsedCache(&own_cache);
    const DMArray* cache_nodes = cache ? cache->FindArray("KVARRAY") : nullptr;
    const DMNode* cache_node = cache_nodes ? cache_nodes->FindNode(path) : nullptr;

    KeyValueStore keys;
    const DMNode* key_node = cache_node ? cache_node : own_node;
    if (key_node) keys.ReadFromNode(key_node);
    info->max_per_stage = keys.GetKeyValueInteger("max_per_stage", 99999);

    if (cache_node && cache_node->GetValue("cw") && cache_node->GetValue("ch")) {
        info->cells_width = ReadInteger(cache_node->GetValue("cw"));
        info->cells_height = ReadInteger(cache_node->GetValue("ch"));
    } else {
        info->cells_width = info_array ? ReadInteger(info_array->GetNodeValue("cells_width", "value")) : 0;
        info->cells_height = info_array ? ReadInteger(info_array->GetNodeValue("cells_height", "value")) : 0;
    }

    const char* prefab_class = keys.GetKeyValueString("prefab_class", "");
    if (prefab_class && strcmp(prefab_class, "HEALING") == 0) {
        info->tip_type = TIP_TYPE_HEALING;
    } else if (prefab_class && strcmp(prefab_class, "BOSS") == 0) {
        info->tip_type = TIP_TYPE_BOSS_ROOM;
    } else if (prefab_class && strcmp(prefab_class, "MYSTERY") == 0) {
        info->tip_type = TIP_TYPE_MYSTERY;
    } else {
        info->tip_type = TIP_TYPE_NONE;
    }
    info->floor_overwrite = keys.GetKeyValueBoolean("floor_overwrite", false);
    delete info->key_values;
    info->key_values = keys.Clone();
    info->piece_type = ParsePrefabPieceType(keys.GetKeyValueString("type", nullptr));

    // Contents: actors first, then the player markers; later matches win.
    if (const DMArray* actors = prefab.FindArray("ACTOR")) {
        for (int i = 0; i < actors->GetNodeCount(); i++) {
            const char* type = actors->GetNodeAt(i)->GetValue("type");
            if (!type || TextStartsWith(type, "actors/tilesets")) continue;
            const int32_t tip = ActorTypeTip(type);
            if (tip >= 0) info->tip_type = tip;
        }
    }
    if (const DMArray* markers = prefab.FindArray("MARKER")) {
        for (int i = 0; i < markers->GetNodeCount(); i++) {
            const DMNode* marker = markers->GetNodeAt(i);
            if (!marker->GetId() || !strstr(marker->GetId(), "player_marker")) continue;
            info->tip_type = marker->GetValue("key.BOOLEAN.crypt") ? TIP_TYPE_GRAVES : TIP_TYPE_STAIRS;
        }
    }
}

void PrefabPlacer::CollectLocations(Stage* stage) {
    locations.Clear();
    if (!stage) return;
    StageQueryService* query = stage->query_service;
    StageObjectResultArray* found = query ? query->GetStageObjectResultArray() : nullptr;
    Array<StageObject*> own;
    Array<StageObject*>& markers = found ? found->objects : own;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        StageObject* marker = stage->GetStageObject(SO_TYPE_MARKER, i);
        if (marker && strcmp(marker->GetId(), "prefab_location") == 0) markers.Add(marker);
    }
    for (StageObject* marker : markers) AddLocation(marker, -1);
    if (found) query->ReleaseStageObjectResultArray(found);
}

void PrefabPlacer::AddLocation(StageObject* marker, int32_t group_id) {
    if (!marker) return;
    const KeyValueStore& keys = marker->key_values;
    if (!keys.FindKeyValueInteger("size")) {
        SERVICE_POPUP(0, "Prefabs must have size!");
        return;
    }
    PrefabLocation location;
    location.x = marker->transform.stage_position[0];
    location.y = marker->transform.stage_position[1];
    location.angle = marker->transform.GetStageAngle();
    location.width = location.height = keys.GetKeyValueInteger("size", 0);
    location.marker_puid = marker->puid;
    location.used = false;
    location.group_id = group_id == -1 ? next_location_id++ : group_id;
    location.piece_type = keys.FindKeyValueString("type") ? ParsePrefabPieceType(keys.GetKeyValueString("type", nullptr))
                                                          : PREFAB_PIECE_OPEN;
    const char* required_class = keys.GetKeyValueString("required_prefab_class", "");
    const char* creation_tip = keys.GetKeyValueString("creation_tip", "");
    if (required_class && strstr(required_class, "BOSS")) {
        location.required_type = TIP_TYPE_BOSS_ROOM;
    } else if (creation_tip && creation_tip[0]) {
        location.required_type = GetTipTypeByName(creation_tip);
    }
    if (keys.FindKeyValueString("loot_tip")) {
        if (const char* loot = keys.GetKeyValueString("loot_tip", nullptr)) {
            location.loot_tips.Add(ActorType::GetActorType(loot));
        }
    }
    locations.Add(location);
}

PrefabLocation* PrefabPlacer::FindLocationByGroupId(int32_t id) {
    for (PrefabLocation& location : locations) {
        if (location.group_id == id) return &location;
    }
    return nullptr;
}

void PrefabPlacer::MarkFeaturePlaced(int32_t type) { LevelGenerator::Get().MarkFeaturePlaced(type, 1); }

int32_t PrefabPlacer::GetRequiredTreasureFeature() const {
    const Array<int32_t>& required = LevelGenerator::Get().current.required_features;
    for (int32_t type : {TIP_TYPE_PERK, TIP_TYPE_WEAPON_RACK, TIP_TYPE_CHEST_OTHER}) {
        for (int32_t held : required) {
            if (held == type) return type;
        }
    }
    return TIP_TYPE_NONE;
}
