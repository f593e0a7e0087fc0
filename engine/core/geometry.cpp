// Matrix products and inverses, and the segment, ray, box, sphere, cylinder and 2D tests.
#include "engine/core/geometry.h"

#include <cfloat>
#include <cmath>

namespace {

vec3_t Add(const vec3_t& a, const vec3_t& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Sub(const vec3_t& a, const vec3_t& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Scale(const vec3_t& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const vec3_t& a) { return std::sqrt(Dot(a, a)); }
// a / |a|, or a itself when its length is below min_length or zero.
vec3_t NormalizeOrKeep(const vec3_t& a, float min_length) {
    const float length = Length(a);
    return (length < min_length || length == 0.0f) ? a : Scale(a, 1.0f / length);
}
float Cross2D(const vec3_t& a, const vec3_t& b) { return a.x * b.y - a.y * b.x; }

// How far a face crossing may lie off the box and still count: a few float steps of the
// largest coordinate involved, so that rounding never loses a hit on an edge.
const float kBoxHitRelativeTolerance = 1e-5f;

float BoxHitTolerance(const float* box, const vec3_t& p, const vec3_t& q) {
    float largest = 1.0f;
    for (int i = 0; i < 6; i++) largest = std::fmax(largest, std::fabs(box[i]));
    const float ends[6] = {p.x, p.y, p.z, q.x, q.y, q.z};
    for (float v : ends) largest = std::fmax(largest, std::fabs(v));
    return largest * kBoxHitRelativeTolerance;
}

bool InsideBox(const float* box, const vec3_t& p) {
    return p.x >= box[0] && p.x <= box[3] && p.y >= box[1] && p.y <= box[4] && p.z >= box[2] && p.z <= box[5];
}

float OutsideAmount(float v, float low, float high) {
    if (v < low) return low - v;
    if (v > high) return v - high;
    return 0.0f;
}

bool SegmentBox(const float* box, const vec3_t& p, const vec3_t& q, vec3_t* point, vec3_t* normal) {
    if (!box) return false;
    if (InsideBox(box, p)) {
        if (point) *point = p;
        if (normal) *normal = NormalizeOrKeep(Sub(q, p), 0.0f);
        return true;
    }
    const float tolerance = BoxHitTolerance(box, p, q);
    const vec3_t d = Sub(q, p);
    float best_t = FLT_MAX;
    int best_face = -1;
    vec3_t best_point = {0, 0, 0};
    vec3_t best_normal = {0, 0, 0};
    for (int face = 0; face < 6; face++) {
        vec3_t n;
        float plane_d;
        GetBoxFacePlane(box, face, &n, &plane_d);
        const float sp = Dot(n, p) + plane_d;
        const float sq = Dot(n, q) + plane_d;
        if (sp * sq > 0.0f) continue;
        const float t = std::fabs(sp - sq) < 1e-6f ? 0.0f : sp / (sp - sq);
        const vec3_t crossing = Add(p, Scale(d, t));
        const float ox = OutsideAmount(crossing.x, box[0], box[3]);
        const float oy = OutsideAmount(crossing.y, box[1], box[4]);
        const float oz = OutsideAmount(crossing.z, box[2], box[5]);
        if (ox * ox + oy * oy + oz * oz > tolerance * tolerance) continue;
        if (t <= best_t) {
            best_t = t;
            best_face = face;
            best_point = crossing;
            best_normal = n;
        }
    }
    if (best_face < 0) return false;
    if (point) *point = best_point;
    if (normal) *normal = best_normal;
    return true;
}

// The plane crossing of segment pq given the signed distances of its ends.
vec3_t PlaneCrossing(const vec3_t& p, const vec3_t& q, float sp, float sq) {
    if (std::fabs(sp - sq) < 1e-6f) return p;
    return Add(p, Scale(Sub(q, p), sp / (sp - sq)));
}

}  // namespace

void MultiplyMatrices4x4(float* out, const float* a, const float* b) {
    float result[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[4 * i + k] * b[4 * k + j];
            result[4 * i + j] = sum;
        }
    }
    for (int i = 0; i < 16; i++) out[i] = result[i];
}

void InvertMatrix4(float* m) {
    // 2x2 sub-determinants of the top two rows and of the bottom two rows.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;

    float adj[16];
    adj[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adj[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adj[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adj[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    adj[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adj[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adj[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adj[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    adj[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adj[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adj[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adj[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    adj[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adj[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adj[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adj[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    const float inverse_det = 1.0f / det;
    for (int i = 0; i < 16; i++) m[i] = adj[i] * inverse_det;
}

void IntersectSegmentTriangle(TriangleHit* out, const vec3_t& p, const vec3_t& q, const vec3_t& a,
                              const vec3_t& b, const vec3_t& c) {
    if (!out) return;
    out->hit = 0;
    const vec3_t d = Sub(q, p);
    const vec3_t e1 = Sub(b, a);
    const vec3_t e2 = Sub(c, a);
    const vec3_t n = Cross(e1, e2);
    const float den = Dot(d, n);
    // Also rejects segments running against n and those nearly parallel to the plane.
    if (!(den >= 0.1f)) return;
    const vec3_t w = Sub(p, a);
    const float b1 = Dot(d, Cross(w, e2));
    const float b2 = Dot(d, Cross(e1, w));
    if (b1 < -0.1f || b2 < -0.1f || b1 + b2 > den) return;
    const float t = -Dot(w, n) / den;
    if (t < 0.0f || t > 1.0f) return;
    out->hit = 1;
    out->point = Add(p, Scale(d, t));
    const float length = Length(n);
    out->normal = length == 0.0f ? Scale(n, -1.0f) : Scale(n, -1.0f / length);
}

bool IntersectSegmentSurfaceTriangles(const TriangleSurface& surface, const vec3_t& p, const vec3_t& q,
                                      float* best_distance_sq, vec3_t* point, vec3_t* normal) {
    if (!best_distance_sq || !surface.positions || !surface.indices || surface.index_count < 3) return false;
    bool found = false;
    const int triangles = surface.index_count / 3;
    for (int i = 0; i < triangles; i++) {
        const uint16_t* tri = surface.indices + 3 * i;
        if (tri[0] >= surface.vertex_count || tri[1] >= surface.vertex_count || tri[2] >= surface.vertex_count) {
            continue;
        }
        const float* pa = surface.positions + 3 * tri[0];
        const float* pb = surface.positions + 3 * tri[1];
        const float* pc = surface.positions + 3 * tri[2];
        TriangleHit hit;
        IntersectSegmentTriangle(&hit, p, q, {pa[0], pa[1], pa[2]}, {pb[0], pb[1], pb[2]}, {pc[0], pc[1], pc[2]});
        if (!hit.hit) continue;
        const vec3_t offset = Sub(hit.point, p);
        const float distance_sq = Dot(offset, offset);
        if (distance_sq < *best_distance_sq) {
            *best_distance_sq = distance_sq;
            if (point) *point = hit.point;
            if (normal) *normal = hit.normal;
            found = true;
        }
    }
    return found;
}

bool IntersectSegmentModelSurface(const TriangleModel* model, const vec3_t& p, const vec3_t& q,
                                  vec3_t* point, vec3_t* normal, int* surface_index) {
    if (!model || !model->surfaces || model->surface_count <= 0) return false;
    float best = FLT_MAX;
    vec3_t best_point = {0, 0, 0};
    vec3_t best_normal = {0, 0, 0};
    int best_surface = -1;
    for (int i = 0; i < model->surface_count; i++) {
        if (IntersectSegmentSurfaceTriangles(model->surfaces[i], p, q, &best, &best_point, &best_normal)) {
            best_surface = i;
        }
    }
    if (best_surface < 0) return false;
    if (point) *point = best_point;
    if (normal) *normal = best_normal;
    if (surface_index) *surface_index = best_surface;
    return true;
}

bool IntersectSegmentModel(const TriangleModel* model, const vec3_t& p, const vec3_t& q, vec3_t* point,
                           vec3_t* normal) {
    return IntersectSegmentModelSurface(model, p, q, point, normal, nullptr);
}

void GetBoxFacePlane(const float* box, int face, vec3_t* normal, float* d) {
    vec3_t n = {0, 0, 0};
    float distance = 0.0f;
    if (box && face >= 0 && face < 6) {
        const float x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
        // Three corners per face, ordered so that (b - a) x (c - a) points out of the box.
        const vec3_t corners[6][3] = {
            {{x0, y0, z0}, {x0, y1, z0}, {x1, y0, z0}},  // z = min z, normal -z
            {{x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}},  // z = max z, normal +z
            {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z0}},  // x = min x, normal -x
            {{x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}},  // x = max x, normal +x
            {{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}},  // y = min y, normal -y
            {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z0}},  // y = max y, normal +y
        };
        const vec3_t* c = corners[face];
        n = NormalizeOrKeep(Cross(Sub(c[1], c[0]), Sub(c[2], c[0])), 1e-6f);
        distance = -Dot(n, c[0]);
    }
    if (normal) *normal = n;
    if (d) *d = distance;
}

bool IntersectSegmentBox(const float* box, const vec3_t& p, const vec3_t& q, vec3_t* point) {
    return SegmentBox(box, p, q, point, nullptr);
}

bool IntersectSegmentBoxWithNormal(const float* box, const vec3_t& p, const vec3_t& q, vec3_t* point,
                                   vec3_t* normal) {
    return SegmentBox(box, p, q, point, normal);
}

bool IntersectSegmentSphere(const vec3_t& centre, const vec3_t& p, const vec3_t& q, vec3_t* point, float radius) {
    const vec3_t d = Sub(q, p);
    const float len = Length(d);
    // A zero-length segment has no direction; it touches the sphere only by lying in it,
    // which SegmentTouchesSphere tests.
    if (!(len > 0.0f)) return false;
    const vec3_t dir = Scale(d, 1.0f / len);
    const vec3_t pc = Sub(p, centre);
    const float h = Dot(pc, dir);
    const float disc = radius * radius + h * h - Dot(pc, pc);
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    float s = -h - root;
    if (s < 0.0f) {
        s = root - h;
        if (s < 0.0f) return false;
    }
    if (s > len) return false;
    if (point) *point = Add(p, Scale(dir, s));
    return true;
}

bool SegmentTouchesSphere(const vec3_t& centre, const vec3_t& p, const vec3_t& q, float radius) {
    const vec3_t pc = Sub(p, centre);
    const vec3_t qc = Sub(q, centre);
    const float r2 = radius * radius;
    if (Dot(pc, pc) < r2 || Dot(qc, qc) < r2) return true;
    vec3_t scratch;
    return IntersectSegmentSphere(centre, p, q, &scratch, radius);
}

bool IntersectSegmentCylinder(const vec3_t& p, const vec3_t& q, float height, float radius, vec3_t* point,
                              vec3_t* normal) {
    if (radius < 1e-6f) return false;
    if (p.z > 0.0f && q.z > 0.0f) return false;
    if (p.z < -height && q.z < -height) return false;

    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float a = dx * dx + dy * dy;
    const float b = 2.0f * (p.x * dx + p.y * dy);
    const float c = p.x * p.x + p.y * p.y - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f || std::fabs(a) < 1e-6f) return false;
    const float root = std::sqrt(disc);
    const float t0 = (-b - root) / (2.0f * a);
    const float t1 = (root - b) / (2.0f * a);
    float side_t;
    if (t0 >= 0.0f) {
        side_t = t0;
    } else if (t1 >= 0.0f) {
        side_t = t1;
    } else {
        return false;
    }
    if (t0 > 1.0f && t1 > 1.0f) return false;

    const float r2 = radius * radius;
    const float bottom_p = p.z + height;
    const float bottom_q = q.z + height;
    if (bottom_p <= 0.0f && bottom_q >= 0.0f) {
        const vec3_t crossing = PlaneCrossing(p, q, bottom_p, bottom_q);
        if (point) *point = crossing;
        if (crossing.x * crossing.x + crossing.y * crossing.y < r2) {
            if (normal) *normal = {0.0f, 0.0f, -1.0f};
            return true;
        }
    }
    if (p.z >= 0.0f && q.z <= 0.0f) {
        const vec3_t crossing = PlaneCrossing(p, q, p.z, q.z);
        if (point) *point = crossing;
        if (crossing.x * crossing.x + crossing.y * crossing.y < r2) {
            if (normal) *normal = {0.0f, 0.0f, 1.0f};
            return true;
        }
    }
    const vec3_t side = {p.x + dx * side_t, p.y + dy * side_t, p.z + (q.z - p.z) * side_t};
    if (point) *point = side;
    if (side.z < -height || side.z > 0.0f) return false;
    if (normal) *normal = {side.x / radius, side.y / radius, 0.0f};
    return true;
}

bool IntersectSegmentPlane(const float* plane, const vec3_t& p, const vec3_t& q, vec3_t* point) {
    if (!plane) return false;
    const vec3_t n = {plane[0], plane[1], plane[2]};
    const float sp = Dot(n, p) + plane[3];
    const float sq = Dot(n, q) + plane[3];
    if (sp * sq > 0.0f) return false;
    if (point) *point = PlaneCrossing(p, q, sp, sq);
    return true;
}

bool IntersectRayPlane(const vec3_t& origin, const vec3_t& dir, const vec3_t& plane_point,
                       const vec3_t& plane_normal, vec3_t* point) {
    const float den = Dot(plane_normal, dir);
    if (!(den > 1e-6f)) return false;
    const float t = Dot(plane_normal, Sub(plane_point, origin)) / den;
    if (!(t >= 0.0f)) return false;
    if (point) *point = Add(origin, Scale(dir, t));
    return true;
}

bool IntersectRayPlaneAnySide(const vec3_t& origin, const vec3_t& dir, const vec3_t& plane_point,
                              const vec3_t& plane_normal, vec3_t* point) {
    const float t = Dot(plane_normal, Sub(plane_point, origin)) / Dot(plane_normal, dir);
    if (!(t >= 0.0f)) return false;
    if (point) *point = Add(origin, Scale(dir, t));
    return true;
}

bool SegmentsIntersect2D(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& d) {
    const vec3_t ab = Sub(b, a);
    const vec3_t cd = Sub(d, c);
    const vec3_t ca = Sub(a, c);
    const float den = Cross2D(ab, cd);
    const float s = Cross2D(ab, ca) / den;
    const float u = Cross2D(cd, ca) / den;
    // Parallel segments divide by zero: infinities or NaN fail these tests.
    return s >= 0.0f && s <= 1.0f && u >= 0.0f && u <= 1.0f;
}

bool SegmentTouchesCircle(const vec3_t& p, const vec3_t& q, const vec3_t& centre, float radius) {
    const float r2 = radius * radius;
    const float fx = centre.x - p.x;
    const float fy = centre.y - p.y;
    const bool inside = r2 >= fx * fx + fy * fy;
    const float ex = q.x - p.x;
    const float ey = q.y - p.y;
    if (std::fabs(ex) + std::fabs(ey) < 1e-6f) return inside;
    const float cross = ex * fy - ey * fx;
    const float e2 = ex * ex + ey * ey;
    if (cross * cross <= r2 * e2) {
        const float gx = ex - fx;
        const float gy = ey - fy;
        if (inside || r2 >= gx * gx + gy * gy) return true;
        const float along = ex * fx + ey * fy;
        if (along >= 0.0f && e2 >= along) return true;
    }
    return false;
}
