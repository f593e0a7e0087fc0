// Wall tiles of one tileset: which tile actor stands in a wall cell, and how it is turned,
// follows from the cell's neighbourhood (walls of the same category around it, the ground
// around its low corner) through the tileset's patterns, read from a shared patterns file.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorType;
class DMDatabase;
class DMNode;
class Stage;

// The version a patterns file must state in INFO / version.
extern const char* const kWallTilePatternsVersion;

// A pattern's 14 characters: 0 to 8 the 3 x 3 wall block row by row around the wall cell,
// 9 never compared (always NUL), 10 to 13 the 2 x 2 ground cells around the cell's low corner.
enum : int32_t { kWallPatternChars = 14, kWallPatternFloorStart = 10 };

struct WallTilePattern {
    String tile_id;  // also the name of the tileset array that lists its outputs
    char chars[kWallPatternChars] = {};
    Array<ActorType*> outputs;
    float angle = 0.0f;  // radians
};

class WallTileAssembler {
public:
    explicit WallTileAssembler(const char* tileset_id);
    ~WallTileAssembler();
    WallTileAssembler(const WallTileAssembler&) = delete;
    WallTileAssembler& operator=(const WallTileAssembler&) = delete;

    // (Re)reads "tilesets/tileset-<id>.xml" and the patterns file it names.
    void Load();
    // The type and angle that fit the wall cell at the height on the stage; a null type when
    // no pattern fits or the fitting pattern has no outputs (angle 0 without a fit).
    ActorType* FindTileOutput(Stage* stage, int32_t cell_x, int32_t cell_y, float z, float* angle) const;
    // Whether some array of the tileset names the type as an "output".
    bool HoldsActorType(const ActorType* type) const;
    // The first output of the first pattern, or null.
    ActorType* GetDefaultOutput() const;
    // One of the destroyed-wall caps, drawn from the level generator's scatter stream, or null
    // without any.
    ActorType* GetRandomDestroyedCap() const;

    // The cell's signature: 'X' or '0' for the nine wall cells, the ground characters for the
    // four ground cells (see the patterns).
    void BuildSignature(Stage* stage, int32_t cell_x, int32_t cell_y, float z, char signature[kWallPatternChars]) const;

    char wall_char = 'X', floor_char = 'F', second_floor_char = 'G', empty_char = '0', any_char = '*';
    Array<WallTilePattern*> patterns;
    String id;
    String category;
    int32_t tile_size = 60;
    DMDatabase* database = nullptr;
    Array<ActorType*> destroyed_caps;

private:
    void ClearPatterns();
    void AddPattern(const DMNode* kernel, const char* patterns_file);
    bool Matches(const WallTilePattern* pattern, const char signature[kWallPatternChars]) const;

    // Every "output" named by any node of the tileset, read at load for HoldsActorType.
    Array<String> output_names_;
};
