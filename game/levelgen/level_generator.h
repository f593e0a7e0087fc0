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
    // "levelgenrandoinit %d", then the MT19937 seeding (the seed is kept beside the state) of
    // random and of scatter, from the same seed.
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
    // Tries of a generated level: a level that fails its check is built again from the next
    // seed of its retry sequence, up to this many times in all.
    static constexpr int32_t kGenerationAttempts = 8;
    // The seeds of one level's tries are this far apart, clear of the macro generator's own
    // runs from each (it tries seed, seed + 1, ...).
    static constexpr int32_t kRetrySeedStride = 1009;
    // Builds the level of the instructions into the stage (BuildLevel); a generated level
    // (procedural or on a layout) that fails CheckGeneratedLevel is built again from the seed
    // kRetrySeedStride further on, silently but for a log line, up to kGenerationAttempts
    // times; only the last try reports its failures as popups. The try kept is finished
    // (FinishLevel) with current.seed the level's own again (built_seed names the try's). The
    // same instructions give the same tries, so the same level.
    void GenerateAndEnter(Stage* stage, const LevelInstructions& instructions);
    // One try: its size, the layout or the macro plan, lights, fog and water, then
    // PlaceLevelContent (FinishLevel is left to the try that is kept).
    void BuildLevel(Stage* stage, const LevelInstructions& instructions);
    // A placement failure of the try being built: while another try may follow, a log line
    // (kept for the level's check); on the last one, the popup of the text.
    void ReportGenerationFailure(const char* text);
    // Fog, the per-actor and marker steps, prefabs and culling groups, end objects, the biome's
    // after-generation script, open cells, detailing, enemies, the missing-feature report and
    // the removal of the generation markers: PlaceLevelContent, then FinishLevel.
    void PopulateStage(Stage* stage);
    // Everything before the enemies: what a try's check looks at.
    void PlaceLevelContent(Stage* stage);
    // The enemies, the missing-feature report, the unused loot tips, the removal of the
    // generation markers and the actors' phases (AssignActorPhases).
    void FinishLevel(Stage* stage);
    // Every actor of the stage, in order, gets its animation and behaviour phase and its think
    // phase from scatter: the ones its creation drew come from generators other threads share,
    // and the same level must play the same.
    void AssignActorPhases(Stage* stage);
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
    // The level's second stream, seeded beside random: the enemies' spots in their locations,
    // decoration angles and tints, wall caps, immunities and the actors' phases. Kept apart so
    // those draws leave random's sequence (layout, prefabs, enemy kinds) as it is.
    MersenneTwister scatter;
    PrefabPlacer prefab_placer;
    EnemySpawner enemy_spawner;
    LevelGenerationDetailing detailing;
    MacroGenerator macro;
    bool retry_possible = false;    // another try follows when this one fails
    int32_t built_seed = 0;         // the seed of the try the last generated level was built from
    Array<String> generation_failures;  // what the try being built reported
    bool hard_level_chest_placed = false;  // the HARDLEVEL chest of this generation is placed
    EnemyLeveling enemy_leveling;
};
