// The enemy catalogue and the enemy step of level generation: the stage's enemy locations, the
// level's threat budget, the boss and the revenge target, packs of levelled enemies, and the
// level's related items handed to the strongest enemies as loot.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class ActorType;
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
    float ring_radius = 10.0f;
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
    // At engine start: the catalogue.
    void Initialize();
    // The enemy step of a generation.
    void PlaceEnemies(Stage* stage, LevelGenerator* generator);
    // The catalogue's types for a difficulty at a new-game level.
    Array<ActorType*> GetEnemyTypesForLevel(int32_t difficulty, int32_t new_game_level);
    // The boss of the level, or null.
    ActorType* ChooseBoss(const LevelInstructions& instructions);
    // A location of the kind ("BOSS", "REVENGE_TARGET", ...) or null.
    EnemyLocation* ChooseLocation(const char* kind, float threshold);
    // Gives the actor that many immunities.
    void AddImmunities(SOActor* actor, int32_t count);

    Array<EnemyLocationGroup> groups;
    Array<String> immunities;
    Array<ActorType*> enemy_types;
    Array<int32_t> boss_groups;
    Array<StageObjectHandle> spawned;
    bool initialized = false;
};

// The threat rules other parts reuse.
float GetEffectiveDifficulty(const LevelInstructions& instructions);
float GetLevelThreatDensity(const LevelInstructions& instructions);
float GetThreatDensity(int32_t player_count, float x);
