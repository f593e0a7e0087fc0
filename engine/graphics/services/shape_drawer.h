// Circles, rings, arcs, pies and dashed circles for the HUD and for areas marked on the ground.
// Every shape is cut into angular segments, each drawn as one textured quad through
// DR_Graphics_DrawBitmapQuad with a bitmap that gives the line its look. Main thread only.
#pragma once

struct dr_bitmap_t;

// Angles are in radians from the positive x axis towards the positive y axis of the current
// transforms. Colours point at four floats (red, green, blue, alpha, 0..1). A null bitmap
// argument means the default bitmap; without any bitmap nothing is drawn.
class ShapeDrawer {
public:
    ShapeDrawer();
    ~ShapeDrawer();

    // The default bitmap; not owned.
    void SetBitmap(dr_bitmap_t* bitmap);

    // The core operation. A ring runs from radius to radius + width / 2 from (x, y); a pie
    // (ring false) from the centre to radius + width / 2. Segments of step_angle cover the
    // arc from start_angle; with alternate every second one is skipped, starting with a drawn
    // one. An arc length of a full turn or more draws the circle once: half of it is walked
    // and each segment is drawn with its opposite. With clip_to_stage a segment is drawn only
    // over ground of the current stage, when there is one. A step finer than 1/1024 of the arc
    // (1/512 of the half turn walked for a full circle) is widened to it, so that one arc is
    // never cut into more than about 1024 quads.
    void DrawArc(int radius, int width, bool ring, bool alternate, const float* color, dr_bitmap_t* bitmap,
                 bool clip_to_stage, float x, float y, float z, float start_angle, float arc_length,
                 float step_angle);

    // A full ring with the default bitmap; width is truncated to whole units.
    void DrawCircle(int radius, const float* color, float x, float y, float z, float width, float start_angle);

    // A full ring with the default bitmap of which every second segment is drawn. A step of
    // magnitude below 1e-6 means the automatic step of the radius times scale.
    void DrawDashedCircle(int radius, int width, const float* color, bool clip_to_stage, float x, float y, float z,
                          float scale, float step_angle, float start_angle);

    // An arc of dashes: dash_count dashes to a full turn (1..100; 16 below 1), each shortened
    // by gap_angle. Nothing for a radius below 1.
    void DrawDashedArc(int radius, int width, const float* color, int dash_count, dr_bitmap_t* bitmap, float x,
                       float y, float z, float start_angle, float arc_length, float gap_angle);

    // A filled circle; the automatic step is multiplied by step_factor.
    void DrawDisc(int radius, const float* color, dr_bitmap_t* bitmap, float x, float y, float z, float step_factor);

    // A filled circle sector.
    void DrawPie(int radius, const float* color, dr_bitmap_t* bitmap, float x, float y, float z, float start_angle,
                 float arc_length, float step_factor);

private:
    dr_bitmap_t* bitmap_;
};
