// The biome database: loading the biome folder, lookups, unlocking and the current biome.
#include <gtest/gtest.h>

#include "engine/core/features.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

using levelgen_test::LevelGenTest;

class BiomeDatabaseTest : public LevelGenTest {
protected:
    void ProjectBiomes() {
        for (const char* id : {"dungeon", "sewers", "palace", "crypts"}) ProjectBiome(id);
    }
};

TEST_F(BiomeDatabaseTest, LoadsTheFolderSortedByMinDiff) {
    ProjectBiomes();
    ui_test::UIServices::Files()["stages/biomes/preview.jpg"] = "not a biome";
    BiomeDatabase::Load();
    EXPECT_EQ(DatabaseIds(), "dungeon crypts sewers palace");

    const Biome* sewers = BiomeDatabase::GetBiome("sewers");
    ASSERT_NE(sewers, nullptr);
    EXPECT_STREQ(sewers->file.c_str(), "stages/biomes/sewers.xml");
    EXPECT_STREQ(sewers->loading_art.c_str(), "images/checker.png");
    EXPECT_EQ(sewers->min_diff, 3);
    EXPECT_FLOAT_EQ(sewers->coin_drop_mul, 1.25f);
    EXPECT_STREQ(sewers->unlock_with_static_quest.c_str(), "quest_dungeon_end");
    EXPECT_EQ(sewers->key_values.GetKeyValueInteger("max_diff", 0), 7);
    EXPECT_EQ(sewers->fog_bitmap, &actor_test::Bitmaps().bitmaps["minimap/fog-white.png"]);
    EXPECT_EQ(sewers->minimap_start_icon, &actor_test::Bitmaps().bitmaps["minimap/hint_arrow.png"]);
    EXPECT_EQ(sewers->minimap_start_icon_graves, &actor_test::Bitmaps().bitmaps["minimap/exclamation.png"]);
    EXPECT_FALSE(sewers->disabled);
    EXPECT_TRUE(BiomeDatabase::GetBiome("crypts")->disabled);

    // Each biome holds its three bitmaps until the database is emptied.
    EXPECT_EQ(actor_test::Bitmaps().bitmaps["minimap/fog-white.png"].references, 4);
    BiomeDatabase::Clear();
    EXPECT_EQ(actor_test::Bitmaps().bitmaps["minimap/fog-white.png"].references, 0);
    EXPECT_EQ(BiomeDatabase::GetBiomeCount(), 0);
}

TEST_F(BiomeDatabaseTest, AFileWithoutDataGivesTheDefaults) {
    File("stages/biomes/bare.xml", "<root><array id=\"other\"/></root>");
    BiomeDatabase::Load();
    const Biome* bare = BiomeDatabase::GetBiome("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->min_diff, 0);
    EXPECT_FLOAT_EQ(bare->coin_drop_mul, 1.0f);
    EXPECT_EQ(bare->key_values.GetCount(), 0);
    EXPECT_FALSE(bare->disabled);
    EXPECT_TRUE(bare->loading_art.IsEmpty());
    EXPECT_EQ(bare->fog_bitmap, nullptr);
    EXPECT_TRUE(BiomeDatabase::IsBiomeUnlocked(bare));
}

TEST_F(BiomeDatabaseTest, AFolderOutsideThePathRulesLoadsNothing) {
    File("../stages/biomes/dungeon.xml", "<root><array id=\"data\"/></root>");
    Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"../stages/biomes\"/>");
    BiomeDatabase::Load();
    EXPECT_EQ(BiomeDatabase::GetBiomeCount(), 0);
}

TEST_F(BiomeDatabaseTest, UnknownIdsWarn) {
    ProjectBiomes();
    BiomeDatabase::Load();
    test_support::ClearMessages();
    EXPECT_TRUE(BiomeDatabase::HasBiome("palace"));
    EXPECT_FALSE(BiomeDatabase::HasBiome("swamp"));
    EXPECT_EQ(BiomeDatabase::GetBiome("Palace"), nullptr);
    EXPECT_FALSE(BiomeDatabase::HasBiome(nullptr));
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
              (std::vector<std::string>{"Invalid biome id swamp", "Invalid biome id Palace", "Invalid biome id (null)"}));
}

TEST_F(BiomeDatabaseTest, ADisabledBiomeIsLoadedButLocked) {
    struct Case {
        const char* features;
        bool enable_all;
        bool unlocked;
    };
    const Case cases[] = {
        {"--features ", false, false},
        {"--features FORCE_ENABLE_crypts", false, true},
        {"--features FORCE_ENABLE_sewers", false, false},
        {"--features ", true, true},
    };
    for (const Case& c : cases) {
        DRI_ReadCommandLineOptions(c.features);
        ProjectBiomes();
        BiomeDatabase::Load();
        if (c.enable_all) BiomeDatabase::EnableAllBiomes();
        const Biome* crypts = BiomeDatabase::GetBiome("crypts");
        ASSERT_NE(crypts, nullptr) << c.features;
        EXPECT_EQ(BiomeDatabase::IsBiomeUnlocked(crypts), c.unlocked) << c.features << " " << c.enable_all;
        Array<Biome*> unlocked;
        BiomeDatabase::GetBiomes(&unlocked, false);
        EXPECT_EQ(Ids(unlocked), c.unlocked ? "dungeon crypts" : "dungeon") << c.features;
        BiomeDatabase::Clear();
    }
}

TEST_F(BiomeDatabaseTest, UnlockingIsASubstringOfTheCompletedQuests) {
    ProjectBiomes();
    BiomeDatabase::Load();
    struct Case {
        const char* completed;
        const char* unlocked;
        int32_t last_max_diff;  // of the last unlocked biome
    };
    const Case cases[] = {
        {"", "dungeon", 4},
        {"quest_dungeon", "dungeon", 4},
        {"quest_dungeon_end", "dungeon sewers", 7},
        {"quest_dungeon_end_hard,quest_sewers_end", "dungeon sewers palace", 10},  // inside a longer name
        {"xquest_sewers_endx", "dungeon palace", 10},
    };
    for (const Case& c : cases) {
        levelgen_test::CompletedQuests() = c.completed;
        Array<Biome*> listed;
        BiomeDatabase::GetBiomes(&listed, false);
        EXPECT_EQ(Ids(listed), c.unlocked) << c.completed;
        // GetUnlockedBiomes filters the whole list, also what it held before.
        Array<Biome*> filtered;
        filtered.Add(BiomeDatabase::GetBiome("crypts"));
        BiomeDatabase::GetUnlockedBiomes(&filtered);
        EXPECT_EQ(Ids(filtered), c.unlocked) << c.completed;
        EXPECT_EQ(BiomeDatabase::CountUnlockedBiomes(), filtered.Count()) << c.completed;
        // The combat tables read the unlocked biomes' ranges by index.
        EXPECT_EQ(BiomeDatabase::GetUnlockedBiomeInteger(filtered.Count() - 1, "max_diff", -1), c.last_max_diff)
            << c.completed;
        EXPECT_EQ(BiomeDatabase::GetUnlockedBiomeInteger(filtered.Count(), "max_diff", -1), -1) << c.completed;
    }
    // Without a world state no quest is completed.
    BiomeDatabase::completed_quests = nullptr;
    EXPECT_EQ(BiomeDatabase::CountUnlockedBiomes(), 1);
}

TEST_F(BiomeDatabaseTest, TheCurrentBiome) {
    ProjectBiomes();
    BiomeDatabase::Load();
    Biome* palace = BiomeDatabase::GetBiome("palace");
    struct Case {
        Biome* instructed;
        const char* stage_path;
        const char* expected;  // null: no biome
    };
    const Case cases[] = {
        {palace, "stages/biomes/sewers/level-a.xml", "palace"},
        {nullptr, "stages/biomes/sewers/level-a.xml", "sewers"},
        {nullptr, "stages/biomes/crypts/deep/level-b.xml", "crypts"},
        {nullptr, "stages/test-arena.xml", "dungeon"},
        {nullptr, "", "dungeon"},
        {nullptr, "stages/biomes/swamp/level-c.xml", nullptr},
    };
    for (const Case& c : cases) {
        LevelGenerator::Get().current.biome = c.instructed;
        stage_.filename = c.stage_path;
        test_support::ClearMessages();
        const Biome* current = BiomeDatabase::GetCurrentBiome();
        if (!c.expected) {
            EXPECT_EQ(current, nullptr) << c.stage_path;
            EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
                      (std::vector<std::string>{"Invalid biome id swamp"}));
            EXPECT_STREQ(BiomeDatabase::GetCurrentBiomeId(), "dungeon");
            continue;
        }
        ASSERT_NE(current, nullptr) << c.stage_path;
        EXPECT_STREQ(current->id.c_str(), c.expected) << c.stage_path;
        EXPECT_STREQ(BiomeDatabase::GetCurrentBiomeId(), c.expected) << c.stage_path;
    }
    stage_.filename = "";
}

}  // namespace
