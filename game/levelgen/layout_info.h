// One layout: a pre-made stage file that serves as the base of a non-procedural level, with
// the size, ambient light and the level, difficulty and class ranges it may be used for.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "game/levelgen/level_instructions.h"

// The record is keyed by path. The layout cache owns it; level instructions and the layout bag
// point at it, and a reload of the cache keeps it at the same address.
class LayoutInfo {
public:
    String theme_id;                             // id of the biome the layout belongs to
    String path;                                 // the layout's stage file
    int32_t layout_class = LEVEL_LAYOUT_NORMAL;  // LevelLayoutType
    float width = 0.0f, height = 0.0f;           // size in cells
    float ambient_r = 0.0f, ambient_g = 0.0f, ambient_b = 0.0f;
    int32_t min_level = 0, max_level = 9999999;            // level numbers served, inclusive
    int32_t min_diff_level = 0, max_diff_level = 9999999;  // base difficulties served, inclusive
};
