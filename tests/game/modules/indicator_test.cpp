// The HUD bars: easing toward the target whatever the frame rate, the snap onto the target, the
// pulse that fades without going below zero, and the fractions a solid bar draws.
#include "game/modules/indicator.h"

#include <gtest/gtest.h>

namespace {

TEST(IndicatorTest, OneSecondClosesTheSameShareOfTheGapHoweverItIsSplit) {
    const int frame_counts[] = {1, 3, 10, 60, 144};
    for (int frames : frame_counts) {
        BarSolid bar;
        bar.displayed = 100.0f;
        bar.target = 50.0f;
        for (int i = 0; i < frames; i++) bar.Update(1.0f / static_cast<float>(frames));
        EXPECT_NEAR(bar.displayed, 50.05f, 0.0005f) << frames << " frames";
    }
}

TEST(IndicatorTest, TheShownValueSnapsOntoTheTargetWithinAHundredth) {
    const struct {
        float displayed;
        float target;
        float seconds;
        float shown;
    } cases[] = {
        {50.009f, 50.0f, 0.0f, 50.0f},
        {49.991f, 50.0f, 0.0f, 50.0f},
        {50.02f, 50.0f, 0.0f, 50.02f},  // no time, no easing, and not close enough
        {100.0f, 50.0f, 2.0f, 50.0f},   // 0.00005 of the gap is left
        {0.0f, 100.0f, 0.5f, 100.0f - 100.0f * 0.0316228f},
    };
    for (const auto& c : cases) {
        BarSolid bar;
        bar.displayed = c.displayed;
        bar.target = c.target;
        bar.Update(c.seconds);
        EXPECT_NEAR(bar.displayed, c.shown, 0.0005f) << c.displayed << " -> " << c.target;
        if (c.shown == c.target) EXPECT_EQ(bar.displayed, c.target) << c.displayed;
    }
}

TEST(IndicatorTest, APulseFadesInAThirdOfASecondAndNeverGoesBelowZero) {
    const struct {
        float phase;
        float seconds;
        float after;
    } cases[] = {
        {1.0f, 0.1f, 0.7f},
        {1.0f, 1.0f / 3.0f, 0.0f},
        {1.0f, 5.0f, 0.0f},
        {0.05f, 0.1f, 0.0f},
        {0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        BarSolid bar;
        bar.pulse_phase = c.phase;
        bar.Update(c.seconds);
        EXPECT_NEAR(bar.pulse_phase, c.after, 1e-6f) << c.phase << " after " << c.seconds;
        EXPECT_GE(bar.pulse_phase, 0.0f);
    }
}

TEST(IndicatorTest, TheBarDrawsFractionsHeldToTheWholeBar) {
    const struct {
        float displayed;
        float target;
        float maximum;
        bool drawn;
        float shown;
        float aimed;
    } cases[] = {
        {50.0f, 100.0f, 100.0f, true, 0.5f, 1.0f},
        {150.0f, 25.0f, 100.0f, true, 1.0f, 0.25f},  // above the maximum: a full bar
        {-10.0f, 0.0f, 100.0f, true, 0.0f, 0.0f},
        {30.0f, 60.0f, 120.0f, true, 0.25f, 0.5f},
        {10.0f, 10.0f, 0.0f, false, -1.0f, -1.0f},  // a zero maximum draws nothing
    };
    for (const auto& c : cases) {
        BarSolid bar;
        bar.displayed = c.displayed;
        bar.target = c.target;
        bar.maximum = c.maximum;
        float shown = -1.0f;
        float aimed = -1.0f;
        EXPECT_EQ(bar.GetFractions(&shown, &aimed), c.drawn) << c.displayed << "/" << c.maximum;
        EXPECT_EQ(shown, c.shown) << c.displayed << "/" << c.maximum;
        EXPECT_EQ(aimed, c.aimed) << c.target << "/" << c.maximum;
        bar.Draw(0.0f, 0.0f);
    }
}

}  // namespace
