// Tests of RandomGenerator (device seeding, reseeding, uniform and normal draws) and of
// RandomPointInDisc.
#include "engine/core/random_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

TEST(RandomGeneratorTest, TheDeviceSeedsEachGeneratorApart) {
    uint32_t value = 0;
    EXPECT_TRUE(DRI_ReadRandomDevice(&value));
    EXPECT_FALSE(DRI_ReadRandomDevice(nullptr));

    RandomGenerator a;
    RandomGenerator b;
    bool differ = false;
    for (int i = 0; i < 4; i++) differ = differ || a.Next() != b.Next();
    EXPECT_TRUE(differ);
    std::mt19937 default_seeded;
    RandomGenerator c;
    bool differs_from_default = false;
    for (int i = 0; i < 4; i++) differs_from_default = differs_from_default || c.Next() != default_seeded();
    EXPECT_TRUE(differs_from_default);
}

TEST(RandomGeneratorTest, SeedGivesTheStandardSequence) {
    const uint32_t seeds[] = {0u, 7u, 5489u, 0xffffffffu};
    for (uint32_t seed : seeds) {
        RandomGenerator generator;
        generator.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1000; i++) ASSERT_EQ(static_cast<uint32_t>(reference()), generator.Next()) << seed;
    }
}

TEST(RandomGeneratorTest, UniformScalesOneOutput) {
    RandomGenerator generator;
    generator.Seed(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 1000; i++) {
        const float u = generator.Uniform();
        ASSERT_EQ(static_cast<float>(reference()) * (1.0f / 4294967296.0f), u);
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
}

TEST(RandomGeneratorTest, NormalHasMeanZeroAndDeviationOne) {
    RandomGenerator generator;
    generator.Seed(31337);
    const int n = 40000;
    double sum = 0.0;
    double sum_sq = 0.0;
    int beyond_two = 0;
    for (int i = 0; i < n; i++) {
        const double v = generator.Normal();
        sum += v;
        sum_sq += v * v;
        if (std::fabs(v) > 2.0) beyond_two++;
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(sum_sq / n - mean * mean);
    EXPECT_NEAR(0.0, mean, 0.03);
    EXPECT_NEAR(1.0, deviation, 0.03);
    EXPECT_NEAR(0.0455, static_cast<double>(beyond_two) / n, 0.006);
}

TEST(RandomGeneratorTest, NormalsRepeatForASeed) {
    RandomGenerator a;
    RandomGenerator b;
    a.Seed(4);
    b.Seed(4);
    for (int i = 0; i < 101; i++) ASSERT_EQ(a.Normal(), b.Normal()) << i;
}

TEST(RandomPointInDiscTest, PointsCoverTheDiscEvenly) {
    srand(17);
    const float cx = 3.0f, cy = -2.0f, radius = 5.0f;
    const int n = 20000;
    int inner = 0;
    int right = 0;
    for (int i = 0; i < n; i++) {
        float x = 0, y = 0;
        RandomPointInDisc(cx, cy, radius, &x, &y);
        const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        ASSERT_LE(d, radius * 1.0001f);
        if (d < radius / 2) inner++;
        if (x > cx) right++;
    }
    // Uniform over the area: a quarter of the points within half the radius.
    EXPECT_NEAR(0.25, static_cast<double>(inner) / n, 0.02);
    EXPECT_NEAR(0.5, static_cast<double>(right) / n, 0.02);
}

TEST(RandomPointInDiscTest, DrawsThreeValuesPerPoint) {
    srand(5);
    for (int i = 0; i < 9; i++) rand();
    const int tenth = rand();
    srand(5);
    float x, y;
    for (int i = 0; i < 3; i++) RandomPointInDisc(0, 0, 1, &x, &y);
    EXPECT_EQ(tenth, rand());
}

TEST(RandomPointInDiscTest, ZeroRadiusGivesTheCentre) {
    float x = 0, y = 0;
    RandomPointInDisc(1.5f, 2.5f, 0.0f, &x, &y);
    EXPECT_EQ(1.5f, x);
    EXPECT_EQ(2.5f, y);
}

}  // namespace
