// Spline paths: cubic Catmull-Rom segments, their arc-length table and the path follower.
#include "framework/stage/spline_path.h"

#include <cmath>

#include "engine/data/key_value_store.h"
#include "engine/data/path_data.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace {

vec3_t Add(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Sub(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Scale(const vec3_t& a, float s) { return vec3_t{a.x * s, a.y * s, a.z * s}; }
float Length(const vec3_t& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Distance(const vec3_t& a, const vec3_t& b) { return Length(Sub(a, b)); }
bool Same(const vec3_t& a, const vec3_t& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float SpacingExponent(int32_t spline_type) {
    if (spline_type == SPLINE_TYPE_UNIFORM) return 0.0f;
    if (spline_type == SPLINE_TYPE_CHORDAL) return 1.0f;
    return 0.5f;
}

}  // namespace

void SplinePath::Reset() {
    points.Clear();
    segments.Clear();
    segment_starts.Clear();
    length_table.Clear();
    table_intervals.Clear();
    previous_target = vec3_t{};
    target = vec3_t{};
    follow_segment = 0;
    follow_param = 0.0f;
    closed = false;
    tension = 0.0f;
    spline_type = SPLINE_TYPE_CENTRIPETAL;
    finished = true;
    last_node = -1;
    table_dirty = true;
    total_length = 0.0f;
    sample_step = 5.0f;
}

void SplinePath::SetPoints(const vec3_t* new_points, int count, bool new_closed, int32_t new_spline_type,
                           float new_tension) {
    previous_target = vec3_t{};
    target = vec3_t{};
    follow_segment = 0;
    follow_param = 0.0f;
    finished = true;
    last_node = -1;
    table_dirty = true;
    total_length = 0.0f;
    sample_step = 5.0f;
    closed = new_closed;
    spline_type = new_spline_type;
    tension = new_tension;
    points.Clear();
    segments.Clear();
    if (!new_points || count <= 0) return;
    target = new_points[0];
    for (int i = 0; i < count; i++) points.Add(new_points[i]);
    const int segment_count = points.Count() - 1 + (closed ? 1 : 0);
    for (int i = 0; i < segment_count; i++) BuildSegment(i);
    finished = segments.Count() == 0;
}

void SplinePath::SetFromPathNodes(const PathData& path) {
    const int n = path.nodes.Count();
    Array<vec3_t> node_points;
    node_points.SetCapacity(n);
    for (const PathNode& node : path.nodes) node_points.Add(vec3_t{node.x, node.y, node.z});
    SetPoints(node_points.Items(), node_points.Count(), path.looping, path.spline_type, path.tension);
    for (int j = 0; j < segments.Count() && n > 0; j++) {
        SplineSegment& segment = segments[j];
        segment.start_store = path.nodes[j].values;
        segment.end_store = path.nodes[(j + 1) % n].values;
        segment.ease_out = segment.start_store && segment.start_store->GetKeyValueBoolean("ease_out", false);
        segment.ease_in = segment.end_store && segment.end_store->GetKeyValueBoolean("ease_in", false);
    }
}

void SplinePath::BuildSegment(int i) {
    const int n = points.Count();
    if (i < 0 || n < 1) return;
    vec3_t p0, p1, p2, p3;
    if (closed) {
        p0 = points[i == 0 ? n - 1 : (i - 1) % n];
        p1 = points[i % n];
        p2 = points[(i + 1) % n];
        p3 = points[(i + 2) % n];
    } else {
        if (i + 1 >= n) return;
        p1 = points[i];
        p2 = points[i + 1];
        // Missing neighbours at the ends are mirrored through the end point.
        p0 = i == 0 ? Sub(Scale(points[0], 2.0f), points[1]) : points[i - 1];
        p3 = i + 2 >= n ? Sub(Scale(points[i + 1], 2.0f), points[i]) : points[i + 2];
    }
    const float alpha = SpacingExponent(spline_type);
    // Coincident points give knot distances of 1e-6, never zero.
    const float t01 = std::fmax(std::pow(Distance(p1, p0), alpha), 1e-6f);
    const float t12 = std::fmax(std::pow(Distance(p2, p1), alpha), 1e-6f);
    const float t23 = std::fmax(std::pow(Distance(p3, p2), alpha), 1e-6f);
    const float scale = 1.0f - tension;
    const vec3_t m1 = Scale(
        Add(Sub(p2, p1), Scale(Sub(Scale(Sub(p1, p0), 1.0f / t01), Scale(Sub(p2, p0), 1.0f / (t01 + t12))), t12)),
        scale);
    const vec3_t m2 = Scale(
        Add(Sub(p2, p1), Scale(Sub(Scale(Sub(p3, p2), 1.0f / t23), Scale(Sub(p3, p1), 1.0f / (t12 + t23))), t12)),
        scale);
    SplineSegment segment;
    segment.k0 = p1;
    segment.k1 = m1;
    segment.k2 = Sub(Sub(Scale(Sub(p2, p1), 3.0f), Scale(m1, 2.0f)), m2);
    segment.k3 = Add(Add(Scale(Sub(p1, p2), 2.0f), m1), m2);
    const float chord_steps = std::trunc(Distance(p2, p1) / 20.0f);
    segment.steps = chord_steps >= 20.0f ? 20 : (chord_steps >= 1.0f ? static_cast<int32_t>(chord_steps) : 1);
    if (i < segments.Count()) {
        segments[i] = segment;
    } else {
        segments.Add(segment);
    }
    table_dirty = true;
}

vec3_t SplinePath::EvaluateSegment(const SplineSegment& s, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return vec3_t{s.k0.x + s.k1.x * t + s.k2.x * t2 + s.k3.x * t3, s.k0.y + s.k1.y * t + s.k2.y * t2 + s.k3.y * t3,
                  s.k0.z + s.k1.z * t + s.k2.z * t2 + s.k3.z * t3};
}

float SplinePath::GetLength() {
    if (table_dirty) BuildLengthTable();
    return total_length;
}

const Array<SplineLengthSample>& SplinePath::GetLengthTable() {
    if (table_dirty) BuildLengthTable();
    return length_table;
}

void SplinePath::BuildLengthTable() {
    table_dirty = false;
    total_length = 0.0f;
    length_table.Clear();
    segment_starts.Clear();
    table_intervals.Clear();
    const int segment_count = segments.Count();
    if (segment_count == 0) return;

    SplineLengthSample first;
    first.position = EvaluateSegment(segments[0], 0.0f);
    length_table.Add(first);
    vec3_t last = first.position;
    for (int i = 0; i < segment_count; i++) {
        const vec3_t end = EvaluateSegment(segments[i], 1.0f);
        float lower_bound = 0.0f;
        while (Distance(end, last) >= sample_step) {
            // Bisection for the parameter whose point lies one step from the last sample.
            float low = lower_bound, high = 1.0f;
            float guess = lower_bound + (1.0f - lower_bound) * 0.5f;
            for (int halving = 0; halving < 100; halving++) {
                const float d = Distance(EvaluateSegment(segments[i], guess), last);
                if (std::fabs(d - sample_step) <= 0.01f) break;
                if (d > sample_step) {
                    high = guess;
                } else {
                    low = guess;
                }
                guess = low + (high - low) * 0.5f;
            }
            const vec3_t point = EvaluateSegment(segments[i], guess);
            if (!Same(point, last)) {
                SplineLengthSample sample;
                sample.position = point;
                sample.segment = i;
                length_table.Add(sample);
                last = point;
            }
            // A guess that did not move on cannot find more samples in this segment.
            if (guess >= 1.0f || !(guess > lower_bound)) break;
            lower_bound = guess;
        }
    }

    // Segments too short for a sample of their own: the sample before them takes the index
    // just below the next sample's.
    for (int k = length_table.Count() - 2; k >= 0; k--) {
        const int32_t next = length_table[k + 1].segment;
        if (next - length_table[k].segment > 1) length_table[k].segment = next - 1 < 0 ? 0 : next - 1;
    }

    const vec3_t end = EvaluateSegment(segments[segment_count - 1], 1.0f);
    total_length = sample_step * static_cast<float>(length_table.Count() - 1) + Distance(end, last);
    if (!Same(end, last)) {
        SplineLengthSample sample;
        sample.position = end;
        length_table.Add(sample);
    }
    const int count = length_table.Count();
    length_table[count - 1].segment = segment_count;

    // Start distance of every segment; the end of the last one is the total length.
    Array<float> starts;
    for (int j = 0; j <= segment_count; j++) starts.Add(0.0f);
    if (starts.Count() != segment_count + 1) return;
    for (int k = 1; k < count; k++) {
        const int32_t previous = length_table[k - 1].segment;
        const int32_t current = length_table[k].segment;
        for (int32_t j = previous + 1; j <= current && j <= segment_count; j++) {
            if (j >= 0) starts[j] = sample_step * static_cast<float>(k);
        }
    }
    starts[segment_count] = total_length;
    SplineSegmentStart origin;
    segment_starts.Add(origin);
    for (int k = 1; k < count; k++) {
        for (int32_t j = length_table[k - 1].segment + 1; j <= length_table[k].segment; j++) {
            SplineSegmentStart start;
            start.distance = sample_step * static_cast<float>(k);
            segment_starts.Add(start);
        }
    }

    for (int k = 0; k < count; k++) {
        SplineLengthSample& sample = length_table[k];
        if (k == count - 1) {
            sample.fraction = 1.0f;
            continue;
        }
        const int32_t j = sample.segment < 0 ? 0 : (sample.segment >= segment_count ? segment_count - 1 : sample.segment);
        const float span = starts[j + 1] - starts[j];
        sample.fraction = span > 0.0f ? (sample_step * static_cast<float>(k) - starts[j]) / span : 0.0f;
    }

    // The last interval is as long as what is left over, or a whole step when the curve ends
    // on a sample.
    const float rest = std::fmod(total_length, sample_step);
    step_inverse = 1.0f / sample_step;
    last_width = rest > 0.0f ? rest : sample_step;
    table_intervals.SetCapacity(count > 1 ? count - 1 : 0);
    for (int k = 0; k + 1 < count; k++) table_intervals.Add(MakeTableInterval(k));
    if (table_intervals.Count() != count - 1) table_intervals.Clear();
}

SplineTableInterval SplinePath::MakeTableInterval(int k) const {
    const int count = length_table.Count();
    const SplineLengthSample& a = length_table[k];
    const SplineLengthSample& b = length_table[k + 1];
    SplineTableInterval interval;
    if (k > 0 && k < count - 2) {
        // Catmull-Rom through the samples around the interval.
        const vec3_t& p0 = length_table[k - 1].position;
        const vec3_t& p1 = a.position;
        const vec3_t& p2 = b.position;
        const vec3_t& p3 = length_table[k + 2].position;
        interval.a = Scale(p1, 2.0f);
        interval.b = Sub(p2, p0);
        interval.c = vec3_t{2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x, 2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y,
                            2 * p0.z - 5 * p1.z + 4 * p2.z - p3.z};
        interval.d = vec3_t{3 * p1.x - p0.x - 3 * p2.x + p3.x, 3 * p1.y - p0.y - 3 * p2.y + p3.y,
                            3 * p1.z - p0.z - 3 * p2.z + p3.z};
    } else {
        // The straight line: doubling and halving are exact, so the point is a + (b - a) f.
        interval.a = Scale(a.position, 2.0f);
        interval.b = Scale(Sub(b.position, a.position), 2.0f);
    }
    const float next_fraction = b.fraction >= a.fraction ? b.fraction : 1.0f;
    interval.fraction = a.fraction;
    interval.fraction_span = next_fraction - a.fraction;
    interval.segment = a.segment;
    return interval;
}

SplineLengthSample SplinePath::EvaluateInIntervalsByQuotient(float u) const {
    float f = 0.0f;
    const int k = IntervalAt(u, &f);
    return PointInInterval(table_intervals[k], f);
}

SplineLengthSample SplinePath::EvaluateOutsideIntervals(float u) {
    if (table_dirty) BuildLengthTable();
    const int count = length_table.Count();
    SplineLengthSample result;
    if (count == 0) {
        if (points.Count() > 0) {
            result.position = points[0];
        } else {
            result.segment = -1;
        }
        return result;
    }
    if (count == 1) return length_table[0];
    if (u < 0.0f) return length_table[0];
    if (u > 0.999999f) return length_table[count - 1];
    if (table_intervals.Count() == count - 1) return EvaluateInIntervals(u);
    // The intervals could not be stored: the one needed is made here.
    float f = 0.0f;
    const int k = IntervalAt(u, &f);
    return PointInInterval(MakeTableInterval(k), f);
}

vec3_t SplinePath::GetGroundTangent(int segment, float t) const {
    const SplineSegment& s = segments[segment];
    float x = s.k1.x + 2 * s.k2.x * t + 3 * s.k3.x * t * t;
    float y = s.k1.y + 2 * s.k2.y * t + 3 * s.k3.y * t * t;
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
    return vec3_t{x, y, 0.0f};
}

vec3_t SplinePath::UpdateFollowTarget(const StageObject* actor) {
    const int segment_count = segments.Count();
    if (segment_count == 0 || finished || !actor) return vec3_t{};
    if (follow_segment < 0 || follow_segment >= segment_count) follow_segment = 0;
    const int point_count = points.Count();
    const float ax = actor->transform.stage_position[0];
    const float ay = actor->transform.stage_position[1];
    const float dx = target.x - ax;
    const float dy = target.y - ay;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const vec3_t tangent = GetGroundTangent(follow_segment, follow_param);
    const float align = dist > 0.0f ? (dx / dist) * tangent.x + (dy / dist) * tangent.y : 0.0f;
    const bool reached = align <= 0.0f || dist < 10.0f;

    auto clamp_node = [point_count](int32_t node) {
        return node < 0 ? 0 : (node > point_count - 1 ? point_count - 1 : node);
    };
    if (!closed && follow_segment == segment_count - 1 && std::fabs(follow_param - 1.0f) <= 1e-6f && reached) {
        last_node = clamp_node(follow_segment + 1);
        finished = true;
        return vec3_t{};
    }
    if (reached) {
        const bool at_start = point_count > 0 && Same(target, points[0]) && last_node == -1;
        if (!at_start) last_node = clamp_node(follow_segment);
        const int32_t steps = segments[follow_segment].steps > 0 ? segments[follow_segment].steps : 1;
        follow_param += 1.0f / static_cast<float>(steps);
        if (follow_param >= 1.0f) {
            if (closed) {
                follow_segment = (follow_segment + 1) % segment_count;
                follow_param = 0.0f;
            } else if (follow_segment + 1 < segment_count) {
                follow_segment++;
                follow_param = 0.0f;
            } else {
                follow_param = 1.0f;
            }
        }
        previous_target = target;
        target = EvaluateSegment(segments[follow_segment], follow_param);
    }
    vec3_t direction;
    if (dist > 5.0f && align > 0.0f) {
        direction = vec3_t{dx / dist, dy / dist, 0.0f};
    } else {
        direction = GetGroundTangent(follow_segment, follow_param);
    }
    return direction;
}

void SplinePath::DebugDraw() const {
    // Ten white lines along each segment and a point at its end, into the active stage's
    // debug shapes for one frame.
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    for (int s = 0; s < segments.Count(); s++) {
        for (int i = 0; i < 10; i++) {
            const vec3_t a = EvaluateSegment(segments[s], static_cast<float>(i) / 10.0f);
            const vec3_t b = EvaluateSegment(segments[s], static_cast<float>(i + 1) / 10.0f);
            stage->debug_helpers.Add(new DebugHelperLine(a.x, a.y, a.z, b.x, b.y, b.z), 0.0f);
        }
        const vec3_t end = EvaluateSegment(segments[s], 1.0f);
        stage->debug_helpers.Add(new DebugHelperPoint(end.x, end.y, end.z), 0.0f);
    }
}
