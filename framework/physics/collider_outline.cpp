#include "framework/physics/collider_outline.h"

#include <cfloat>
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/models/model.h"

namespace {

const float kTwoPi = 6.28318530717958647692f;

float RoundToHundredths(float v) { return std::round(v * 100.0f) / 100.0f; }

bool SamePoint(const float* a, const float* b) {
    return std::fabs(a[0] - b[0]) <= 0.01f && std::fabs(a[1] - b[1]) <= 0.01f;
}

float DistanceSq(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// True when the point lies within 0.1 of an end of an edge other than skip.
bool MeetsOtherEdge(const Array<ColliderEdge>& edges, int skip, const float* p) {
    for (int j = 0; j < edges.Count(); j++) {
        if (j == skip) continue;
        if (DistanceSq(p, edges[j].p0) < 0.01f || DistanceSq(p, edges[j].p1) < 0.01f) return true;
    }
    return false;
}

// Bearing from the +y axis towards +x, in [0, 2 pi).
float Bearing(float x, float y) {
    const float pi = kTwoPi / 2.0f;
    if (std::fabs(y) < 0.000001f) return x >= 0.0f ? pi / 2.0f : 3.0f * pi / 2.0f;
    if (std::fabs(x) < 0.000001f) return y > 0.0f ? 0.0f : pi;
    float angle = std::atan(x / y);
    if (y < 0.0f) angle += pi;
    if (angle < 0.0f) angle += kTwoPi;
    if (angle >= kTwoPi) angle -= kTwoPi;
    return angle;
}

}  // namespace

void ColliderEdgeNormal(const float* p0, const float* p1, float* normal) {
    const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
    normal[0] = dy;
    normal[1] = -dx;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        normal[0] /= length;
        normal[1] /= length;
    }
}

ColliderOutline::ColliderOutline() { edges.shrink = true; }

void ColliderOutline::Clear() {
    edges.Reset();
    corners.Reset();
    min_z = max_z = radius = 0.0f;
    is_closed = is_convex = false;
}

void ColliderOutline::Copy(const ColliderOutline& other) {
    if (this == &other) return;
    edges.Assign(other.edges);
    corners.Assign(other.corners);
    min_z = other.min_z;
    max_z = other.max_z;
    radius = other.radius;
    is_closed = other.is_closed;
    is_convex = other.is_convex;
}

void ColliderOutline::AppendEdge(const ColliderEdge& edge) { edges.Add(edge); }

void ColliderOutline::AddEdge(float x0, float y0, float x1, float y1) {
    ColliderEdge edge;
    const float p0[2] = {x0, y0}, p1[2] = {x1, y1};
    ColliderEdgeNormal(p0, p1, edge.normal);
    edge.p0[0] = RoundToHundredths(x0);
    edge.p0[1] = RoundToHundredths(y0);
    edge.p1[0] = RoundToHundredths(x1);
    edge.p1[1] = RoundToHundredths(y1);
    edges.Add(edge);
}

void ColliderOutline::RemoveEdge(int index) {
    if (index < 0 || index >= edges.Count()) return;
    edges.RemoveAt(index);
}

void ColliderOutline::Finish() {
    // A stored normal chooses the direction of its edge.
    for (ColliderEdge& edge : edges) {
        float rule[2];
        ColliderEdgeNormal(edge.p0, edge.p1, rule);
        const float dx = rule[0] - edge.normal[0], dy = rule[1] - edge.normal[1];
        if (std::sqrt(dx * dx + dy * dy) > 0.1f) {
            for (int k = 0; k < 2; k++) {
                const float t = edge.p0[k];
                edge.p0[k] = edge.p1[k];
                edge.p1[k] = t;
            }
        }
        ColliderEdgeNormal(edge.p0, edge.p1, edge.normal);
    }
    // Edges facing the same way and sharing an end become one, until nothing merges.
    bool merged = true;
    while (merged) {
        merged = false;
        for (int a = 0; a < edges.Count(); a++) {
            for (int i = 0; i < edges.Count(); i++) {
                if (i == a) continue;
                ColliderEdge& ea = edges[a];
                const ColliderEdge& ei = edges[i];
                const float dx = ea.normal[0] - ei.normal[0], dy = ea.normal[1] - ei.normal[1];
                if (std::sqrt(dx * dx + dy * dy) >= 0.4f) continue;
                if (SamePoint(ea.p0, ei.p0)) {
                    ea.p0[0] = ei.p1[0], ea.p0[1] = ei.p1[1];
                } else if (SamePoint(ea.p1, ei.p1)) {
                    ea.p1[0] = ei.p0[0], ea.p1[1] = ei.p0[1];
                } else if (SamePoint(ea.p0, ei.p1)) {
                    ea.p0[0] = ei.p0[0], ea.p0[1] = ei.p0[1];
                } else if (SamePoint(ea.p1, ei.p0)) {
                    ea.p1[0] = ei.p1[0], ea.p1[1] = ei.p1[1];
                } else {
                    continue;
                }
                ColliderEdgeNormal(ea.p0, ea.p1, ea.normal);
                edges.RemoveAt(i);
                if (i < a) a--;
                merged = true;
                i = -1;  // go on with a against every remaining edge
            }
        }
    }
    UpdateClosed();
    UpdateRadiusAndCorners();
}

void ColliderOutline::UpdateClosed() {
    is_closed = true;
    for (int i = 0; i < edges.Count() && is_closed; i++) {
        if (!MeetsOtherEdge(edges, i, edges[i].p0) || !MeetsOtherEdge(edges, i, edges[i].p1)) is_closed = false;
    }
}

void ColliderOutline::UpdateRadiusAndCorners() {
    radius = 0.0f;
    corners.Clear();
    for (int i = 0; i < edges.Count(); i++) {
        const float* ends[2] = {edges[i].p0, edges[i].p1};
        for (const float* p : ends) {
            const float distance = std::sqrt(p[0] * p[0] + p[1] * p[1]);
            if (distance > radius) radius = distance;
            if (!MeetsOtherEdge(edges, i, p)) continue;
            bool listed = false;
            for (const ColliderPoint& c : corners) listed = listed || (c.x == p[0] && c.y == p[1]);
            if (!listed) corners.Add(ColliderPoint{p[0], p[1]});
        }
    }
}

void ColliderOutline::UpdateConvexity() {
    is_convex = false;
    if (!is_closed || edges.Count() <= 2) return;
    is_convex = true;
    for (int k = 1; k < edges.Count(); k++) {
        const ColliderEdge& previous = edges[k - 1];
        const float dx = edges[k].p1[0] - previous.p1[0], dy = edges[k].p1[1] - previous.p1[1];
        if (dx * previous.normal[0] + dy * previous.normal[1] > 0.000001f) {
            is_convex = false;
            return;
        }
    }
}

void ColliderOutline::GetBounds(float* bounds) const {
    for (int k = 0; k < 6; k++) bounds[k] = 0.0f;
    if (edges.Count() == 0) return;
    bounds[0] = bounds[3] = edges[0].p0[0];
    bounds[1] = bounds[4] = edges[0].p0[1];
    for (const ColliderEdge& edge : edges) {
        const float* ends[2] = {edge.p0, edge.p1};
        for (const float* p : ends) {
            bounds[0] = std::fmin(bounds[0], p[0]);
            bounds[1] = std::fmin(bounds[1], p[1]);
            bounds[3] = std::fmax(bounds[3], p[0]);
            bounds[4] = std::fmax(bounds[4], p[1]);
        }
    }
    bounds[2] = min_z;
    bounds[5] = max_z;
}

void ColliderOutline::MakeConvexHull() {
    Array<ColliderPoint> points;
    for (const ColliderEdge& edge : edges) {
        const float* ends[2] = {edge.p0, edge.p1};
        for (const float* p : ends) {
            const ColliderPoint rounded = {std::round(p[0]), std::round(p[1])};
            bool near = false;
            for (const ColliderPoint& q : points) {
                const float dx = q.x - rounded.x, dy = q.y - rounded.y;
                near = near || dx * dx + dy * dy < 0.5f;
            }
            if (!near) points.Add(rounded);
        }
    }
    if (points.Count() <= 2) return;

    int start = 0;
    for (int i = 1; i < points.Count(); i++) {
        if (points[i].x < points[start].x) start = i;
    }
    Array<int> hull;
    hull.Add(start);
    float b = 0.0f;
    const int limit = 4 * edges.Count() + 10;
    for (;;) {
        const ColliderPoint c = points[hull[hull.Count() - 1]];
        int chosen = -1;
        float best_turn = 0.0f, best_angle = 0.0f, start_turn = -1.0f, start_angle = 0.0f;
        for (int j = 0; j < points.Count(); j++) {
            const float dx = points[j].x - c.x, dy = points[j].y - c.y;
            if (dx * dx + dy * dy < 0.001f) continue;
            const float h = Bearing(dx, -dy);
            float turn = kTwoPi - (b - h);
            while (turn >= kTwoPi) turn -= kTwoPi;
            while (turn < 0.0f) turn += kTwoPi;
            if (j == start) start_turn = turn, start_angle = h;
            if (chosen < 0 || turn < best_turn) {
                chosen = j;
                best_turn = turn;
                best_angle = h;
            }
        }
        if (chosen < 0) return;
        if (start_turn >= 0.0f && start_turn - best_turn <= 0.001f) chosen = start, best_angle = start_angle;
        if (chosen == start) break;
        if (hull.Count() > 1 && std::fabs(best_angle - b) < 0.01f) {
            hull[hull.Count() - 1] = chosen;
        } else {
            hull.Add(chosen);
            b = best_angle;
        }
        if (hull.Count() > limit) {
            SERVICE_DEBUG("Unable to generate better convex hull.");
            return;
        }
    }
    edges.Clear();
    for (int i = 0; i < hull.Count(); i++) {
        const ColliderPoint& p = points[hull[i]];
        const ColliderPoint& q = points[hull[(i + 1) % hull.Count()]];
        AddEdge(p.x, p.y, q.x, q.y);
    }
    Finish();
}

void ColliderOutline::FromModelSlice(const Model* model, const float* transform, const float* plane) {
    Clear();
    min_z = FLT_MAX;
    max_z = -FLT_MAX;
    if (!model) return;
    radius = model->sphere_radius;
    for (int s = 0; s < model->surfaces.Count(); s++) {
        const ModelSurface* surface = model->surfaces[s];
        if (!surface || surface->index_count <= 2 || !surface->positions || !surface->indices) continue;
        for (int t = 0; t + 2 < surface->index_count; t += 3) {
            vec3_t v[3];
            bool valid = true;
            for (int k = 0; k < 3; k++) {
                const int index = surface->indices[t + k];
                if (index >= surface->vertex_count) {
                    valid = false;
                    break;
                }
                const float* p = surface->positions + 3 * index;
                const float* m = transform;
                v[k].x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
                v[k].y = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
                v[k].z = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
            }
            if (!valid) continue;
            for (const vec3_t& p : v) {
                min_z = std::fmin(min_z, p.z);
                max_z = std::fmax(max_z, p.z);
            }
            vec3_t cut[3];
            int cuts = 0;
            for (int k = 0; k < 3; k++) {
                vec3_t point;
                if (IntersectSegmentPlane(plane, v[k], v[(k + 1) % 3], &point)) cut[cuts++] = point;
            }
            if (cuts != 2) continue;
            ColliderEdge edge;
            edge.p0[0] = cut[0].x, edge.p0[1] = cut[0].y;
            edge.p1[0] = cut[1].x, edge.p1[1] = cut[1].y;
            if (std::fabs(edge.p1[0] - edge.p0[0]) < 0.01f && std::fabs(edge.p1[1] - edge.p0[1]) < 0.01f) continue;
            ColliderEdgeNormal(edge.p0, edge.p1, edge.normal);
            const vec3_t a = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
            const vec3_t c = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
            const float nx = a.y * c.z - a.z * c.y, ny = a.z * c.x - a.x * c.z;
            if (edge.normal[0] * nx + edge.normal[1] * ny > 0.0f) {
                edge.normal[0] = -edge.normal[0];
                edge.normal[1] = -edge.normal[1];
            }
            edges.Add(edge);
        }
    }
    Finish();
}
