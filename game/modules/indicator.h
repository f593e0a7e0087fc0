// The HUD's bars: an indicator is a value that eases toward its target, a maximum, two colours
// and a short colour pulse; a solid bar draws it as a stretched background under a three-slice
// fill, a segmented bar adds a dim track and divider marks at fixed value steps. The owner sets
// the target, maximum, shown value, pulse, bitmaps and sizes, and steps the bar once per frame.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"

class Indicator {
public:
    virtual ~Indicator() = default;

    // Eases the shown value toward the target (0.001 of the gap left after one second, however
    // the second is split into frames; within 0.01 it snaps) and lets the pulse fade by 3 per
    // second, never below 0.
    virtual void Update(float seconds);
    // Nothing with a zero maximum; else the shown and aimed fractions (each held to 0..1) go to
    // the bar kind's own DrawBar.
    virtual void Draw(float x, float y) = 0;

    // The fractions Draw hands to DrawBar; false with a zero maximum.
    bool GetFractions(float* shown, float* aimed) const;

    // The three-slice fill strip at (x, y): left cap and the lower part in colour_a, the changed
    // part and the right cap (which always ends the fill) in colour_b. Lengths are in render
    // pixels, caps in bitmap pixels; the strip is scale x the fill bitmap's height high.
    static void DrawFill(dr_bitmap_t* fill, const dr_color_t& colour_a, const dr_color_t& colour_b, float x,
                         float y, float depth, float lower_length, float change_length, int32_t left_cap,
                         int32_t right_cap, float scale);

    float displayed = 0.0f;
    float target = 0.0f;
    float maximum = 100.0f;
    float first_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // background and fill
    float second_color[4] = {1.0f, 1.0f, 1.0f, 0.75f};  // the part just lost or gained blends toward it
    float pulse_color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float pulse_phase = 0.0f;  // above 0 while a pulse runs

    float scale = 1.0f;       // applied to the length and to the bitmaps' heights
    bool flag = false;
    int32_t left_inset = 6;   // fill bitmap's left cap, bitmap pixels
    int32_t right_inset = 6;  // fill bitmap's right cap
    dr_bitmap_t* foreground = nullptr;  // the three-sliced fill
    dr_bitmap_t* background = nullptr;  // stretched; its height sets the bar's height
    float width = 200.0f;  // the whole bar's length before scaling

protected:
    // Background quad and fill strip between the two fractions, in the pulse-blended colour;
    // a segmented bar's track goes between them.
    void DrawCommon(float x, float y, float shown, float aimed, bool track);
};

class BarSolid : public Indicator {
public:
    void Draw(float x, float y) override;
    // Background, pulse blend and the fill between the two fractions, top-left at (x, y).
    void DrawBar(float x, float y, float shown, float aimed);
};

class BarSegmented2 : public Indicator {
public:
    void Draw(float x, float y) override;
    // As a solid bar plus a dim full-length track and a red mark for every whole multiple of
    // value_per_divider in the maximum, spread evenly over the bar.
    void DrawBar(float x, float y, float shown, float aimed);

    float value_per_divider = 100.0f;  // a positive step; anything else draws no marks
    float major_divider_value = 500.0f;
    // "ui/gfx/bar-divider-minor.png" and "ui/gfx/bar-divider-major.png", fetched on first use.
    dr_bitmap_t* divider_minor = nullptr;
    dr_bitmap_t* divider_major = nullptr;

private:
    void DrawDividers(float x, float y);
};

// The pixel rectangle (x0, y0)-(x1, y1) of a bitmap with its top-left corner at (x, y), scaled,
// tinted with the current drawing colour and the given alpha. Nothing for a missing bitmap or
// one narrower than a pixel.
void DrawBitmapRegion(dr_bitmap_t* bitmap, float x, float y, float source_x0, float source_y0, float source_x1,
                      float source_y1, float scale, float alpha);
