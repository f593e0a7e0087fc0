// The single level generator: the instructions of the level being generated or played, its
// random generator and the generation parts it owns. Other parts of the game read the current
// level (biome, difficulty, players, depth, placed features, seed, mode, layout) through it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "game/levelgen/layout_cache.h"
#include "game/levelgen/level_generation_stand_ins.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/macro_generator.h"
#include "game/levelgen/prefab_placer.h"

class LevelGenerator {
public:
    // The process's generator, built at static initialisation and destroyed at exit.
    static LevelGenerator& Get();

    LevelGenerator();
    LevelGenerator(const LevelGenerator&) = delete;
    LevelGenerator& operator=(const LevelGenerator&) = delete;

    // current becomes a copy of the given record (before a hand-made stage is loaded).
    void SetInstructions(const LevelInstructions& instructions);
    // current becomes a default record.
    void ResetInstructions();
    int32_t GetBaseDifficulty() const { return current.base_difficulty; }
    // Every seeding of random goes through here: the developer-mode debug print
    // "levelgenrandoinit %d", then the MT19937 seeding (the seed is kept beside the state).
    void SeedRandom(uint32_t seed);
    // n times: the last occurrence of the type in current's required_features moves to the
    // end of placed_features; a repetition that finds none does nothing.
    void MarkFeaturePlaced(int32_t type, int32_t n);
    // Once, after the engine start-up (the biome database is loaded before): the layout
    // cache, the prefabs, the enemy catalogue, the detailing and the enemy leveling, in order.
    void OnEngineOneTimeInitializationComplete();
    // The layout of a level: seeds random with the instructions' seed; with a stage_path, the
    // cache is loaded again and the layout of that path (or null) is the answer. Otherwise the
    // bag, when empty, is filled with the layouts matching the instructions, and one is drawn
    // out of it. With none the error "No layout found for instructions:..." is logged and the
    // fallback layout (or null when it is not cached either) is the answer.
    LayoutInfo* ChooseLayout(const LevelInstructions& instructions);
    // Empties the layout bag: the next choice refills it from its own instructions.
    void ResetLayoutBag() { layout_bag.Clear(); }

    LevelInstructions current;
    Array<LayoutInfo*> layout_bag;  // candidate layouts not yet used for current
    LayoutCache layout_cache;
    MersenneTwister random;         // seeded with 0 at construction
    PrefabPlacer prefab_placer;
    EnemySpawner enemy_spawner;
    LevelGenerationDetailing detailing;
    MacroGenerator macro;
    bool hard_level_chest_placed = false;  // the HARDLEVEL chest of this generation is placed
    EnemyLeveling enemy_leveling;
};
