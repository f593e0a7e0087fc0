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
    SplineLengthSample Evaluate(float u);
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

private:
    void BuildLengthTable();
    // Unit x, y derivative of a segment at t (zero stays zero).
    vec3_t GetGroundTangent(int segment, float t) const;
};
