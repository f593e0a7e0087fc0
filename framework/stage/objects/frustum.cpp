#include "framework/stage/objects/frustum.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"

namespace {

const float kLargestFloat = 3.4028235e38f;

float Dot(const float* plane, const vec3_t& p) { return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3]; }
float Dot3(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec3_t PositiveVertex(const float* box, const float* n) {
    return vec3_t{n[0] >= 0 ? box[3] : box[0], n[1] >= 0 ? box[4] : box[1], n[2] >= 0 ? box[5] : box[2]};
}
vec3_t NegativeVertex(const float* box, const float* n) {
    return vec3_t{n[0] >= 0 ? box[0] : box[3], n[1] >= 0 ? box[1] : box[4], n[2] >= 0 ? box[2] : box[5]};
}

void BoxCorners(const float* box, vec3_t* out) {
    for (int i = 0; i < 8; i++) {
        out[i] = vec3_t{(i & 1) ? box[3] : box[0], (i & 2) ? box[4] : box[1], (i & 4) ? box[5] : box[2]};
    }
}

const int kFaceCorners[6][4] = {{4, 6, 2, 0}, {1, 3, 7, 5}, {0, 1, 5, 4}, {6, 7, 3, 2}, {2, 3, 1, 0}, {4, 5, 7, 6}};

}  // namespace

void ExtractFrustumPlanes(float planes[6][4], const float* m, bool normalise) {
    const float* r0 = m;
    const float* r1 = m + 4;
    const float* r2 = m + 8;
    const float* r3 = m + 12;
    for (int i = 0; i < 4; i++) {
        planes[0][i] = r3[i] + r0[i];
        planes[1][i] = r3[i] - r0[i];
        planes[2][i] = r3[i] - r1[i];
        planes[3][i] = r3[i] + r1[i];
        planes[4][i] = r2[i];
        planes[5][i] = r3[i] - r2[i];
    }
    if (!normalise) return;
    for (int k = 0; k < 6; k++) {
        const float length =
            std::sqrt(planes[k][0] * planes[k][0] + planes[k][1] * planes[k][1] + planes[k][2] * planes[k][2]);
        // A degenerate plane stays as it is rather than dividing by zero.
        if (length < 1e-6f) continue;
        for (int i = 0; i < 4; i++) planes[k][i] /= length;
    }
}

bool ClipSegmentToBox(const float* box, const vec3_t& a, const vec3_t& b, vec3_t* entry, vec3_t* exit) {
    const float start[3] = {a.x, a.y, a.z};
    const float diff[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    float tmin = 0.0f;
    float tmax = 1.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float lo = box[axis];
        const float hi = box[axis + 3];
        if (std::fabs(diff[axis]) < 1e-6f) {
            if (start[axis] < lo || start[axis] > hi) return false;
            continue;
        }
        const float t0 = (lo - start[axis]) / diff[axis];
        const float t1 = (hi - start[axis]) / diff[axis];
        tmin = std::fmax(tmin, std::fmin(t0, t1));
        tmax = std::fmin(tmax, std::fmax(t0, t1));
        if (tmin > tmax) return false;
    }
    if (entry) *entry = vec3_t{a.x + diff[0] * tmin, a.y + diff[1] * tmin, a.z + diff[2] * tmin};
    if (exit) *exit = vec3_t{a.x + diff[0] * tmax, a.y + diff[1] * tmax, a.z + diff[2] * tmax};
    return true;
}

Frustum::Frustum() {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetFromMatrix(kIdentity);
}

void Frustum::SetFromMatrix(const float* m) {
    memcpy(matrix, m, sizeof matrix);
    memcpy(inverse_matrix, m, sizeof inverse_matrix);
    InvertMatrix4(inverse_matrix);
    Update();
}

void Frustum::Update() {
    ExtractFrustumPlanes(planes, matrix, true);
    static const float kDevice[8][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                        {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    const float* m = inverse_matrix;
    for (int i = 0; i < 8; i++) {
        const float x = kDevice[i][0], y = kDevice[i][1], z = kDevice[i][2];
        const float w = m[12] * x + m[13] * y + m[14] * z + m[15];
        corners[i] = vec3_t{(m[0] * x + m[1] * y + m[2] * z + m[3]) / w, (m[4] * x + m[5] * y + m[6] * z + m[7]) / w,
                            (m[8] * x + m[9] * y + m[10] * z + m[11]) / w};
    }
    for (int f = 0; f < 6; f++) {
        for (int i = 0; i < 4; i++) faces[f][i] = corners[kFaceCorners[f][i]];
    }
    bounds_min[0] = bounds_max[0] = corners[0].x;
    bounds_min[1] = bounds_max[1] = corners[0].y;
    bounds_min[2] = bounds_max[2] = corners[0].z;
    for (int i = 1; i < 8; i++) {
        const float c[3] = {corners[i].x, corners[i].y, corners[i].z};
        for (int axis = 0; axis < 3; axis++) {
            bounds_min[axis] = std::fmin(bounds_min[axis], c[axis]);
            bounds_max[axis] = std::fmax(bounds_max[axis], c[axis]);
        }
    }
}

bool Frustum::IsPointInside(const vec3_t& p) const {
    for (int k = 0; k < 6; k++) {
        if (Dot(planes[k], p) < 0) return false;
    }
    return true;
}

bool Frustum::IntersectsSphere(const vec3_t& centre, float radius) const {
    for (int k = 0; k < 6; k++) {
        if (Dot(planes[k], centre) < -radius) return false;
    }
    return true;
}

bool Frustum::OverlapsBounds(const float* box) const {
    for (int axis = 0; axis < 3; axis++) {
        if (box[axis + 3] <= bounds_min[axis] || box[axis] >= bounds_max[axis]) return false;
    }
    return true;
}

bool Frustum::IntersectsBox(const float* box) const {
    for (int k = 0; k < 6; k++) {
        if (Dot(planes[k], PositiveVertex(box, planes[k])) < 0) return false;
    }
    // Boxes beside a corner of the frustum pass all six planes; the bounds remove them.
    return OverlapsBounds(box);
}

int Frustum::ClassifyBox(const float* box) const {
    for (int k = 0; k < 6; k++) {
        if (Dot(planes[k], PositiveVertex(box, planes[k])) < 0) return 0;
    }
    bool inside = true;
    for (int k = 0; k < 6 && inside; k++) {
        if (!(Dot(planes[k], NegativeVertex(box, planes[k])) > 0)) inside = false;
    }
    if (inside) return 1;
    return OverlapsBounds(box) ? 2 : 0;
}

int Frustum::ClassifyBoxExact(const float* box) const {
    const int r = ClassifyBox(box);
    if (r == 0) return 0;
    vec3_t box_corners[8];
    BoxCorners(box, box_corners);
    vec3_t axes[9] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 6; k++) axes[3 + k] = vec3_t{planes[k][0], planes[k][1], planes[k][2]};
    for (const vec3_t& axis : axes) {
        float fmin = kLargestFloat, fmax = -kLargestFloat, bmin = kLargestFloat, bmax = -kLargestFloat;
        for (int i = 0; i < 8; i++) {
            const float f = Dot3(axis, corners[i]);
            const float b = Dot3(axis, box_corners[i]);
            fmin = std::fmin(fmin, f);
            fmax = std::fmax(fmax, f);
            bmin = std::fmin(bmin, b);
            bmax = std::fmax(bmax, b);
        }
        if (fmin > bmax || bmin > fmax) return 0;
    }
    return r;
}

void Frustum::TightenFace(float* box, const vec3_t* face, const vec3_t& n) const {
    float best = kLargestFloat;
    vec3_t found{0, 0, 0};
    bool touched = false;
    // A face edge that still has a piece inside the frustum after clipping touches it.
    for (int i = 0; i < 4 && !touched; i++) {
        vec3_t a = face[i];
        vec3_t b = face[(i + 1) % 4];
        for (int k = 0; k < 6; k++) {
            const float d0 = Dot(planes[k], a);
            const float d1 = Dot(planes[k], b);
            if (d0 * d1 > 0) continue;
            if (std::fabs(d0 - d1) < 1e-6f) {
                a = b;
                break;
            }
            const float t = d0 / (d0 - d1);
            const vec3_t q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
            if (d0 >= 0) {
                b = q;
            } else {
                a = q;
            }
        }
        if (IntersectsSphere(a, 1.0f) || IntersectsSphere(b, 1.0f)) {
            found = a;
            best = 0.0f;
            touched = true;
        }
    }
    if (!touched) {
        // Rays from the face's corners along the inward normal to the planes they meet.
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 6; k++) {
                const float along = planes[k][0] * n.x + planes[k][1] * n.y + planes[k][2] * n.z;
                if (!(along > 1e-6f)) continue;
                const float t = -Dot(planes[k], face[j]) / along;
                if (t >= 0 && t < best) {
                    const vec3_t p{face[j].x + n.x * t, face[j].y + n.y * t, face[j].z + n.z * t};
                    if (IntersectsSphere(p, 1.0f)) {
                        found = p;
                        best = t;
                    }
                }
            }
        }
        // The frustum's own edges where they run through the box.
        if (std::fabs(best) >= 1e-6f) {
            const float base = Dot3(n, face[0]);
            for (int f = 0; f < 6; f++) {
                for (int e = 0; e < 4; e++) {
                    vec3_t entry, exit;
                    if (!ClipSegmentToBox(box, faces[f][e], faces[f][(e + 1) % 4], &entry, &exit)) continue;
                    for (const vec3_t& q : {entry, exit}) {
                        const float s = Dot3(n, q) - base;
                        if (s < best) {
                            found = q;
                            best = s;
                        }
                    }
                }
            }
        }
    }
    if (!(best < kLargestFloat)) return;
    const float normal[3] = {n.x, n.y, n.z};
    const float point[3] = {found.x, found.y, found.z};
    for (int axis = 0; axis < 3; axis++) {
        if (normal[axis] == 0) continue;
        const float value = std::fmin(std::fmax(point[axis], box[axis]), box[axis + 3]);
        if (normal[axis] > 0) {
            box[axis] = value;
        } else {
            box[axis + 3] = value;
        }
        return;
    }
}

void Frustum::ClipBox(float* box) const {
    for (int axis = 0; axis < 3; axis++) {
        const float lo = std::fmax(box[axis], std::fmin(box[axis + 3], bounds_min[axis]));
        const float hi = std::fmin(box[axis + 3], std::fmax(lo, bounds_max[axis]));
        box[axis] = lo;
        box[axis + 3] = std::fmax(lo, hi);
    }
    static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int side = 0; side < 6; side++) {
        const int axis = side / 2;
        const bool at_min = (side % 2) == 0;
        // The face's four corners in order around it.
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const float fixed = at_min ? box[axis] : box[axis + 3];
        const float us[4] = {box[u], box[u + 3], box[u + 3], box[u]};
        const float vs[4] = {box[v], box[v], box[v + 3], box[v + 3]};
        vec3_t face[4];
        for (int i = 0; i < 4; i++) {
            float c[3];
            c[axis] = fixed;
            c[u] = us[i];
            c[v] = vs[i];
            face[i] = vec3_t{c[0], c[1], c[2]};
        }
        TightenFace(box, face, vec3_t{kNormals[side][0], kNormals[side][1], kNormals[side][2]});
    }
}

bool Frustum::DebugDraw() {
    for (float value : matrix) {
        if (!std::isfinite(value) || !(value > -10000000.0f && value < 10000000.0f)) return false;
    }
    Update();
    if (!dr || !dr->graphics) return true;
    const uint32_t yellow = 0xFFCCCC00u;
    if (dr->graphics->DR_Graphics_DrawLine3D) {
        for (int f = 0; f < 6; f++) {
            for (int e = 0; e < 4; e++) {
                const vec3_t& a = faces[f][e];
                const vec3_t& b = faces[f][(e + 1) % 4];
                const dr_batch_vertex_t line[2] = {{a.x, a.y, a.z, yellow, 0.5f, 0.5f},
                                                   {b.x, b.y, b.z, yellow, 0.5f, 0.5f}};
                dr->graphics->DR_Graphics_DrawLine3D(line);
            }
        }
    }
    if (dr->graphics->DR_Graphics_SetDepthDefault && dr->graphics->DR_Graphics_DrawRect) {
        for (const vec3_t& c : corners) {
            const float z = c.z, x = c.x - 2.0f, y = c.y - 2.0f, size = 4.0f;
            dr->graphics->DR_Graphics_SetDepthDefault(&z);
            dr->graphics->DR_Graphics_DrawRect(&x, &y, &size, &size);
        }
    }
    return true;
}
