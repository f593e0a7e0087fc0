// Tests of MersenneTwister: the reference MT19937 sequences and the range helpers,
// driven to chosen outputs by planting untempered state words.
#include "engine/core/mersenne_twister.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>

namespace {

// Inverse of the MT19937 tempering.
uint32_t Untemper(uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xefc60000u;
    uint32_t x = y;
    for (int i = 0; i < 5; i++) x = y ^ ((x << 7) & 0x9d2c5680u);
    y = x;
    for (int i = 0; i < 3; i++) x = y ^ (x >> 11);
    return x;
}

// Makes the generator's next output equal to value.
void PlantNextOutput(MersenneTwister* mt, uint32_t value) {
    if (mt->index >= MersenneTwister::kStateSize) {
        mt->Seed(1);
        mt->Next();
    }
    mt->state[mt->index] = Untemper(value);
}

TEST(MersenneTwisterTest, UnseededGivesTheDefaultSeedSequence) {
    MersenneTwister unseeded;
    EXPECT_EQ(MersenneTwister::kUnseeded, unseeded.index);
    uint32_t output = 0;
    for (int i = 0; i < 10000; i++) output = unseeded.Next();
    EXPECT_EQ(4123659995u, output);
    EXPECT_EQ(0u, unseeded.last_seed);  // the implicit default seed is not recorded
}

TEST(MersenneTwisterTest, MatchesTheStandardEngineForEverySeed) {
    const uint32_t seeds[] = {5489u, 0u, 1u, 42u, 10000u, 19650218u, 0x7fffffffu, 0xffffffffu};
    for (uint32_t seed : seeds) {
        MersenneTwister mt;
        mt.Seed(seed);
        EXPECT_EQ(seed, mt.last_seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1000; i++) {
            ASSERT_EQ(static_cast<uint32_t>(reference()), mt.Next()) << "seed " << seed << " output " << i;
        }
    }
    MersenneTwister unseeded;
    std::mt19937 reference;
    for (int i = 0; i < 1000; i++) ASSERT_EQ(static_cast<uint32_t>(reference()), unseeded.Next()) << i;
}

TEST(MersenneTwisterTest, ReseedingRestartsTheSequence) {
    MersenneTwister mt;
    mt.Seed(777);
    uint32_t first[700];
    for (uint32_t& v : first) v = mt.Next();  // past one twist
    mt.Seed(777);
    for (int i = 0; i < 700; i++) ASSERT_EQ(first[i], mt.Next()) << i;
}

TEST(MersenneTwisterTest, PlantedOutputsComeOut) {
    const uint32_t values[] = {0u, 1u, 0x80000000u, 0xdeadbeefu, 0xffffffffu};
    for (uint32_t value : values) {
        MersenneTwister mt;
        PlantNextOutput(&mt, value);
        EXPECT_EQ(value, mt.Next());
    }
}

TEST(MersenneTwisterTest, RandomIntOnChosenOutputs) {
    struct Case {
        uint32_t output;
        int min, max;
        int expected;
    };
    const Case cases[] = {
        {0u, 0, 1, 0},
        {0xffffff7fu, 0, 1, 0},  // the largest output below the rounding to 1.0
        {0xffffff80u, 0, 1, 0},  // rounds to u = 1.0: kept below max
        {0xffffffffu, 0, 1, 0},
        {0xffffffffu, 0, 10, 9},
        {0xffffffffu, -7, 3, 2},
        {0x80000000u, 0, 10, 5},
        {0x80000000u, -10, -5, -8},
        {0u, -3, 3, -3},
        {0x40000000u, 100, 104, 101},
        {0u, 5, 5, 5},
        {0xffffffffu, 5, 5, 5},
        {0u, INT_MIN, INT_MAX, INT_MIN},
        {0xffffffffu, INT_MIN, INT_MAX, INT_MAX - 1},
        {0x80000000u, 10, 0, 5},  // a reversed range counts down from min
        {0u, 10, 0, 10},
    };
    for (const Case& c : cases) {
        MersenneTwister mt;
        PlantNextOutput(&mt, c.output);
        EXPECT_EQ(c.expected, mt.RandomInt(c.min, c.max))
            << "output " << c.output << " range " << c.min << ".." << c.max;
    }
}

TEST(MersenneTwisterTest, RandomIntStaysInRangeAndCoversIt) {
    MersenneTwister mt;
    mt.Seed(12345);
    int seen[7] = {};
    for (int i = 0; i < 70000; i++) {
        const int v = mt.RandomInt(-2, 5);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 5);
        seen[v + 2]++;
    }
    for (int n : seen) {
        EXPECT_GT(n, 9000);
        EXPECT_LT(n, 11000);
    }
}

TEST(MersenneTwisterTest, RandomFloatOnChosenOutputs) {
    struct Case {
        uint32_t output;
        float min, max;
        float expected;
    };
    const Case cases[] = {
        {0u, 2.0f, 4.0f, 2.0f},
        {0x80000000u, 2.0f, 4.0f, 3.0f},
        {0x40000000u, -1.0f, 1.0f, -0.5f},
        {0xffffffffu, 2.0f, 4.0f, 4.0f},  // u rounds to 1.0
        {0x80000000u, 3.0f, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        MersenneTwister mt;
        PlantNextOutput(&mt, c.output);
        EXPECT_FLOAT_EQ(c.expected, mt.RandomFloat(c.min, c.max)) << "output " << c.output;
    }
}

TEST(MersenneTwisterTest, SameSeedSameDraws) {
    MersenneTwister a;
    MersenneTwister b;
    a.Seed(2024);
    b.Seed(2024);
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(a.RandomInt(0, 1000), b.RandomInt(0, 1000));
        ASSERT_EQ(a.RandomFloat(-5.0f, 5.0f), b.RandomFloat(-5.0f, 5.0f));
    }
}

}  // namespace
