// The level instructions' defaults and copies, the generator's feature bookkeeping, seeding and
// one-time set-up, and the clamped index draw of level generation.
#include <gtest/gtest.h>

#include <vector>

#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_random.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

std::vector<int32_t> Items(const Array<int32_t>& array) {
    std::vector<int32_t> items;
    for (int i = 0; i < array.Count(); i++) items.push_back(array[i]);
    return items;
}

void Fill(Array<int32_t>* array, const std::vector<int32_t>& items) {
    array->Clear();
    for (int32_t item : items) array->Add(item);
}

// The state word whose tempered output is the given one (tempering undone step by step).
uint32_t Untemper(uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xefc60000u;
    uint32_t x = y;
    for (int i = 0; i < 5; i++) x = y ^ ((x << 7) & 0x9d2c5680u);
    y = x;
    for (int i = 0; i < 3; i++) x = y ^ (x >> 11);
    return x;
}

}  // namespace

TEST(LevelInstructionsTest, DefaultRecord) {
    const LevelInstructions record;
    EXPECT_EQ(record.node_index, -1);
    EXPECT_EQ(record.base_difficulty, 1);
    EXPECT_EQ(record.mode, LEVEL_MODE_LAYOUT);
    EXPECT_EQ(record.required_type, LEVEL_LAYOUT_NORMAL);
    EXPECT_EQ(record.modifier, LEVEL_MODIFIER_NONE);
    EXPECT_EQ(record.depth, 0);
    EXPECT_EQ(record.level_number, 0);
    EXPECT_EQ(record.seed, 0);
    EXPECT_EQ(record.biome, nullptr);
    EXPECT_EQ(record.layout, nullptr);
    EXPECT_FALSE(record.fixed_for_all_levels);
    EXPECT_EQ(record.required_features.Count(), 0);
    EXPECT_TRUE(record.stage_path.IsEmpty());
}

TEST(LevelInstructionsTest, CopiesOwnTheirListsAndShareTheLinkedLevels) {
    LevelInstructions next_a, next_b;
    LevelInstructions first;
    first.next_levels.Add(&next_a);
    first.next_levels.Add(&next_b);
    Fill(&first.required_features, {4, 6, 4});
    first.stage_path = "stages/a.xml";

    // The copy constructor, and assignment over a record with storage of its own.
    LevelInstructions constructed(first);
    LevelInstructions assigned;
    Fill(&assigned.required_features, {9});
    assigned.stage_path = "stages/other.xml";
    assigned = first;
    for (LevelInstructions* copy : {&constructed, &assigned}) {
        copy->required_features.Clear();
        copy->stage_path = "changed";
        EXPECT_EQ(Items(first.required_features), (std::vector<int32_t>{4, 6, 4}));
        EXPECT_STREQ(first.stage_path.c_str(), "stages/a.xml");
        ASSERT_EQ(copy->next_levels.Count(), 2);
        EXPECT_EQ(copy->next_levels[0], &next_a);
        EXPECT_EQ(copy->next_levels[1], &next_b);
    }
    // A change through a shared link is seen from every copy.
    constructed.next_levels[0]->exit_bound = 1;
    EXPECT_EQ(first.next_levels[0]->exit_bound, 1);
}

TEST(LevelGeneratorTest, MarkFeaturePlacedMovesTheLastOccurrences) {
    struct Case {
        std::vector<int32_t> required;
        int32_t type;
        int32_t n;
        std::vector<int32_t> required_after;
        std::vector<int32_t> placed_after;
    };
    const Case cases[] = {
        {{5}, 5, 2, {}, {5}},                  // the second repetition finds nothing
        {{3, 5, 3}, 3, 1, {3, 5}, {3}},        // the last occurrence goes
        {{3, 3, 3}, 3, 2, {3}, {3, 3}},
        {{3, 5}, 7, 1, {3, 5}, {}},            // a type not required
        {{3, 5}, 5, 0, {3, 5}, {}},
    };
    for (const Case& c : cases) {
        LevelGenerator generator;
        Fill(&generator.current.required_features, c.required);
        generator.current.placed_features.Add(1);
        generator.MarkFeaturePlaced(c.type, c.n);
        std::vector<int32_t> placed = {1};
        placed.insert(placed.end(), c.placed_after.begin(), c.placed_after.end());
        EXPECT_EQ(Items(generator.current.required_features), c.required_after) << "type " << c.type;
        EXPECT_EQ(Items(generator.current.placed_features), placed) << "type " << c.type;
    }
}

TEST(LevelGeneratorTest, SetAndResetInstructionsOfTheGlobalGenerator) {
    LevelGenerator& generator = LevelGenerator::Get();
    LevelInstructions record;
    record.base_difficulty = 5;
    record.mode = LEVEL_MODE_HANDMADE;
    record.stage_path = "stages/hand-made.xml";
    generator.SetInstructions(record);
    record.stage_path = "changed";
    EXPECT_EQ(generator.GetBaseDifficulty(), 5);
    EXPECT_STREQ(generator.current.stage_path.c_str(), "stages/hand-made.xml");
    generator.ResetInstructions();
    EXPECT_EQ(generator.GetBaseDifficulty(), 1);
    EXPECT_EQ(generator.current.mode, LEVEL_MODE_LAYOUT);
    EXPECT_TRUE(generator.current.stage_path.IsEmpty());
}

TEST(LevelGeneratorTest, SeedingRepeatsTheDrawsAndIsPrinted) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    LevelGenerator generator;
    std::vector<int32_t> runs[2];
    for (std::vector<int32_t>& run : runs) {
        generator.SeedRandom(42);
        for (int i = 0; i < 8; i++) run.push_back(LevelGenRandomIndex(&generator.random, 0, 1000));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(generator.random.last_seed, 42u);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kDebugPrint),
              (std::vector<std::string>{"levelgenrandoinit 42", "levelgenrandoinit 42"}));
}

TEST(LevelGeneratorTest, ANewGeneratorDrawsAsOneSeededWithZero) {
    LevelGenerator generator;
    MersenneTwister reference;
    reference.Seed(0);
    EXPECT_EQ(generator.random.Next(), reference.Next());
}

TEST(LevelGeneratorTest, OneTimeSetUpLoadsEveryPart) {
    LevelGenerator generator;
    generator.OnEngineOneTimeInitializationComplete();
    // The layout cache's load: LayoutCacheTest.TheOneTimeSetUpLoadsTheLayoutCache.
    EXPECT_TRUE(generator.prefab_placer.gathered);
    EXPECT_TRUE(generator.enemy_spawner.initialized);
    EXPECT_TRUE(generator.detailing.initialized);
    EXPECT_TRUE(generator.enemy_leveling.initialized);
}

// The largest outputs make u round to 1.0 in single precision: the raw range draw would then
// give hi, one past the last index.
TEST(LevelGenRandomIndexTest, StaysInsideTheRangeAtTheExtremeOutputs) {
    struct Case {
        uint32_t output;
        int32_t lo, hi;
        int32_t expected;
    };
    const Case cases[] = {
        {0xffffffffu, 0, 2, 1},  {0xffffffffu, 0, 3, 2},   {0xffffff80u, 0, 7, 6}, {0xffffffffu, 5, 9, 8},
        {0xffffffffu, -3, 0, -1}, {0u, 0, 3, 0},           {0u, 5, 9, 5},          {0xffffffffu, 4, 4, 4},
        {0x80000000u, 0, 4, 2},  {0xffffffffu, 0, 1, 0},
    };
    for (const Case& c : cases) {
        MersenneTwister random;
        random.Seed(1);
        random.Next();  // the twist has run: the next output comes from state[1]
        random.state[1] = Untemper(c.output);
        random.state[2] = Untemper(0x12345678u);
        EXPECT_EQ(LevelGenRandomIndex(&random, c.lo, c.hi), c.expected) << c.output << " " << c.lo << ".." << c.hi;
        // Exactly one output was used.
        EXPECT_EQ(random.Next(), 0x12345678u);
    }
}
