// The HUD bars: easing and pulse of an indicator, the fractions a solid bar draws.
#include "game/modules/indicator.h"

#include <cmath>

namespace {

// Left of the gap after one second of easing.
constexpr double kGapLeftPerSecond = 0.001;
// Closer than this the shown value is the target.
constexpr float kSnapDistance = 0.01f;
// The pulse phase lost per second.
constexpr float kPulseFadePerSecond = 3.0f;

// value held to 0..1; NaN counts as 0.
float Fraction(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return value < 1.0f ? value : 1.0f;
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

bool BarSolid::GetFractions(float* shown, float* aimed) const {
    if (maximum == 0.0f) return false;
    if (shown) *shown = Fraction(displayed / maximum);
    if (aimed) *aimed = Fraction(target / maximum);
    return true;
}

void BarSolid::Draw(float x, float y) {
    float shown = 0.0f;
    float aimed = 0.0f;
    if (GetFractions(&shown, &aimed)) DrawBar(x, y, shown, aimed);
}

void BarSolid::DrawBar(float x, float y, float shown, float aimed) {
    // stand-in(game_modules): the HUD draws the background, the pulse blend and the fill between
    // the two fractions once it exists; until then the bar draws nothing.
    (void)x;
    (void)y;
    (void)shown;
    (void)aimed;
}
