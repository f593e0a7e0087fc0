// A health bar drawn by the real renderer on a headless context with the project's bar
// pictures, read back: the fill in the main colour up to the target, the part just lost in the
// change colour, the empty background after the fill's end, and nothing outside the bar.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "game/modules/indicator.h"
#include "tests/framework/ui/ui_gl_fixture.h"
#include "tests/support/project_files.h"

namespace indicator_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

const char* const kFull = "ui/gfx/player-hp-bar-full.png";
const char* const kEmpty = "ui/gfx/player-hp-bar-empty.png";

class IndicatorGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        files_.OpenAsProgram(engine_, "indicator-gl", kWidth, kHeight);
    }
    void TearDown() override {
        test_support::ReleaseProjectBitmaps(graphics_, {kFull, kEmpty});
        UIGLTest::TearDown();
        files_.Close();
    }

    test_support::ProjectFiles files_;
};

// The fill's red body: bright red, little green or blue.
bool Red(const unsigned char* p) { return p[0] > 150 && p[1] < 70 && p[2] < 70; }
// The same red at the half-grey change colour.
bool DimRed(const unsigned char* p) { return p[0] > 70 && p[0] < 120 && p[1] < 40 && p[2] < 40; }
// The empty background at half alpha over black.
bool Dark(const unsigned char* p) { return p[0] > 8 && p[0] < 40 && p[0] >= p[1]; }
bool Black(const unsigned char* p) { return p[0] + p[1] + p[2] == 0; }

TEST_F(IndicatorGLTest, AFallingBarShowsTheLostPartInTheChangeColourUpToTheRightCap) {
    BarSolid bar;
    bar.foreground = graphics_->DR_Graphics_GetBitmap(kFull);
    bar.background = graphics_->DR_Graphics_GetBitmap(kEmpty);
    ASSERT_NE(nullptr, bar.foreground);
    ASSERT_NE(nullptr, bar.background);
    ASSERT_EQ(6, bar.background->height);
    bar.width = 100.0f;  // 88 pixels between the 6-pixel caps
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    memcpy(bar.second_color, grey, sizeof grey);
    bar.displayed = 80.0f;
    bar.target = 50.0f;
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    bar.Draw(20.0f, 40.0f);
    const std::vector<unsigned char> frame = ReadFrame();

    // The fill runs 20..26 (cap), 26..70 (kept), 70..96.4 (lost), 96.4..102.4 (cap); the
    // background to 120. Sampled on the fill's middle row.
    const struct {
        int x;
        bool (*test)(const unsigned char*);
        const char* what;
    } samples[] = {
        {30, Red, "kept part"},  {60, Red, "kept part"},    {75, DimRed, "lost part"},
        {92, DimRed, "lost part"}, {99, DimRed, "right cap"}, {108, Dark, "background"},
        {117, Dark, "background"}, {130, Black, "outside"},   {10, Black, "outside"},
    };
    for (const auto& s : samples) {
        const unsigned char* p = Pixel(frame, s.x, 43);
        EXPECT_TRUE(s.test(p)) << s.what << " at x " << s.x << ": " << int(p[0]) << "," << int(p[1]) << ","
                               << int(p[2]);
    }
    for (int x = 0; x < kWidth; x++) {
        EXPECT_TRUE(Black(Pixel(frame, x, 38))) << "above the bar at x " << x;
        EXPECT_TRUE(Black(Pixel(frame, x, 47))) << "below the bar at x " << x;
    }
}

}  // namespace indicator_gl_test
