// Stateless float geometry shared by physics, picking, cameras and the UI: 4x4 matrix
// product and inverse, and segment and ray tests against triangles, boxes and spheres.
#pragma once

#include <cstdint>

struct vec3_t {
    float x, y, z;
};

// 4x4 matrices are 16 floats, row-major (element 4r + c is row r, column c). Points are
// column vectors: the translation sits in elements 3, 7 and 11, and A x B applies B
// first, then A.

// out = a x b. out may be a or b.
void MultiplyMatrices4x4(float* out, const float* a, const float* b);
// The point p through the matrix m (translation included).
inline vec3_t TransformPoint(const float* m, const vec3_t& p) {
    return vec3_t{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}
// Replaces m by its inverse (adjugate / determinant). A singular matrix is not detected
// and gives infinities or NaNs.
void InvertMatrix4(float* m);

// Result of IntersectSegmentTriangle.
struct TriangleHit {
    uint8_t hit;
    vec3_t point;
    vec3_t normal;  // unit, facing the segment's start
};

// Only a segment running along n = (b - a) x (c - a) hits: a triangle is hit from the
// side n points away from. Edges ab and ac have a small slack. out->hit is 0 on a miss
// and the rest of out is then untouched.
void IntersectSegmentTriangle(TriangleHit* out, const vec3_t& p, const vec3_t& q, const vec3_t& a,
                              const vec3_t& b, const vec3_t& c);

// The triangles of one model surface: positions (three floats per vertex) and 16-bit
// indices, three per triangle. Triangles with an index at or past vertex_count are
// skipped.
struct TriangleSurface {
    const float* positions;
    int vertex_count;
    const uint16_t* indices;
    int index_count;
};

// The surfaces of one model, in the model's order.
struct TriangleModel {
    const TriangleSurface* surfaces;
    int surface_count;
};

// Tests every triangle of one surface and keeps the hit nearest to p: only a squared
// distance below *best_distance_sq replaces the best (start it at FLT_MAX). True when
// this surface gave a new best, written to point and normal.
bool IntersectSegmentSurfaceTriangles(const TriangleSurface& surface, const vec3_t& p, const vec3_t& q,
                                      float* best_distance_sq, vec3_t* point, vec3_t* normal);
// The hit nearest to p over all surfaces; of equal hits the first in surface and
// triangle order. False for a null model, no surfaces or no hit.
bool IntersectSegmentModel(const TriangleModel* model, const vec3_t& p, const vec3_t& q, vec3_t* point,
                           vec3_t* normal);
// As IntersectSegmentModel, also giving the index of the surface hit.
bool IntersectSegmentModelSurface(const TriangleModel* model, const vec3_t& p, const vec3_t& q,
                                  vec3_t* point, vec3_t* normal, int* surface_index);

// Boxes are six floats: min x, min y, min z, max x, max y, max z.
// Faces: 0 z = min z, 1 z = max z, 2 x = min x, 3 x = max x, 4 y = min y, 5 y = max y.
// The plane of a face as its outward unit normal n and d with n . x + d = 0 on the
// plane. Another face number gives the zero vector and 0.
void GetBoxFacePlane(const float* box, int face, vec3_t* normal, float* d);
// Where the segment enters the box: p itself when p is inside (bounds inclusive),
// otherwise the nearest face crossing that lies on the box within a small tolerance.
bool IntersectSegmentBox(const float* box, const vec3_t& p, const vec3_t& q, vec3_t* point);
// As IntersectSegmentBox, also giving the face's outward normal (the segment's
// direction when p is inside).
bool IntersectSegmentBoxWithNormal(const float* box, const vec3_t& p, const vec3_t& q, vec3_t* point,
                                   vec3_t* normal);

// Where the segment enters the sphere, or leaves it when p is inside. A zero-length
// segment gives false.
bool IntersectSegmentSphere(const vec3_t& centre, const vec3_t& p, const vec3_t& q, vec3_t* point, float radius);
// True when either end is strictly inside the sphere or the segment crosses it.
bool SegmentTouchesSphere(const vec3_t& centre, const vec3_t& p, const vec3_t& q, float radius);

// A vertical cylinder around the z axis with its top cap at z = 0 and its bottom cap at
// z = -height; callers move their points into this frame. Caps give normals (0, 0, -1)
// (bottom) and (0, 0, 1) (top), the side (x / radius, y / radius, 0). A purely vertical
// segment never hits. The point is written whenever a cap or side point was computed,
// even when the result is then false.
bool IntersectSegmentCylinder(const vec3_t& p, const vec3_t& q, float height, float radius, vec3_t* point,
                              vec3_t* normal);

// plane is (a, b, c, d): the signed distance of x is a x.x + b x.y + c x.z + d.
// p itself when the segment lies in the plane.
bool IntersectSegmentPlane(const float* plane, const vec3_t& p, const vec3_t& q, vec3_t* point);
// Only rays running along the normal (n . dir > 1e-6) hit, at or after the origin.
bool IntersectRayPlane(const vec3_t& origin, const vec3_t& dir, const vec3_t& plane_point,
                       const vec3_t& plane_normal, vec3_t* point);
// Either side; the ray must not be parallel to the plane.
bool IntersectRayPlaneAnySide(const vec3_t& origin, const vec3_t& dir, const vec3_t& plane_point,
                              const vec3_t& plane_normal, vec3_t* point);

// 2D, on x and y. Segments ab and cd meet (ends inclusive); parallel or collinear
// segments give false.
bool SegmentsIntersect2D(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& d);
// The segment pq passes within radius of centre (or starts within it).
bool SegmentTouchesCircle(const vec3_t& p, const vec3_t& q, const vec3_t& centre, float radius);
