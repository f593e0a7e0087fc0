// Camera path animation: building a flight's samples from a camera path and playing it.
#include "framework/stage/objects/camera_animation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/camera_node_scripts.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/spline_path.h"
#include "framework/stage/stage.h"

namespace {

const double kDegreesToRadians = 0.017453292519943295;

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

void Copy4(float* out, const float* q) {
    out[0] = q[0];
    out[1] = q[1];
    out[2] = q[2];
    out[3] = q[3];
}
float Dot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }
void Negate4(float* q) {
    for (int i = 0; i < 4; i++) q[i] = -q[i];
}

// a x b for quaternions (w, x, y, z).
void Multiply(float* out, const float* a, const float* b) {
    const float w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    const float x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    const float y = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    const float z = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

// The inverse; a zero quaternion stays zero.
void Inverse(float* out, const float* q) {
    const float n = Dot4(q, q);
    const float k = n > 0.0f ? 1.0f / n : 0.0f;
    out[0] = q[0] * k;
    out[1] = -q[1] * k;
    out[2] = -q[2] * k;
    out[3] = -q[3] * k;
}

void Log(float* out, const float* q) {
    const float angle = std::acos(static_cast<float>(Clamp(q[0], -1.0, 1.0)));
    const float s = std::sin(angle);
    const float k = std::fabs(s) < 1e-6f ? 0.0f : angle / s;
    out[0] = 0.0f;
    out[1] = q[1] * k;
    out[2] = q[2] * k;
    out[3] = q[3] * k;
}

void Exp(float* out, const float* v) {
    const float angle = std::sqrt(v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    const float k = angle < 1e-6f ? 0.0f : std::sin(angle) / angle;
    out[0] = std::cos(angle);
    out[1] = v[1] * k;
    out[2] = v[2] * k;
    out[3] = v[3] * k;
}

// Along the shorter arc; linear weights when the angle's sine is at most 1e-6.
void Slerp(float* out, const float* a, const float* b_in, float t) {
    float b[4];
    Copy4(b, b_in);
    float d = Dot4(a, b);
    if (d < 0.0f) {
        Negate4(b);
        d = -d;
    }
    const float angle = std::acos(static_cast<float>(Clamp(d, -1.0, 1.0)));
    const float s = std::sin(angle);
    float w0 = 1.0f - t, w1 = t;
    if (s > 1e-6f) {
        w0 = std::sin((1.0f - t) * angle) / s;
        w1 = std::sin(t * angle) / s;
    }
    for (int i = 0; i < 4; i++) out[i] = w0 * a[i] + w1 * b[i];
}

// The inner control point of squad at q with neighbours before and after.
void SquadControl(float* out, const float* before, const float* q, const float* after) {
    float inverse[4], a[4], b[4], log_a[4], log_b[4], sum[4], e[4];
    Inverse(inverse, q);
    Multiply(a, inverse, after);
    Multiply(b, inverse, before);
    Log(log_a, a);
    Log(log_b, b);
    for (int i = 0; i < 4; i++) sum[i] = -(log_a[i] + log_b[i]) * 0.25f;
    Exp(e, sum);
    Multiply(out, q, e);
}

void Squad(float* out, const float* q0, const float* q1, const float* q2, const float* q3, float t) {
    float s1[4], s2[4], outer[4], inner[4];
    SquadControl(s1, q0, q1, q2);
    SquadControl(s2, q1, q2, q3);
    Slerp(outer, q1, q2, t);
    Slerp(inner, s1, s2, t);
    Slerp(out, outer, inner, 2.0f * t * (1.0f - t));
}

// std::fmod(x, y) for x in [0, 1] and a y that is a float (at most 24 significant bits): the
// quotient is at most 2^29, so q * y is exact in a double, and x - q * y is exact by Sterbenz'
// lemma; a quotient rounded to the next integer is put right by one y either way.
double RemainderOf(double x, double y) {
    const double q = std::floor(x / y);
    if (!(x >= 0.0 && x <= 1.0 && y > 0.0 && q < 536870912.0)) return std::fmod(x, y);
    double r = x - q * y;
    if (r < 0.0) r += y;
    if (r >= y) r -= y;
    return r;
}

// RemainderOf(x, y) without its division when guess (0 to 2^29) is the quotient: guess * y is
// exact in a double, and x - guess * y is then the remainder itself, which is exact; for any
// other guess the difference is below 0 or at least y (rounding keeps order, and 0 and y are
// exact), so a result in [0, y) proves the guess.
inline double RemainderOf(double x, double y, int guess) {
    if (guess >= 0 && guess < 536870912 && x >= 0.0 && x <= 1.0) {
        const double r = x - static_cast<double>(guess) * y;
        if (r >= 0.0 && r < y) return r;
    }
    return RemainderOf(x, y);
}

vec3_t NormaliseOrZero(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return vec3_t{x, y, z};
    return vec3_t{x / length, y / length, z / length};
}

}  // namespace

CameraAnimation::~CameraAnimation() {
    delete path;
    path = nullptr;
}

void CameraAnimation::Clear() {
    delete path;
    path = nullptr;
    nodes.Clear();
    samples.Clear();
    spans.Clear();
    length = 0.0f;
    looping = false;
    running = false;
    clear_count++;
}

void CameraAnimation::Reset() {
    Clear();
    position = 0.0;
    speed = 100.0f;
    relative_to = StageObjectHandle{};
    current_node = -1;
    sample_spacing = 0.0f;
    pause_time = -1.0f;
    in_callbacks = false;
}

void CameraAnimation::Start(const KeyValuePath* source, StageObject* relative) {
    Clear();
    if (source) path = static_cast<KeyValuePath*>(source->Clone());
    relative_to.Set(relative);
    Build();
    position = 0.0;
    if (length > 0.0f && samples.Count() > 0) current_node = samples[GetSampleIndex(0.0)].node - 1;
}

void CameraAnimation::SetPosition(double u) {
    position = u;
    if (length > 0.0f && samples.Count() > 0) current_node = samples[GetSampleIndex(Clamp(u, 0.0, 1.0))].node - 1;
}

int CameraAnimation::GetSampleIndex(double x) const {
    const int n = samples.Count();
    if (n == 0) return 0;
    int index;
    if (looping) {
        index = static_cast<int>(x * n) % n;
        if (index < 0) index += n;
    } else {
        index = static_cast<int>(x * (n - 1));
        if (index < 0) index = 0;
        if (index > n - 1) index = n - 1;
    }
    return index;
}

bool CameraAnimation::Build() {
    if (!path) return false;
    nodes.Clear();
    samples.Clear();
    spans.Clear();
    length = 0.0f;
    looping = false;
    const PathData& data = path->path;
    speed = data.playback_speed;
    const SOCamera* animated = GetCamera(camera);
    for (int i = 0; i < data.nodes.Count(); i++) {
        const PathNode& source = data.nodes[i];
        KeyValueStore* store = source.values;
        if (!store) {
            FrameworkServices::Instance().PrintWarning("Camera path node doesn't have key value store.");
            Clear();
            return false;
        }
        CameraPathNode node;
        node.position = vec3_t{source.x, source.y, source.z};
        node.store = store;
        if (const KeyValueQuaternion* rotation = store->FindKeyValueQuaternion("rotation")) {
            node.rotation[0] = rotation->w;
            node.rotation[1] = rotation->x;
            node.rotation[2] = rotation->y;
            node.rotation[3] = rotation->z;
        } else {
            // The orientation a look at the node's target gives, kept in the (copied) store.
            const vec3_t look_at = store->GetKeyValuePosition("look_at", vec3_t{-1, -2, -3});
            const vec3_t up = store->GetKeyValueFloat3("up", vec3_t{0, 0, -1});
            CameraLookAtRotation(node.rotation, node.position, look_at, up);
            store->SetKeyValueQuaternion("rotation", node.rotation[0], node.rotation[1], node.rotation[2],
                                         node.rotation[3]);
        }
        node.fov = store->GetKeyValueFloat("fov", 60.0f);
        node.speed = data.playback_speed * store->GetKeyValueFloat("speed_mul", 1.0f);
        node.near_z = store->GetKeyValueFloat("near_z", animated ? animated->near_z : 10.0f);
        node.far_z = store->GetKeyValueFloat("far_z", animated ? animated->far_z : 10000.0f);
        node.ease_in = store->GetKeyValueBoolean("ease_in", false);
        node.ease_out = store->GetKeyValueBoolean("ease_out", false);
        nodes.Add(node);
    }
    looping = data.looping;
    BuildSamples(data.looping, data.spline_type, data.tension);
    return true;
}

void CameraAnimation::BuildSamples(bool closed, int32_t spline_type, float tension) {
    const int node_count = nodes.Count();
    if (node_count == 0) return;
    Array<vec3_t> positions, views, planes;
    for (const CameraPathNode& node : nodes) {
        positions.Add(node.position);
        views.Add(vec3_t{node.fov, node.speed, 0.0f});
        planes.Add(vec3_t{node.near_z, node.far_z, 0.0f});
    }
    SplinePath position_spline, view_spline, planes_spline;
    position_spline.SetPoints(positions.Items(), positions.Count(), closed, spline_type, tension);
    view_spline.SetPoints(views.Items(), views.Count(), closed, spline_type, tension);
    planes_spline.SetPoints(planes.Items(), planes.Count(), closed, spline_type, tension);

    const float spline_length = position_spline.GetLength();
    const float intervals = std::trunc(spline_length / 5.0f);
    int m = intervals >= 1000.0f ? 1000 : static_cast<int>(intervals);
    if (m < 2) m = 1;
    samples.SetCapacity(m + 1);
    for (int i = 0; i <= m; i++) {
        const float u = static_cast<float>(i) / static_cast<float>(m);
        const SplineLengthSample at = position_spline.Evaluate(u);
        const vec3_t view = view_spline.GetPointAt(u);
        const vec3_t plane = planes_spline.GetPointAt(u);
        CameraPathSample sample;
        sample.u = u;
        sample.position = at.position;
        sample.node = ((at.segment % node_count) + node_count) % node_count;
        sample.fov = view.x;
        sample.speed = view.y;
        sample.near_z = plane.x;
        sample.far_z = plane.y;
        for (int j = sample.node; j >= 0; j--) {
            if (nodes[j].start < 0.0f) nodes[j].start = u;
        }
        samples.Add(sample);
    }
    if (samples.Count() != m + 1) {
        samples.Clear();
        return;
    }

    // Doubled nodes (two nodes at one place) get the samples before the skip, held still.
    if (intervals > 1.0f) {
        int pending = -1;
        for (int i = m; i >= 2; i--) {
            const int32_t difference = samples[i].node - samples[i - 1].node;
            if (difference >= 2) {
                const int32_t h = samples[i].node;
                if (h > 0) {
                    const vec3_t& a = nodes[h - 1].position;
                    const vec3_t& b = nodes[h].position;
                    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                    if (dx * dx + dy * dy + dz * dz < 1e-6f) {
                        samples[i - 1].node = h - 1;
                        if (pending < 0) pending = i - 1;
                    }
                }
            } else if (pending > 0) {
                for (int j = i - 1; j <= pending; j++) {
                    CameraPathSample& to = samples[j + 1];
                    const CameraPathSample& from = samples[j];
                    to.position = from.position;
                    Copy4(to.rotation, from.rotation);
                    to.fov = from.fov;
                    to.near_z = from.near_z;
                    to.far_z = from.far_z;
                }
                pending = -1;
            }
        }
    }

    length = spline_length;
    sample_spacing = 1.0f / static_cast<float>(samples.Count() - 1);
    // A closed flight's last sample repeats its first.
    if (closed && samples.Count() > 1) samples.RemoveAt(samples.Count() - 1);
    const int n = samples.Count();

    // Runs of samples belonging to one node.
    int run_start = 0;
    for (int i = 0; i < n; i++) {
        if (i > 0 && samples[i].node > samples[i - 1].node) run_start = i;
        samples[i].run_start = run_start;
    }
    int next_run_start = n - 1;
    for (int i = n - 1; i >= 0; i--) {
        samples[i].next_run_start = next_run_start;
        if (i > 0 && samples[i].node > samples[i - 1].node) next_run_start = i;
    }

    // Orientation: squad through the rotations of the nodes around each sample's node.
    for (int i = 0; i < n; i++) {
        CameraPathSample& sample = samples[i];
        const int l = sample.node;
        float q0[4], q1[4], q2[4], q3[4];
        Copy4(q1, nodes[l].rotation);
        if (closed) {
            Copy4(q0, nodes[(l - 1 + node_count) % node_count].rotation);
            Copy4(q2, nodes[(l + 1) % node_count].rotation);
            Copy4(q3, nodes[(l + 2) % node_count].rotation);
        } else {
            Copy4(q0, l == 0 ? q1 : nodes[l - 1].rotation);
            Copy4(q2, l == node_count - 1 ? q1 : nodes[l + 1].rotation);
            Copy4(q3, l + 2 < node_count ? nodes[l + 2].rotation : q2);
        }
        if (Dot4(q0, q1) < 0.0f) Negate4(q1);
        if (Dot4(q2, q1) < 0.0f) Negate4(q2);
        if (Dot4(q3, q2) < 0.0f) Negate4(q3);
        const int span = sample.next_run_start - sample.run_start;
        const float t = span < 1 ? 1.0f : static_cast<float>(i - sample.run_start) / static_cast<float>(span);
        if (node_count > 2) {
            Squad(sample.rotation, q0, q1, q2, q3, t);
        } else {
            Slerp(sample.rotation, q1, q2, t);
        }
    }
    if (closed && n > 0) samples[n - 1].node = 0;

    spans.SetCapacity(n);
    for (int i = 0; i < n; i++) spans.Add(MakeSpan(i));
    if (spans.Count() != n) spans.Clear();
}

CameraSampleSpan CameraAnimation::MakeSpan(int i) const {
    const int n = samples.Count();
    auto at = [this, n](int j) -> const CameraPathSample& {
        if (looping) return samples[((j % n) + n) % n];
        return samples[j < 0 ? 0 : (j > n - 1 ? n - 1 : j)];
    };
    const CameraPathSample& p0 = at(i - 1);
    const CameraPathSample& p1 = at(i);
    const CameraPathSample& p2 = at(i + 1);
    const CameraPathSample& p3 = at(i + 2);
    CameraSampleSpan span;
    auto terms = [](float* out, float q0, float q1, float q2, float q3) {
        out[0] = 2 * q1;
        out[1] = q2 - q0;
        out[2] = 2 * q0 - 5 * q1 + 4 * q2 - q3;
        out[3] = 3 * q1 - q0 - 3 * q2 + q3;
    };
    float x[4], y[4], z[4];
    terms(x, p0.position.x, p1.position.x, p2.position.x, p3.position.x);
    terms(y, p0.position.y, p1.position.y, p2.position.y, p3.position.y);
    terms(z, p0.position.z, p1.position.z, p2.position.z, p3.position.z);
    for (int k = 0; k < 4; k++) span.position[k] = vec3_t{x[k], y[k], z[k]};
    terms(span.fov, p0.fov, p1.fov, p2.fov, p3.fov);
    terms(span.speed, p0.speed, p1.speed, p2.speed, p3.speed);
    terms(span.near_z, p0.near_z, p1.near_z, p2.near_z, p3.near_z);
    terms(span.far_z, p0.far_z, p1.far_z, p2.far_z, p3.far_z);
    // The slerp's set-up: the second rotation on the shorter arc, the angle and its sine.
    Copy4(span.rotation_from, p1.rotation);
    Copy4(span.rotation_to, p2.rotation);
    float d = Dot4(span.rotation_from, span.rotation_to);
    if (d < 0.0f) {
        Negate4(span.rotation_to);
        d = -d;
    }
    span.angle = std::acos(static_cast<float>(Clamp(d, -1.0, 1.0)));
    span.angle_sine = std::sin(span.angle);

    const int a = p1.run_start;
    const int b = p1.next_run_start;
    if (a != b && a >= 0 && b >= 0 && a < n && b < n) {
        span.ease_start = samples[a].u;
        span.ease_span = samples[b].u - span.ease_start;
        const int node_a = samples[a].node;
        const int node_b = samples[b].node;
        span.ease_out = node_a >= 0 && node_a < nodes.Count() && nodes[node_a].ease_out;
        span.ease_in = node_b >= 0 && node_b < nodes.Count() && nodes[node_b].ease_in;
    }
    return span;
}

namespace {

inline double EaseInSpan(const CameraSampleSpan& s, double x) {
    const double t0 = s.ease_start;
    const double span = s.ease_span;
    if (span == 0.0) return x;
    // A run without easing keeps x: no division for a ratio nobody reads.
    if (!s.ease_out && !s.ease_in) return Clamp(x, 0.0, 1.0);
    const double r = (x - t0) / span;
    if (s.ease_out && s.ease_in) {
        x = t0 + span * (r < 0.5 ? 2 * r * r : 1 - 2 * (1 - r) * (1 - r));
    } else if (s.ease_out) {
        x = t0 + span * r * r;
    } else if (s.ease_in) {
        x = t0 + span * (2 * r - r * r);
    }
    return Clamp(x, 0.0, 1.0);
}

// static_cast<float>(a / b) for doubles, given 1 / b, without the division on the path from a:
// a times 1 / b lies within three units in the last place of the double quotient, and rounding
// to a float changes only at the halfway points between floats (the lower 29 bits of a double
// 2^28); unless the product lies within 64 units of one, it gives the same float. Near one,
// and for zero, tiny, huge or non-finite products, the quotient itself decides.
inline float QuotientAsFloat(double a, double b, double b_inverse) {
    const double q = a * b_inverse;
    uint64_t bits = 0;
    std::memcpy(&bits, &q, sizeof bits);
    const uint64_t low = bits & ((uint64_t{1} << 29) - 1);
    const uint64_t half = uint64_t{1} << 28;
    const uint64_t distance = low > half ? low - half : half - low;
    if (q >= 1e-30 && q <= 1e30 && distance > 64) return static_cast<float>(q);
    return static_cast<float>(a / b);
}

// How far (0 to 1) the flight position x lies along sample i's interval of the given spacing.
inline float FractionInInterval(double x, int i, float spacing) {
    if (!(spacing > 0.0f)) return 0.0f;
    const double y = static_cast<double>(spacing);
    return QuotientAsFloat(RemainderOf(x, y, i), y, 1.0 / y);
}

// The position, rotation, field of view, speed and planes at f (0 to 1) along the span.
inline void EvaluateInSpan(const CameraSampleSpan& span, float f, CameraAnimationState* out) {
    CameraAnimationState& state = *out;
    // The same expressions as a Catmull-Rom through the four samples and a slerp between the
    // two rotations, with what depends only on the samples taken from the span.
    auto cubic = [f](const float* t) { return 0.5f * (t[0] + t[1] * f + t[2] * f * f + t[3] * f * f * f); };
    const vec3_t* p = span.position;
    state.position = vec3_t{0.5f * (p[0].x + p[1].x * f + p[2].x * f * f + p[3].x * f * f * f),
                            0.5f * (p[0].y + p[1].y * f + p[2].y * f * f + p[3].y * f * f * f),
                            0.5f * (p[0].z + p[1].z * f + p[2].z * f * f + p[3].z * f * f * f)};
    float w0 = 1.0f - f, w1 = f;
    if (span.angle_sine > 1e-6f) {
        w0 = std::sin((1.0f - f) * span.angle) / span.angle_sine;
        w1 = std::sin(f * span.angle) / span.angle_sine;
    }
    for (int k = 0; k < 4; k++) state.rotation[k] = w0 * span.rotation_from[k] + w1 * span.rotation_to[k];
    state.fov = static_cast<float>(cubic(span.fov) * kDegreesToRadians);
    state.speed = cubic(span.speed);
    state.near_z = cubic(span.near_z);
    state.far_z = cubic(span.far_z);
}

}  // namespace

CameraAnimationState CameraAnimation::Evaluate() const {
    CameraAnimationState state;
    const int n = samples.Count();
    if (n == 0) return state;
    // The easing of the run the position lies in, then the interval of the eased position.
    const double clamped = Clamp(position, 0.0, 1.0);
    if (spans.Count() == n) {
        const double x = EaseInSpan(spans[GetSampleIndex(clamped)], clamped);
        const int i = GetSampleIndex(x);
        EvaluateInSpan(spans[i], FractionInInterval(x, i, sample_spacing), &state);
    } else {
        // The spans could not be stored: the two needed are made here.
        const double x = EaseInSpan(MakeSpan(GetSampleIndex(clamped)), clamped);
        const int i = GetSampleIndex(x);
        EvaluateInSpan(MakeSpan(i), FractionInInterval(x, i, sample_spacing), &state);
    }

    if (const StageObject* relative = relative_to.object ? GetStageObject(relative_to) : nullptr) {
        const float* m = relative->transform.world_matrix;
        state.position = TransformPoint(m, state.position);
        float frame[4], rotated[4];
        QuaternionFromAxes(frame, NormaliseOrZero(m[0], m[4], m[8]), NormaliseOrZero(m[1], m[5], m[9]),
                           NormaliseOrZero(m[2], m[6], m[10]));
        Multiply(rotated, frame, state.rotation);
        Copy4(state.rotation, rotated);
    }
    return state;
}

bool CameraAnimation::IsGameRunning() const {
    const SOCamera* animated = GetCamera(camera);
    return animated && animated->stage && animated->stage->game_mode && animated->stage->game_started;
}

void CameraAnimation::Advance(float dt) {
    if (!running || !path || in_callbacks) return;
    if (pause_time >= 0.0f) {
        pause_time -= dt;
        if (pause_time < 0.0f && current_node >= 0 && current_node < nodes.Count()) {
            RunNodeCallbacks(current_node, true);
        }
        return;
    }
    if (length < 1e-6f) return;
    position += static_cast<double>(speed) * dt / length;

    if (IsGameRunning() && samples.Count() > 0) {
        const int32_t reached = samples[GetSampleIndex(Clamp(position, 0.0, 1.0))].node;
        pause_time = -1.0f;
        for (int j = current_node + 1 < 0 ? 0 : current_node + 1; j <= reached && j < nodes.Count(); j++) {
            const uint32_t flight = clear_count;
            RunNodeCallbacks(j, false);
            // A node's script ended the flight: nothing of it is left to advance.
            if (clear_count != flight) return;
            current_node = j;
            const float pause = static_cast<float>(nodes[j].store->GetKeyValueNumber("pause_in_seconds", 0.0));
            pause_time = pause;
            if (pause > 1e-6f) {
                position = Clamp(nodes[j].start, 0.0, 0.999999);
                break;
            }
        }
    }

    if (looping) {
        if (position >= 1.0) {
            position -= std::floor(position);
            current_node = -1;
        }
    } else {
        position = Clamp(position, 0.0, 1.0);
    }
}

void CameraAnimation::RunNodeCallbacks(int node, bool after_pause) {
    if (node < 0 || node >= nodes.Count() || !path || node >= path->path.nodes.Count()) return;
    KeyValueStore* store = nodes[node].store;
    if (!store || !IsGameRunning()) return;
    SOCamera* animated = GetCamera(camera);
    if (!animated) return;
    const so_handle handle = animated->GetHandle();
    PathNode* path_node = &path->path.nodes[node];
    const uint32_t flight = clear_count;
    in_callbacks = true;
    const CameraNodeScriptRunner run_script = GetCameraNodeScriptRunner();
    for (int k = 0; k < store->GetCount(); k++) {
        KeyValue* value = store->GetKeyValueAt(k);
        if (!value) continue;
        if (value->GetType() == KEY_VALUE_TYPE_SCRIPT) {
            const char* text = static_cast<KeyValueScript*>(value)->text.c_str();
            if (!text || !text[0]) continue;
            // Node scripts come with stage data, mods included: like every script carried by
            // stage data they run only for stages of the game's own content, in a machine of
            // their own with no owner.
            if (!animated->stage || !animated->stage->MayRunStageScripts()) {
                if (dr && dr->DR_Log) {
                    dr->DR_Log(1, "Camera path node script refused: the stage '%s' is not part of the game's content.",
                               animated->stage ? animated->stage->filename.c_str() : "");
                }
                continue;
            }
            if (run_script) run_script(text, after_pause, handle, path_node);
        } else if (value->GetType() == KEY_VALUE_TYPE_COMMAND_WORD && !after_pause) {
            Command* command = static_cast<KeyValueCommandWord*>(value)->command;
            if (command && animated->stage) {
                command->object.Set(animated);
                animated->stage->ForwardToDelegate(command);
            }
        }
        // The flight was ended (and its path released) from inside the callback.
        if (clear_count != flight) break;
    }
    in_callbacks = false;
}
