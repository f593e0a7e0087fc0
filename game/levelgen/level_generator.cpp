// The level generator's state and its shared operations.
#include "game/levelgen/level_generator.h"

#include "engine/core/service_messages.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_random.h"

namespace {

LevelGenerator g_level_generator;

// Mixed into the level's seed for the scatter stream.
constexpr uint32_t kScatterSeedMix = 0x5bd1e995u;

}  // namespace

LevelGenerator& LevelGenerator::Get() { return g_level_generator; }

LevelGenerator::LevelGenerator() {
    random.Seed(0);
    scatter.Seed(kScatterSeedMix);
    macro.generator = this;
}

void LevelGenerator::SetInstructions(const LevelInstructions& instructions) { current = instructions; }

void LevelGenerator::ResetInstructions() { current = LevelInstructions(); }

void LevelGenerator::SeedRandom(uint32_t seed) {
    SERVICE_DEBUG("levelgenrandoinit %d", static_cast<int>(seed));
    random.Seed(seed);
    // A seed of its own, so that the two streams do not repeat each other's draws.
    scatter.Seed(seed ^ kScatterSeedMix);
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

LayoutInfo* LevelGenerator::ChooseLayout(const LevelInstructions& instructions) {
    SeedRandom(static_cast<uint32_t>(instructions.seed));
    if (!instructions.stage_path.IsEmpty()) {
        layout_cache.Load();
        return layout_cache.FindLayoutByPath(instructions.stage_path.c_str());
    }
    if (layout_bag.Count() == 0) layout_bag = layout_cache.FindLayouts(instructions);
    // A biome without layouts of its own has procedural levels only: nothing to look for.
    if (layout_bag.Count() == 0 && instructions.biome &&
        layout_cache.FindLayoutsOfBiome(instructions.biome->id.c_str()).Count() == 0) {
        SERVICE_DEBUG("biome %s has no layouts; its levels are procedural", instructions.biome->id.c_str());
        return nullptr;
    }
    if (layout_bag.Count() == 0) {
        const int32_t type = instructions.required_type;
        const char* type_name = type == LEVEL_LAYOUT_NORMAL ? "NORMAL" : (type == LEVEL_LAYOUT_BOSS ? "BOSS" : "NONE");
        SERVICE_LOG(2, "No layout found for instructions:\nbiome: %s\nbase_difficulty: %d\nlevel num: %d\nrequired type: %s",
                    instructions.biome ? instructions.biome->id.c_str() : "(null)",
                    static_cast<int>(instructions.base_difficulty), static_cast<int>(instructions.level_number), type_name);
        return layout_cache.FindLayoutByPath(LayoutCache::kFallbackLayout);
    }
    const int32_t index = LevelGenRandomIndex(&random, 0, layout_bag.Count());
    LayoutInfo* chosen = layout_bag[index];
    layout_bag.RemoveAt(index);
    return chosen;
}
