// Collider outlines: edge rounding and orientation, merging, closedness and convexity, the
// convex hull of a notched square and a cube cut at a height.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "framework/physics/collider_outline.h"
#include "tests/framework/physics/collider_test_support.h"

namespace {

using Points = std::vector<std::vector<float>>;  // x0, y0, x1, y1 per edge

ColliderOutline Outline(const Points& edges) {
    ColliderOutline outline;
    for (const auto& e : edges) outline.AddEdge(e[0], e[1], e[2], e[3]);
    outline.Finish();
    outline.UpdateConvexity();
    return outline;
}

// Every normal faces away from the point (an outward normal for a point inside).
void ExpectNormalsFaceAwayFrom(const ColliderOutline& outline, float x, float y) {
    for (const ColliderEdge& e : outline.edges) {
        const float mx = (e.p0[0] + e.p1[0]) / 2 - x, my = (e.p0[1] + e.p1[1]) / 2 - y;
        EXPECT_GT(mx * e.normal[0] + my * e.normal[1], 0.0f);
        EXPECT_NEAR(1.0f, std::hypot(e.normal[0], e.normal[1]), 1e-5f);
    }
}

TEST(ColliderOutline, AddEdgeRoundsPointsAndKeepsTheUnroundedNormal) {
    ColliderOutline outline;
    outline.AddEdge(1.234f, -1.235f, 1.234f, 10.0f);
    ASSERT_EQ(1, outline.edges.Count());
    const ColliderEdge& e = outline.edges[0];
    EXPECT_FLOAT_EQ(1.23f, e.p0[0]);
    EXPECT_FLOAT_EQ(-1.24f, e.p0[1]);
    EXPECT_FLOAT_EQ(1.23f, e.p1[0]);
    EXPECT_FLOAT_EQ(10.0f, e.p1[1]);
    EXPECT_FLOAT_EQ(1.0f, e.normal[0]);
    EXPECT_FLOAT_EQ(0.0f, e.normal[1]);
}

TEST(ColliderOutline, StoredNormalChoosesTheDirection) {
    ColliderOutline outline;
    outline.AppendEdge(ColliderEdge{{0, 0}, {10, 0}, {0, 1}});  // the rule gives (0, -1): swapped
    outline.AppendEdge(ColliderEdge{{0, 5}, {10, 5}, {0, -1}});
    outline.Finish();
    ASSERT_EQ(2, outline.edges.Count());
    EXPECT_FLOAT_EQ(10.0f, outline.edges[0].p0[0]);
    EXPECT_FLOAT_EQ(1.0f, outline.edges[0].normal[1]);
    EXPECT_FLOAT_EQ(0.0f, outline.edges[1].p0[0]);
    EXPECT_FLOAT_EQ(-1.0f, outline.edges[1].normal[1]);
}

TEST(ColliderOutline, MergingClosednessAndConvexity) {
    struct Case {
        const char* what;
        Points edges;
        int edge_count;
        bool closed, convex;
        int corners;
    } cases[] = {
        {"collinear edges sharing an end merge", {{0, 0, 5, 0}, {5, 0, 10, 0}}, 1, false, false, 0},
        {"a chain of three collinear pieces", {{0, 0, 5, 0}, {10, 0, 15, 0}, {5, 0, 10, 0}}, 1, false, false, 0},
        {"a right angle never merges", {{0, 0, 10, 0}, {10, 0, 10, 10}}, 2, false, false, 1},
        {"a triangle", {{0, 0, 10, 0}, {10, 0, 0, 10}, {0, 10, 0, 0}}, 3, true, true, 3},
        {"a square with a split side", {{0, 0, 5, 0}, {5, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
         4, true, true, 4},
        {"an open end", {{0, 0, 10, 0}, {10, 0, 0, 10}, {0, 10, 0, 2}}, 3, false, false, 2},
        {"an L in chain order",
         {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 10, 10}, {10, 10, 10, 20}, {10, 20, 0, 20}, {0, 20, 0, 0}},
         6, true, false, 6},
        {"no edges", {}, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ColliderOutline outline = Outline(c.edges);
        EXPECT_EQ(c.edge_count, outline.edges.Count());
        EXPECT_EQ(c.closed, outline.is_closed);
        EXPECT_EQ(c.convex, outline.is_convex);
        EXPECT_EQ(c.corners, outline.corners.Count());
    }
}

TEST(ColliderOutline, MergedEdgeSpansBothPieces) {
    const ColliderOutline outline = Outline({{0, 0, 5, 0}, {5, 0, 10, 0}});
    ASSERT_EQ(1, outline.edges.Count());
    const float xs[2] = {outline.edges[0].p0[0], outline.edges[0].p1[0]};
    EXPECT_FLOAT_EQ(0.0f, std::fmin(xs[0], xs[1]));
    EXPECT_FLOAT_EQ(10.0f, std::fmax(xs[0], xs[1]));
    EXPECT_FLOAT_EQ(10.0f, outline.radius);
}

TEST(ColliderOutline, BoundsRadiusAndClear) {
    ColliderOutline outline = Outline({{-10, -5, 30, -5}, {30, -5, 30, 40}, {30, 40, -10, -5}});
    outline.min_z = -20;
    outline.max_z = 3;
    float bounds[6];
    outline.GetBounds(bounds);
    const float expected[6] = {-10, -5, -20, 30, 40, 3};
    for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(expected[k], bounds[k]) << k;
    EXPECT_FLOAT_EQ(50.0f, outline.radius);

    ColliderOutline copy;
    copy.Copy(outline);
    EXPECT_EQ(3, copy.edges.Count());
    EXPECT_FLOAT_EQ(-20.0f, copy.min_z);
    EXPECT_TRUE(copy.is_closed);

    outline.Clear();
    outline.GetBounds(bounds);
    for (float v : bounds) EXPECT_EQ(0.0f, v);
    EXPECT_EQ(0, outline.edges.Capacity());
    EXPECT_FALSE(outline.is_closed);
}

TEST(ColliderOutline, ConvexHullOfANotchedSquareIsItsFourCorners) {
    // A 100 x 100 square with a notch cut into its top side.
    ColliderOutline outline = Outline({{0, 0, 100, 0},
                                       {100, 0, 100, 100},
                                       {100, 100, 60, 100},
                                       {60, 100, 50, 70},
                                       {50, 70, 40, 100},
                                       {40, 100, 0, 100},
                                       {0, 100, 0, 0}});
    ASSERT_FALSE(outline.is_convex);
    outline.MakeConvexHull();
    outline.UpdateConvexity();
    ASSERT_EQ(4, outline.edges.Count());
    std::set<std::pair<int, int>> corners;
    for (const ColliderEdge& e : outline.edges) corners.insert({(int)e.p0[0], (int)e.p0[1]});
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}), corners);
    EXPECT_TRUE(outline.is_closed);
    EXPECT_TRUE(outline.is_convex);
    ExpectNormalsFaceAwayFrom(outline, 50, 50);
}

TEST(ColliderOutline, ConvexHullOfTwoPointsChangesNothing) {
    ColliderOutline outline = Outline({{0, 0, 10, 0}});
    outline.MakeConvexHull();
    ASSERT_EQ(1, outline.edges.Count());
    EXPECT_FLOAT_EQ(10.0f, std::fmax(outline.edges[0].p0[0], outline.edges[0].p1[0]));
}

TEST(ColliderOutline, CubeSliceIsAClosedSquareWithOutwardNormals) {
    Model cube("cube");
    collider_test::BuildCube100(&cube);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float plane[4] = {0, 0, 1, -10};  // z = 10
    ColliderOutline outline;
    outline.FromModelSlice(&cube, identity, plane);
    outline.UpdateConvexity();
    ASSERT_EQ(4, outline.edges.Count());
    EXPECT_TRUE(outline.is_closed);
    EXPECT_FLOAT_EQ(-50.0f, outline.min_z);
    EXPECT_FLOAT_EQ(50.0f, outline.max_z);
    EXPECT_NEAR(std::sqrt(5000.0f), outline.radius, 1e-3f);
    float bounds[6];
    outline.GetBounds(bounds);
    EXPECT_FLOAT_EQ(-50.0f, bounds[0]);
    EXPECT_FLOAT_EQ(50.0f, bounds[4]);
    ExpectNormalsFaceAwayFrom(outline, 0, 0);
    EXPECT_EQ(4, outline.corners.Count());
}

TEST(ColliderOutline, SliceAboveTheModelHasNoEdges) {
    Model cube("cube");
    collider_test::BuildCube100(&cube);
    const float shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 200, 0, 0, 0, 1};
    const float plane[4] = {0, 0, 1, 0};
    ColliderOutline outline;
    outline.FromModelSlice(&cube, shifted, plane);
    EXPECT_EQ(0, outline.edges.Count());
    EXPECT_FLOAT_EQ(150.0f, outline.min_z);
    EXPECT_FLOAT_EQ(250.0f, outline.max_z);
}

}  // namespace
