// Every tileset's wall tile assembler, loaded once from "tilesets/" and found by tileset id, by
// the actor types it outputs or by category; and the wall operations that put a wall tile into
// a cell, take one out, and re-shape the eight neighbouring tiles to fit their new surroundings.
// A wall tile stands at (cell x * tile size, cell y * tile size) and its height.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/stage/stage.h"
#include "game/levelgen/wall_tile_assembler.h"

class ActorType;

class WallTileAssemblerRegistry : public StageWallTileRegistry {
public:
    struct Entry {
        String id;
        WallTileAssembler* assembler = nullptr;  // owned
    };

    WallTileAssemblerRegistry() = default;
    ~WallTileAssemblerRegistry() override;
    WallTileAssemblerRegistry(const WallTileAssemblerRegistry&) = delete;
    WallTileAssemblerRegistry& operator=(const WallTileAssemblerRegistry&) = delete;

    // Reads every "tilesets/tileset-<id>.xml" into the entry of its id.
    void Load();
    // Deletes every entry and assembler and loads again; the cap list stays.
    void Reload();
    // Deletes every entry and assembler and empties the cap list.
    void Clear();

    // Null for a null or empty id without a message; an unknown id pops up.
    WallTileAssembler* GetWallTileAssemblerByTilesetId(const char* id);
    // The first assembler, in entry order, that holds the type; null for none or a null type.
    WallTileAssembler* FindWallTileAssemblerForActorType(const ActorType* type) const;
    void AddCapType(ActorType* type);

    bool HasTileset(const char* tileset_id) override;
    bool TilesetContainsActorType(const char* tileset_id, const ActorType* type) override;
    bool ActorTypeBelongsToCategory(const ActorType* type, const char* category) override;
    bool IsDestroyedCapType(const ActorType* type) override;
    bool FindActorTypeTileset(const ActorType* type, int32_t* tile_size, String* category) override;
    ActorType* PickDestroyedCap(const ActorType* type) override;
    // The stage editor's wall tool: the tileset by id (unknown ids pop up only when reported),
    // placing and removing at a point, and reading every tileset again.
    bool FindTileset(const char* tileset_id, bool report_unknown, int32_t* tile_size, String* category,
                     ActorType** first_tile_type) override;
    void PlaceWallTileFromTileset(Stage* stage, const vec3_t& point, const char* tileset_id) override;
    void RemoveWallTileAtPoint(Stage* stage, const vec3_t& point, int32_t tile_size, const char* tileset_id) override;
    void ReloadTilesets() override;

    Array<Entry*> entries;
    Array<ActorType*> cap_types;
};

// The process's registry.
WallTileAssemblerRegistry& GetWallTileAssemblerRegistry();

// Fills the registry and makes it the one the stage's wall-tile queries ask.
void LoadWallTileAssemblers();
// The stage editor's reload.
void ReloadWallTileAssemblers();
// Empties the registry and lets the stage's queries go without it (shutdown).
void ReleaseWallTileAssemblers();
WallTileAssembler* GetWallTileAssemblerByTilesetId(const char* id);
WallTileAssembler* FindWallTileAssemblerForActorType(const ActorType* type);
bool ActorTypeBelongsToTilesetCategory(const ActorType* type, const char* category);

// The wall cell of a stage coordinate for a tile size: rounded to the nearest cell, halves away
// from zero.
int32_t WallTileCellOf(float position, int32_t tile_size);

// The operations, on the given stage. Tileset ids without a tileset pop up and change nothing.
// Puts the tileset's fitting tile into the cell of (x, y) at height z and re-shapes the
// neighbours of its category.
void SetWallTileFromTileset(Stage* stage, float x, float y, float z, const char* tileset_id);
// Deletes the first tile of the tileset in the cell of (x, y) at height z.
void RemoveTilesetWallTile(Stage* stage, float x, float y, float z, const char* tileset_id);
// Takes the tileset's tile (or, with a null id, every tile) out of the cell of (x, y) for the
// tile size at height z and re-shapes the neighbours.
void RemoveWallTile(Stage* stage, float x, float y, float z, int32_t tile_size, const char* tileset_id);
// Re-shapes the wall tiles of the eight cells around the cell (of the category, or of any
// category with a null one), keeping their persistent ids; a tile that no longer fits goes.
void UpdateNeighbourWallTiles(Stage* stage, int32_t tile_size, int32_t cell_x, int32_t cell_y, float z,
                              const char* category);
