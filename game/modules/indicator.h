// The HUD's bars: an indicator is a value that eases toward its target, a maximum, two colours
// and a short colour pulse; a solid bar draws it as one continuous bar between two bitmaps. The
// owner sets the target, maximum, shown value and pulse, and steps the bar once per frame.
#pragma once

#include <cstdint>

struct dr_bitmap_t;

class Indicator {
public:
    virtual ~Indicator() = default;

    // Eases the shown value toward the target (0.001 of the gap left after one second, however
    // the second is split into frames; within 0.01 it snaps) and lets the pulse fade by 3 per
    // second, never below 0.
    virtual void Update(float seconds);
    virtual void Draw(float x, float y) = 0;

    float displayed = 0.0f;
    float target = 0.0f;
    float maximum = 100.0f;
    float first_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float second_color[4] = {1.0f, 1.0f, 1.0f, 0.75f};
    float pulse_color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float pulse_phase = 0.0f;  // above 0 while a pulse runs
};

class BarSolid : public Indicator {
public:
    // Nothing with a zero maximum; else the shown and aimed fractions (each held to 0..1) go to
    // DrawBar.
    void Draw(float x, float y) override;
    // Background, pulse blend and the fill between the two fractions.
    void DrawBar(float x, float y, float shown, float aimed);
    // The fractions Draw hands to DrawBar; false with a zero maximum.
    bool GetFractions(float* shown, float* aimed) const;

    float scale = 1.0f;
    bool flag = false;
    int32_t left_inset = 6;   // bitmap pixels
    int32_t right_inset = 6;
    dr_bitmap_t* foreground = nullptr;
    dr_bitmap_t* background = nullptr;
    float width = 200.0f;  // before scaling
};
