// The layout cache and the layout choice: the cache file and the scan, lookups, the layout
// bag, the fallback, reloads under held records and the refreshed entry of a saved layout.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/features.h"
#include "engine/data/data_manager.h"
#include "game/levelgen/layout_cache.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

using levelgen_test::LevelGenTest;

const char kHall[] = "stages/biomes/dungeon/layouts/30x24-hall.xml";
const char kSimple[] = "stages/biomes/dungeon/layouts/46x30-simple.xml";

std::string Describe(const LayoutInfo& info) {
    return std::string(info.path.c_str()) + " " + info.theme_id.c_str() + " class " +
           std::to_string(info.layout_class) + " " + std::to_string(info.width) + "x" + std::to_string(info.height) +
           " ambient " + std::to_string(info.ambient_r) + "," + std::to_string(info.ambient_g) + "," +
           std::to_string(info.ambient_b) + " levels " + std::to_string(info.min_level) + ".." +
           std::to_string(info.max_level) + " diffs " + std::to_string(info.min_diff_level) + ".." +
           std::to_string(info.max_diff_level);
}

std::string Paths(const Array<LayoutInfo*>& layouts) {
    std::string paths;
    for (const LayoutInfo* info : layouts) paths += (paths.empty() ? "" : " ") + std::string(info->path.c_str());
    return paths;
}

class LayoutCacheTest : public LevelGenTest {
protected:
    LevelInstructions Instructions(const char* biome, int32_t level, int32_t difficulty, int32_t type, int32_t seed) {
        LevelInstructions instructions;
        instructions.biome = biome ? BiomeDatabase::GetBiome(biome) : nullptr;
        instructions.level_number = level;
        instructions.base_difficulty = difficulty;
        instructions.required_type = type;
        instructions.seed = seed;
        return instructions;
    }
};

TEST_F(LayoutCacheTest, TheProjectCacheFileAgreesWithTheScanExceptTheMaxLevelDefaults) {
    ProjectContent(true);
    LayoutCache from_file;
    from_file.Load();
    ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
    LayoutCache scanned;
    scanned.Load();

    ASSERT_EQ(scanned.GetCount(), 7);
    ASSERT_EQ(from_file.GetCount(), scanned.GetCount());
    int defaulted = 0;
    for (int i = 0; i < scanned.GetCount(); i++) {
        LayoutInfo expected = *scanned.GetAt(i);
        // A layout without max_level serves every level; the cache file's node without it, 9999.
        if (expected.max_level == 9999999) {
            expected.max_level = 9999;
            defaulted++;
        }
        EXPECT_EQ(Describe(*from_file.GetAt(i)), Describe(expected));
    }
    EXPECT_EQ(defaulted, 4);
    // Scan order: biomes by min_diff (crypts has no layouts), files by name.
    EXPECT_EQ(Paths(scanned.FindLayoutsOfBiome("dungeon")),
              "stages/biomes/dungeon/layouts/30x24-hall.xml stages/biomes/dungeon/layouts/40x40-boss.xml "
              "stages/biomes/dungeon/layouts/46x30-simple.xml");
    EXPECT_EQ(Describe(*scanned.GetAt(0)),
              std::string(kHall) + " dungeon class 1 30.000000x24.000000 ambient 0.250000,0.250000,0.300000 "
                                   "levels 1..20 diffs 1..4");

    // The product feature SKIP_CACHES scans although the file exists.
    ui_test::UIServices::Files()[LayoutCache::kCacheFile] = "<root><array id=\"LAYOUTS\"><node id=\"x\"/></array></root>";
    DRI_ReadCommandLineOptions("--features SKIP_CACHES");
    LayoutCache skipping;
    skipping.Load();
    DRI_ReadCommandLineOptions("--features ");
    EXPECT_EQ(skipping.GetCount(), 7);
    from_file.Load();
    EXPECT_EQ(from_file.GetCount(), 1);
}

TEST_F(LayoutCacheTest, CacheNodesAndLayoutFilesFallBackToTheirDefaults) {
    const std::string long_part(64, '7');
    struct Case {
        std::string attributes;
        std::string expected;
    };
    const Case cases[] = {
        {"", "p  class 1 0.000000x0.000000 ambient 0.000000,0.000000,0.000000 levels 0..9999 diffs 0..9999"},
        {"size=\"12-7\" ambient_light=\"0.50-0.25\" layout_class=\"MINI_BOSS\" theme_id=\"sewers\"",
         "p sewers class 2 12.000000x7.000000 ambient 0.500000,0.250000,0.000000 levels 0..9999 diffs 0..9999"},
        {"size=\"" + long_part + "-5\" layout_class=\"ENDLESS_CHALLENGE\" max_level=\"3\" min_diff_level=\"2\"",
         "p  class 4 0.000000x5.000000 ambient 0.000000,0.000000,0.000000 levels 0..3 diffs 2..9999"},
        {"size=\"9\" layout_class=\"CHALLENGE \"", "p  class 1 9.000000x0.000000 ambient 0.000000,0.000000,0.000000 "
                                                  "levels 0..9999 diffs 0..9999"},
    };
    for (const Case& c : cases) {
        File(LayoutCache::kCacheFile, "<root><array id=\"LAYOUTS\"><node id=\"p\" " + c.attributes + "/></array></root>");
        LayoutCache cache;
        cache.Load();
        ASSERT_EQ(cache.GetCount(), 1) << c.attributes;
        EXPECT_EQ(Describe(*cache.GetAt(0)), c.expected) << c.attributes;
    }

    // A layout file without INFO: green ambient 1, the widest ranges, the biome from its path.
    File("stages/biomes/sewers/layouts/bare.xml", "<root><array id=\"OTHER\"/></root>");
    File("a/b.xml", "<root><array id=\"INFO\"><node id=\"key_values\" key.STRING.layout_class=\"MINI_BOSS\"/></array></root>");
    LayoutCache cache;
    cache.AddLayoutFromFile("stages/biomes/sewers/layouts/bare.xml");
    cache.AddLayoutFromFile("a/b.xml");
    EXPECT_EQ(Describe(*cache.GetAt(0)), "stages/biomes/sewers/layouts/bare.xml sewers class 1 0.000000x0.000000 "
                                         "ambient 0.000000,1.000000,0.000000 levels 0..9999999 diffs 0..9999999");
    EXPECT_EQ(Describe(*cache.GetAt(1)), "a/b.xml  class 2 0.000000x0.000000 ambient 0.000000,1.000000,0.000000 "
                                         "levels 0..9999999 diffs 0..9999999");
}

TEST_F(LayoutCacheTest, LayoutClassTexts) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"BOSS", LEVEL_LAYOUT_BOSS},       {"MINI_BOSS", LEVEL_LAYOUT_BOSS},
        {"BOSSY", LEVEL_LAYOUT_BOSS},      {"CHALLENGE", LEVEL_LAYOUT_CHALLENGE},
        {"ENDLESS_CHALLENGE", LEVEL_LAYOUT_ENDLESS_CHALLENGE},
        {"CHALLENGE2", LEVEL_LAYOUT_NORMAL}, {"boss", LEVEL_LAYOUT_NORMAL},
        {"", LEVEL_LAYOUT_NORMAL},         {nullptr, LEVEL_LAYOUT_NORMAL},
    };
    for (const auto& c : cases) EXPECT_EQ(LayoutCache::ParseLayoutClass(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST_F(LayoutCacheTest, APathScannedTwiceIsKeptOnceTheLaterAtTheEnd) {
    ProjectContent(false);
    LayoutCache cache;
    cache.Load();
    const LayoutInfo* first = cache.FindLayoutByPath(kHall);
    ASSERT_EQ(first, cache.GetAt(0));
    File(kHall, "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"31\"/></array></root>");
    cache.AddLayoutFromFile(kHall);
    ASSERT_EQ(cache.GetCount(), 7);
    EXPECT_EQ(cache.FindLayoutsOfBiome("dungeon").Count(), 3);
    EXPECT_STREQ(cache.GetAt(6)->path.c_str(), kHall);
    EXPECT_EQ(cache.GetAt(6)->width, 31.0f);
    EXPECT_EQ(cache.GetAt(6)->max_diff_level, 9999999);
    EXPECT_STRNE(cache.GetAt(0)->path.c_str(), kHall);
}

TEST_F(LayoutCacheTest, FindLayoutsFiltersByBiomeLevelDifficultyAndClass) {
    ProjectContent(true);
    LayoutCache cache;
    cache.Load();
    struct Case {
        const char* biome;
        int32_t level, difficulty, type;
        const char* expected;
    };
    const Case cases[] = {
        {"dungeon", 1, 1, LEVEL_LAYOUT_NORMAL, "stages/biomes/dungeon/layouts/30x24-hall.xml "
                                               "stages/biomes/dungeon/layouts/46x30-simple.xml"},
        {"dungeon", 21, 1, LEVEL_LAYOUT_NORMAL, "stages/biomes/dungeon/layouts/46x30-simple.xml"},
        {"dungeon", 1, 5, LEVEL_LAYOUT_NORMAL, "stages/biomes/dungeon/layouts/46x30-simple.xml"},
        {"dungeon", 10000, 1, LEVEL_LAYOUT_NORMAL, ""},
        {"dungeon", 2, 1, LEVEL_LAYOUT_BOSS, "stages/biomes/dungeon/layouts/40x40-boss.xml"},
        {"dungeon", 1, 1, LEVEL_LAYOUT_BOSS, ""},
        {"sewers", 0, 7, LEVEL_LAYOUT_NORMAL, "stages/biomes/sewers/layouts/36x28-pipes.xml"},
        {"sewers", 0, 8, LEVEL_LAYOUT_NORMAL, ""},
        {"sewers", 50, 1, LEVEL_LAYOUT_CHALLENGE, "stages/biomes/sewers/layouts/32x32-challenge.xml"},
        {"palace", 99, 1, LEVEL_LAYOUT_BOSS, "stages/biomes/palace/layouts/48x36-throne.xml"},
        {"crypts", 0, 1, LEVEL_LAYOUT_NORMAL, ""},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        const Array<LayoutInfo*> found = cache.FindLayouts(Instructions(c.biome, c.level, c.difficulty, c.type, 0));
        EXPECT_EQ(Paths(found), c.expected) << c.biome << " " << c.level << " " << c.difficulty << " " << c.type;
        EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kLog, 1).empty());
    }
    // A biome the database does not hold (or none) finds nothing, with the warning.
    LevelInstructions unknown = Instructions("dungeon", 1, 1, LEVEL_LAYOUT_NORMAL, 0);
    unknown.biome = nullptr;
    test_support::ClearMessages();
    EXPECT_EQ(cache.FindLayouts(unknown).Count(), 0);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
              std::vector<std::string>{"Invalid biome id (null)"});
}

TEST_F(LayoutCacheTest, TheBagNeverRepeatsWhileItLastsAndRefillsOnlyWhenEmpty) {
    ProjectContent(true);
    for (int32_t seed : {1, 2, 3, 77, 1000}) {
        LevelGenerator generator;
        generator.layout_cache.Load();
        const LevelInstructions dungeon = Instructions("dungeon", 1, 1, LEVEL_LAYOUT_NORMAL, seed);
        std::set<LayoutInfo*> drawn;
        drawn.insert(generator.ChooseLayout(dungeon));
        EXPECT_EQ(generator.layout_bag.Count(), 1);
        // Other instructions still draw from the bag the first ones filled.
        drawn.insert(generator.ChooseLayout(Instructions("palace", 5, 9, LEVEL_LAYOUT_NORMAL, seed + 1)));
        EXPECT_EQ(drawn, (std::set<LayoutInfo*>{generator.layout_cache.FindLayoutByPath(kHall),
                                                generator.layout_cache.FindLayoutByPath(kSimple)}))
            << seed;
        // Empty: the next choice fills it from its own instructions.
        EXPECT_EQ(generator.layout_bag.Count(), 0);
        EXPECT_STREQ(generator.ChooseLayout(Instructions("palace", 5, 9, LEVEL_LAYOUT_NORMAL, seed))->path.c_str(),
                     "stages/biomes/palace/layouts/44x30-court.xml");
        generator.ChooseLayout(dungeon);
        generator.ResetLayoutBag();
        EXPECT_EQ(generator.layout_bag.Count(), 0);
    }
}

TEST_F(LayoutCacheTest, NoMatchLogsTheInstructionsAndTakesTheFallback) {
    ProjectContent(true);
    LevelGenerator generator;
    generator.layout_cache.Load();
    struct Case {
        int32_t type;
        const char* type_name;
    };
    for (const Case& c : {Case{LEVEL_LAYOUT_NORMAL, "NORMAL"}, Case{LEVEL_LAYOUT_BOSS, "BOSS"},
                          Case{LEVEL_LAYOUT_ENDLESS_CHALLENGE, "NONE"}}) {
        test_support::ClearMessages();
        LayoutInfo* chosen = generator.ChooseLayout(Instructions("sewers", 4, 12, c.type, 5));
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen->path.c_str(), LayoutCache::kFallbackLayout);
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 2),
                  std::vector<std::string>{std::string("No layout found for instructions:\nbiome: sewers\n"
                                                       "base_difficulty: 12\nlevel num: 4\nrequired type: ") +
                                           c.type_name});
    }
    // A biome without layouts of its own (the crypts) has procedural levels only: no layout is
    // looked for, so neither the error nor the fallback comes.
    test_support::ClearMessages();
    EXPECT_EQ(generator.ChooseLayout(Instructions("crypts", 4, 3, LEVEL_LAYOUT_NORMAL, 5)), nullptr);
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kLog, 2).empty());
    // Without the fallback in the cache the level gets no layout.
    File(LayoutCache::kCacheFile, "<root><array id=\"LAYOUTS\"/></root>");
    generator.layout_cache.Load();
    EXPECT_EQ(generator.ChooseLayout(Instructions("sewers", 4, 12, LEVEL_LAYOUT_NORMAL, 5)), nullptr);
}

TEST_F(LayoutCacheTest, AStagePathReloadsTheCacheAndTakesThatLayout) {
    ProjectContent(true);
    LevelGenerator generator;
    LevelInstructions instructions = Instructions("dungeon", 1, 1, LEVEL_LAYOUT_NORMAL, 3);
    instructions.stage_path = "stages/biomes/palace/layouts/48x36-throne.xml";
    LayoutInfo* chosen = generator.ChooseLayout(instructions);
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->path.c_str(), "stages/biomes/palace/layouts/48x36-throne.xml");
    EXPECT_EQ(generator.layout_cache.GetCount(), 7);
    EXPECT_EQ(generator.layout_bag.Count(), 0);
    instructions.stage_path = "stages/biomes/palace/layouts/48x36-thron.xml";
    EXPECT_EQ(generator.ChooseLayout(instructions), nullptr);
}

// A reload used to free every record while level instructions and the layout bag still
// pointed at them. Records of the same path keep their address; records no longer cached stay
// alive (and are no longer found).
TEST_F(LayoutCacheTest, AReloadKeepsTheRecordsInstructionsAndTheBagPointAt) {
    ProjectContent(true);
    LevelGenerator generator;
    generator.layout_cache.Load();
    LevelInstructions level = Instructions("dungeon", 1, 1, LEVEL_LAYOUT_NORMAL, 9);
    level.layout = generator.ChooseLayout(level);
    ASSERT_NE(level.layout, nullptr);
    ASSERT_EQ(generator.layout_bag.Count(), 1);
    LayoutInfo* in_bag = generator.layout_bag[0];
    const std::string chosen_path = level.layout->path.c_str();
    const std::string bag_path = in_bag->path.c_str();

    struct Reload {
        const char* name;
        bool cache_file;
    };
    for (const Reload& reload : {Reload{"scan", false}, Reload{"cache file", true}, Reload{"again", true}}) {
        if (!reload.cache_file) ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
        else ui_test::UIServices::Files()[LayoutCache::kCacheFile] = ProjectResource("layoutcache.xml");
        generator.layout_cache.Load();
        EXPECT_EQ(generator.layout_cache.FindLayoutByPath(chosen_path.c_str()), level.layout) << reload.name;
        EXPECT_EQ(generator.layout_cache.FindLayoutByPath(bag_path.c_str()), in_bag) << reload.name;
        EXPECT_EQ(level.layout->path.c_str(), chosen_path) << reload.name;
        EXPECT_EQ(in_bag->theme_id.c_str(), std::string("dungeon")) << reload.name;
    }

    // A cache without the held layouts: the records stay readable, and come back with their path.
    File(LayoutCache::kCacheFile, "<root><array id=\"LAYOUTS\"/></root>");
    generator.layout_cache.Load();
    EXPECT_EQ(generator.layout_cache.GetCount(), 0);
    EXPECT_EQ(level.layout->path.c_str(), chosen_path);
    EXPECT_EQ(generator.ChooseLayout(level), in_bag);
    ui_test::UIServices::Files()[LayoutCache::kCacheFile] = ProjectResource("layoutcache.xml");
    generator.layout_cache.Load();
    EXPECT_EQ(generator.layout_cache.FindLayoutByPath(chosen_path.c_str()), level.layout);
}

TEST_F(LayoutCacheTest, ASavedLayoutRefreshesItsEntryInTheCacheFile) {
    ProjectContent(true);
    const char kNew[] = "stages/biomes/palace/layouts/50x20-gallery.xml";
    const char kCourt[] = "stages/biomes/palace/layouts/44x30-court.xml";
    const char kFile[] = "res://layoutcache.xml";
    LayoutCache cache;
    cache.Load();
    LayoutInfo* court = cache.FindLayoutByPath(kCourt);

    struct Case {
        const char* path;
        int32_t width, height;
        const char* keys;
        std::string record;
    };
    const Case cases[] = {
        {kNew, 50, 20, "key.STRING.layout_class=\"BOSS\" key.INTEGER.max_level=\"40\"",
         std::string(kNew) + " palace class 2 50.000000x20.000000 ambient 0.500000,0.250000,0.750000 levels 0..40 "
                             "diffs 0..9999999"},
        {kCourt, 44, 32, "key.INTEGER.min_diff_level=\"7\"",
         std::string(kCourt) + " palace class 1 44.000000x32.000000 ambient 0.500000,0.250000,0.750000 levels "
                               "0..9999999 diffs 7..9999999"},
    };
    for (const Case& c : cases) {
        stage_.Initialize(c.width, c.height, false, 2);
        stage_.SetAmbientLight(0.5f, 0.25f, 0.75f);
        DMDatabase keys;
        const std::string text = std::string("<root><array id=\"k\"><node id=\"key_values\" ") + c.keys + "/></array></root>";
        ASSERT_TRUE(keys.LoadFromMemory(text.data(), text.size()));
        stage_.key_values.Clear();
        stage_.key_values.ReadFromNode(keys.FindNode("k", "key_values"));
        ASSERT_TRUE(cache.UpdateEntry(c.path, &stage_, kFile)) << c.path;

        // The running cache and the file read back give the record a scan of the saved stage gives.
        EXPECT_EQ(Describe(*cache.GetAt(cache.GetCount() - 1)), c.record);
        LayoutCache reread;
        reread.Load();
        const LayoutInfo* entry = reread.FindLayoutByPath(c.path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Describe(*entry), c.record);
    }
    EXPECT_EQ(cache.FindLayoutByPath(kCourt), court);
    DMDatabase written;
    ASSERT_TRUE(written.Load(kFile));
    EXPECT_EQ(written.GetNodeCount("LAYOUTS"), 8);
    EXPECT_STREQ(written.GetNodeValue("LAYOUTS", kNew, "size"), "50-20");
    EXPECT_STREQ(written.GetNodeValue("LAYOUTS", kNew, "ambient_light"), "0.50-0.25-0.75");
    EXPECT_STREQ(written.GetNodeValue("LAYOUTS", kNew, "layout_class"), "BOSS");
    EXPECT_STREQ(written.GetNodeValue("LAYOUTS", kHall, "max_level"), "20");

    // A cache file that cannot be written is reported and left as it was.
    const std::string before = ui_test::UIServices::Files()[kFile];
    test_support::MemoryFiles().read_only = true;
    test_support::ClearMessages();
    EXPECT_FALSE(cache.UpdateEntry(kNew, &stage_, kFile));
    test_support::MemoryFiles().read_only = false;
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup),
              std::vector<std::string>{"Layout cache 'res://layoutcache.xml' could not be written."});
    EXPECT_EQ(ui_test::UIServices::Files()[kFile], before);
}

TEST_F(LayoutCacheTest, TheOneTimeSetUpLoadsTheLayoutCache) {
    ProjectContent(true);
    LevelGenerator generator;
    generator.OnEngineOneTimeInitializationComplete();
    EXPECT_EQ(generator.layout_cache.GetCount(), 7);
    EXPECT_NE(generator.layout_cache.FindLayoutByPath(LayoutCache::kFallbackLayout), nullptr);
}

// The program's file system maps res:// to the content folder (res/ of the project, beside
// the executable): the cache file is read from res/layoutcache.xml and the paths it names open
// through the search path "res://".
class LayoutCacheFileSystemTest : public fs_test::FileSystemTest {
protected:
    static bool NoFeature(const char*) { return false; }
};

TEST_F(LayoutCacheFileSystemTest, TheCacheFileIsReadFromTheContentFolder) {
    engine_->Set(&dr_api_t::DR_ProductFeatureExists, NoFeature);
    DR_FileSystem_AddSearchPath("res://", false);
    fs_test::WriteNative(res + "/layoutcache.xml", ProjectResource("layoutcache.xml"));
    for (const char* layout : levelgen_test::kProjectLayouts) {
        const std::string native = res + "/" + layout;
        fs_test::MakeDirectories(native.substr(0, native.rfind('/')));
        fs_test::WriteNative(native, ProjectResource(layout));
    }
    LayoutCache cache;
    cache.Load();
    ASSERT_EQ(cache.GetCount(), 7);
    for (int i = 0; i < cache.GetCount(); i++) {
        EXPECT_TRUE(dr->fs->DR_FileSystem_FileExists(cache.GetAt(i)->path.c_str())) << cache.GetAt(i)->path.c_str();
    }
    EXPECT_NE(cache.FindLayoutByPath(LayoutCache::kFallbackLayout), nullptr);
}

}  // namespace
