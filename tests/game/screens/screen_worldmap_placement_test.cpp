// Where the world map's quests stand, on point lists alone: the even-odd inside test, the
// jittered grid of candidates that one seed reproduces, and the picks that a quest's seed and
// retries decide.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/random_generator.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/screens/screen_worldmap.h"

namespace screen_worldmap_placement_test {

Array<MapPoint> Polygon(const std::vector<std::pair<float, float>>& corners) {
    Array<MapPoint> polygon;
    for (const auto& corner : corners) {
        MapPoint point;
        point.x = corner.first;
        point.y = corner.second;
        polygon.Add(point);
    }
    return polygon;
}

// The candidates of one polygon over a screen, with a generator seeded by the seed.
Array<QuestLocation> Candidates(const Array<MapPoint>& polygon, int32_t width, int32_t height, uint32_t seed,
                                const Biome* biome = nullptr) {
    RandomGenerator random;
    random.Seed(seed);
    Array<QuestLocation> locations;
    AddGridLocations(polygon, width, height, biome, &random, &locations);
    return locations;
}

bool SameCandidates(const Array<QuestLocation>& a, const Array<QuestLocation>& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); i++) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].biome != b[i].biome) return false;
    }
    return true;
}

TEST(WorldMapPlacement, TheInsideTestFollowsTheEvenOddRule) {
    const Array<MapPoint> square = Polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    // A U open at the top: the notch between x 20 and 40 above y 30 is outside.
    const Array<MapPoint> u_shape = Polygon({{0, 0}, {20, 0}, {20, 30}, {40, 30}, {40, 0}, {60, 0}, {60, 50}, {0, 50}});
    // A five-pointed star drawn in one stroke: its centre is crossed twice, so it is outside.
    const Array<MapPoint> star = Polygon({{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}});
    struct Case {
        const char* description;
        const Array<MapPoint>* polygon;
        float x, y;
        bool inside;
    };
    const Array<MapPoint> two_points = Polygon({{0, 0}, {100, 100}});
    const Array<MapPoint> none;
    const Case cases[] = {
        {"inside the square", &square, 20, 20, true},
        {"left of the square", &square, 5, 20, false},
        {"below the square", &square, 20, 35, false},
        // A point on an edge is inside when it is on the edge it meets first from the left.
        {"on the left edge", &square, 10, 20, false},
        {"on the right edge", &square, 30, 20, true},
        {"the U's left arm", &u_shape, 10, 10, true},
        {"the U's notch", &u_shape, 30, 10, false},
        {"the U's base", &u_shape, 30, 40, true},
        {"a star's point", &star, 50, 10, true},
        {"a star's crossed centre", &star, 50, 50, false},
        {"two points enclose nothing", &two_points, 50, 50, false},
        {"no points enclose nothing", &none, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(IsInsideMapPolygon(*c.polygon, c.x, c.y), c.inside);
    }
}

TEST(WorldMapPlacement, TheGridIsJitteredAroundItsSamplesAndOneSeedRepeatsIt) {
    Biome biome;
    const Array<MapPoint> everything = Polygon({{-100, -100}, {1000, -100}, {1000, 1000}, {-100, 1000}});
    // 880 x 600: steps of 80 and 75, 11 x 8 samples, each moved by up to 600 / 60 = 10.
    const Array<QuestLocation> all = Candidates(everything, 880, 600, 77, &biome);
    ASSERT_EQ(all.Count(), 88);
    for (int i = 0; i < all.Count(); i++) {
        const float grid_x = static_cast<float>((i % 11) * 80);
        const float grid_y = static_cast<float>((i / 11) * 75);
        EXPECT_LE(std::fabs(all[i].x - grid_x), 10.0f) << i;
        EXPECT_LE(std::fabs(all[i].y - grid_y), 10.0f) << i;
        EXPECT_EQ(all[i].biome, &biome);
        EXPECT_FALSE(all[i].used);
    }
    EXPECT_TRUE(SameCandidates(all, Candidates(everything, 880, 600, 77, &biome)));
    EXPECT_FALSE(SameCandidates(all, Candidates(everything, 880, 600, 78, &biome)));
    // Another screen size is another grid: 800 / 11 = 72 gives 12 samples a row.
    EXPECT_EQ(Candidates(everything, 800, 600, 77, &biome).Count(), 96);
    // A region keeps the samples inside it, the same ones the whole screen had.
    const Array<MapPoint> region = Polygon({{100, 100}, {400, 100}, {400, 300}, {100, 300}});
    const Array<QuestLocation> some = Candidates(region, 880, 600, 77, &biome);
    Array<QuestLocation> expected;
    for (const QuestLocation& location : all) {
        if (IsInsideMapPolygon(region, location.x, location.y)) expected.Add(location);
    }
    EXPECT_GT(some.Count(), 0);
    EXPECT_TRUE(SameCandidates(some, expected));
}

TEST(WorldMapPlacement, EverySampleDrawsTwoFractionsWhateverThePolygon) {
    struct Case {
        const char* description;
        Array<MapPoint> polygon;
    };
    const Case cases[] = {
        {"no points", Polygon({})},
        {"a line", Polygon({{0, 0}, {500, 500}})},
        {"a region", Polygon({{100, 100}, {400, 100}, {400, 300}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        RandomGenerator random;
        random.Seed(5);
        Array<QuestLocation> locations;
        AddGridLocations(c.polygon, 880, 600, nullptr, &random, &locations);
        RandomGenerator reference;
        reference.Seed(5);
        for (int i = 0; i < 2 * 88; i++) reference.Next();
        EXPECT_EQ(random.Next(), reference.Next());
    }
}

TEST(WorldMapPlacement, PicksFollowTheSeedAndTakeEachCandidateOnce) {
    Biome dungeon, sewers;
    const Array<MapPoint> region = Polygon({{0, 0}, {880, 0}, {880, 600}, {0, 600}});
    Array<QuestLocation> locations = Candidates(region, 880, 600, 3, &dungeon);
    Array<QuestLocation> sewer_spots = Candidates(region, 880, 600, 4, &sewers);
    for (const QuestLocation& spot : sewer_spots) locations.Add(spot);
    Array<QuestLocation> copy = locations;
    int dungeon_count = 0;
    for (const QuestLocation& location : locations) dungeon_count += location.biome == &dungeon;
    ASSERT_GT(dungeon_count, 1);

    // The same seed over the same list takes the same candidate, of the biome asked for.
    QuestLocation* first = PickLocation(&locations, &dungeon, 1234);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->biome, &dungeon);
    EXPECT_TRUE(first->used);
    QuestLocation* again = PickLocation(&copy, &dungeon, 1234);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again - &copy[0], first - &locations[0]);

    // Every dungeon candidate is taken once, then none is left; the sewers keep theirs.
    int taken = 1;
    while (QuestLocation* next = PickLocation(&locations, &dungeon, 1234)) {
        EXPECT_EQ(next->biome, &dungeon);
        taken++;
    }
    EXPECT_EQ(taken, dungeon_count);
    EXPECT_NE(PickLocation(&locations, &sewers, 1234), nullptr);
    EXPECT_EQ(PickLocation(&locations, nullptr, 1234), nullptr);
}

TEST(WorldMapPlacement, ARetryMovesTheQuestAndALastCandidateNeedsNoNumber) {
    Biome biome;
    const Array<MapPoint> region = Polygon({{0, 0}, {880, 0}, {880, 600}, {0, 600}});
    const Array<QuestLocation> candidates = Candidates(region, 880, 600, 9, &biome);
    Quest quest;
    quest.biome = &biome;
    quest.seed = 500;
    Array<QuestLocation> first_try = candidates;
    const QuestLocation* before = PickLocation(&first_try, quest.biome, quest.GetSeed());
    quest.retries = 1;
    Array<QuestLocation> second_try = candidates;
    const QuestLocation* after = PickLocation(&second_try, quest.biome, quest.GetSeed());
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after - &second_try[0], before - &first_try[0]);

    // One free candidate is taken whatever the seed.
    Array<QuestLocation> one_left = candidates;
    for (int i = 1; i < one_left.Count(); i++) one_left[i].used = true;
    for (int32_t seed : {0, 1, 77, -5}) {
        for (QuestLocation& location : one_left) location.used = &location != &one_left[0];
        const QuestLocation* pick = PickLocation(&one_left, &biome, seed);
        EXPECT_EQ(pick, &one_left[0]) << seed;
    }
}

}  // namespace screen_worldmap_placement_test
