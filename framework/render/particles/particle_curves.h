// Curves of particle life: a float or a colour keyed over 0..1 of a particle's life, and the
// six standard float curves shared by particles, the blood particles, camera overlays and UI.
#pragma once

#include <initializer_list>

#include "engine/core/array.h"

struct FloatCurveKey {
    float time;
    float value;
};

struct ColorCurveKey {
    float time;
    float rgba[4];
};

// Keys with ascending times in 0..1, interpolated linearly.
class FloatCurve {
public:
    FloatCurve() = default;
    FloatCurve(std::initializer_list<FloatCurveKey> initial);
    void AddKey(float time, float value) { keys.Add(FloatCurveKey{time, value}); }
    // 0 without keys; the first key's value at t <= 0, the last one's at t >= 1.
    float Evaluate(float t) const;
    // The last key's value; 0 without keys.
    float LastValue() const { return keys.Count() ? keys[keys.Count() - 1].value : 0.0f; }

    Array<FloatCurveKey> keys;
};

class ColorCurve {
public:
    void AddKey(float time, float r, float g, float b, float a) { keys.Add(ColorCurveKey{time, {r, g, b, a}}); }
    // Fills rgba as FloatCurve::Evaluate does per component (all 0 without keys).
    void Evaluate(float t, float* rgba) const;

    Array<ColorCurveKey> keys;
};

// Process-wide curves, built before first use and kept for the process' lifetime.
struct StandardCurves {
    static const FloatCurve* CurveOne();            // (0, 1)
    static const FloatCurve* CurveRise();           // (0, 0), (1, 1)
    static const FloatCurve* CurveFall();           // (0, 1), (1, 0)
    static const FloatCurve* CurveGrow();           // (0, 1), (1, 1.5)
    static const FloatCurve* CurveFlash();          // (0, 0), (0.1, 1), (1, 0)
    static const FloatCurve* CurveFadeInHoldOut();  // (0, 0), (0.05, 1), (0.8, 1), (1, 0)
};
