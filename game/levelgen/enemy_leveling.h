// Enemy leveling: per enemy type and level, multipliers (hit points, damage, attack speed,
// shields) and the threat an enemy of that level is worth, read from "enemy-leveling.xml" with
// the missing low levels interpolated; setting an enemy to a level, or to the level whose threat
// best matches a wanted threat.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorType;
class LevelGenerator;
class SOActor;

// One level of one actor type.
struct EnemyLevelRow {
    ActorType* actor_type = nullptr;
    float attack_speed_multiply = 1.0f;
    float threat_value = 0.0f;  // 0: the type's own threat
    float hit_points_multiply = 1.0f;
    float damage_multiply = 1.0f;
    float shield_multiply = 0.0f;  // shield points as a multiple of the type's base hit points
    float shield_points = 0.0f;
    int32_t level = 0;
    bool valid = false;
    bool default_mod = false;  // used when the wanted threat does not exceed the type's own
    int32_t min_diff = 0;      // lowest base difficulty at which the row may be chosen by threat
};

class EnemyLeveling {
public:
    // At engine start: the table.
    void Initialize();
    // Rebuilds rows from the file.
    void Load();
    // Sets the enemy to the level; answers its power.
    float SetLevel(SOActor* actor, int32_t level);
    // Sets the enemy to the row whose threat best matches the wanted threat; answers its power.
    float LevelToPower(SOActor* actor, LevelGenerator* generator, float wanted_threat);
    // Applies the row (none: the base values); answers the power.
    float ApplyRow(SOActor* actor, const EnemyLevelRow* row);
    // Up to count rows of the type (with its base row first when asked), copied.
    Array<EnemyLevelRow> GetLevelRows(ActorType* type, int32_t count, bool with_base_row);

    Array<EnemyLevelRow> rows;
    bool initialized = false;
};

// The charted values' names and colours for the enemy encyclopedia.
String GetLevelStatName(int32_t index);
void GetLevelStatColor(int32_t index, float rgba[4]);
