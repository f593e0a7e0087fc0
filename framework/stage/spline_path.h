// Spline paths: a smooth curve of cubic Catmull-Rom segments through a list of points, with an
// arc-length table for "the point at this fraction of the length" and a follower that walks an
// actor along the curve. Camera flights, path-following actors and the path editor use it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class KeyValueStore;
class PathData;
class StageObject;

// Values of the path property "spline_type": the knot spacing exponent is 0, 0.5 and 1.
enum SplineType : int32_t { SPLINE_TYPE_UNIFORM = 0, SPLINE_TYPE_CENTRIPETAL = 1, SPLINE_TYPE_CHORDAL = 2 };

// One cubic piece between two consecutive points: k0 + k1 t + k2 t^2 + k3 t^3 for t in [0, 1].
struct SplineSegment {
    vec3_t k0{}, k1{}, k2{}, k3{};
    int32_t steps = 1;                     // follow steps over the segment, 1 to 20
    KeyValueStore* start_store = nullptr;  // store of the segment's first path node, not owned
    KeyValueStore* end_store = nullptr;    // store of its second node, not owned
    bool ease_out = false;                 // the first node's "ease_out"
    bool ease_in = false;                  // the second node's "ease_in"
};

// One entry of the arc-length table, and the answer of SplinePath::Evaluate.
struct SplineLengthSample {
    vec3_t position{};
    float fraction = 0.0f;  // how far along its segment, by length, 0 to 1
    int32_t segment = 0;
};

// One interval of the arc-length table, between two consecutive samples, as Evaluate reads it:
// the point at f in [0, 1] is (a + b f + c f^2 + d f^3) / 2 (the Catmull-Rom through the samples
// around it, or the straight line at the table's ends), the fraction fraction + f * fraction_span.
struct SplineTableInterval {
    vec3_t a{}, b{}, c{}, d{};
    float fraction = 0.0f;
    float fraction_span = 0.0f;
    int32_t segment = 0;
};

// Where the samples of a segment begin along the curve (the value is always 0).
struct SplineSegmentStart {
    float distance = 0.0f;
    uint16_t value = 0;
};

class SplinePath {
public:
    SplinePath() = default;

    // Empties the path: no points or segments, the follower and table at their first values,
    // not closed, tension 0, centripetal spacing.
    void Reset();
    // Resets the follower and the table, stores the settings and builds one segment per pair
    // of consecutive points (one more from the last to the first when closed).
    void SetPoints(const vec3_t* new_points, int count, bool new_closed, int32_t new_spline_type, float new_tension);
    // The nodes' positions with the path's "looping", "spline_type" and "tension"; each segment
    // keeps its two node stores and their "ease_out" / "ease_in" flags.
    void SetFromPathNodes(const PathData& path);
    // Builds segment i from the points around it (replacing it, or appending the next one).
    void BuildSegment(int i);

    static vec3_t EvaluateSegment(const SplineSegment& segment, float t);
    // No range check on i.
    vec3_t EvaluateSegmentByIndex(int i, float t) const { return EvaluateSegment(segments[i], t); }
    int GetSegmentCount() const { return segments.Count(); }
    int GetPointCount() const { return points.Count(); }

    // The curve's length as the arc-length table measures it.
    float GetLength();
    // The point at the fraction u of the length, with its segment and the fraction within it.
    SplineLengthSample Evaluate(float u) {
        if (table_dirty || table_intervals.Count() == 0 || u < 0.0f || u > 0.999999f) return EvaluateOutsideIntervals(u);
        return EvaluateInIntervals(u);
    }
    vec3_t GetPointAt(float u) { return Evaluate(u).position; }
    const Array<SplineLengthSample>& GetLengthTable();

    // For an actor walking the path (x and y only): the unit direction to walk, or zero when
    // there is nothing to follow or an open path is finished.
    vec3_t UpdateFollowTarget(const StageObject* actor);

    // Ten lines per segment and a point at its end, shown for one frame.
    void DebugDraw() const;

    Array<vec3_t> points;
    Array<SplineSegment> segments;
    vec3_t previous_target{};
    vec3_t target{};
    int32_t follow_segment = 0;
    float follow_param = 0.0f;
    bool closed = false;
    float tension = 0.0f;
    int32_t spline_type = SPLINE_TYPE_CENTRIPETAL;
    bool finished = true;
    int32_t last_node = -1;
    Array<SplineSegmentStart> segment_starts;
    Array<SplineLengthSample> length_table;
    bool table_dirty = true;
    float total_length = 0.0f;
    float sample_step = 5.0f;
    // Derived from the table whenever it is built: its intervals as cubics, 1 / sample_step
    // and the width of the last interval.
    Array<SplineTableInterval> table_intervals;
    float step_inverse = 0.2f;
    float last_width = 5.0f;

private:
    void BuildLengthTable();
    // Interval k of the table (0 <= k < its count - 1) as Evaluate reads it.
    SplineTableInterval MakeTableInterval(int k) const;
    // Evaluate where the table is to be built, has fewer than two samples or lacks its
    // intervals, or u lies past an end.
    SplineLengthSample EvaluateOutsideIntervals(float u);
    // For the distance s along a table of at least two samples and guess, s / sample_step
    // truncated: the interval holding s (guess kept inside the table) and how far along it
    // (0 to 1) s lies.
    int IntervalFrom(float s, int guess, float* f) const {
        const int count = length_table.Count();
        int k = guess;
        if (k > count - 2) k = count - 2;
        if (k < 0) k = 0;
        float along = (s - sample_step * static_cast<float>(k)) / (k + 2 == count ? last_width : sample_step);
        if (along < 0.0f) along = 0.0f;
        if (along > 1.0f) along = 1.0f;
        *f = along;
        return k;
    }
    // The interval holding the fraction u (0 to 0.999999) of the length of a table of at least
    // two samples, and how far along it (0 to 1) u lies.
    int IntervalAt(float u, float* f) const {
        const float s = total_length * u;
        return IntervalFrom(s, static_cast<int>(s / sample_step), f);
    }
    static SplineLengthSample PointInInterval(const SplineTableInterval& interval, float f) {
        const float f2 = f * f;
        const float f3 = f2 * f;
        SplineLengthSample result;
        result.position = vec3_t{0.5f * (interval.a.x + interval.b.x * f + interval.c.x * f2 + interval.d.x * f3),
                                 0.5f * (interval.a.y + interval.b.y * f + interval.c.y * f2 + interval.d.y * f3),
                                 0.5f * (interval.a.z + interval.b.z * f + interval.c.z * f2 + interval.d.z * f3)};
        result.fraction = interval.fraction + f * interval.fraction_span;
        result.segment = interval.segment;
        return result;
    }
    // Evaluate inside a built table whose intervals are stored. The interval comes from the
    // product with 1 / sample_step, so the point does not wait for the division that defines
    // it; the division runs beside it, and only where the two disagree (nowhere for the 5-unit
    // step) is the point worked out again from the quotient.
    SplineLengthSample EvaluateInIntervals(float u) const {
        const float s = total_length * u;
        const int guess = static_cast<int>(s * step_inverse);
        float f = 0.0f;
        const int k = IntervalFrom(s, guess, &f);
        const SplineLengthSample result = PointInInterval(table_intervals[k], f);
        if (static_cast<int>(s / sample_step) != guess) return EvaluateInIntervalsByQuotient(u);
        return result;
    }
    // EvaluateInIntervals with the interval from the quotient alone.
    SplineLengthSample EvaluateInIntervalsByQuotient(float u) const;
    // Unit x, y derivative of a segment at t (zero stays zero).
    vec3_t GetGroundTangent(int segment, float t) const;
};
