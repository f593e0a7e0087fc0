// Spline paths: segment coefficients against hand-computed Catmull-Rom values, mirrored ends,
// coincident points, the arc-length table and Evaluate at its ends, and the path follower.
#include "framework/stage/spline_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/key_value_store.h"
#include "engine/data/path_data.h"
#include "framework/stage/objects/stage_object.h"
#include "tests/support/test_engine.h"

namespace {

void ExpectNear(const vec3_t& actual, const vec3_t& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

bool Finite(const vec3_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// (0, 0), (4, 0), (4, 3): an open path whose first segment runs 4 units and turns into a
// 3-unit one, so the three knot spacings give different curves.
const vec3_t kCorner[3] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}};

TEST(SplinePathTest, SegmentsMatchHandComputedCatmullRom) {
    struct Case {
        int32_t type;
        float tension;
        vec3_t k1, k2, k3;  // of segment 0, whose start point is mirrored to (-4, 0)
        vec3_t middle;      // segment 0 at t = 0.5
    } cases[] = {
        {SPLINE_TYPE_UNIFORM, 0.0f, {4, 0, 0}, {2, -1.5f, 0}, {-2, 1.5f, 0}, {2.25f, -0.1875f, 0}},
        // t01 = t12 = 2, t23 = sqrt(3): m2 = (1.8564065, 1.8564065).
        {SPLINE_TYPE_CENTRIPETAL, 0.0f, {4, 0, 0}, {2.1435935f, -1.8564065f, 0}, {-2.1435935f, 1.8564065f, 0},
         {2.2679492f, -0.2320508f, 0}},
        // t01 = t12 = 4, t23 = 3: m2 = (12/7, 16/7).
        {SPLINE_TYPE_CHORDAL, 0.0f, {4, 0, 0}, {16.0f / 7, -16.0f / 7, 0}, {-16.0f / 7, 16.0f / 7, 0},
         {2 + 2.0f / 7, -2.0f / 7, 0}},
        // Tension 1: no tangents, a straight piece whatever the spacing.
        {SPLINE_TYPE_UNIFORM, 1.0f, {0, 0, 0}, {12, 0, 0}, {-8, 0, 0}, {2, 0, 0}},
        {SPLINE_TYPE_CHORDAL, 1.0f, {0, 0, 0}, {12, 0, 0}, {-8, 0, 0}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " tension " << c.tension);
        SplinePath spline;
        spline.SetPoints(kCorner, 3, false, c.type, c.tension);
        ASSERT_EQ(spline.GetSegmentCount(), 2);
        const SplineSegment& s = spline.segments[0];
        ExpectNear(s.k0, kCorner[0], 1e-6f, "k0");
        ExpectNear(s.k1, c.k1, 1e-5f, "k1");
        ExpectNear(s.k2, c.k2, 1e-5f, "k2");
        ExpectNear(s.k3, c.k3, 1e-5f, "k3");
        ExpectNear(spline.EvaluateSegmentByIndex(0, 0.5f), c.middle, 1e-5f, "middle");
        ExpectNear(spline.EvaluateSegmentByIndex(0, 1.0f), kCorner[1], 1e-5f, "end");
        ExpectNear(spline.EvaluateSegmentByIndex(1, 1.0f), kCorner[2], 1e-5f, "last end");
        EXPECT_EQ(s.steps, 1);
    }
    SplinePath straight;
    straight.SetPoints(kCorner, 3, false, SPLINE_TYPE_CENTRIPETAL, 1.0f);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f) EXPECT_FLOAT_EQ(straight.EvaluateSegmentByIndex(0, t).y, 0.0f) << t;
}

TEST(SplinePathTest, OpenEndsAreMirroredAndClosedPathsWrap) {
    SplinePath open;
    open.SetPoints(kCorner, 3, false, SPLINE_TYPE_UNIFORM, 0.0f);
    // Last segment: P3 mirrored to (4, 6), so the end tangent is (0, 3).
    const SplineSegment& last = open.segments[1];
    ExpectNear(last.k1, vec3_t{2, 1.5f, 0}, 1e-6f, "k1");
    ExpectNear(last.k2, vec3_t{-4, 3, 0}, 1e-6f, "k2");
    ExpectNear(last.k3, vec3_t{2, -1.5f, 0}, 1e-6f, "k3");

    // Two points: one segment, mirrored both ways, a straight line at tension 1.
    const vec3_t two[2] = {{0, 0, 0}, {100, 50, 0}};
    SplinePath line;
    line.SetPoints(two, 2, false, SPLINE_TYPE_CENTRIPETAL, 1.0f);
    ASSERT_EQ(line.GetSegmentCount(), 1);
    EXPECT_EQ(line.segments[0].steps, 5);  // chord 111.8 / 20
    const vec3_t quarter = line.EvaluateSegmentByIndex(0, 0.25f);
    EXPECT_NEAR(quarter.y * 2.0f, quarter.x, 1e-4f);

    SplinePath closed;
    closed.SetPoints(kCorner, 3, true, SPLINE_TYPE_UNIFORM, 0.0f);
    ASSERT_EQ(closed.GetSegmentCount(), 3);
    ExpectNear(closed.EvaluateSegmentByIndex(2, 1.0f), kCorner[0], 1e-5f, "closing segment ends at the start");
    EXPECT_FALSE(closed.finished);

    SplinePath empty;
    empty.SetPoints(nullptr, 0, false, SPLINE_TYPE_UNIFORM, 0.0f);
    EXPECT_TRUE(empty.finished);
    EXPECT_EQ(empty.Evaluate(0.5f).segment, -1);
    EXPECT_EQ(empty.GetLength(), 0.0f);
}

TEST(SplinePathTest, CoincidentPointsDivideByNothing) {
    const vec3_t points[4] = {{0, 0, 0}, {0, 0, 0}, {30, 0, 0}, {30, 0, 0}};
    for (int32_t type : {SPLINE_TYPE_UNIFORM, SPLINE_TYPE_CENTRIPETAL, SPLINE_TYPE_CHORDAL}) {
        SplinePath spline;
        spline.SetPoints(points, 4, false, type, 0.0f);
        for (const SplineSegment& s : spline.segments) {
            EXPECT_TRUE(Finite(s.k1) && Finite(s.k2) && Finite(s.k3)) << type;
        }
        EXPECT_TRUE(std::isfinite(spline.GetLength())) << type;
        EXPECT_TRUE(Finite(spline.GetPointAt(0.5f))) << type;
    }
}

TEST(SplinePathTest, ChordalSpacingKeepsShortSegmentsTighter) {
    // A long run and then a short hop: the chordal curve overshoots less on the hop.
    const vec3_t points[4] = {{0, 0, 0}, {200, 0, 0}, {200, 10, 0}, {400, 10, 0}};
    SplinePath uniform, chordal;
    uniform.SetPoints(points, 4, false, SPLINE_TYPE_UNIFORM, 0.0f);
    chordal.SetPoints(points, 4, false, SPLINE_TYPE_CHORDAL, 0.0f);
    float uniform_reach = 0.0f, chordal_reach = 0.0f;
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
        uniform_reach = std::fmax(uniform_reach, std::fabs(uniform.EvaluateSegmentByIndex(1, t).x - 200.0f));
        chordal_reach = std::fmax(chordal_reach, std::fabs(chordal.EvaluateSegmentByIndex(1, t).x - 200.0f));
    }
    EXPECT_LT(chordal_reach, uniform_reach);
}

TEST(SplinePathTest, ShortSegmentGetsNoSampleAndItsNeighbourTakesTheIndex) {
    // Straight pieces of 20, 2 and 18 units: the 2-unit one is shorter than a step.
    const vec3_t points[4] = {{0, 0, 0}, {20, 0, 0}, {22, 0, 0}, {40, 0, 0}};
    SplinePath spline;
    spline.SetPoints(points, 4, false, SPLINE_TYPE_CENTRIPETAL, 1.0f);
    EXPECT_NEAR(spline.GetLength(), 40.0f, 0.1f);
    const Array<SplineLengthSample>& table = spline.GetLengthTable();
    int first_of_last = -1, own_samples_of_short = 0;
    for (int k = 0; k < table.Count(); k++) {
        if (table[k].segment == 2 && first_of_last < 0) first_of_last = k;
        // A sample inside the short segment itself would lie between x = 20 and 22.
        if (table[k].position.x > 20.01f && table[k].position.x < 21.99f) own_samples_of_short++;
    }
    EXPECT_EQ(own_samples_of_short, 0);
    ASSERT_GT(first_of_last, 0);
    EXPECT_EQ(table[first_of_last - 1].segment, 1);
    EXPECT_NEAR(table[first_of_last - 1].position.x, 20.0f, 0.02f);
    EXPECT_EQ(table[table.Count() - 1].segment, 3);
    EXPECT_EQ(table[table.Count() - 1].fraction, 1.0f);
    // Every sample lies one step after the one before, the last one the leftover.
    for (int k = 1; k + 1 < table.Count(); k++) {
        EXPECT_NEAR(table[k].position.x - table[k - 1].position.x, 5.0f, 0.011f) << k;
    }
}

TEST(SplinePathTest, EvaluateHoldsItsEnds) {
    const vec3_t points[3] = {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}};
    SplinePath spline;
    spline.SetPoints(points, 3, false, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    const Array<SplineLengthSample>& table = spline.GetLengthTable();
    ASSERT_GT(table.Count(), 3);
    const SplineLengthSample first = spline.Evaluate(-0.1f);
    const SplineLengthSample last = spline.Evaluate(0.9999995f);
    ExpectNear(first.position, table[0].position, 0.0f, "first");
    EXPECT_EQ(first.segment, 0);
    ExpectNear(last.position, table[table.Count() - 1].position, 0.0f, "last");
    ExpectNear(last.position, points[2], 1e-4f, "last is the end");
    EXPECT_EQ(last.segment, 2);
    EXPECT_EQ(last.fraction, 1.0f);
    // Inside: on the curve, in order along it.
    const SplineLengthSample middle = spline.Evaluate(0.75f);
    EXPECT_EQ(middle.segment, 1);
    EXPECT_GT(middle.fraction, 0.0f);
    EXPECT_LT(middle.fraction, 1.0f);
    EXPECT_NEAR(middle.position.x, 50.0f, 5.0f);
    const vec3_t point = spline.GetPointAt(0.25f);
    EXPECT_NEAR(point.x, spline.GetLength() * 0.25f, 2.0f);
}

TEST(SplinePathTest, CurveEndingOnASampleUsesAWholeStepForTheLastInterval) {
    // A table whose length is a whole number of steps: the last interval has no leftover.
    const vec3_t points[2] = {{0, 0, 0}, {10, 0, 0}};
    SplinePath spline;
    spline.SetPoints(points, 2, false, SPLINE_TYPE_UNIFORM, 1.0f);
    spline.length_table.Clear();
    for (int k = 0; k < 3; k++) {
        SplineLengthSample sample;
        sample.position = vec3_t{5.0f * k, 0, 0};
        sample.fraction = 0.5f * k;
        sample.segment = k == 2 ? 1 : 0;
        spline.length_table.Add(sample);
    }
    spline.total_length = 10.0f;
    spline.table_dirty = false;
    const SplineLengthSample at = spline.Evaluate(0.99f);
    EXPECT_NEAR(at.position.x, 9.9f, 1e-4f);
    EXPECT_NEAR(at.fraction, 0.99f, 1e-4f);
}

void ExpectSameAnswers(SplinePath& spline, const vec3_t* points, int count, bool closed) {
    SplinePath fresh;
    fresh.SetPoints(points, count, closed, SPLINE_TYPE_CENTRIPETAL, 0.25f);
    EXPECT_EQ(spline.GetLength(), fresh.GetLength());
    const float positions[] = {-0.5f, 0.0f, 0.001f, 0.1f, 0.3333f, 0.5f, 0.71f, 0.9f, 0.99f, 0.999999f, 1.0f, 3.0f};
    for (float u : positions) {
        SCOPED_TRACE(::testing::Message() << "at " << u);
        const SplineLengthSample at = spline.Evaluate(u);
        const SplineLengthSample expected = fresh.Evaluate(u);
        EXPECT_EQ(at.position.x, expected.position.x);
        EXPECT_EQ(at.position.y, expected.position.y);
        EXPECT_EQ(at.position.z, expected.position.z);
        EXPECT_EQ(at.fraction, expected.fraction);
        EXPECT_EQ(at.segment, expected.segment);
    }
}

TEST(SplinePathTest, EvaluateFollowsNewPointsAsAFreshPathWould) {
    const vec3_t first[5] = {{0, 0, 0}, {60, 20, 0}, {120, -30, 10}, {200, 0, 40}, {260, 90, 0}};
    const vec3_t second[4] = {{-40, 10, 0}, {30, 80, -20}, {90, 10, 0}, {95, -70, 5}};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        SplinePath spline;
        spline.SetPoints(first, 5, closed, SPLINE_TYPE_CENTRIPETAL, 0.25f);
        ExpectSameAnswers(spline, first, 5, closed);
        // New points through SetPoints: the old table and its intervals go with them.
        spline.SetPoints(second, 4, closed, SPLINE_TYPE_CENTRIPETAL, 0.25f);
        ExpectSameAnswers(spline, second, 4, closed);
        // One point moved in place and its segments rebuilt.
        vec3_t moved[4] = {second[0], second[1], {150, 40, 30}, second[3]};
        spline.points[2] = moved[2];
        for (int i = 0; i < spline.GetSegmentCount(); i++) spline.BuildSegment(i);
        ExpectSameAnswers(spline, moved, 4, closed);
        // Emptied: nothing of the old table answers; then built again.
        spline.Reset();
        const SplineLengthSample empty = spline.Evaluate(0.5f);
        EXPECT_EQ(empty.segment, -1);
        EXPECT_EQ(spline.GetLength(), 0.0f);
        spline.SetPoints(first, 5, closed, SPLINE_TYPE_CENTRIPETAL, 0.25f);
        ExpectSameAnswers(spline, first, 5, closed);
    }
}

TEST(SplinePathTest, SetFromPathNodesKeepsStoresAndEaseFlags) {
    PathData path;
    path.looping = true;
    path.spline_type = PATH_SPLINE_CHORDAL;
    path.tension = 0.5f;
    const float xs[3] = {0, 100, 100};
    for (int i = 0; i < 3; i++) {
        PathNode node;
        node.x = xs[i];
        node.y = i == 2 ? 100.0f : 0.0f;
        node.values = new KeyValueStore;
        path.nodes.Add(node);
    }
    path.nodes[0].values->SetKeyValueBoolean("ease_out", true);
    path.nodes[0].values->SetKeyValueBoolean("ease_in", true);
    SplinePath spline;
    spline.SetFromPathNodes(path);
    EXPECT_TRUE(spline.closed);
    EXPECT_EQ(spline.spline_type, SPLINE_TYPE_CHORDAL);
    EXPECT_EQ(spline.tension, 0.5f);
    ASSERT_EQ(spline.GetSegmentCount(), 3);
    EXPECT_EQ(spline.segments[0].start_store, path.nodes[0].values);
    EXPECT_EQ(spline.segments[2].end_store, path.nodes[0].values);
    EXPECT_TRUE(spline.segments[0].ease_out);
    EXPECT_FALSE(spline.segments[0].ease_in);
    EXPECT_TRUE(spline.segments[2].ease_in);
    EXPECT_FALSE(spline.segments[1].ease_out);

    spline.Reset();
    EXPECT_EQ(spline.GetSegmentCount(), 0);
    EXPECT_FALSE(spline.closed);
    EXPECT_EQ(spline.spline_type, SPLINE_TYPE_CENTRIPETAL);
    EXPECT_TRUE(spline.finished);
    EXPECT_EQ(spline.GetLength(), 0.0f);
}

// Walks a stand-in actor onto the follower's target every call.
class SplineFollowerTest : public testing::Test {
protected:
    void PlaceActor(const vec3_t& p) {
        actor_.transform.stage_position[0] = p.x;
        actor_.transform.stage_position[1] = p.y;
        actor_.transform.stage_position[2] = p.z;
    }
    test_support::TestEngine engine_;
    StageObject actor_;
};

TEST_F(SplineFollowerTest, OpenPathFinishesAndStaysFinished) {
    const vec3_t points[3] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    SplinePath spline;
    spline.SetPoints(points, 3, false, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    ASSERT_FALSE(spline.finished);
    // Far from the target and behind it: the direction points at the target.
    PlaceActor(vec3_t{-50, 0, 0});
    const vec3_t toward = spline.UpdateFollowTarget(&actor_);
    ExpectNear(toward, vec3_t{1, 0, 0}, 1e-5f, "toward the first point");
    EXPECT_EQ(spline.last_node, -1);

    int calls = 0;
    while (!spline.finished && calls < 100) {
        PlaceActor(spline.target);
        const vec3_t direction = spline.UpdateFollowTarget(&actor_);
        if (!spline.finished) {
            EXPECT_NEAR(std::sqrt(direction.x * direction.x + direction.y * direction.y), 1.0f, 1e-4f);
        }
        EXPECT_EQ(direction.z, 0.0f);
        calls++;
    }
    EXPECT_TRUE(spline.finished);
    // Ten follow steps (5 per 100-unit segment) and the finishing call.
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(spline.last_node, 2);
    PlaceActor(vec3_t{0, 0, 0});
    ExpectNear(spline.UpdateFollowTarget(&actor_), vec3_t{0, 0, 0}, 0.0f, "zero once finished");
}

TEST_F(SplineFollowerTest, ClosedPathKeepsLooping) {
    const vec3_t points[4] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    SplinePath spline;
    spline.SetPoints(points, 4, true, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    int wraps = 0;
    int32_t segment = spline.follow_segment;
    for (int call = 0; call < 200; call++) {
        PlaceActor(spline.target);
        spline.UpdateFollowTarget(&actor_);
        if (spline.follow_segment < segment) wraps++;
        segment = spline.follow_segment;
        ASSERT_FALSE(spline.finished) << call;
    }
    // 20 steps a lap: 200 calls pass the start at least nine times.
    EXPECT_GE(wraps, 9);
    EXPECT_GE(spline.last_node, 0);
    EXPECT_LE(spline.last_node, 3);
}

TEST_F(SplineFollowerTest, NothingToFollowGivesZero) {
    SplinePath spline;
    PlaceActor(vec3_t{10, 10, 0});
    ExpectNear(spline.UpdateFollowTarget(&actor_), vec3_t{0, 0, 0}, 0.0f, "no segments");
    const vec3_t one[1] = {{5, 5, 0}};
    spline.SetPoints(one, 1, false, SPLINE_TYPE_UNIFORM, 0.0f);
    EXPECT_TRUE(spline.finished);
    ExpectNear(spline.UpdateFollowTarget(&actor_), vec3_t{0, 0, 0}, 0.0f, "one point");
}

}  // namespace
