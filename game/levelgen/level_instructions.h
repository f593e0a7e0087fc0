// One level of a quest as level generation sees it: biome, difficulty, seed, how the stage is
// made, the features it must hold and its modifier. A plain value record.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorType;
class Biome;
class LayoutInfo;
class Story;

// How the stage of a level is made.
enum LevelMode : int32_t {
    LEVEL_MODE_LAYOUT = 0,      // enter a pre-made layout
    LEVEL_MODE_PROCEDURAL = 1,  // run the macro generator
    LEVEL_MODE_HANDMADE = 2,    // load stage_path as a finished stage
};

// The layout class a level wants.
enum LevelLayoutType : int32_t {
    LEVEL_LAYOUT_NORMAL = 1,
    LEVEL_LAYOUT_BOSS = 2,
    LEVEL_LAYOUT_CHALLENGE = 3,
    LEVEL_LAYOUT_ENDLESS_CHALLENGE = 4,
};

// The level modifiers (game/levelgen/level_modifiers.h gives their names and effects).
enum LevelModifier : int32_t {
    LEVEL_MODIFIER_DOORS_TO_SPIKES = 0,
    LEVEL_MODIFIER_GOLD_RUSH = 1,
    LEVEL_MODIFIER_UNUSED = 2,  // no effect
    LEVEL_MODIFIER_RATS = 3,
    LEVEL_MODIFIER_FIRE_MAGES = 4,
    LEVEL_MODIFIER_TROLLS = 5,
    LEVEL_MODIFIER_HARDLEVEL = 6,
    LEVEL_MODIFIER_NONE = 7,
};

// Copies are independent: every Array and String is copied into storage of its own (an
// assigned Array keeps its storage when it is at least as large as the source's). The pointers
// (next_levels, previous_levels, biome, story, layout, related_items) are shared, never owned.
// Resetting a record means assigning a default-constructed one.
struct LevelInstructions {
    Array<LevelInstructions*> next_levels;      // the levels this one leads to
    Array<LevelInstructions*> previous_levels;  // the levels that lead to this one
    int32_t depth = 0;                          // step of the level in the quest, 0 first
    int32_t index_in_depth = 0;                 // position among the levels of the same step
    int32_t exit_bound = 0;                     // 1 once an exit of the generated stage leads here
    int32_t walk_mark = 0;                      // mark of the quest structure's walks
    int32_t node_index = -1;                    // index in the quest's network
    float map_x = 0.0f, map_y = 0.0f;           // position on the quest map
    float prefab_area = 0.0f;                   // summed cell area of the pasted prefabs
    float open_cell_count = 0.0f;               // free walkable cells of the finished stage
    int32_t level_number = 0;                   // filters layouts
    int32_t base_difficulty = 1;                // filters layouts, prefabs and enemies
    Biome* biome = nullptr;
    int32_t seed = 0;
    int32_t player_count = 0;                   // players when the level was set up
    float threat_left = 0.0f;                   // enemy threat budget still to spend
    float threat_total = 0.0f;                  // enemy threat budget of the level
    int32_t generator_margin = 0;               // free cells kept at the stage border
    bool fixed_for_all_levels = false;          // template: every level starts as a copy
    int32_t mode = LEVEL_MODE_LAYOUT;           // LevelMode
    int32_t required_type = LEVEL_LAYOUT_NORMAL;  // LevelLayoutType
    String base_layout_name;                    // named in the "feature missing" message
    Story* story = nullptr;
    String stage_path;                          // hand-made stage, or a layout to use
    LayoutInfo* layout = nullptr;               // the layout chosen for the level
    Array<int32_t> required_features;           // TipType of each feature still to place
    Array<int32_t> placed_features;             // TipType of each feature placed, in order
    Array<ActorType*> related_items;            // types objects asked to be generated with them
    int32_t modifier = LEVEL_MODIFIER_NONE;     // LevelModifier

    // The level's prefab locations as the game reads them: one per feature, the features still
    // required first, then the placed ones, each a TipType.
    void GetPrefabLocations(Array<int32_t>* kinds) const {
        for (int32_t kind : required_features) kinds->Add(kind);
        for (int32_t kind : placed_features) kinds->Add(kind);
    }
    int32_t CountPrefabLocations(int32_t kind) const {
        int32_t count = 0;
        for (int32_t held : required_features) count += held == kind ? 1 : 0;
        for (int32_t held : placed_features) count += held == kind ? 1 : 0;
        return count;
    }
};
