// The capped strip between two points on the real renderer of a headless context, read back:
// the start cap, the stretched middle and the end cap land where they belong, inside the
// segment or beyond its ends, in the drawing colour; equal points leave the screen untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_strip.h"
#include "tests/engine/graphics/renderer_start_fixture.h"

namespace bitmap_strip_gl_test {

const int kWidth = 120, kHeight = 40;

// The strip bitmap: 8 x 4 texels, columns 0-1 red (the start cap at 0.25), 2-5 green (the
// middle), 6-7 blue (the end cap).
const int kBitmapWidth = 8, kBitmapHeight = 4;

class BitmapStripGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        DRI_FillBatchDrawingSlots(graphics_);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        std::vector<unsigned char> pixels;
        for (int y = 0; y < kBitmapHeight; y++)
            for (int x = 0; x < kBitmapWidth; x++) {
                const unsigned char r = x < 2 ? 255 : 0, g = (x >= 2 && x < 6) ? 255 : 0, b = x >= 6 ? 255 : 0;
                pixels.insert(pixels.end(), {r, g, b, 255});
            }
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        bitmap_.width = bitmap_.pixel_width = kBitmapWidth;
        bitmap_.height = bitmap_.pixel_height = kBitmapHeight;
        bitmap_.format = 7;
        bitmap_.type = 1;
        bitmap_.depth = 1;
        bitmap_.state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        bitmap_.texture = gl->CreateTexture(1, 7, kBitmapWidth, kBitmapHeight, &levels, &extent);
        gl->UploadTexture(bitmap_.texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
        bitmap_.has_texture = 1;
        bitmap_.texture_width = extent.width;
        bitmap_.texture_height = extent.height;
        const float source[4] = {0, 0, extent.u_max, (float)kBitmapHeight / (float)extent.height};
        for (int k = 0; k < 4; k++) bitmap_.source[k] = source[k];
    }
    void TearDown() override {
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        if (gl && bitmap_.texture) {
            DRI_UnbindTexture(bitmap_.texture);
            gl->DetachTexture(bitmap_.texture);
            gl->DeleteTexture(bitmap_.texture);
        }
        RendererStartTest::TearDown();
    }

    // The screen as a row of letters along y: 'r', 'g', 'b' for a mostly red, green or blue
    // pixel, '.' for black, '?' for anything else.
    std::string Row(int y) {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixels(kWidth * 4, 7);
        glReadPixels(0, kHeight - 1 - y, kWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::string row;
        for (int x = 0; x < kWidth; x++) {
            const unsigned char* p = &pixels[x * 4];
            const int bright = (p[0] > 128) + (p[1] > 128) + (p[2] > 128);
            const int dark = (p[0] < 16) + (p[1] < 16) + (p[2] < 16);
            if (dark == 3) row += '.';
            else if (bright == 1 && dark == 2) row += p[0] > 128 ? 'r' : (p[1] > 128 ? 'g' : 'b');
            else row += '?';
        }
        return row;
    }

    dr_bitmap_t bitmap_{};
};

TEST_F(BitmapStripGLTest, CapsAndMiddleLandInsideOrBeyondTheSegment) {
    // A width scale of 5 makes the strip 20 pixels thick (rows 10 to 29 around y 20) and each
    // cap 8 x 0.25 x 5 = 10 long. Probes sit away from the borders, where neighbouring texels
    // may blend. Each probe is (x, letter) along the row y 20.
    struct Case {
        const char* what;
        bool extend;
        float x0, x1;
        std::vector<std::pair<int, char>> probes;
    } cases[] = {
        {"caps inside the segment", false, 30, 90,
         {{5, '.'}, {28, '.'}, {31, 'r'}, {36, 'r'}, {46, 'g'}, {60, 'g'}, {74, 'g'}, {84, 'b'}, {89, 'b'},
          {92, '.'}, {115, '.'}}},
        {"caps beyond the ends", true, 30, 90,
         {{5, '.'}, {18, '.'}, {21, 'r'}, {26, 'r'}, {40, 'g'}, {60, 'g'}, {80, 'g'}, {94, 'b'}, {99, 'b'},
          {102, '.'}, {115, '.'}}},
        {"drawn from right to left: the start cap stays at the start", false, 90, 30,
         {{28, '.'}, {31, 'b'}, {36, 'b'}, {46, 'g'}, {74, 'g'}, {84, 'r'}, {89, 'r'}, {92, '.'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        const float one = 1.0f;
        graphics_->DR_Graphics_SetColor(&one, &one, &one);
        graphics_->DR_Graphics_SetAlpha(&one);
        DrawBitmapBetweenPoints(&bitmap_, c.x0, 20.0f, c.x1, 20.0f, 5.0f, c.extend, 0.25f, 0.25f);
        const std::string row = Row(20);
        for (const auto& probe : c.probes) {
            EXPECT_EQ(row[probe.first], probe.second) << "x " << probe.first << ": " << row;
        }
        const std::string top = Row(10), bottom = Row(29);
        EXPECT_EQ(top[60], 'g') << top;
        EXPECT_EQ(bottom[60], 'g') << bottom;
        EXPECT_EQ(Row(9), std::string(kWidth, '.'));
        EXPECT_EQ(Row(30), std::string(kWidth, '.'));
    }
}

TEST_F(BitmapStripGLTest, TheDrawingColourTintsEveryCornerAndEqualPointsDrawNothing) {
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    const float zero = 0.0f, one = 1.0f;
    // Only the red channel passes: the caps stay red, green and blue go black.
    graphics_->DR_Graphics_SetColor(&one, &zero, &zero);
    DrawBitmapBetweenPoints(&bitmap_, 30.0f, 20.0f, 90.0f, 20.0f, 5.0f, false, 0.25f, 0.25f);
    const std::string tinted = Row(20);
    EXPECT_EQ(tinted.substr(31, 6), "rrrrrr") << tinted;
    EXPECT_EQ(tinted.substr(46, 29), std::string(29, '.')) << tinted;
    EXPECT_EQ(tinted.substr(83, 6), "......") << tinted;

    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    graphics_->DR_Graphics_SetColor(&one, &one, &one);
    for (bool extend : {false, true}) {
        DrawBitmapBetweenPoints(&bitmap_, 60.0f, 20.0f, 60.0f, 20.0f, 5.0f, extend, 0.25f, 0.25f);
    }
    for (int y : {10, 19, 20, 21, 30}) EXPECT_EQ(Row(y), std::string(kWidth, '.')) << "row " << y;
}

// The corners as the three quads carry them: colour and depth in every corner, the texture
// running 0, a, 1 - b, 1 along the strip, and the folded middle of a segment shorter than its
// caps.
TEST(BitmapStripQuads, CornersFollowTheCapsAndCarryColourAndDepth) {
    dr_batch_vertex_t corners[12];
    BuildBitmapStripQuads(40, 10, 0.0f, 0.0f, 4.0f, 0.0f, 0.2f, false, 0.25f, 0.25f, 0x80FF0000u, 0.5f, corners);
    // Caps of 40 x 0.25 x 0.2 = 2 units, half thickness 10 x 0.5 x 0.2 = 1: the middle folds
    // from x 2 back to x 2 (start + cap, end - cap meet), drawn all the same.
    const float xs[12] = {0, 2, 0, 2, 2, 2, 2, 2, 2, 4, 2, 4};
    const float ys[12] = {-1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1};
    const float us[12] = {0, 0.25f, 0, 0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 1, 0.75f, 1};
    const float vs[12] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(corners[i].x, xs[i]);
        EXPECT_FLOAT_EQ(corners[i].y, ys[i]);
        EXPECT_FLOAT_EQ(corners[i].u, us[i]);
        EXPECT_FLOAT_EQ(corners[i].v, vs[i]);
        EXPECT_EQ(corners[i].color, 0x80FF0000u);
        EXPECT_FLOAT_EQ(corners[i].z, 0.5f);
    }
}

}  // namespace bitmap_strip_gl_test
