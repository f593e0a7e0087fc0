// The volume seen through a view-projection matrix, kept as six inside half-spaces, eight
// corners, six faces and a bounding box so that visibility tests of points, spheres and
// boxes are cheap. Clip depth runs from 0 at the near plane to w at the far plane.
#pragma once

#include "engine/core/geometry.h"

// A point p is inside plane k when n . p + d >= 0. Order: x >= -w, x <= w, y <= w, y >= -w,
// near (z >= 0), far (z <= w). With normalise, each plane is divided by the length of its
// normal unless that length is below 1e-6.
void ExtractFrustumPlanes(float planes[6][4], const float* matrix, bool normalise);

// Slab clipping of the segment a..b with t in [0, 1] against a box (min x y z, max x y z).
bool ClipSegmentToBox(const float* box, const vec3_t& a, const vec3_t& b, vec3_t* entry, vec3_t* exit);

// Boxes are six floats: min x, min y, min z, max x, max y, max z.
struct Frustum {
    float matrix[16];
    float inverse_matrix[16];
    float planes[6][4];
    vec3_t corners[8];
    vec3_t faces[6][4];
    float bounds_min[3];
    float bounds_max[3];

    Frustum();

    void SetFromMatrix(const float* m);
    // Planes, corners, faces and bounds from matrix and inverse_matrix.
    void Update();

    bool IsPointInside(const vec3_t& p) const;
    bool IntersectsSphere(const vec3_t& centre, float radius) const;
    bool IntersectsBox(const float* box) const;
    // 0 outside, 1 fully inside, 2 intersecting.
    int ClassifyBox(const float* box) const;
    // As ClassifyBox, then 0 when one of nine axes separates the box from the corners.
    int ClassifyBoxExact(const float* box) const;
    // Shrinks the box to the part of it that can lie in the frustum; never min > max.
    void ClipBox(float* box) const;
    // Draws the edges and corner squares; false (nothing drawn) for an invalid matrix.
    bool DebugDraw();

private:
    bool OverlapsBounds(const float* box) const;
    void TightenFace(float* box, const vec3_t* face, const vec3_t& normal) const;
};
