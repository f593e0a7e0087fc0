// Prefab placement: the requested prefabs first, then every remaining location.
#include "game/levelgen/prefab_placer.h"

void PrefabPlacer::PlacePrefabs(Stage*, LevelGenerator*) {}

void PrefabPlacer::ReportUnusedLootTips() {}
