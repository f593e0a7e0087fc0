// The HUD bars: easing toward the target whatever the frame rate, the snap onto the target, the
// pulse that fades without going below zero, the fractions a bar draws, and the quads, colours
// and divider marks the solid and segmented bars hand the graphics services.
#include "game/modules/indicator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/renderer/batch_vertex.h"
#include "tests/framework/render/render_test_graphics.h"
#include "tests/support/test_engine.h"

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
        if (c.shown == c.target) {
            EXPECT_EQ(bar.displayed, c.target) << c.displayed;
        }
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

// ---- Drawing, against a graphics table that keeps every quad and sprite. ----

struct Quad {
    dr_bitmap_t* bitmap;
    dr_batch_vertex_t v[4];
};
struct Sprite {
    dr_bitmap_t* bitmap;
    float x, y, angle, scale;
    dr_color_t colour;  // the drawing colour when it was drawn
};

struct Recorded {
    std::vector<Quad> quads;
    std::vector<Sprite> sprites;
    std::vector<std::string> bitmaps_asked;
    dr_color_t colour{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
};

Recorded& Record() {
    static Recorded record;
    return record;
}

dr_bitmap_t& MinorMark() {
    static dr_bitmap_t bitmap = render_test::MakeBitmap(2, 8);
    return bitmap;
}
dr_bitmap_t& MajorMark() {
    static dr_bitmap_t bitmap = render_test::MakeBitmap(4, 12);
    return bitmap;
}

void KeepQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    Quad q{bitmap, {}};
    for (int i = 0; i < 4; i++) q.v[i] = quad[i];
    Record().quads.push_back(q);
}
void KeepSprite(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    Record().sprites.push_back({bitmap, *x, *y, *angle, *scale, Record().colour});
}
void KeepColour(const float* r, const float* g, const float* b) {
    Record().colour.r = *r;
    Record().colour.g = *g;
    Record().colour.b = *b;
}
dr_color_t Colour() { return Record().colour; }
float Alpha() { return Record().alpha; }
float Depth() { return 0.25f; }
dr_bitmap_t* AskBitmap(const char* name) {
    Record().bitmaps_asked.push_back(name);
    if (std::string(name) == "ui/gfx/bar-divider-minor.png") return &MinorMark();
    if (std::string(name) == "ui/gfx/bar-divider-major.png") return &MajorMark();
    return nullptr;
}

class IndicatorDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Record() = Recorded();
        dr_graphics_api_t* g = engine_.RecordGraphics();
        g->DR_Graphics_DrawBitmapQuad = KeepQuad;
        g->DR_Graphics_DrawBitmapRS = KeepSprite;
        g->DR_Graphics_SetColor = KeepColour;
        g->DR_Graphics_GetColor = Colour;
        g->DR_Graphics_GetAlpha = Alpha;
        g->DR_Graphics_GetDepthDefault = Depth;
        g->DR_Graphics_GetBitmap = AskBitmap;
    }
    void TearDown() override { Record() = Recorded(); }

    // A bar whose fill stretches over 100 unscaled pixels between its 6-pixel caps, in orange
    // with a half-transparent blue change colour.
    template <typename Bar>
    void Dress(Bar* bar) {
        bar->width = 112.0f;
        bar->foreground = &fill_;
        bar->background = &background_;
        const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        const float blue[4] = {0.0f, 0.0f, 1.0f, 0.5f};
        for (int i = 0; i < 4; i++) {
            bar->first_color[i] = orange[i];
            bar->second_color[i] = blue[i];
        }
    }

    test_support::TestEngine engine_;
    dr_bitmap_t fill_ = render_test::MakeBitmap(40, 8);
    dr_bitmap_t background_ = render_test::MakeBitmap(64, 10);
};

const uint32_t kOrange = 0xFFFF7F00u;
const uint32_t kBlue = 0x7F0000FFu;

// Every vertex of a quad: the corners in the order top-left, top-right, bottom-left,
// bottom-right, the default depth, one colour.
void ExpectQuad(const Quad& q, float x0, float y0, float x1, float y1, float u0, float u1, uint32_t colour) {
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE("corner " + std::to_string(i));
        EXPECT_NEAR(q.v[i].x, xs[i], 1e-3f);
        EXPECT_NEAR(q.v[i].y, ys[i], 1e-3f);
        EXPECT_FLOAT_EQ(q.v[i].z, 0.25f);
        EXPECT_NEAR(q.v[i].u, us[i], 1e-5f);
        EXPECT_FLOAT_EQ(q.v[i].v, vs[i]);
        EXPECT_EQ(q.v[i].color, colour) << std::hex << q.v[i].color << " != " << colour;
    }
}

struct FillQuad {
    float x0, x1, u0, u1;
    uint32_t colour;
};

TEST_F(IndicatorDrawTest, TheFillSplitsIntoCapsTheLowerPartAndTheChange) {
    // Caps take 6 of the fill bitmap's 40 pixels: u 0..0.15 on the left, 0.85..1 on the right.
    const struct {
        const char* what;
        float shown, aimed, scale, alpha;
        std::vector<FillQuad> fill;
    } cases[] = {
        {"falling 80 -> 50: 50..80 % in the change colour", 0.8f, 0.5f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, kOrange}, {6, 56, 0.15f, 0.85f, kOrange}, {56, 86, 0.15f, 0.85f, kBlue},
          {86, 92, 0.85f, 1, kBlue}}},
        {"rising 50 -> 80: the same segment", 0.5f, 0.8f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, kOrange}, {6, 56, 0.15f, 0.85f, kOrange}, {56, 86, 0.15f, 0.85f, kBlue},
          {86, 92, 0.85f, 1, kBlue}}},
        {"a change as long as the right cap is all change colour", 0.5f, 0.56f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, kOrange}, {6, 56, 0.15f, 0.85f, kOrange}, {56, 62, 0.15f, 0.85f, kBlue},
          {62, 68, 0.85f, 1, kBlue}}},
        // 3 of the cap's 6 pixels: half way, (0.5, 0.25, 0.5) at alpha 1 x 0.5 + 0.5 x 0.5.
        {"a change half the right cap is half tinted", 0.5f, 0.53f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, kOrange}, {6, 56, 0.15f, 0.85f, kOrange}, {56, 59, 0.15f, 0.85f, 0xBF7F3F7Fu},
          {59, 65, 0.85f, 1, 0xBF7F3F7Fu}}},
        // The blend is measured in unscaled pixels: twice the scale, the same tint.
        {"scaled twice: lengths double, the tint stays", 0.5f, 0.53f, 2.0f, 1.0f,
         {{0, 12, 0, 0.15f, kOrange}, {12, 112, 0.15f, 0.85f, kOrange}, {112, 118, 0.15f, 0.85f, 0xBF7F3F7Fu},
          {118, 130, 0.85f, 1, 0xBF7F3F7Fu}}},
        {"no change: the right cap follows in the main colour", 0.5f, 0.5f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, kOrange}, {6, 56, 0.15f, 0.85f, kOrange}, {56, 62, 0.85f, 1, kOrange}}},
        {"a full bar ends exactly at its length", 1.0f, 1.0f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, kOrange}, {6, 106, 0.15f, 0.85f, kOrange}, {106, 112, 0.85f, 1, kOrange}}},
        {"both fractions 0: the caps are fully transparent", 0.0f, 0.0f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, 0x00FF7F00u}, {6, 12, 0.85f, 1, 0x00FF7F00u}}},
        // A quarter of an unscaled pixel filled: the fill fades to half.
        {"a quarter pixel filled is half faded", 0.0025f, 0.0025f, 1.0f, 1.0f,
         {{0, 6, 0, 0.15f, 0x7FFF7F00u},
          {6, 6.25f, 0.15f, 0.85f, 0x7FFF7F00u},
          {6.25f, 12.25f, 0.85f, 1, 0x7FFF7F00u}}},
        {"at half the drawing alpha cap and fill fade alike", 0.5f, 0.5f, 1.0f, 0.5f,
         {{0, 6, 0, 0.15f, 0x7FFF7F00u}, {6, 56, 0.15f, 0.85f, 0x7FFF7F00u}, {56, 62, 0.85f, 1, 0x7FFF7F00u}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record().quads.clear();
        Record().alpha = c.alpha;
        BarSolid bar;
        Dress(&bar);
        bar.scale = c.scale;
        bar.DrawBar(10.0f, 20.0f, c.shown, c.aimed);
        ASSERT_EQ(Record().quads.size(), c.fill.size() + 1);
        // The background spans the whole bar, as high as its bitmap, in the main colour.
        const uint32_t background = c.alpha < 1.0f ? 0x7FFF7F00u : kOrange;
        ExpectQuad(Record().quads[0], 10, 20, 10 + 112 * c.scale, 20 + 10 * c.scale, 0, 1, background);
        EXPECT_EQ(Record().quads[0].bitmap, &background_);
        for (size_t i = 0; i < c.fill.size(); i++) {
            SCOPED_TRACE("fill quad " + std::to_string(i));
            const FillQuad& f = c.fill[i];
            EXPECT_EQ(Record().quads[i + 1].bitmap, &fill_);
            ExpectQuad(Record().quads[i + 1], 10 + f.x0, 20, 10 + f.x1, 20 + 8 * c.scale, f.u0, f.u1, f.colour);
        }
    }
}

TEST_F(IndicatorDrawTest, APulseBlendsTheMainColourTowardThePulseColourOverOneSineCycle) {
    const struct {
        float phase;
        uint32_t background;
    } cases[] = {
        {1.0f, 0xFFFF3F00u},   // starts half way: (1, 0.25, 0)
        {0.25f, 0xFFFF0000u},  // the pulse colour
        {0.75f, kOrange},      // the main colour again
        {0.0f, kOrange},       // no pulse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        Record().quads.clear();
        BarSolid bar;
        Dress(&bar);
        bar.pulse_phase = c.phase;
        bar.DrawBar(0.0f, 0.0f, 0.5f, 0.5f);
        ASSERT_FALSE(Record().quads.empty());
        EXPECT_EQ(Record().quads[0].v[0].color, c.background) << std::hex << Record().quads[0].v[0].color;
    }
    // Once a pulse of 1 has run its third of a second the bar shows its main colour.
    Record().quads.clear();
    BarSolid bar;
    Dress(&bar);
    bar.pulse_phase = 1.0f;
    for (int i = 0; i < 21; i++) bar.Update(1.0f / 60.0f);
    bar.DrawBar(0.0f, 0.0f, 0.5f, 0.5f);
    EXPECT_EQ(bar.pulse_phase, 0.0f);
    EXPECT_EQ(Record().quads.at(0).v[0].color, kOrange);
}

TEST_F(IndicatorDrawTest, DrawHandsTheClampedFractionsToTheBarAndNothingWithAZeroMaximum) {
    BarSolid bar;
    Dress(&bar);
    bar.displayed = 150.0f;  // above the maximum: a full bar
    bar.target = 150.0f;
    bar.Draw(0.0f, 0.0f);
    ASSERT_EQ(Record().quads.size(), 4u);
    EXPECT_FLOAT_EQ(Record().quads[3].v[1].x, 112.0f);
    Record().quads.clear();
    bar.maximum = 0.0f;
    bar.Draw(0.0f, 0.0f);
    BarSegmented2 segmented;
    Dress(&segmented);
    segmented.maximum = 0.0f;
    segmented.Draw(0.0f, 0.0f);
    EXPECT_TRUE(Record().quads.empty());
    EXPECT_TRUE(Record().sprites.empty());
}

TEST_F(IndicatorDrawTest, ASegmentedBarAddsADimTrackUnderItsFill) {
    BarSegmented2 bar;
    Dress(&bar);
    bar.maximum = 50.0f;  // no marks
    bar.displayed = 25.0f;
    bar.target = 25.0f;
    bar.Draw(0.0f, 0.0f);
    ASSERT_EQ(Record().quads.size(), 5u);  // background, track, left cap, lower part, right cap
    ExpectQuad(Record().quads[1], 0, 0, 112, 10, 0, 1, 0x33FF7F00u);
    EXPECT_EQ(Record().quads[1].bitmap, &fill_);
    ExpectQuad(Record().quads[3], 6, 0, 56, 8, 0.15f, 0.85f, kOrange);
    EXPECT_TRUE(Record().sprites.empty());
}

TEST_F(IndicatorDrawTest, DividerMarksSpreadEvenlyWithEveryMthAlsoMajor) {
    const struct {
        float maximum, per_divider, major;
        int marks;
        std::vector<int> majors;
    } cases[] = {
        {99.0f, 100.0f, 500.0f, 0, {}},
        {250.0f, 100.0f, 500.0f, 2, {}},
        {1000.0f, 100.0f, 500.0f, 10, {5, 10}},
        {300.0f, 100.0f, 100.0f, 3, {2, 3}},  // every mark from the second on
        {300.0f, 100.0f, 50.0f, 3, {}},       // a major value below one step marks nothing major
        {1000.0f, 0.0f, 500.0f, 0, {}},       // no step, no marks
        {1000.0f, -100.0f, 500.0f, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maximum) + " per " + std::to_string(c.per_divider));
        Record().sprites.clear();
        Record().colour = {0.3f, 0.6f, 0.9f, 1.0f};
        BarSegmented2 bar;
        Dress(&bar);
        bar.scale = 2.0f;
        bar.maximum = c.maximum;
        bar.value_per_divider = c.per_divider;
        bar.major_divider_value = c.major;
        bar.Draw(10.0f, 20.0f);
        std::vector<int> majors;
        int minors = 0;
        const float step = 2.0f * 112.0f / static_cast<float>(c.marks + 1);
        for (const Sprite& s : Record().sprites) {
            if (s.bitmap == &MinorMark()) minors++;
            if (s.bitmap == &MajorMark()) majors.push_back(minors);
            // Centred on the bar's middle line, the left cap in unscaled pixels, in red.
            EXPECT_NEAR(s.x, 10.0f + 6.0f + step * static_cast<float>(minors), 1e-3f);
            EXPECT_FLOAT_EQ(s.y, 20.0f + 10.0f);
            EXPECT_EQ(s.angle, 0.0f);
            EXPECT_EQ(s.scale, 2.0f);
            EXPECT_EQ(s.colour.r, 1.0f);
            EXPECT_EQ(s.colour.g + s.colour.b, 0.0f);
        }
        EXPECT_EQ(minors, c.marks);
        EXPECT_EQ(majors, c.majors);
        // The caller's drawing colour is given back.
        EXPECT_FLOAT_EQ(Record().colour.g, 0.6f);
    }
}

TEST_F(IndicatorDrawTest, TheMarkBitmapsAreFetchedOnceByName) {
    BarSegmented2 bar;
    Dress(&bar);
    bar.maximum = 1000.0f;
    bar.Draw(0.0f, 0.0f);
    bar.Draw(0.0f, 0.0f);
    const std::vector<std::string> asked = {"ui/gfx/bar-divider-minor.png", "ui/gfx/bar-divider-major.png"};
    EXPECT_EQ(Record().bitmaps_asked, asked);
}

TEST_F(IndicatorDrawTest, ABitmapRegionIsDrawnWithItsOwnTextureCoordinatesAndTheDrawingColour) {
    dr_bitmap_t picture = render_test::MakeBitmap(64, 32);
    Record().colour = {0.2f, 0.4f, 0.6f, 1.0f};
    DrawBitmapRegion(&picture, 5.0f, 6.0f, 16.0f, 8.0f, 48.0f, 24.0f, 2.0f, 0.5f);
    ASSERT_EQ(Record().quads.size(), 1u);
    const Quad& q = Record().quads[0];
    EXPECT_EQ(q.bitmap, &picture);
    const float xs[4] = {5, 69, 5, 69}, ys[4] = {6, 6, 38, 38};
    const float us[4] = {0.25f, 0.75f, 0.25f, 0.75f}, vs[4] = {0.25f, 0.25f, 0.75f, 0.75f};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(q.v[i].x, xs[i]);
        EXPECT_FLOAT_EQ(q.v[i].y, ys[i]);
        EXPECT_FLOAT_EQ(q.v[i].u, us[i]);
        EXPECT_FLOAT_EQ(q.v[i].v, vs[i]);
        EXPECT_EQ(q.v[i].color, 0x7F336699u) << std::hex << q.v[i].color;
    }
    // Nothing for a missing bitmap or one without width.
    dr_bitmap_t empty = render_test::MakeBitmap(0, 32);
    DrawBitmapRegion(nullptr, 0, 0, 0, 0, 8, 8, 1, 1);
    DrawBitmapRegion(&empty, 0, 0, 0, 0, 8, 8, 1, 1);
    EXPECT_EQ(Record().quads.size(), 1u);
}

}  // namespace
