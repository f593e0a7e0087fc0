// The stage script API's own services: the hook through which level generation lets scripts
// place tileset wall tiles.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class Stage;

// Level generation, which owns the wall-tile assemblers, fills the hook at start-up; the
// framework's script API cannot include it. Without the hook no tileset exists.
struct ScriptStageHooks {
    // Puts the tileset's fitting tile into the cell of (x, y) at height z.
    void (*set_wall_tile_from_tileset)(Stage* stage, float x, float y, float z, const char* tileset_id) = nullptr;
};
ScriptStageHooks& GetScriptStageHooks();

