// The enemy catalogue and spawning.
#include "game/levelgen/enemy_spawner.h"

void EnemySpawner::Initialize() { initialized = true; }

void EnemySpawner::PlaceEnemies(Stage*, LevelGenerator*) {}

Array<ActorType*> EnemySpawner::GetEnemyTypesForLevel(int32_t, int32_t) { return enemy_types; }

ActorType* EnemySpawner::ChooseBoss(const LevelInstructions&) { return nullptr; }

EnemyLocation* EnemySpawner::ChooseLocation(const char*, float) { return nullptr; }

void EnemySpawner::AddImmunities(SOActor*, int32_t) {}

float GetEffectiveDifficulty(const LevelInstructions&) { return 0.0f; }

float GetLevelThreatDensity(const LevelInstructions&) { return 0.0f; }

float GetThreatDensity(int32_t, float) { return 0.0f; }
