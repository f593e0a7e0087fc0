// Tests of the matrix helpers and the segment, ray, box, sphere, cylinder and 2D tests.
#include "engine/core/geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void ExpectVec(const vec3_t& expected, const vec3_t& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(GeometryMatrixTest, TranslationRowAddsTheLastRow) {
    float a[16];
    for (int i = 0; i < 16; i++) a[i] = kIdentity[i];
    a[3] = 5;
    float b[16];
    for (int i = 0; i < 16; i++) b[i] = static_cast<float>(i * i - 3 * i + 1);
    float out[16];
    MultiplyMatrices4x4(out, a, b);
    for (int j = 0; j < 4; j++) EXPECT_EQ(b[j] + 5 * b[12 + j], out[j]);
    for (int i = 4; i < 16; i++) EXPECT_EQ(b[i], out[i]);

    MultiplyMatrices4x4(out, kIdentity, b);
    for (int i = 0; i < 16; i++) EXPECT_EQ(b[i], out[i]);
    MultiplyMatrices4x4(out, b, kIdentity);
    for (int i = 0; i < 16; i++) EXPECT_EQ(b[i], out[i]);
}

TEST(GeometryMatrixTest, ProductAppliesTheRightFactorFirst) {
    // T translates by (10, 0, 0); S scales x by 2. T x S maps (1, 0, 0) to (12, 0, 0).
    const float t[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float s[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float ts[16];
    MultiplyMatrices4x4(ts, t, s);
    EXPECT_EQ(12.0f, ts[0] * 1 + ts[3]);
    float st[16];
    MultiplyMatrices4x4(st, s, t);
    EXPECT_EQ(22.0f, st[0] * 1 + st[3]);
}

TEST(GeometryMatrixTest, OutputMayBeAnInput) {
    const float a[16] = {1, 2, 0, 3, 0, 1, 4, 0, 5, 0, 1, 6, 0, 0, 0, 1};
    const float b[16] = {2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 2, 7, 0, 0, 0, 1};
    float expected[16];
    MultiplyMatrices4x4(expected, a, b);
    float left[16], right[16];
    for (int i = 0; i < 16; i++) {
        left[i] = a[i];
        right[i] = b[i];
    }
    MultiplyMatrices4x4(left, left, b);
    MultiplyMatrices4x4(right, a, right);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(expected[i], left[i]) << i;
        EXPECT_EQ(expected[i], right[i]) << i;
    }
}

TEST(GeometryMatrixTest, InverseTimesMatrixIsIdentity) {
    const float matrices[][16] = {
        {1, 0, 0, 3, 0, 1, 0, -4, 0, 0, 1, 5, 0, 0, 0, 1},
        {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {2, 1, 0, 4, -1, 3, 2, 0, 0.5f, 0, 1, -2, 0, 0, 0, 1},
        {4, 7, 2, 3, 0, 5, 0, 1, 1, 0, 3, 9, 2, 2, 1, 6},
    };
    for (const auto& m : matrices) {
        float inverse[16];
        for (int i = 0; i < 16; i++) inverse[i] = m[i];
        InvertMatrix4(inverse);
        float product[16];
        MultiplyMatrices4x4(product, inverse, m);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(kIdentity[i], product[i], 1e-5f) << i;
        MultiplyMatrices4x4(product, m, inverse);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(kIdentity[i], product[i], 1e-5f) << i;
    }
}

TEST(GeometryMatrixTest, SingularMatrixGivesNonFiniteValues) {
    float zero[16] = {};
    InvertMatrix4(zero);
    for (float v : zero) EXPECT_FALSE(std::isfinite(v));
}

TEST(GeometryTriangleTest, HitOnlyFromTheSideTheNormalLeaves) {
    const vec3_t a = {0, 0, 0}, b = {0, 1, 0}, c = {1, 0, 0};
    const vec3_t down_p = {0.25f, 0.25f, 1}, down_q = {0.25f, 0.25f, -1};
    TriangleHit hit = {};
    IntersectSegmentTriangle(&hit, down_p, down_q, a, b, c);
    ASSERT_EQ(1, hit.hit);
    ExpectVec({0.25f, 0.25f, 0}, hit.point);
    ExpectVec({0, 0, 1}, hit.normal);

    IntersectSegmentTriangle(&hit, down_q, down_p, a, b, c);
    EXPECT_EQ(0, hit.hit);
    IntersectSegmentTriangle(&hit, down_p, down_q, a, c, b);
    EXPECT_EQ(0, hit.hit);
}

TEST(GeometryTriangleTest, EdgesAndEnds) {
    const vec3_t a = {0, 0, 0}, b = {0, 1, 0}, c = {1, 0, 0};
    struct Case {
        vec3_t p, q;
        bool hit;
    };
    const Case cases[] = {
        {{-0.02f, 0.5f, 1}, {-0.02f, 0.5f, -1}, true},   // 0.04 unnormalised outside edge ab
        {{-0.2f, 0.5f, 1}, {-0.2f, 0.5f, -1}, false},    // well outside
        {{0.5f, -0.02f, 1}, {0.5f, -0.02f, -1}, true},   // outside edge ac, within the slack
        {{0.6f, 0.6f, 1}, {0.6f, 0.6f, -1}, false},      // past edge bc: no slack there
        {{0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.5f}, false},  // ends before the plane
        {{0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, true},    // ends on it
        {{0.25f, 0.25f, 0.01f}, {0.25f, 0.25f, -0.01f}, false},  // too short for the threshold
    };
    for (const Case& k : cases) {
        TriangleHit hit = {};
        IntersectSegmentTriangle(&hit, k.p, k.q, a, b, c);
        EXPECT_EQ(k.hit ? 1 : 0, hit.hit) << k.p.x << "," << k.p.y << "," << k.p.z;
    }
}

TEST(GeometryModelTest, NearestHitWinsAndTiesKeepTheFirst) {
    // Two horizontal quads facing up, at z = 0 and z = 2, and a copy of the upper one.
    const float low[] = {-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0};
    const float high[] = {-1, -1, 2, -1, 1, 2, 1, -1, 2, 1, 1, 2};
    const uint16_t quad[] = {0, 1, 2, 2, 1, 3};
    const TriangleSurface surfaces[] = {
        {low, 4, quad, 6},
        {high, 4, quad, 6},
        {high, 4, quad, 6},
    };
    const TriangleModel model = {surfaces, 3};
    vec3_t point = {9, 9, 9}, normal = {9, 9, 9};
    int surface = -5;
    ASSERT_TRUE(IntersectSegmentModelSurface(&model, {0.2f, 0.3f, 5}, {0.2f, 0.3f, -5}, &point, &normal, &surface));
    EXPECT_EQ(1, surface);
    ExpectVec({0.2f, 0.3f, 2}, point);
    ExpectVec({0, 0, 1}, normal);
    ASSERT_TRUE(IntersectSegmentModel(&model, {0.2f, 0.3f, 1}, {0.2f, 0.3f, -5}, &point, &normal));
    ExpectVec({0.2f, 0.3f, 0}, point);

    point = {9, 9, 9};
    EXPECT_FALSE(IntersectSegmentModel(&model, {0.2f, 0.3f, -1}, {0.2f, 0.3f, 5}, &point, &normal));
    ExpectVec({9, 9, 9}, point);  // untouched on a miss
    EXPECT_FALSE(IntersectSegmentModel(nullptr, {0, 0, 1}, {0, 0, -1}, &point, &normal));
    const TriangleModel empty = {nullptr, 0};
    EXPECT_FALSE(IntersectSegmentModel(&empty, {0, 0, 1}, {0, 0, -1}, &point, &normal));
}

TEST(GeometryModelTest, ShortAndBrokenSurfacesAreSkipped) {
    const float positions[] = {-1, -1, 0, -1, 1, 0, 1, -1, 0};
    const uint16_t good[] = {0, 1, 2};
    const uint16_t outside[] = {0, 1, 7};  // names a vertex the surface does not have
    const TriangleSurface surfaces[] = {
        {positions, 3, good, 2},
        {positions, 3, outside, 3},
    };
    const TriangleModel model = {surfaces, 2};
    vec3_t point, normal;
    EXPECT_FALSE(IntersectSegmentModel(&model, {-0.5f, -0.5f, 1}, {-0.5f, -0.5f, -1}, &point, &normal));
    const TriangleSurface fine[] = {{positions, 3, good, 3}};
    const TriangleModel fine_model = {fine, 1};
    EXPECT_TRUE(IntersectSegmentModel(&fine_model, {-0.5f, -0.5f, 1}, {-0.5f, -0.5f, -1}, &point, &normal));
}

const float kUnitBox[6] = {0, 0, 0, 1, 1, 1};

TEST(GeometryBoxTest, FacePlanesHaveOutwardNormals) {
    const float box[6] = {-1, -2, -3, 4, 5, 6};
    struct Case {
        int face;
        vec3_t normal;
        float d;
    };
    const Case cases[] = {
        {0, {0, 0, -1}, -3}, {1, {0, 0, 1}, -6}, {2, {-1, 0, 0}, -1},
        {3, {1, 0, 0}, -4},  {4, {0, -1, 0}, -2}, {5, {0, 1, 0}, -5},
        {6, {0, 0, 0}, 0},   {-1, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        vec3_t n = {7, 7, 7};
        float d = 7;
        GetBoxFacePlane(box, c.face, &n, &d);
        ExpectVec(c.normal, n);
        EXPECT_FLOAT_EQ(c.d, d) << c.face;
    }
}

TEST(GeometryBoxTest, SegmentHits) {
    struct Case {
        vec3_t p, q;
        bool hit;
        vec3_t point;
        vec3_t normal;
    };
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true, {0, 0.5f, 0.5f}, {-1, 0, 0}},   // face 2
        {{2, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, true, {1, 0.5f, 0.5f}, {1, 0, 0}},    // face 3
        {{0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, true, {0.5f, 0, 0.5f}, {0, -1, 0}},   // face 4
        {{0.5f, 3, 0.5f}, {0.5f, 0.5f, 0.5f}, true, {0.5f, 1, 0.5f}, {0, 1, 0}},  // face 5
        {{0.5f, 0.5f, -2}, {0.5f, 0.5f, 2}, true, {0.5f, 0.5f, 0}, {0, 0, -1}},   // face 0
        {{0.2f, 0.7f, 9}, {0.2f, 0.7f, 0.5f}, true, {0.2f, 0.7f, 1}, {0, 0, 1}},  // face 1
        {{-1, 1, 0.5f}, {1, -1, 0.5f}, true, {0, 0, 0.5f}, {0, -1, 0}},  // through an edge: the later face
        {{-1, 1.5f, 0.5f}, {2, 1.5f, 0.5f}, false, {}, {}},   // crosses x = 0 half a unit off the box
        {{-1, 1.001f, 0.5f}, {2, 1.001f, 0.5f}, false, {}, {}},
        {{-1, 2.5f, 0.5f}, {2, 2.5f, 0.5f}, false, {}, {}},
        {{-1, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, false, {}, {}},  // ends before the box
        {{-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true, {0, 0.5f, 0.5f}, {-1, 0, 0}},  // ends on it
    };
    for (const Case& c : cases) {
        vec3_t point = {9, 9, 9}, normal = {9, 9, 9};
        ASSERT_EQ(c.hit, IntersectSegmentBoxWithNormal(kUnitBox, c.p, c.q, &point, &normal))
            << c.p.x << "," << c.p.y << "," << c.p.z;
        vec3_t plain = {9, 9, 9};
        EXPECT_EQ(c.hit, IntersectSegmentBox(kUnitBox, c.p, c.q, &plain));
        if (!c.hit) {
            ExpectVec({9, 9, 9}, point);
            continue;
        }
        ExpectVec(c.point, point);
        ExpectVec(c.point, plain);
        ExpectVec(c.normal, normal);
    }
}

TEST(GeometryBoxTest, StartInsideGivesTheStart) {
    vec3_t point, normal;
    ASSERT_TRUE(IntersectSegmentBoxWithNormal(kUnitBox, {0.5f, 0.5f, 0.5f}, {0.5f, 3.5f, 0.5f}, &point, &normal));
    ExpectVec({0.5f, 0.5f, 0.5f}, point);
    ExpectVec({0, 1, 0}, normal);
    ASSERT_TRUE(IntersectSegmentBoxWithNormal(kUnitBox, {1, 1, 1}, {1, 1, 1}, &point, &normal));
    ExpectVec({1, 1, 1}, point);
    ExpectVec({0, 0, 0}, normal);  // no direction: no NaN
}

TEST(GeometryBoxTest, FarFromTheOriginEdgeHitsSurvive) {
    // A box far out, hit exactly on its edge after rounding.
    const float box[6] = {10000, 20000, -30000, 10010, 20010, -29990};
    vec3_t point;
    EXPECT_TRUE(IntersectSegmentBox(box, {9990, 20010, -29995}, {10020, 20010, -29995}, &point));
    EXPECT_FALSE(IntersectSegmentBox(box, {9990, 20011, -29995}, {10020, 20011, -29995}, &point));
}

TEST(GeometrySphereTest, EntryExitAndMisses) {
    const vec3_t centre = {0, 0, 0};
    struct Case {
        vec3_t p, q;
        bool hit;
        vec3_t point;
    };
    const Case cases[] = {
        {{-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}},
        {{0, 0, 0}, {5, 0, 0}, true, {1, 0, 0}},      // starts inside: the exit
        {{-5, 0, 0}, {-2, 0, 0}, false, {}},          // ends before the sphere
        {{-5, 0, 0}, {-1, 0, 0}, true, {-1, 0, 0}},   // ends on it
        {{2, 0, 0}, {5, 0, 0}, false, {}},            // runs away from it
        {{-5, 2, 0}, {5, 2, 0}, false, {}},           // passes beside it
        {{0.5f, 0, 0}, {0.5f, 0, 0}, false, {}},      // zero length
    };
    for (const Case& c : cases) {
        vec3_t point = {9, 9, 9};
        ASSERT_EQ(c.hit, IntersectSegmentSphere(centre, c.p, c.q, &point, 1.0f)) << c.p.x << " " << c.q.x;
        if (c.hit) ExpectVec(c.point, point);
    }
}

TEST(GeometrySphereTest, TouchesCountsEndsInside) {
    const vec3_t centre = {1, 1, 1};
    EXPECT_TRUE(SegmentTouchesSphere(centre, {1.5f, 1, 1}, {1.5f, 1, 1}, 1.0f));
    EXPECT_TRUE(SegmentTouchesSphere(centre, {-3, 1, 1}, {1, 1, 1}, 1.0f));
    EXPECT_TRUE(SegmentTouchesSphere(centre, {-3, 1, 1}, {5, 1, 1}, 1.0f));
    EXPECT_FALSE(SegmentTouchesSphere(centre, {-3, 3, 1}, {5, 3, 1}, 1.0f));
    EXPECT_FALSE(SegmentTouchesSphere(centre, {2, 1, 1}, {2, 1, 1}, 1.0f));  // on the surface, not inside
}

TEST(GeometryCylinderTest, CapsSidesAndMisses) {
    struct Case {
        vec3_t p, q;
        bool hit;
        vec3_t point;
        vec3_t normal;
    };
    const float height = 4, radius = 1;
    const Case cases[] = {
        {{-3, 0, -2}, {3, 0, -2}, true, {-1, 0, -2}, {-1, 0, 0}},            // side
        {{0, 3, -1}, {0, -3, -1}, true, {0, 1, -1}, {0, 1, 0}},
        {{-2, 0, 2}, {2, 0, -2}, true, {0, 0, 0}, {0, 0, 1}},                 // top cap
        {{-2, 0, -6}, {2, 0, -2}, true, {0, 0, -4}, {0, 0, -1}},              // bottom cap
        {{-3, 0, 1}, {3, 0, 1}, false, {}, {}},                               // above
        {{-3, 0, -5}, {3, 0, -5}, false, {}, {}},                             // below
        {{-3, 3, -2}, {3, 3, -2}, false, {}, {}},                             // beside
        {{0, 0, 2}, {0, 0, -2}, false, {}, {}},                               // vertical through the cap
        {{-5, 0, -2}, {-3, 0, -2}, false, {}, {}},                            // ends before it
    };
    for (const Case& c : cases) {
        vec3_t point = {9, 9, 9}, normal = {9, 9, 9};
        ASSERT_EQ(c.hit, IntersectSegmentCylinder(c.p, c.q, height, radius, &point, &normal))
            << c.p.x << "," << c.p.y << "," << c.p.z;
        if (!c.hit) continue;
        ExpectVec(c.point, point);
        ExpectVec(c.normal, normal);
    }
    vec3_t point, normal;
    EXPECT_FALSE(IntersectSegmentCylinder({-3, 0, -2}, {3, 0, -2}, height, 0.0f, &point, &normal));
}

TEST(GeometryPlaneTest, SegmentAndRays) {
    const float plane[4] = {0, 0, 1, -2};  // z = 2
    vec3_t point = {9, 9, 9};
    ASSERT_TRUE(IntersectSegmentPlane(plane, {1, 1, 0}, {1, 1, 4}, &point));
    ExpectVec({1, 1, 2}, point);
    ASSERT_TRUE(IntersectSegmentPlane(plane, {3, 1, 2}, {5, 1, 2}, &point));  // in the plane
    ExpectVec({3, 1, 2}, point);
    EXPECT_FALSE(IntersectSegmentPlane(plane, {1, 1, 0}, {1, 1, 1}, &point));

    const vec3_t x0 = {0, 0, 2}, n = {0, 0, 1};
    ASSERT_TRUE(IntersectRayPlane({1, 1, 0}, {0, 0, 1}, x0, n, &point));
    ExpectVec({1, 1, 2}, point);
    EXPECT_FALSE(IntersectRayPlane({1, 1, 5}, {0, 0, -1}, x0, n, &point));  // against the normal
    EXPECT_FALSE(IntersectRayPlane({1, 1, 5}, {0, 0, 1}, x0, n, &point));   // behind the origin
    EXPECT_FALSE(IntersectRayPlane({1, 1, 0}, {1, 0, 0}, x0, n, &point));   // parallel

    ASSERT_TRUE(IntersectRayPlaneAnySide({1, 1, 5}, {0, 0, -1}, x0, n, &point));
    ExpectVec({1, 1, 2}, point);
    EXPECT_FALSE(IntersectRayPlaneAnySide({1, 1, 5}, {0, 0, 1}, x0, n, &point));
}

TEST(GeometrySegment2DTest, Crossings) {
    struct Case {
        vec3_t a, b, c, d;
        bool meet;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, true},    // shared end
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false},   // parallel
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false},   // collinear overlap
        {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {0, 3, 0}, false},   // would meet beyond b
        {{0, 0, 5}, {2, 2, -5}, {0, 2, 1}, {2, 0, 9}, true},   // z ignored
    };
    for (const Case& c : cases) EXPECT_EQ(c.meet, SegmentsIntersect2D(c.a, c.b, c.c, c.d));
}

TEST(GeometrySegment2DTest, CircleTouches) {
    const vec3_t centre = {0, 0, 0};
    struct Case {
        vec3_t p, q;
        bool touch;
    };
    const Case cases[] = {
        {{-3, 0.5f, 0}, {3, 0.5f, 0}, true},
        {{-3, 2, 0}, {3, 2, 0}, false},
        {{0.5f, 0, 0}, {0.5f, 0, 0}, true},    // a point inside
        {{5, 0, 0}, {5, 0, 0}, false},         // a point outside
        {{-3, 0, 0}, {-2, 0, 0}, false},       // the line passes, the segment stops short
        {{-3, 0, 0}, {-0.5f, 0, 0}, true},     // ends inside
        {{0.2f, 0, 0}, {5, 0, 0}, true},       // starts inside
        {{3, 0.5f, 7}, {-3, 0.5f, -7}, true},  // z ignored
    };
    for (const Case& c : cases) EXPECT_EQ(c.touch, SegmentTouchesCircle(c.p, c.q, centre, 1.0f)) << c.p.x;
}

}  // namespace
