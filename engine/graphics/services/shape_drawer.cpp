// Shapes as fans of textured quads: each angular segment is one quad whose outer edge samples
// the top row of the bitmap and whose inner edge its bottom row.
#include "engine/graphics/services/shape_drawer.h"

#include <math.h>
#include <stdint.h>

#include "engine/core/dr_api.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/renderer/batch_vertex.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
// About the most quads one arc is cut into: a finer step would draw millions of quads thinner
// than a pixel (a full circle walks half as many segments and draws each with its opposite).
const float kMaxArcSegments = 1024.0f;

// What the current stage has under a point.
enum StageGround { kNoStage, kNoGround, kGround };

// Whether the current stage has a ground tile under (x, y); kNoStage when no stage is being
// played (the stage answers through the data exports).
StageGround StageGroundUnder(float x, float y) {
    dr_stage_t* stage = DRI_DataExports.GetActiveStage ? DRI_DataExports.GetActiveStage() : nullptr;
    if (!stage) return kNoStage;
    if (!DRI_DataExports.HasStageGroundAt) return kGround;
    return DRI_DataExports.HasStageGroundAt(stage, x, y) ? kGround : kNoGround;
}

// Segments about 19.6 units long along a circle of radius r (r >= 1), kept within 0.04..0.2.
float AutomaticStep(float r) {
    const float step = kTwoPi / (0.32f * r);
    if (!(step >= 0.04f)) return 0.04f;
    return step > 0.2f ? 0.2f : step;
}

// alpha << 24 | red << 16 | green << 8 | blue, each the integer part of component x 255; a
// component outside 0..1 counts as its nearest end (NaN as 0), so it never spills into the
// next channel.
uint32_t PackColor(const float* color) {
    auto byte = [](float component) -> uint32_t {
        if (!(component > 0.0f)) return 0;
        if (component >= 1.0f) return 255;
        return (uint32_t)(component * 255.0f);
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

// Whole units of a float width; NaN and values beyond the int range give 0.
int TruncateWidth(float width) {
    if (!(width > -2147483648.0f && width < 2147483648.0f)) return 0;
    return (int)width;
}

}  // namespace

ShapeDrawer::ShapeDrawer() : bitmap_(nullptr) {}

ShapeDrawer::~ShapeDrawer() {}

void ShapeDrawer::SetBitmap(dr_bitmap_t* bitmap) { bitmap_ = bitmap; }

void ShapeDrawer::DrawArc(int radius, int width, bool ring, bool alternate, const float* color, dr_bitmap_t* bitmap,
                          bool clip_to_stage, float x, float y, float z, float start_angle, float arc_length,
                          float step_angle) {
    if (!bitmap) bitmap = bitmap_;
    // The inner diameter, truncated to whole units.
    const float d = truncf(2.0f * (float)radius);
    if (d < 0.0f || !bitmap || !color) return;
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawBitmapQuad) return;
    // A step's sign does not matter; a zero or NaN step would never get anywhere.
    float step = fabsf(step_angle);
    if (!(step > 0.0f)) return;

    // A full turn or more: walk half of it once, drawing each segment with its opposite.
    const bool full = arc_length >= kTwoPi;
    const float end = start_angle + (full ? kPi : arc_length);
    if (!(start_angle < end)) return;
    const float segments_cap = full ? kMaxArcSegments / 2.0f : kMaxArcSegments;
    const float walked = full ? kPi : arc_length;
    if (step < walked / segments_cap) step = walked / segments_cap;

    // Outer start, outer end, inner start, inner end; the bitmap is sampled just inside its edges.
    const uint32_t packed = PackColor(color);
    dr_batch_vertex_t quad[4] = {
        {0, 0, z, packed, 0.01f, 0.01f},
        {0, 0, z, packed, 0.99f, 0.01f},
        {0, 0, z, packed, 0.01f, 0.99f},
        {0, 0, z, packed, 0.99f, 0.99f},
    };
    const float outer = ((float)width + d) / 2.0f;
    const float inner = ring ? d / 2.0f : 0.0f;
    auto draw = [&](float a, float e) {
        const float ca = cosf(a), sa = sinf(a), ce = cosf(e), se = sinf(e);
        quad[0].x = x + outer * ca;
        quad[0].y = y + outer * sa;
        quad[1].x = x + outer * ce;
        quad[1].y = y + outer * se;
        quad[2].x = x + inner * ca;
        quad[2].y = y + inner * sa;
        quad[3].x = x + inner * ce;
        quad[3].y = y + inner * se;
        if (clip_to_stage && StageGroundUnder(quad[0].x, quad[0].y) == kNoGround) return;
        dr->graphics->DR_Graphics_DrawBitmapQuad(bitmap, quad);
    };

    // Segment angles are counted from the start, not summed, so that the walk always ends and
    // consecutive segments meet exactly.
    for (int64_t i = 0;; i++) {
        const float a = start_angle + (float)i * step;
        if (!(a < end)) break;
        if (alternate && (i & 1)) continue;
        const float next = start_angle + (float)(i + 1) * step;
        const float e = next < end ? next : end;
        draw(a, e);
        if (full) draw(a + kPi, e + kPi);
    }
}

void ShapeDrawer::DrawCircle(int radius, const float* color, float x, float y, float z, float width,
                             float start_angle) {
    const float step = radius < 1 ? 0.1f : AutomaticStep((float)radius);
    DrawArc(radius, TruncateWidth(width), true, false, color, bitmap_, false, x, y, z, start_angle, kTwoPi, step);
}

void ShapeDrawer::DrawDashedCircle(int radius, int width, const float* color, bool clip_to_stage, float x, float y,
                                   float z, float scale, float step_angle, float start_angle) {
    float step = step_angle;
    if (!(fabsf(step_angle) >= 1e-6f)) {
        const float scaled = truncf((float)radius * scale);
        step = scaled >= 1.0f ? AutomaticStep(scaled) : 0.1f;
    }
    DrawArc(radius, width, true, true, color, bitmap_, clip_to_stage, x, y, z, start_angle, kTwoPi, step);
}

void ShapeDrawer::DrawDashedArc(int radius, int width, const float* color, int dash_count, dr_bitmap_t* bitmap,
                                float x, float y, float z, float start_angle, float arc_length, float gap_angle) {
    if (radius < 1) return;
    if (dash_count > 100) dash_count = 100;
    if (dash_count < 1) dash_count = 16;
    const float dash = kTwoPi / (float)dash_count;
    const float step = AutomaticStep((float)radius);
    // Dashes repeat after a full turn: more than one turn draws each dash once.
    if (arc_length > kTwoPi) arc_length = kTwoPi;
    const float limit = start_angle + arc_length;
    for (int k = 0;; k++) {
        const float t = start_angle + (float)k * dash;
        if (!(t < limit)) break;
        const float remaining = arc_length - (float)k * dash;
        const float length = (remaining < dash ? remaining : dash) - gap_angle;
        DrawArc(radius, width, true, false, color, bitmap, false, x, y, z, t, length, step);
    }
}

void ShapeDrawer::DrawDisc(int radius, const float* color, dr_bitmap_t* bitmap, float x, float y, float z,
                           float step_factor) {
    DrawPie(radius, color, bitmap, x, y, z, 0.0f, kTwoPi, step_factor);
}

void ShapeDrawer::DrawPie(int radius, const float* color, dr_bitmap_t* bitmap, float x, float y, float z,
                          float start_angle, float arc_length, float step_factor) {
    const float step = (radius <= 0 ? 0.1f : AutomaticStep((float)radius)) * step_factor;
    DrawArc(radius, 1, false, false, color, bitmap, false, x, y, z, start_angle, arc_length, step);
}
