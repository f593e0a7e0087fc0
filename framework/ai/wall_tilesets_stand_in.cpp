#include "framework/ai/wall_tilesets_stand_in.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_type.h"

namespace {

TilesetRegistry* g_installed = nullptr;

bool Contains(const Array<ActorType*>& list, const ActorType* type) {
    for (ActorType* entry : list) {
        if (entry == type) return true;
    }
    return false;
}

}  // namespace

ActorType* WallTileAssembler::PickCapType() const {
    if (cap_types.Count() == 0) return nullptr;
    return cap_types[std::rand() % cap_types.Count()];
}

TilesetRegistry::~TilesetRegistry() {
    for (WallTileAssembler* assembler : assemblers) delete assembler;
    assemblers.Clear();
    cap_types.Clear();
}

TilesetRegistry* TilesetRegistry::Get() { return g_installed; }

void TilesetRegistry::Install(TilesetRegistry* registry) {
    if (registry == g_installed) return;
    if (g_stage_wall_tile_registry == g_installed) g_stage_wall_tile_registry = nullptr;
    delete g_installed;
    g_installed = registry;
    if (registry) g_stage_wall_tile_registry = registry;
}

bool TilesetRegistry::LoadFromFile(const char* name) {
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(name);
    if (!database) return false;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        if (!array || !array->GetId()) continue;
        const char* size_text = array->GetNodeValue("cell_size", "value");
        WallTileAssembler* assembler = AddAssembler(array->GetId(), size_text ? std::atoi(size_text) : 60);
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const DMNode* node = array->GetNodeAt(n);
            const char* id = node ? node->GetId() : nullptr;
            const bool wall = id && strcmp(id, "wall") == 0, cap = id && strcmp(id, "cap") == 0;
            if (!wall && !cap) continue;
            const char* type_name = node->GetValue("value");
            ActorType* type = type_name ? ActorType::GetActorType(type_name) : nullptr;
            if (!type) {
                if (dr && dr->DR_Log) {
                    dr->DR_Log(1, "Tileset '%s': unknown actor type '%s'.", array->GetId(), type_name ? type_name : "");
                }
                continue;
            }
            if (wall) {
                assembler->types.Add(type);
            } else {
                AddCapType(assembler, type);
            }
        }
    }
    return true;
}

WallTileAssembler* TilesetRegistry::AddAssembler(const char* name, int32_t cell_size) {
    WallTileAssembler* assembler = new WallTileAssembler();
    assembler->name = name ? name : "";
    assembler->cell_size = cell_size > 0 ? cell_size : 60;
    assemblers.Add(assembler);
    return assembler;
}

void TilesetRegistry::AddCapType(WallTileAssembler* assembler, ActorType* type) {
    if (!assembler || !type) return;
    assembler->cap_types.Add(type);
    if (!Contains(cap_types, type)) cap_types.Add(type);
}

WallTileAssembler* TilesetRegistry::FindAssemblerForType(const ActorType* type) const {
    if (!type) return nullptr;
    for (WallTileAssembler* assembler : assemblers) {
        if (Contains(assembler->types, type) || Contains(assembler->cap_types, type)) return assembler;
    }
    return nullptr;
}

bool TilesetRegistry::IsCapType(const ActorType* type) const { return type && Contains(cap_types, type); }

WallTileAssembler* TilesetRegistry::FindAssembler(const char* name) const {
    if (!name) return nullptr;
    for (WallTileAssembler* assembler : assemblers) {
        if (strcmp(assembler->name.c_str(), name) == 0) return assembler;
    }
    return nullptr;
}

bool TilesetRegistry::HasTileset(const char* tileset_id) { return FindAssembler(tileset_id) != nullptr; }

bool TilesetRegistry::TilesetContainsActorType(const char* tileset_id, const ActorType* type) {
    const WallTileAssembler* assembler = FindAssembler(tileset_id);
    return assembler && (Contains(assembler->types, type) || Contains(assembler->cap_types, type));
}

bool TilesetRegistry::ActorTypeBelongsToCategory(const ActorType* type, const char* category) {
    return TilesetContainsActorType(category, type);
}

void InstallWallTilesets(const char* file_name) {
    TilesetRegistry* registry = new TilesetRegistry();
    registry->LoadFromFile(file_name);
    TilesetRegistry::Install(registry);
}
