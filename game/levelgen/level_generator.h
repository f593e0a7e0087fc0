// The single level generator: the instructions of the level being generated or played, its
// random generator and the generation parts it owns. Other parts of the game read the current
// level (biome, difficulty, players, depth, placed features, seed, mode, layout) through it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "game/levelgen/layout_cache.h"
#include "game/levelgen/level_detailing.h"
#include "game/levelgen/enemy_leveling.h"
#include "game/levelgen/enemy_spawner.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/macro_generator.h"
#include "game/levelgen/prefab_placer.h"

class SOMarker;
class Stage;
class StageObject;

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

    // ---- The level creation pipeline (level_creation.cpp). ----
    // Builds the level of the instructions into the stage: its size, the layout or the macro
    // plan, lights, fog and water, then PopulateStage.
    void GenerateAndEnter(Stage* stage, const LevelInstructions& instructions);
    // Fog, the per-actor and marker steps, prefabs and culling groups, end objects, the biome's
    // after-generation script, open cells, detailing, enemies, the missing-feature report and
    // the removal of the generation markers.
    void PopulateStage(Stage* stage);
    // The ground, ambient light and the two lights of a procedural level.
    void SetUpLighting(Stage* stage);
    void ApplyBiomeFog(Stage* stage);
    int32_t CountOpenCells(Stage* stage);
    // Whether the players start in their graves: the tutorial is not done, the level is the
    // quest's first, or the stage asks for it.
    bool IsCryptStart(Stage* stage);
    // The marker the player of that index starts at; null when the stage has no markers.
    SOMarker* GetPlayerStartMarker(Stage* stage, int32_t player_index);
    // The treasure of a "treasure" marker: the treasure feature still required, else the level
    // modifier's or the loot module's treasure.
    void PlaceTreasure(Stage* stage, StageObject* marker);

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
