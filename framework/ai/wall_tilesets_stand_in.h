// stand-in(level_generation): the tileset list of level generation with its wall tile assemblers
// and the list of destroyed-wall cap types, read from "wall-tilesets.xml" until level generation
// builds the real list. It also answers the stage's wall-tile questions while installed.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/stage/stage.h"

class ActorType;

// One tileset's wall tile assembler: its category name, the grid unit of its tiles, the wall
// types it lays out and the destroyed-wall caps it places.
struct WallTileAssembler {
    String name;
    int32_t cell_size = 60;
    Array<ActorType*> types;
    Array<ActorType*> cap_types;

    // A cap type picked uniformly at random; null without cap types.
    ActorType* PickCapType() const;
};

class TilesetRegistry : public StageWallTileRegistry {
public:
    TilesetRegistry() = default;
    TilesetRegistry(const TilesetRegistry&) = delete;
    TilesetRegistry& operator=(const TilesetRegistry&) = delete;
    // Deletes every assembler, then the cap-type list.
    ~TilesetRegistry() override;

    // The installed list, or null.
    static TilesetRegistry* Get();
    // Owns the list (deleting the one before) and makes it the stage's wall-tile registry; null
    // removes it.
    static void Install(TilesetRegistry* registry);
    // Reads the file's arrays, one tileset each: "cell_size" and any number of "wall" and "cap"
    // nodes naming actor types. Unknown types are skipped with a log line. False without the file.
    bool LoadFromFile(const char* name);

    WallTileAssembler* AddAssembler(const char* name, int32_t cell_size);
    // Adds a cap type to the assembler and to the list of cap types.
    void AddCapType(WallTileAssembler* assembler, ActorType* type);
    // The assembler whose walls or caps include the type; null for none.
    WallTileAssembler* FindAssemblerForType(const ActorType* type) const;
    bool IsCapType(const ActorType* type) const;

    bool HasTileset(const char* tileset_id) override;
    bool TilesetContainsActorType(const char* tileset_id, const ActorType* type) override;
    bool ActorTypeBelongsToCategory(const ActorType* type, const char* category) override;

    Array<WallTileAssembler*> assemblers;
    Array<ActorType*> cap_types;

private:
    WallTileAssembler* FindAssembler(const char* name) const;
};

// Reads the file into a new list and installs it (an absent file installs an empty list).
void InstallWallTilesets(const char* file_name);
