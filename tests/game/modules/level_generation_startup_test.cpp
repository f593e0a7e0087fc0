// The game's start-up loading (and shutdown unloading) of level generation's data with the project's biomes and layouts,
// and the new-game module's answers over those biomes.
#include <gtest/gtest.h>

#include "framework/actors/actor_combat.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/level_generation_startup.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

class LevelGenerationStartupTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        saved_combat_ = GetCombatServices();
        for (const char* id : {"dungeon", "sewers", "palace", "crypts"}) ProjectBiome(id);
        for (const char* layout : levelgen_test::kProjectLayouts) {
            ui_test::UIServices::Files()[layout] = ProjectResource(layout);
        }
        ui_test::UIServices::Files()[LayoutCache::kCacheFile] = ProjectResource("layoutcache.xml");
    }
    void TearDown() override {
        GetCombatServices() = saved_combat_;
        // Without its file and without biomes the layout cache loads empty again.
        ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
        BiomeDatabase::Clear();
        LevelGenerator::Get().layout_cache.Load();
        LevelGenTest::TearDown();
    }
    CombatServices saved_combat_;
};

TEST_F(LevelGenerationStartupTest, TheBiomesLoadAndAnswerCombatThenTheGeneratorReadsTheLayoutCache) {
    LoadBiomesAndLayouts();
    // The project's biomes by min_diff; crypts is disabled in the main game.
    EXPECT_EQ("dungeon crypts sewers palace", DatabaseIds());
    CombatServices& combat = GetCombatServices();
    ASSERT_NE(nullptr, combat.unlocked_biome_count);
    ASSERT_NE(nullptr, combat.unlocked_biome_integer);
    // The unlocked biomes follow the completed quests: sewers opens after the dungeon's quest,
    // palace after the sewers'.
    const struct {
        const char* completed;
        int32_t count;
        int32_t last_max_diff;  // max_diff of the last unlocked biome
    } kCases[] = {
        {"", 1, 4},
        {"quest_dungeon_end", 2, 7},
        {"quest_dungeon_end,quest_sewers_end", 3, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.completed);
        levelgen_test::CompletedQuests() = c.completed;
        EXPECT_EQ(c.count, combat.unlocked_biome_count());
        EXPECT_EQ(1, combat.unlocked_biome_integer(0, "min_diff", -1));
        EXPECT_EQ(c.last_max_diff, combat.unlocked_biome_integer(c.count - 1, "max_diff", -1));
        EXPECT_EQ(-1, combat.unlocked_biome_integer(c.count, "max_diff", -1));
        EXPECT_EQ(-1, combat.unlocked_biome_integer(0, "no_such_key", -1));
    }

    LevelGenerationStart();
    LevelGenerator& generator = LevelGenerator::Get();
    EXPECT_EQ(7, generator.layout_cache.GetCount());
    EXPECT_NE(nullptr, generator.layout_cache.FindLayoutByPath(LayoutCache::kFallbackLayout));
    EXPECT_TRUE(generator.prefab_placer.gathered);

    // The shutdown lets go of every biome: the level's, combat's and the database's.
    generator.current.biome = BiomeDatabase::GetBiome("dungeon");
    UnloadBiomesAndLayouts();
    EXPECT_EQ(0, BiomeDatabase::GetBiomeCount());
    EXPECT_EQ(nullptr, generator.current.biome);
    EXPECT_EQ(nullptr, combat.unlocked_biome_count);
    EXPECT_EQ(nullptr, combat.unlocked_biome_integer);
}

TEST_F(LevelGenerationStartupTest, TheNewGameModuleRaisesDifficultyByTheGamesSpanAndAddsNoLevels) {
    LoadBiomesAndLayouts();
    // The game's span is palace's max_diff 10 less dungeon's min_diff 1.
    const struct {
        int32_t level;
        float difficulty, expected;
    } kCases[] = {
        {0, 3.0f, 3.0f}, {1, 3.0f, 7.5f}, {2, 3.0f, 12.0f}, {3, 2.5f, 16.0f},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.expected, GloomkinModuleNewGame::ScaleDifficulty(c.level, BiomeDatabase::GetBiome("sewers"), c.difficulty))
            << c.level;
        EXPECT_EQ(0, GloomkinModuleNewGame::GetExtraQuestLength(c.level)) << c.level;
    }
}

}  // namespace
