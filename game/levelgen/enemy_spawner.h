// The enemy catalogue and the enemy step of level generation: the stage's enemy locations, the
// level's threat budget, the boss and the revenge target, packs of levelled enemies, and the
// level's related items handed to the strongest enemies as loot.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class ActorType;
class Biome;
class KeyValueStore;
class LevelGenerator;
class SOActor;
class StageObject;
class Stage;
struct LevelInstructions;
struct PrefabLocation;

// One place where enemies spawn.
struct EnemyLocation {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float remaining_power = 0.0f;
    float assigned_power = 0.0f;
    float ring_radius = 10.0f;  // the marker's bounding radius; boss companions stand on this circle
    bool boss = false;
    bool revenge_target = false;
    StageObject* marker = nullptr;
    int32_t paste_group = -1;
    int32_t spawned_count = 0;
    PrefabLocation* prefab_location = nullptr;
};

// The locations that came with one pasted prefab; the layout's own share the group -1.
struct EnemyLocationGroup {
    int32_t paste_group = -1;
    Array<EnemyLocation> locations;
    Array<ActorType*> spawned_types;  // one entry per enemy spawned at any of its locations
};

class EnemySpawner {
public:
    // At engine start: the catalogue of the folder named by "ENEMY_DIR" and the immunity names.
    void Initialize();
    // The enemy step of a generation.
    void PlaceEnemies(Stage* stage, LevelGenerator* generator);
    // The catalogue's non-boss types for a difficulty at a new-game level (above 0 at most 5,
    // the same ones for every level of a quest). Also named GetAllowedEnemyTypes.
    Array<ActorType*> GetEnemyTypesForLevel(int32_t difficulty, int32_t new_game_level);
    // The boss of the level, or null (with a popup when the level has a biome).
    ActorType* ChooseBoss(const LevelInstructions& instructions);
    // A location of the kind ("boss", "revenge_target" or "" for plain ones) whose remaining
    // share of its power is at least the threshold, outside the boss groups; or null.
    EnemyLocation* ChooseLocation(const char* kind, float threshold);
    // Gives the actor that many of the immunity names, drawn with the process's rand.
    void AddImmunities(SOActor* actor, int32_t count);

    // ---- The steps, public for the tools and tests that drive them one at a time. ----
    void CollectLocations(Stage* stage);
    Array<EnemyLocation*> GetCandidateLocations(const char* kind, float threshold);
    Array<ActorType*> GetEnemyTypesForLocation(const EnemyLocation* location, bool strict);
    ActorType* ChooseEnemyType(const EnemyLocation* location);
    SOActor* SpawnEnemy(Stage* stage, ActorType* type, float x, float y, float z, const EnemyLocation* location);
    void SpawnRevengeTarget(Stage* stage, LevelGenerator* generator);
    void SpawnBoss(Stage* stage, LevelGenerator* generator);
    void MarkTarget(SOActor* actor, const char* name, LevelGenerator* generator);
    void DistributeLoot(LevelGenerator* generator);

    Array<EnemyLocationGroup> groups;
    Array<String> immunities;
    Array<ActorType*> enemy_types;
    Array<int32_t> boss_groups;
    Array<StageObjectHandle> spawned;
    bool initialized = false;
};

// Whether the stage's enemy locations offer a revenge-target placement (a marker whose
// "location_hint" holds "REVENGE_TARGET"), collected by a spawner of its own so the level
// generator's state stays as it is. The layout check before a save asks it.
bool HasRevengeTargetPlacement(Stage* stage);

// Whether the type may appear in the biome at the new-game level (see enemy_spawner.cpp).
bool IsEnemyTypeCompatible(const ActorType* type, const Biome* biome, int32_t new_game_level);
// The story's multipliers ("hitpoints_multiply", "damage_multiply",
// "shield_points_from_hp_multi") on a boss or revenge target.
void ApplyStoryMultipliers(SOActor* actor, const KeyValueStore* store, int32_t new_game_level);

// The threat rules other parts reuse.
float GetEffectiveDifficulty(const LevelInstructions& instructions);
float GetLevelThreatDensity(const LevelInstructions& instructions);
float GetThreatDensity(int32_t player_count, float x);
