#include "game/levelgen/wall_tile_assemblers.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"

namespace {

const char* const kUnknownTileset = "GetWallTileAssemblerByTilesetId: Unknown tileset id '%s'.";

bool IsEmpty(const char* text) { return !text || !*text; }

// The tileset id of a file path holding "/tileset-": the text after it with every ".xml" taken out.
String TilesetIdOf(const char* path) {
    const char* start = strstr(path, "/tileset-");
    if (!start) return String();
    std::string id(start + strlen("/tileset-"));
    for (size_t at = id.find(".xml"); at != std::string::npos; at = id.find(".xml")) id.erase(at, 4);
    return String(id.c_str());
}

}  // namespace

WallTileAssemblerRegistry::~WallTileAssemblerRegistry() { Clear(); }

void WallTileAssemblerRegistry::Load() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("tilesets/", "*.xml", false);
    if (!files) return;
    for (int i = 0; i < files->count && !CobaltfernFramework::IsQuitRequested(); i++) {
        const char* path = files->items[i];
        if (!path || !strstr(path, "/tileset-")) continue;
        const String id = TilesetIdOf(path);
        WallTileAssembler* assembler = new WallTileAssembler(id.c_str());
        assembler->Load();
        Entry* entry = nullptr;
        for (Entry* existing : entries) {
            if (strcmp(existing->id.c_str(), id.c_str()) == 0) entry = existing;
        }
        if (!entry) {
            entry = new Entry();
            entry->id = id;
            entries.Add(entry);
        }
        delete entry->assembler;
        entry->assembler = assembler;
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

void WallTileAssemblerRegistry::Reload() {
    Array<ActorType*> caps;
    for (ActorType* type : cap_types) caps.Add(type);
    Clear();
    for (ActorType* type : caps) cap_types.Add(type);
    Load();
}

void WallTileAssemblerRegistry::Clear() {
    for (Entry* entry : entries) {
        delete entry->assembler;
        delete entry;
    }
    entries.Clear();
    cap_types.Clear();
}

WallTileAssembler* WallTileAssemblerRegistry::GetWallTileAssemblerByTilesetId(const char* id) {
    if (IsEmpty(id)) return nullptr;
    for (Entry* entry : entries) {
        if (strcmp(entry->id.c_str(), id) == 0) return entry->assembler;
    }
    if (dr && dr->DR_Popup) dr->DR_Popup(1, kUnknownTileset, id);
    return nullptr;
}

WallTileAssembler* WallTileAssemblerRegistry::FindWallTileAssemblerForActorType(const ActorType* type) const {
    if (!type) return nullptr;
    for (Entry* entry : entries) {
        if (entry->assembler && entry->assembler->HoldsActorType(type)) return entry->assembler;
    }
    return nullptr;
}

void WallTileAssemblerRegistry::AddCapType(ActorType* type) {
    if (type && !cap_types.Contains(type)) cap_types.Add(type);
}

bool WallTileAssemblerRegistry::HasTileset(const char* tileset_id) {
    return GetWallTileAssemblerByTilesetId(tileset_id) != nullptr;
}

bool WallTileAssemblerRegistry::TilesetContainsActorType(const char* tileset_id, const ActorType* type) {
    const WallTileAssembler* assembler = GetWallTileAssemblerByTilesetId(tileset_id);
    return assembler && assembler->HoldsActorType(type);
}

bool WallTileAssemblerRegistry::ActorTypeBelongsToCategory(const ActorType* type, const char* category) {
    if (!type || !category) return false;
    for (Entry* entry : entries) {
        const WallTileAssembler* assembler = entry->assembler;
        if (assembler && strcmp(assembler->category.c_str(), category) == 0 && assembler->HoldsActorType(type)) {
            return true;
        }
    }
    return false;
}

bool WallTileAssemblerRegistry::IsDestroyedCapType(const ActorType* type) {
    return type && cap_types.Contains(const_cast<ActorType*>(type));
}

bool WallTileAssemblerRegistry::FindActorTypeTileset(const ActorType* type, int32_t* tile_size, String* category) {
    const WallTileAssembler* assembler = FindWallTileAssemblerForActorType(type);
    if (!assembler) return false;
    if (tile_size) *tile_size = assembler->tile_size;
    if (category) *category = assembler->category;
    return true;
}

ActorType* WallTileAssemblerRegistry::PickDestroyedCap(const ActorType* type) {
    const WallTileAssembler* assembler = FindWallTileAssemblerForActorType(type);
    return assembler ? assembler->GetRandomDestroyedCap() : nullptr;
}

bool WallTileAssemblerRegistry::FindTileset(const char* tileset_id, bool report_unknown, int32_t* tile_size,
                                            String* category, ActorType** first_tile_type) {
    const WallTileAssembler* assembler = nullptr;
    if (report_unknown) {
        assembler = GetWallTileAssemblerByTilesetId(tileset_id);
    } else if (!IsEmpty(tileset_id)) {
        for (Entry* entry : entries) {
            if (strcmp(entry->id.c_str(), tileset_id) == 0) assembler = entry->assembler;
        }
    }
    if (!assembler) return false;
    if (tile_size) *tile_size = assembler->tile_size;
    if (category) *category = assembler->category;
    if (first_tile_type) *first_tile_type = assembler->GetDefaultOutput();
    return true;
}

void WallTileAssemblerRegistry::PlaceWallTileFromTileset(Stage* stage, const vec3_t& point, const char* tileset_id) {
    SetWallTileFromTileset(stage, point.x, point.y, point.z, tileset_id);
}

void WallTileAssemblerRegistry::RemoveWallTileAtPoint(Stage* stage, const vec3_t& point, int32_t tile_size,
                                                      const char* tileset_id) {
    RemoveWallTile(stage, point.x, point.y, point.z, tile_size, tileset_id);
}

void WallTileAssemblerRegistry::ReloadTilesets() { Reload(); }

WallTileAssemblerRegistry& GetWallTileAssemblerRegistry() {
    static WallTileAssemblerRegistry registry;
    return registry;
}

void LoadWallTileAssemblers() {
    WallTileAssemblerRegistry& registry = GetWallTileAssemblerRegistry();
    registry.Load();
    g_stage_wall_tile_registry = &registry;
}

void ReloadWallTileAssemblers() { GetWallTileAssemblerRegistry().Reload(); }

void ReleaseWallTileAssemblers() {
    WallTileAssemblerRegistry& registry = GetWallTileAssemblerRegistry();
    if (g_stage_wall_tile_registry == &registry) g_stage_wall_tile_registry = nullptr;
    registry.Clear();
}

WallTileAssembler* GetWallTileAssemblerByTilesetId(const char* id) {
    return GetWallTileAssemblerRegistry().GetWallTileAssemblerByTilesetId(id);
}

WallTileAssembler* FindWallTileAssemblerForActorType(const ActorType* type) {
    return GetWallTileAssemblerRegistry().FindWallTileAssemblerForActorType(type);
}

bool ActorTypeBelongsToTilesetCategory(const ActorType* type, const char* category) {
    return GetWallTileAssemblerRegistry().ActorTypeBelongsToCategory(type, category);
}

int32_t WallTileCellOf(float position, int32_t tile_size) {
    if (tile_size == 0) return 0;
    return static_cast<int32_t>(std::lround(position / static_cast<float>(tile_size)));
}

void SetWallTileFromTileset(Stage* stage, float x, float y, float z, const char* tileset_id) {
    WallTileAssembler* assembler = GetWallTileAssemblerByTilesetId(tileset_id);
    if (!assembler || !stage) return;
    const int32_t size = assembler->tile_size;
    const int32_t cx = WallTileCellOf(x, size), cy = WallTileCellOf(y, size);
    float angle = 0.0f;
    ActorType* output = assembler->FindTileOutput(stage, cx, cy, z, &angle);
    if (!output) {
        if (dr && dr->DR_Log) {
            dr->DR_Log(1, "Unable to find tile output for cell (%d,%d) from tileset '%s'.", cx, cy, tileset_id);
        }
        return;
    }
    const float cell_size = static_cast<float>(size);
    stage->DeleteWallTileActorsOfCategory(cell_size, cx, cy, z, assembler->category.c_str());
    stage->CreateWallTileActor(cell_size, cx, cy, z, output, 1.0f, angle);
    UpdateNeighbourWallTiles(stage, size, cx, cy, z, assembler->category.c_str());
}

void RemoveTilesetWallTile(Stage* stage, float x, float y, float z, const char* tileset_id) {
    WallTileAssembler* assembler = GetWallTileAssemblerByTilesetId(tileset_id);
    if (!assembler || !stage) return;
    const int32_t size = assembler->tile_size;
    SOActor* tile = stage->GetWallTileActorInTileset(static_cast<float>(size), WallTileCellOf(x, size),
                                                     WallTileCellOf(y, size), z, tileset_id);
    if (tile) stage->DeleteStageObject(tile);
}

void RemoveWallTile(Stage* stage, float x, float y, float z, int32_t tile_size, const char* tileset_id) {
    if (!stage) return;
    const int32_t cx = WallTileCellOf(x, tile_size), cy = WallTileCellOf(y, tile_size);
    if (!tileset_id) {
        stage->DeleteWallTileActors(static_cast<float>(tile_size), cx, cy, z);
        UpdateNeighbourWallTiles(stage, tile_size, cx, cy, z, nullptr);
        return;
    }
    // An empty id does nothing; an unknown one is reported once.
    WallTileAssembler* assembler = GetWallTileAssemblerByTilesetId(tileset_id);
    if (!assembler) return;
    RemoveTilesetWallTile(stage, x, y, z, tileset_id);
    UpdateNeighbourWallTiles(stage, tile_size, cx, cy, z, assembler->category.c_str());
}

void UpdateNeighbourWallTiles(Stage* stage, int32_t tile_size, int32_t cell_x, int32_t cell_y, float z,
                              const char* category) {
    if (!stage) return;
    const float size = static_cast<float>(tile_size);
    for (int32_t dy = -1; dy <= 1; dy++) {
        for (int32_t dx = -1; dx <= 1; dx++) {
            if (dx == 0 && dy == 0) continue;
            const int32_t nx = cell_x + dx, ny = cell_y + dy;
            for (SOActor* actor : stage->QueryWallTileActors(size, nx, ny)) {
                if (!actor || actor->serial == 0 || !actor->actor_type || !IsStageObjectAtHeight(actor, z)) continue;
                const WallTileAssembler* assembler = FindWallTileAssemblerForActorType(actor->actor_type);
                if (!assembler) continue;
                if (category && strcmp(category, assembler->category.c_str()) != 0) continue;
                const uint32_t puid = actor->puid;
                stage->DeleteStageObject(actor);
                float angle = 0.0f;
                ActorType* output = assembler->FindTileOutput(stage, nx, ny, z, &angle);
                if (!output) continue;
                SOActor* tile = stage->CreateWallTileActor(size, nx, ny, z, output, 1.0f, angle);
                if (tile && puid != 0) stage->puid_manager.SetPersistentUniqueId(tile, puid);
            }
        }
    }
}
