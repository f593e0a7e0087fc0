// The biome database: every biome definition file of the folder named by the game setting
// LEVELGEN_STAGES_DIR, read once at start-up, sorted by min_diff, looked up by id, listed for
// the world map and quests, and asked which biome the level being played belongs to.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "game/levelgen/biome.h"

class BiomeDatabase {
public:
    // Reads every file of the folder (one level, names ending in ".jpg" skipped) into a biome,
    // appended in listing order, then sorts by min_diff ascending. A folder that fails the file
    // system's path check loads nothing. Biomes loaded before are kept.
    static void Load();
    // Deletes every biome, giving back its bitmaps (shutdown, and between tests).
    static void Clear();

    // False, with the warning "Invalid biome id %s", for an id no biome has (or null).
    static bool HasBiome(const char* id);
    // The biome of the id; null with the same warning.
    static Biome* GetBiome(const char* id);
    // Appends every biome (all) or the unlocked ones, in database order.
    static void GetBiomes(Array<Biome*>* list, bool all);
    // Appends every biome, then removes from the whole list, walking from its end, every entry
    // that is not unlocked.
    static void GetUnlockedBiomes(Array<Biome*>* list);
    // False when disabled; true without unlock_with_static_quest; otherwise whether that text
    // occurs anywhere in the world state's completed-quests text.
    static bool IsBiomeUnlocked(const Biome* biome);
    static int32_t CountUnlockedBiomes();
    // The integer key value of the index-th unlocked biome in database order; the default
    // without such a biome or key (the combat tables read min_diff and max_diff so).
    static int32_t GetUnlockedBiomeInteger(int32_t index, const char* key, int32_t default_value);
    static void EnableAllBiomes();
    // The biome of the level generator's current instructions; otherwise, for a loaded stage
    // whose path contains "stages/biomes", the biome named by the path's third component;
    // otherwise "dungeon". A missing id warns and gives null.
    static Biome* GetCurrentBiome();
    // The current biome's id, "dungeon" when there is none.
    static const char* GetCurrentBiomeId();

    static int32_t GetBiomeCount();
    static Biome* GetBiomeAt(int32_t index);  // null outside 0 .. count - 1

    // The world state's completed-quests text (WS_COMPLETED_QUESTS), through the slot the game
    // core fills when level generation's hooks are installed; while it is empty no quest counts
    // as completed.
    static const char* (*completed_quests)();
};
