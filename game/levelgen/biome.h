// One biome: a themed region of the game whose levels share layouts, prefabs, detailing,
// enemies, lighting, fog and difficulty range. Owned by the biome database for the whole run.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

struct dr_bitmap_t;

// Most per-biome tuning stays in key_values and is read where it is used, with its default
// there (allow_procedural_levels, the lights and fog, the generator's tile sizes, max_diff...).
class Biome {
public:
    String id;                            // file name without folder and extension
    bool disabled = false;                // "DISABLED_IN_MAIN_GAME" without its FORCE_ENABLE_ feature
    String file;                          // the definition file's path
    String loading_art;                   // attribute loading_art of the array "data"
    KeyValueStore key_values;             // node "key_values" of the array "data"
    String unlock_with_static_quest;      // string key value; empty: always unlocked
    String procedural_base;               // string key value
    dr_bitmap_t* fog_bitmap = nullptr;    // attribute fog_bm of the node "info"
    dr_bitmap_t* minimap_start_icon = nullptr;         // minimap_level_start_icon
    dr_bitmap_t* minimap_start_icon_graves = nullptr;  // minimap_level_start_icon_graves
    float coin_drop_mul = 1.0f;           // float key value
    int32_t min_diff = 0;                 // integer key value (0 here; other readers default 1)
};
