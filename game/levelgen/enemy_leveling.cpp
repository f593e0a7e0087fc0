// Enemy leveling.
#include "game/levelgen/enemy_leveling.h"

void EnemyLeveling::Initialize() {
    Load();
    initialized = true;
}

void EnemyLeveling::Load() { rows.Clear(); }

float EnemyLeveling::SetLevel(SOActor*, int32_t) { return 0.0f; }

float EnemyLeveling::LevelToPower(SOActor*, LevelGenerator*, float) { return 0.0f; }

float EnemyLeveling::ApplyRow(SOActor*, const EnemyLevelRow*) { return 0.0f; }

Array<EnemyLevelRow> EnemyLeveling::GetLevelRows(ActorType*, int32_t, bool) { return Array<EnemyLevelRow>(); }

String GetLevelStatName(int32_t) { return String(); }

void GetLevelStatColor(int32_t, float rgba[4]) {
    for (int i = 0; i < 4; i++) rgba[i] = 1.0f;
}
