// Drawing the attack areas on the ground, one shape at a time: filled discs and rings for
// circles, a filled square with its edges, a sector's arc and sides, and a sweep's capsule; the
// developer pass draws plain outlines.
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "game/modules/attack_area_atlas.h"
#include "game/modules/attack_visualizer.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kPi = static_cast<float>(M_PI);
const float kDepth = -0.1f;
const float kFillDepth = -1.0f;
const float kFillShare = 0.3f;
const float kDashedRingStep = 0.05f;
const float kSectorStep = 0.1f;
const int kSectorThickness = 3;
const int kDeveloperHalfRingThickness = 3;
const int kSweepEndDashes = 16;
const float kSweepDashLength = 3.0f;
const float kSweepDashEvery = 5.0f;
// The render states the areas draw with (value 1 at 2, states 2 and 4 at 1 and 0), put back
// afterwards.
const int kStateValue = 1;
const int kStateValueDrawn = 2;
const int kStateA = 2;
const int kStateB = 4;

dr_graphics_api_t* G() { return dr ? dr->graphics : nullptr; }

GloomkinResourceCache& Resources() { return GloomkinGame::Instance().resources; }

void SetColour(float r, float g, float b) {
    if (G()->DR_Graphics_SetColor) G()->DR_Graphics_SetColor(&r, &g, &b);
}

void SetAlpha(float a) {
    if (G()->DR_Graphics_SetAlpha) G()->DR_Graphics_SetAlpha(&a);
}

void SetDepth(float z) {
    if (G()->DR_Graphics_SetDepthDefault) G()->DR_Graphics_SetDepthDefault(&z);
}

void SetBlend(int mode) {
    if (G()->DR_Graphics_SetBlend) G()->DR_Graphics_SetBlend(mode);
}

void FillRect(float x, float y, float w, float h) {
    if (G()->DR_Graphics_DrawRect) G()->DR_Graphics_DrawRect(&x, &y, &w, &h);
}

// A filled rectangle as FillRect draws it (the same corners, colour and depth), read from the
// atlas's white part so that it stays in the atlas's batch; from the renderer's white while the
// atlas cannot be drawn. Like FillRect, nothing for no alpha.
void FillWhite(float x, float y, float w, float h) {
    dr_bitmap_t* white = AttackAreaWhite();
    if (!white || !G()->DR_Graphics_DrawSubBitmap || !G()->DR_Graphics_GetAlpha) {
        FillRect(x, y, w, h);
        return;
    }
    if (!(G()->DR_Graphics_GetAlpha() > 0.0f)) return;
    const float zero = 0.0f;
    G()->DR_Graphics_DrawSubBitmap(white, &x, &y, &zero, &zero, &w, &h);
}

void PlainLine(float x0, float y0, float x1, float y1) {
    if (G()->DR_Graphics_DrawLine) G()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}

void BitmapLine(dr_bitmap_t* bitmap, const float* colour, float x0, float y0, float x1, float y1, float width) {
    if (!bitmap || !G()->DR_Graphics_DrawBitmapLine) return;
    const float from[2] = {x0, y0};
    const float to[2] = {x1, y1};
    const dr_color_t c = {colour[0], colour[1], colour[2], colour[3]};
    G()->DR_Graphics_DrawBitmapLine(bitmap, from, to, &c, &c, width, width);
}

// The record's colour with the alpha.
void Colour(const AttackDamageArea& area, float alpha, float* out) {
    out[0] = area.color[0];
    out[1] = area.color[1];
    out[2] = area.color[2];
    out[3] = alpha;
}

float Rises(float p) { return std::sin(p * kPi); }
float Grows(float p) { return std::sin(p * kPi / 2.0f); }
int Whole(float value) { return static_cast<int>(value); }

// A unit vector along the direction and its length; along x for a zero direction.
float Direction(const AttackDamageArea& area, float* unit) {
    const float length = std::sqrt(area.sweep[0] * area.sweep[0] + area.sweep[1] * area.sweep[1]);
    unit[0] = length > 0.0f ? area.sweep[0] / length : 1.0f;
    unit[1] = length > 0.0f ? area.sweep[1] / length : 0.0f;
    return length;
}

// Row-major, points as column vectors: a turn by the angle about z, then a move to (x, y).
dr_matrix4_t TurnAndMove(float angle, float x, float y) {
    const float c = std::cos(angle), s = std::sin(angle);
    return dr_matrix4_t{{c, -s, 0, x, s, c, 0, y, 0, 0, 1, 0, 0, 0, 0, 1}};
}

}  // namespace

void AttackVisualizer::Draw(bool developer_pass) {
    dr_graphics_api_t* g = G();
    if (!g || entries.Count() == 0) return;
    // The blend every shape but a circle's draws with; a circle sets its own and the next shape
    // that needs this one sets it back, so that circles in a row keep one batch.
    drawn_blend_ = g->DR_Graphics_GetBlend ? g->DR_Graphics_GetBlend() : 1;
    // The images' parts of one texture while it can be drawn, so that the shapes batch.
    filled_.SetBitmap(AttackAreaBitmap(0));
    outline_.SetBitmap(AttackAreaBitmap(1));
    const bool states = g->DR_Graphics_GetRenderState && g->DR_Graphics_SetRenderState &&
                        g->DR_Graphics_SetRenderStateValue;
    int saved_value = 0, saved_a = 0, saved_b = 0;
    if (states) {
        saved_value = g->DR_Graphics_GetRenderState(kStateValue);
        saved_a = g->DR_Graphics_GetRenderState(kStateA);
        saved_b = g->DR_Graphics_GetRenderState(kStateB);
        g->DR_Graphics_SetRenderStateValue(kStateValue, kStateValueDrawn);
        g->DR_Graphics_SetRenderState(kStateA, 1);
        g->DR_Graphics_SetRenderState(kStateB, 0);
    }
    const float saved_depth = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : kDepth;
    for (const Telegraph& entry : entries) {
        if (entry.area.size > 0.0f && (entry.area.flag != 0) == developer_pass) DrawEntry(entry, developer_pass);
    }
    SetBlend(drawn_blend_);
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(1.0f);
    SetDepth(saved_depth);
    if (states) {
        g->DR_Graphics_SetRenderStateValue(kStateValue, saved_value);
        g->DR_Graphics_SetRenderState(kStateA, saved_a);
        g->DR_Graphics_SetRenderState(kStateB, saved_b);
    }
}

void AttackVisualizer::DrawEntry(const Telegraph& entry, bool developer_pass) {
    const AttackDamageArea& area = entry.area;
    const float p = Progress(entry);
    SetColour(area.color[0], area.color[1], area.color[2]);
    SetAlpha(area.color[3] * Rises(p));
    SetDepth(kDepth);
    if (developer_pass || area.shape != ATTACK_SHAPE_CIRCLE) SetBlend(drawn_blend_);
    if (developer_pass) {
        DrawDeveloperShape(entry, p);
        return;
    }
    switch (area.shape) {
        case ATTACK_SHAPE_CIRCLE: DrawCircle(entry, p); break;
        case ATTACK_SHAPE_BOX: DrawSquare(entry, p); break;
        case ATTACK_SHAPE_CONE: DrawSector(entry, p); break;
        case ATTACK_SHAPE_CIRCLE_SWEEP: DrawSweep(entry, p); break;
        default: break;
    }
}

void AttackVisualizer::DrawCircle(const Telegraph& entry, float p) {
    const AttackDamageArea& area = entry.area;
    const float x = area.start[0], y = area.start[1];
    const float alpha = area.color[3] * Rises(p);
    float fill[4], ring[4];
    Colour(area, alpha * kFillShare, fill);
    Colour(area, alpha, ring);
    SetBlend(area.value_a);
    filled_.DrawDisc(Whole(area.size), fill, nullptr, x, y, kFillDepth, 1.0f);
    if (area.ring_bm && area.ring_bm->width > 0 && G()->DR_Graphics_DrawBitmapRS) {
        const float angle = 0.0f;
        const float scale = Grows(p) * 2.0f * area.size / static_cast<float>(area.ring_bm->width);
        G()->DR_Graphics_DrawBitmapRS(area.ring_bm, &x, &y, &angle, &scale);
        return;
    }
    const int width = Whole(area.stroke_thickness);
    if (area.dashed) {
        outline_.DrawDashedCircle(Whole(area.size), width, ring, false, x, y, kDepth, 1.0f, kDashedRingStep, 0.0f);
        outline_.DrawDashedCircle(Whole(area.size * Grows(p)), width, ring, false, x, y, kDepth, 1.0f,
                                  kDashedRingStep, 0.0f);
    } else {
        filled_.DrawCircle(Whole(area.size), ring, x, y, kDepth, area.stroke_thickness, 0.0f);
        outline_.DrawCircle(Whole(area.size * Grows(p)), ring, x, y, kDepth, area.stroke_thickness, 0.0f);
    }
}

void AttackVisualizer::DrawSquare(const Telegraph& entry, float p) {
    const AttackDamageArea& area = entry.area;
    const float s = area.size, h = s / 2.0f;
    const float x = area.start[0], y = area.start[1];
    const float alpha = area.color[3] * Rises(p);
    SetAlpha(alpha * kFillShare);
    FillWhite(x - h, y - h, s, s);
    SetAlpha(alpha);
    float edge[4];
    Colour(area, alpha, edge);
    dr_bitmap_t* line = Resources().bitmap_grey_vertical;
    const float w = area.stroke_thickness;
    BitmapLine(line, edge, x - h, y - h, x + h, y - h, w);
    BitmapLine(line, edge, x + h, y - h, x + h, y + h, w);
    BitmapLine(line, edge, x + h, y + h, x - h, y + h, w);
    BitmapLine(line, edge, x - h, y + h, x - h, y - h, w);
}

void AttackVisualizer::DrawSector(const Telegraph& entry, float p) {
    const AttackDamageArea& area = entry.area;
    const float x = area.start[0], y = area.start[1];
    float colour[4];
    Colour(area, area.color[3] * Rises(p), colour);
    const float theta = std::atan2(area.sweep[1], area.sweep[0]);
    const float phi = std::acos(std::fmax(-1.0f, std::fmin(1.0f, area.value_b)));
    outline_.DrawArc(Whole(area.size), kSectorThickness, true, false, colour, nullptr, false, x, y, kDepth,
                     theta - phi, 2.0f * phi, kSectorStep);
    dr_bitmap_t* line = Resources().bitmap_grey_vertical;
    for (float side : {theta - phi, theta + phi}) {
        BitmapLine(line, colour, x, y, x + area.size * std::cos(side), y + area.size * std::sin(side), 1.0f);
    }
}

void AttackVisualizer::DrawSweep(const Telegraph& entry, float p) {
    const AttackDamageArea& area = entry.area;
    float unit[2];
    const float length = Direction(area, unit);
    const float theta = std::atan2(unit[1], unit[0]);
    const float r = area.size;
    const float alpha = area.color[3] * Rises(p) * kFillShare;
    SetAlpha(alpha);
    float fill[4];
    Colour(area, alpha, fill);
    // The body: a rectangle from the corner on the right-hand side edge at the start, turned
    // to lie along the direction.
    const float corner[2] = {area.start[0] + unit[1] * r, area.start[1] - unit[0] * r};
    if (G()->DR_Graphics_PushWorldTransform && G()->DR_Graphics_PopWorldTransform) {
        const dr_matrix4_t turn = TurnAndMove(theta, corner[0], corner[1]);
        G()->DR_Graphics_PushWorldTransform(&turn);
        FillWhite(0.0f, 0.0f, length, 2.0f * r);
        G()->DR_Graphics_PopWorldTransform();
    }
    const float end[2] = {area.start[0] + area.sweep[0], area.start[1] + area.sweep[1]};
    filled_.DrawPie(Whole(r), fill, nullptr, area.start[0], area.start[1], kDepth, theta + kPi / 2.0f, kPi, 1.0f);
    filled_.DrawPie(Whole(r), fill, nullptr, end[0], end[1], kDepth, theta - kPi / 2.0f, kPi, 1.0f);
    if (area.dashed) DrawSweepDashes(entry, p);
}

void AttackVisualizer::DrawSweepDashes(const Telegraph& entry, float p) {
    const AttackDamageArea& area = entry.area;
    float unit[2];
    const float length = Direction(area, unit);
    const float theta = std::atan2(unit[1], unit[0]);
    const float r = area.size, w = area.stroke_thickness;
    const float alpha = area.color[3] * Rises(p);
    SetAlpha(alpha);
    float colour[4];
    Colour(area, alpha, colour);
    const float end[2] = {area.start[0] + area.sweep[0], area.start[1] + area.sweep[1]};
    const float gap = kPi / static_cast<float>(kSweepEndDashes);
    for (float radius : {r - w / 2.0f, r * Grows(p) - w / 2.0f}) {
        outline_.DrawDashedArc(Whole(radius), Whole(w), colour, kSweepEndDashes, nullptr, area.start[0],
                               area.start[1], kDepth, theta + kPi / 2.0f, kPi, gap);
        outline_.DrawDashedArc(Whole(radius), Whole(w), colour, kSweepEndDashes, nullptr, end[0], end[1], kDepth,
                               theta - kPi / 2.0f, kPi, gap);
    }
    // Dashes on both outer edges and on two inner edges moving out from the centre line.
    dr_bitmap_t* line = AttackAreaBitmapFor(Resources().bitmap_grey);
    const float normal[2] = {-unit[1], unit[0]};
    for (float offset : {r, -r, r * Grows(p), -r * Grows(p)}) {
        const float ox = area.start[0] + normal[0] * offset, oy = area.start[1] + normal[1] * offset;
        for (float along = 0.0f; along < length; along += kSweepDashEvery) {
            const float stop = std::fmin(along + kSweepDashLength, length);
            BitmapLine(line, colour, ox + unit[0] * along, oy + unit[1] * along, ox + unit[0] * stop,
                       oy + unit[1] * stop, w / 2.0f);
        }
    }
}

void AttackVisualizer::DrawDeveloperShape(const Telegraph& entry, float p) {
    const AttackDamageArea& area = entry.area;
    const float x = area.start[0], y = area.start[1];
    float colour[4];
    Colour(area, area.color[3] * Rises(p), colour);
    switch (area.shape) {
        case ATTACK_SHAPE_CIRCLE:
            outline_.DrawCircle(Whole(area.size), colour, x, y, kDepth, area.stroke_thickness, 0.0f);
            break;
        case ATTACK_SHAPE_BOX: {
            const float h = area.size / 2.0f;
            PlainLine(x - h, y - h, x + h, y - h);
            PlainLine(x + h, y - h, x + h, y + h);
            PlainLine(x + h, y + h, x - h, y + h);
            PlainLine(x - h, y + h, x - h, y - h);
            break;
        }
        case ATTACK_SHAPE_CONE: DrawSector(entry, p); break;
        case ATTACK_SHAPE_CIRCLE_SWEEP: {
            float unit[2];
            Direction(area, unit);
            const float theta = std::atan2(unit[1], unit[0]);
            const float r = area.size;
            const float end[2] = {x + area.sweep[0], y + area.sweep[1]};
            for (float side : {r, -r}) {
                PlainLine(x - unit[1] * side, y + unit[0] * side, end[0] - unit[1] * side, end[1] + unit[0] * side);
            }
            outline_.DrawArc(Whole(r), kDeveloperHalfRingThickness, true, false, colour, nullptr, false, x, y, kDepth,
                             theta + kPi / 2.0f, kPi, kSectorStep);
            outline_.DrawArc(Whole(r), kDeveloperHalfRingThickness, true, false, colour, nullptr, false, end[0],
                             end[1], kDepth, theta - kPi / 2.0f, kPi, kSectorStep);
            break;
        }
        default: break;
    }
}
