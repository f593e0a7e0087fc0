// A collider's footprint in the horizontal plane: directed edges with outward normals and the
// height range of the volume; its clean-up (orientation, merging), flags, convex hull and the
// cutting of a model at a plane.
#pragma once

#include "engine/core/array.h"

class Model;

struct ColliderEdge {
    float p0[2];
    float p1[2];
    float normal[2];  // unit, outward in a well-formed outline
};

struct ColliderPoint {
    float x, y;
};

// An edge's normal from its points: (d.y, -d.x) normalised for d = p1 - p0 (left as it is when
// d is zero).
void ColliderEdgeNormal(const float* p0, const float* p1, float* normal);

class ColliderOutline {
public:
    ColliderOutline();

    // All fields zero, no storage.
    void Clear();
    // Edges, corners, heights, radius and flags of other.
    void Copy(const ColliderOutline& other);
    void AppendEdge(const ColliderEdge& edge);
    // Both points rounded to 0.01; the normal from the unrounded points.
    void AddEdge(float x0, float y0, float x1, float y1);
    void RemoveEdge(int index);
    // Orients and merges the edges, then updates is_closed, radius and corners.
    void Finish();
    void UpdateClosed();
    void UpdateRadiusAndCorners();
    void UpdateConvexity();
    // min x, min y, min_z, max x, max y, max_z over the edge ends; zeros without edges.
    void GetBounds(float* bounds) const;
    // Replaces the edges by the convex hull of their end points.
    void MakeConvexHull();
    // A new outline from the model's triangles cut by the plane n . p + d = 0 (plane: nx, ny,
    // nz, d) after the row-major 4 x 4 transform.
    void FromModelSlice(const Model* model, const float* transform, const float* plane);

    Array<ColliderEdge> edges;
    Array<ColliderPoint> corners;  // edge ends shared by at least two edges
    float min_z = 0.0f;
    float max_z = 0.0f;
    float radius = 0.0f;  // largest distance of an edge end from the origin in x and y
    bool is_closed = false;
    bool is_convex = false;
};
