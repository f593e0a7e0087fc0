// Curves of particle life and the standard curves.
#include "framework/render/particles/particle_curves.h"

FloatCurve::FloatCurve(std::initializer_list<FloatCurveKey> initial) {
    for (const FloatCurveKey& key : initial) keys.Add(key);
}

namespace {

// The key whose segment holds t, searched from the last key backwards: -1 when no key's time
// is <= t. Callers handle t <= 0 and t >= 1 first.
template <typename Key>
int FindSegment(const Array<Key>& keys, float t) {
    for (int i = keys.Count() - 1; i >= 0; i--) {
        if (keys[i].time <= t) return i;
    }
    return -1;
}

// The fraction of t between key i and key i + 1; keys sharing a time give the later value.
template <typename Key>
float SegmentFraction(const Array<Key>& keys, int i, float t) {
    const float span = keys[i + 1].time - keys[i].time;
    return span > 0.0f ? (t - keys[i].time) / span : 1.0f;
}

}  // namespace

float FloatCurve::Evaluate(float t) const {
    const int count = keys.Count();
    if (count == 0) return 0.0f;
    if (t <= 0.0f) return keys[0].value;
    if (t >= 1.0f) return keys[count - 1].value;
    const int i = FindSegment(keys, t);
    if (i < 0) return 0.0f;
    if (i == count - 1) return keys[i].value;
    const float f = SegmentFraction(keys, i, t);
    return keys[i].value * (1.0f - f) + keys[i + 1].value * f;
}

void ColorCurve::Evaluate(float t, float* rgba) const {
    const int count = keys.Count();
    const float* pick = nullptr;
    if (count == 0) {
        for (int c = 0; c < 4; c++) rgba[c] = 0.0f;
        return;
    }
    if (t <= 0.0f) pick = keys[0].rgba;
    else if (t >= 1.0f) pick = keys[count - 1].rgba;
    if (pick) {
        for (int c = 0; c < 4; c++) rgba[c] = pick[c];
        return;
    }
    const int i = FindSegment(keys, t);
    if (i < 0) {
        for (int c = 0; c < 4; c++) rgba[c] = 0.0f;
        return;
    }
    if (i == count - 1) {
        for (int c = 0; c < 4; c++) rgba[c] = keys[i].rgba[c];
        return;
    }
    const float f = SegmentFraction(keys, i, t);
    for (int c = 0; c < 4; c++) rgba[c] = keys[i].rgba[c] * (1.0f - f) + keys[i + 1].rgba[c] * f;
}

const FloatCurve* StandardCurves::CurveOne() {
    static const FloatCurve curve{{0, 1}};
    return &curve;
}
const FloatCurve* StandardCurves::CurveRise() {
    static const FloatCurve curve{{0, 0}, {1, 1}};
    return &curve;
}
const FloatCurve* StandardCurves::CurveFall() {
    static const FloatCurve curve{{0, 1}, {1, 0}};
    return &curve;
}
const FloatCurve* StandardCurves::CurveGrow() {
    static const FloatCurve curve{{0, 1}, {1, 1.5f}};
    return &curve;
}
const FloatCurve* StandardCurves::CurveFlash() {
    static const FloatCurve curve{{0, 0}, {0.1f, 1}, {1, 0}};
    return &curve;
}
const FloatCurve* StandardCurves::CurveFadeInHoldOut() {
    static const FloatCurve curve{{0, 0}, {0.05f, 1}, {0.8f, 1}, {1, 0}};
    return &curve;
}
