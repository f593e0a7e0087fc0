// The stage script API's own services: the hook through which level generation lets scripts
// place tileset wall tiles, and the debug helpers that scripts add to the main stage.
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

// stand-in(debug_tools): the stage's debug helper list belongs to the debug tools, which are not
// built; the script API keeps the helpers scripts add here. Stage drawing does not call Draw
// yet (its debug helper step is a stand-in too). Times are the main stage's milliseconds.
struct ScriptDebugHelper {
    enum Kind : uint8_t { LINE, BOX, TEXT };
    Kind kind = LINE;
    float from[3] = {0, 0, 0};  // line start, box minimum, text position
    float to[3] = {0, 0, 0};    // line end, box maximum
    float color[4] = {1, 1, 1, 1};
    String text;
    int64_t expiry_ms = 0;
};

class ScriptDebugHelperList {
public:
    static ScriptDebugHelperList& Instance();
    // A negative lifespan keeps the helper 86400 seconds; 0 shows it in the next frame only.
    // Past 65536 helpers new ones are dropped.
    void Add(const ScriptDebugHelper& helper, float lifespan_seconds, int64_t now_ms);
    // Hands every helper to draw (when given), then drops the ones whose time is up; the
    // number of helpers drawn.
    int Draw(int64_t now_ms, void (*draw)(const ScriptDebugHelper& helper));
    void Clear() { helpers.Clear(); }
    int Count() const { return helpers.Count(); }

private:
    Array<ScriptDebugHelper> helpers;
};
