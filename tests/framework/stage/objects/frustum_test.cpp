// The view frustum: planes, corners and bounds from a view-projection matrix, the point,
// sphere and box tests, both classifications, box clipping and the debug drawing guard.
#include "framework/stage/objects/frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/test_engine.h"

namespace {

// A perspective camera at the origin looking along +z: near 10, far 100, 90 degrees both
// ways (clip depth 0 at near, w at far).
void Perspective(float* m) {
    const float n = 10.0f, f = 100.0f;
    for (int i = 0; i < 16; i++) m[i] = 0.0f;
    m[0] = 1.0f;
    m[5] = 1.0f;
    m[10] = f / (f - n);
    m[11] = -n * f / (f - n);
    m[14] = 1.0f;
}

Frustum MakeFrustum() {
    float m[16];
    Perspective(m);
    Frustum frustum;
    frustum.SetFromMatrix(m);
    return frustum;
}

TEST(FrustumTest, PlanesCornersAndBoundsFollowTheMatrix) {
    const Frustum frustum = MakeFrustum();
    // Near plane z >= 10, normalised.
    EXPECT_NEAR(frustum.planes[4][2], 1.0f, 1e-5f);
    EXPECT_NEAR(frustum.planes[4][3], -10.0f, 1e-3f);
    // Far plane z <= 100.
    EXPECT_NEAR(frustum.planes[5][2], -1.0f, 1e-5f);
    EXPECT_NEAR(frustum.planes[5][3], 100.0f, 1e-3f);
    // x >= -w: (1, 0, 1)/sqrt2.
    EXPECT_NEAR(frustum.planes[0][0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(frustum.planes[0][2], std::sqrt(0.5f), 1e-5f);
    const vec3_t expected[8] = {{-10, -10, 10}, {10, -10, 10}, {-10, 10, 10}, {10, 10, 10},
                                {-100, -100, 100}, {100, -100, 100}, {-100, 100, 100}, {100, 100, 100}};
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(frustum.corners[i].x, expected[i].x, 1e-2f) << i;
        EXPECT_NEAR(frustum.corners[i].y, expected[i].y, 1e-2f) << i;
        EXPECT_NEAR(frustum.corners[i].z, expected[i].z, 1e-2f) << i;
    }
    // Face 4 (near) is corners 2, 3, 1, 0.
    EXPECT_NEAR(frustum.faces[4][0].x, -10.0f, 1e-2f);
    EXPECT_NEAR(frustum.faces[4][0].y, 10.0f, 1e-2f);
    EXPECT_NEAR(frustum.bounds_min[0], -100.0f, 1e-2f);
    EXPECT_NEAR(frustum.bounds_min[2], 10.0f, 1e-2f);
    EXPECT_NEAR(frustum.bounds_max[1], 100.0f, 1e-2f);
    EXPECT_NEAR(frustum.bounds_max[2], 100.0f, 1e-2f);
}

TEST(FrustumTest, DegeneratePlaneStaysUnnormalised) {
    float m[16] = {0};
    m[15] = 1.0f;  // rows 0..2 zero: the near plane (row 2) has a zero normal
    m[0] = 2.0f;
    float planes[6][4];
    ExtractFrustumPlanes(planes, m, true);
    EXPECT_EQ(planes[4][0], 0.0f);
    EXPECT_EQ(planes[4][3], 0.0f);
    EXPECT_EQ(planes[5][3], 1.0f);  // r3 - r2 = (0, 0, 0, 1): unnormalised
    EXPECT_TRUE(std::isfinite(planes[5][0]));
    EXPECT_NEAR(planes[0][0], 1.0f, 1e-6f);  // (2, 0, 0, 1) / 2
    EXPECT_NEAR(planes[0][3], 0.5f, 1e-6f);
}

TEST(FrustumTest, PointAndSphereTests) {
    // An orthographic box x, y in [-10, 10], z in [0, 100]: its planes come out exact.
    const float m[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1};
    Frustum frustum;
    frustum.SetFromMatrix(m);
    EXPECT_TRUE(frustum.IsPointInside(vec3_t{0, 0, 50}));
    EXPECT_TRUE(frustum.IsPointInside(vec3_t{-10, 0, 50}));  // on a plane
    EXPECT_TRUE(frustum.IsPointInside(vec3_t{0, 10, 0}));
    EXPECT_FALSE(frustum.IsPointInside(vec3_t{0, 0, -1}));
    EXPECT_FALSE(frustum.IsPointInside(vec3_t{10.5f, 0, 50}));
    EXPECT_TRUE(frustum.IntersectsSphere(vec3_t{-20, 0, 50}, 10.0f));  // exactly r outside: kept
    EXPECT_FALSE(frustum.IntersectsSphere(vec3_t{-20.5f, 0, 50}, 10.0f));
    EXPECT_FALSE(frustum.IntersectsSphere(vec3_t{0, 0, 112}, 10.0f));
}

TEST(FrustumTest, BoxClassifications) {
    const Frustum frustum = MakeFrustum();
    struct Case {
        float box[6];
        int classified;
        int exact;
        bool intersects;
    } cases[] = {
        {{-5, -5, 40, 5, 5, 50}, 1, 1, true},          // inside
        {{-5, -5, 5, 5, 5, 20}, 2, 2, true},           // crosses the near plane
        {{-5, -5, 200, 5, 5, 300}, 0, 0, false},       // beyond the far plane
        // Beyond the corner (100, 100, 100): passes every plane with its positive vertex,
        // outside the bounds.
        {{101, 101, 60, 150, 150, 99}, 0, 0, false},
        // Shares only a face with the bounds (min x == bounds max x).
        {{100, -5, 90, 120, 5, 99}, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.ClassifyBox(c.box), c.classified) << c.box[0] << " " << c.box[2];
        EXPECT_EQ(frustum.ClassifyBoxExact(c.box), c.exact) << c.box[0] << " " << c.box[2];
        EXPECT_EQ(frustum.IntersectsBox(c.box), c.intersects) << c.box[0] << " " << c.box[2];
    }
}

TEST(FrustumTest, ExactClassificationSeparatesWhatThePlanesMiss) {
    // The frustum above turned about two axes: this box passes every plane test and
    // overlaps the bounds, yet lies off the frustum's side, which a plane-normal axis shows.
    const float m[16] = {0.8253356f, 0.3188211f, 0.4660196f, 0, 0, 0.8253356f, -0.5646425f, 0,
                         -0.6273805f, 0.5177996f, 0.7568654f, -11.11111f, -0.5646425f, 0.4660196f, 0.6811789f, 0};
    Frustum frustum;
    frustum.SetFromMatrix(m);
    const float box[6] = {-134, -72, 96, -117, -58, 111};
    EXPECT_EQ(frustum.ClassifyBox(box), 2);
    EXPECT_EQ(frustum.ClassifyBoxExact(box), 0);
    const float inside[6] = {-1, -1, 40, 1, 1, 42};
    EXPECT_EQ(frustum.ClassifyBoxExact(inside), frustum.ClassifyBox(inside));
}

TEST(FrustumTest, ClipBoxNeverInvertsAndTightens) {
    const Frustum frustum = MakeFrustum();
    float outside[6] = {500, 500, 500, 600, 600, 600};
    frustum.ClipBox(outside);
    for (int axis = 0; axis < 3; axis++) EXPECT_LE(outside[axis], outside[axis + 3]) << axis;
    EXPECT_EQ(outside[0], outside[3]);  // flat on its face nearest the bounds

    float large[6] = {-1000, -1000, -1000, 1000, 1000, 1000};
    frustum.ClipBox(large);
    for (int axis = 0; axis < 3; axis++) EXPECT_LE(large[axis], large[axis + 3]) << axis;
    EXPECT_NEAR(large[2], 10.0f, 0.5f);
    EXPECT_NEAR(large[5], 100.0f, 0.5f);
    EXPECT_NEAR(large[0], -100.0f, 0.5f);

    // A box holding only the near half of the frustum: its x range shrinks to the
    // frustum's width at its far end.
    float near_half[6] = {-1000, -1000, 0, 1000, 1000, 50};
    frustum.ClipBox(near_half);
    EXPECT_NEAR(near_half[0], -50.0f, 0.5f);
    EXPECT_NEAR(near_half[3], 50.0f, 0.5f);
}

TEST(FrustumTest, ClipSegmentToBox) {
    const float box[6] = {0, 0, 0, 10, 10, 10};
    vec3_t entry, exit;
    ASSERT_TRUE(ClipSegmentToBox(box, vec3_t{-5, 5, 5}, vec3_t{15, 5, 5}, &entry, &exit));
    EXPECT_NEAR(entry.x, 0.0f, 1e-5f);
    EXPECT_NEAR(exit.x, 10.0f, 1e-5f);
    EXPECT_FALSE(ClipSegmentToBox(box, vec3_t{-5, 11, 5}, vec3_t{15, 11, 5}, &entry, &exit));
    EXPECT_FALSE(ClipSegmentToBox(box, vec3_t{-5, 5, 5}, vec3_t{-1, 5, 5}, &entry, &exit));
}

int g_lines = 0;
int g_rects = 0;
void CountLine(const dr_batch_vertex_t*) { g_lines++; }
void CountRect(const float*, const float*, const float*, const float*) { g_rects++; }
void IgnoreDepth(const float*) {}

TEST(FrustumTest, DebugDrawRefusesInvalidMatrices) {
    test_support::TestEngine engine;
    dr_graphics_api_t* g = engine.Fake(&dr_api_t::graphics);
    g->DR_Graphics_DrawLine3D = CountLine;
    g->DR_Graphics_DrawRect = CountRect;
    g->DR_Graphics_SetDepthDefault = IgnoreDepth;
    Frustum frustum = MakeFrustum();
    g_lines = g_rects = 0;
    EXPECT_TRUE(frustum.DebugDraw());
    EXPECT_EQ(g_lines, 24);
    EXPECT_EQ(g_rects, 8);
    const float bad_values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                10000000.0f, -10000000.0f};
    for (float bad : bad_values) {
        Frustum broken = MakeFrustum();
        broken.matrix[6] = bad;
        g_lines = g_rects = 0;
        EXPECT_FALSE(broken.DebugDraw()) << bad;
        EXPECT_EQ(g_lines + g_rects, 0) << bad;
    }
}

}  // namespace
