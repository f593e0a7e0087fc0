// A component's rectangle projected into window pixels: four corners, the outward edge
// normals and the origin, used for hit tests, cursor shapes and edit-mode frames.
#pragma once

class UIComp;

struct UICompScreenQuad {
    // Corners in window pixels: top-left, top-right, bottom-right, bottom-left of the
    // component's own rectangle.
    float corners[4][2] = {};
    // normals[i] belongs to the edge from corner i to corner i + 1 (cyclic).
    float normals[4][2] = {};
    // Where the component's own (0, 0) lands.
    float origin[2] = {};
    const UIComp* comp = nullptr;

    // Projects the component's size rectangle through its cached transform and the renderer's
    // current projection into window pixels (y down).
    void FromComponent(const UIComp* component);
    // As FromComponent with the projection and window size given (the renderer's reads above).
    void FromComponentWith(const UIComp* component, const float* projection, float window_width,
                           float window_height);
    // For edge (a, b) the normal is (-(a.y - b.y), a.x - b.x), normalised; a zero-length edge
    // keeps the unnormalised (zero) vector.
    void UpdateEdgeNormals();
    // The four edges with lines in the current colour; thick draws each edge four more times,
    // shifted one pixel left, up, right and down.
    void DrawOutline(bool thick) const;
};
