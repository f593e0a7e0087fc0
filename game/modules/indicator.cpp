// The HUD bars: easing and pulse of an indicator, and the quads of the solid and segmented bars.
#include "game/modules/indicator.h"

#include <cmath>

#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"

namespace {

// Left of the gap after one second of easing.
constexpr double kGapLeftPerSecond = 0.001;
// Closer than this the shown value is the target.
constexpr float kSnapDistance = 0.01f;
// The pulse phase lost per second.
constexpr float kPulseFadePerSecond = 3.0f;
// The segmented bar's full-length track, as a share of the drawing alpha.
constexpr float kTrackAlpha = 0.2f;
// More marks than this on one bar are not drawn (a tiny step against a huge maximum).
constexpr int kMostDividers = 1024;
constexpr float kTwoPi = 6.28318530717958647692f;

// value held to 0..1; NaN counts as 0.
float Fraction(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

float DrawingAlpha() {
    return Graphics() && Graphics()->DR_Graphics_GetAlpha ? Graphics()->DR_Graphics_GetAlpha() : 1.0f;
}

float DefaultDepth() {
    return Graphics() && Graphics()->DR_Graphics_GetDepthDefault ? Graphics()->DR_Graphics_GetDepthDefault() : 0.0f;
}

// 0xAARRGGBB, each channel held to 0..1 and truncated after scaling to 255.
uint32_t Pack(const dr_color_t& c) {
    auto channel = [](float value) { return static_cast<uint32_t>(Fraction(value) * 255.0f); };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

float BitmapWidth(const dr_bitmap_t* bitmap) { return bitmap ? static_cast<float>(bitmap->width) : 0.0f; }
float BitmapHeight(const dr_bitmap_t* bitmap) { return bitmap ? static_cast<float>(bitmap->height) : 0.0f; }

// One quad from (x0, y0) to (x1, y1), texture u from u0 to u1 and v from v0 to v1, one colour.
void DrawQuad(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float depth, uint32_t colour, float u0,
              float u1, float v0 = 0.0f, float v1 = 1.0f) {
    if (!Graphics() || !Graphics()->DR_Graphics_DrawBitmapQuad) return;
    const dr_batch_vertex_t quad[4] = {
        {x0, y0, depth, colour, u0, v0},
        {x1, y0, depth, colour, u1, v0},
        {x0, y1, depth, colour, u0, v1},
        {x1, y1, depth, colour, u1, v1},
    };
    Graphics()->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

dr_bitmap_t* GetBitmap(const char* name) {
    return Graphics() && Graphics()->DR_Graphics_GetBitmap ? Graphics()->DR_Graphics_GetBitmap(name) : nullptr;
}

void DrawSprite(dr_bitmap_t* bitmap, float x, float y, float scale) {
    if (!bitmap || !Graphics() || !Graphics()->DR_Graphics_DrawBitmapRS) return;
    const float angle = 0.0f;
    Graphics()->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

// The pulse blend p: half-way at the pulse's start, one sine cycle per unit of phase.
float PulseBlend(float phase) { return phase > 0.0f ? (std::sin(kTwoPi * phase) + 1.0f) * 0.5f : 0.0f; }

dr_color_t Mix(const float* from, const float* to, float t) {
    return {from[0] * (1.0f - t) + to[0] * t, from[1] * (1.0f - t) + to[1] * t, from[2] * (1.0f - t) + to[2] * t,
            from[3] * (1.0f - t) + to[3] * t};
}

}  // namespace

void Indicator::Update(float seconds) {
    // The remaining gap shrinks by the same factor per second however the second is split.
    const double k = std::pow(kGapLeftPerSecond, static_cast<double>(seconds));
    const float next = static_cast<float>(displayed * k + target * (1.0 - k));
    displayed = std::fabs(next - target) < kSnapDistance ? target : next;
    if (pulse_phase > 0.0f) {
        pulse_phase -= kPulseFadePerSecond * seconds;
        if (pulse_phase < 0.0f) pulse_phase = 0.0f;
    }
}

bool Indicator::GetFractions(float* shown, float* aimed) const {
    if (maximum == 0.0f) return false;
    if (shown) *shown = Fraction(displayed / maximum);
    if (aimed) *aimed = Fraction(target / maximum);
    return true;
}

void Indicator::DrawFill(dr_bitmap_t* fill, const dr_color_t& colour_a, const dr_color_t& colour_b, float x,
                         float y, float depth, float lower_length, float change_length, int32_t left_cap,
                         int32_t right_cap, float scale) {
    // Without a usable width the caps take no share of the texture.
    const float fill_width = BitmapWidth(fill);
    const float u1 = fill_width >= 1.0f ? static_cast<float>(left_cap) / fill_width : 0.0f;
    const float u2 = fill_width >= 1.0f ? 1.0f - static_cast<float>(right_cap) / fill_width : 1.0f;
    const float bottom = y + scale * BitmapHeight(fill);
    const uint32_t a = Pack(colour_a);
    const uint32_t b = Pack(colour_b);
    const float middle = x + static_cast<float>(left_cap) * scale;
    DrawQuad(fill, x, y, middle, bottom, depth, a, 0.0f, u1);
    float end = middle;
    if (lower_length > 0.0f) {
        DrawQuad(fill, end, y, end + lower_length, bottom, depth, a, u1, u2);
        end += lower_length;
    }
    if (change_length > 0.0f) {
        DrawQuad(fill, end, y, end + change_length, bottom, depth, b, u1, u2);
        end += change_length;
    }
    DrawQuad(fill, end, y, end + static_cast<float>(right_cap) * scale, bottom, depth, b, u2, 1.0f);
}

void Indicator::DrawCommon(float x, float y, float shown, float aimed, bool track) {
    const dr_color_t c = Mix(first_color, pulse_color, PulseBlend(pulse_phase));
    const float g = DrawingAlpha();
    const float depth = DefaultDepth();
    const float right = x + scale * width;
    const float bottom = y + scale * BitmapHeight(background);
    DrawQuad(background, x, y, right, bottom, depth, Pack({c.r, c.g, c.b, c.a * g}), 0.0f, 1.0f);

    // The fill's stretchable length, unscaled; a bar shorter than its caps has none.
    float span = width - static_cast<float>(left_inset) - static_cast<float>(right_inset);
    if (!(span > 0.0f)) span = 0.0f;
    const float lo = shown < aimed ? shown : aimed;
    const float hi = shown < aimed ? aimed : shown;
    const float change_unscaled = (hi - lo) * span;
    // The changed part blends fully into the change colour once it is as long as the right cap.
    const float cap = static_cast<float>(right_inset);
    const float k = right_inset > 0 ? Fraction((cap - change_unscaled) / cap) : (change_unscaled > 0.0f ? 0.0f : 1.0f);
    // The fill fades out while it is shorter than half an unscaled pixel.
    const float e = Fraction(2.0f * hi * span);
    const dr_color_t a = {c.r, c.g, c.b, c.a * g * e};
    const float* change = second_color;
    // With no change colour B is colour A, so the right cap matches the fill at any drawing alpha.
    const dr_color_t b = {c.r * k + change[0] * (1.0f - k), c.g * k + change[1] * (1.0f - k),
                          c.b * k + change[2] * (1.0f - k), g * e * (c.a * k + change[3] * (1.0f - k))};

    if (track) DrawQuad(foreground, x, y, right, bottom, depth, Pack({c.r, c.g, c.b, g * kTrackAlpha}), 0.0f, 1.0f);
    DrawFill(foreground, a, b, x, y, depth, lo * span * scale, change_unscaled * scale, left_inset, right_inset, scale);
}

void BarSolid::Draw(float x, float y) {
    float shown = 0.0f;
    float aimed = 0.0f;
    if (GetFractions(&shown, &aimed)) DrawBar(x, y, shown, aimed);
}

void BarSolid::DrawBar(float x, float y, float shown, float aimed) { DrawCommon(x, y, shown, aimed, false); }

void BarSegmented2::Draw(float x, float y) {
    float shown = 0.0f;
    float aimed = 0.0f;
    if (GetFractions(&shown, &aimed)) DrawBar(x, y, shown, aimed);
}

void BarSegmented2::DrawBar(float x, float y, float shown, float aimed) {
    DrawCommon(x, y, shown, aimed, true);
    DrawDividers(x, y);
}

void BarSegmented2::DrawDividers(float x, float y) {
    if (!(value_per_divider > 0.0f)) return;
    const float marks = std::floor(maximum / value_per_divider);
    if (!(marks >= 1.0f)) return;
    const int n = marks < static_cast<float>(kMostDividers) ? static_cast<int>(marks) : kMostDividers;
    const float major_steps = std::floor(major_divider_value / value_per_divider);
    const bool majors = major_steps >= 1.0f && major_steps <= static_cast<float>(kMostDividers);
    const int m = majors ? static_cast<int>(major_steps) : 0;
    if (!divider_minor) divider_minor = GetBitmap("ui/gfx/bar-divider-minor.png");
    if (!divider_major && m > 0) divider_major = GetBitmap("ui/gfx/bar-divider-major.png");

    dr_graphics_api_t* graphics = Graphics();
    const bool colour = graphics && graphics->DR_Graphics_SetColor;
    const dr_color_t before = colour && graphics->DR_Graphics_GetColor ? graphics->DR_Graphics_GetColor()
                                                                       : dr_color_t{1.0f, 1.0f, 1.0f, 1.0f};
    if (colour) {
        const float red = 1.0f, none = 0.0f;
        graphics->DR_Graphics_SetColor(&red, &none, &none);
    }
    const float step = scale * width / static_cast<float>(n + 1);
    const float mark_y = y + scale * BitmapHeight(background) * 0.5f;
    for (int i = 1; i <= n; i++) {
        const float mark_x = x + static_cast<float>(left_inset) + step * static_cast<float>(i);
        DrawSprite(divider_minor, mark_x, mark_y, scale);
        if (i >= 2 && m > 0 && i % m == 0) DrawSprite(divider_major, mark_x, mark_y, scale);
    }
    // The marks' red is not left behind for whatever the caller draws next.
    if (colour) graphics->DR_Graphics_SetColor(&before.r, &before.g, &before.b);
}

void DrawBitmapRegion(dr_bitmap_t* bitmap, float x, float y, float source_x0, float source_y0, float source_x1,
                      float source_y1, float scale, float alpha) {
    if (!bitmap || bitmap->width < 1 || bitmap->height < 1 || !Graphics()) return;
    const dr_color_t tint = Graphics()->DR_Graphics_GetColor ? Graphics()->DR_Graphics_GetColor()
                                                             : dr_color_t{1.0f, 1.0f, 1.0f, 1.0f};
    const float w = static_cast<float>(bitmap->width);
    const float h = static_cast<float>(bitmap->height);
    DrawQuad(bitmap, x, y, x + (source_x1 - source_x0) * scale, y + (source_y1 - source_y0) * scale, DefaultDepth(),
             Pack({tint.r, tint.g, tint.b, alpha}), source_x0 / w, source_x1 / w, source_y0 / h, source_y1 / h);
}
