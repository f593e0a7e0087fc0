// The level generator's state and its shared operations.
#include "game/levelgen/level_generator.h"

#include "engine/core/service_messages.h"

namespace {

LevelGenerator g_level_generator;

}  // namespace

LevelGenerator& LevelGenerator::Get() { return g_level_generator; }

LevelGenerator::LevelGenerator() { random.Seed(0); }

void LevelGenerator::SetInstructions(const LevelInstructions& instructions) { current = instructions; }

void LevelGenerator::ResetInstructions() { current = LevelInstructions(); }

void LevelGenerator::SeedRandom(uint32_t seed) {
    SERVICE_DEBUG("levelgenrandoinit %d", static_cast<int>(seed));
    random.Seed(seed);
}

void LevelGenerator::MarkFeaturePlaced(int32_t type, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        Array<int32_t>& required = current.required_features;
        int32_t found = -1;
        for (int32_t j = required.Count() - 1; j >= 0; j--) {
            if (required[j] == type) {
                found = j;
                break;
            }
        }
        if (found < 0) continue;
        required.RemoveAt(found);
        current.placed_features.Add(type);
    }
}

void LevelGenerator::OnEngineOneTimeInitializationComplete() {
    layout_cache.Load();
    prefab_placer.GatherPrefabs();
    enemy_spawner.Initialize();
    detailing.OnEngineOneTimeInitializationComplete();
    enemy_leveling.Initialize();
}
