// The stage script API's own services: the hook through which level generation lets scripts
// place tileset wall tiles, and the one through which the editors' popup answers scripts.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class Screen;
class Stage;

// Level generation, which owns the wall-tile assemblers, fills the hook at start-up; the
// framework's script API cannot include it. Without the hook no tileset exists.
struct ScriptStageHooks {
    // Puts the tileset's fitting tile into the cell of (x, y) at height z.
    void (*set_wall_tile_from_tileset)(Stage* stage, float x, float y, float z, const char* tileset_id) = nullptr;
};
ScriptStageHooks& GetScriptStageHooks();

// The editor area, which owns the popup screen, fills the hook where the popup is built; the
// script API cannot include it. Without the hook Engine_ShowPopup shows nothing.
struct ScriptPopupHooks {
    // Shows the popup with the comma-separated buttons; the chosen button's text reaches the
    // receiver (none when null) as a screen message with the key reply_key.
    void (*show_popup)(const char* title, const char* text, const char* buttons, Screen* receiver,
                       const char* reply_key) = nullptr;
};
ScriptPopupHooks& GetScriptPopupHooks();

