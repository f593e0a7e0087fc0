// ShapeDrawer: the quads each shape hands to DrawBitmapQuad (segments, corners, texture
// coordinates, colour), what draws nothing, and a ring read back from the real renderer.
#include "engine/graphics/services/shape_drawer.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/test_engine.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 2.0f * kPi;

struct Quad {
    dr_bitmap_t* bitmap;
    dr_batch_vertex_t v[4];
};

std::vector<Quad> g_quads;
void RecordQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    Quad q{bitmap, {}};
    std::copy(quad, quad + 4, q.v);
    g_quads.push_back(q);
}

const float kX = 50.0f, kY = 40.0f, kZ = 0.25f;
const float kOrange[4] = {1.0f, 0.5f, 0.25f, 1.0f};
const uint32_t kOrangePacked = 0xFFFF7F3Fu;  // alpha 255, red 255, green 127, blue 63

float Angle(const dr_batch_vertex_t& corner) { return atan2f(corner.y - kY, corner.x - kX); }
float Distance(const dr_batch_vertex_t& corner) { return hypotf(corner.x - kX, corner.y - kY); }
// b - a brought into -pi..pi.
float Turn(float a, float b) { return remainderf(b - a, kTwoPi); }

class ShapeDrawerQuadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.Fake(&dr_api_t::graphics)->DR_Graphics_DrawBitmapQuad = RecordQuad;
        g_quads.clear();
    }
    test_support::TestEngine engine_;
    ShapeDrawer drawer_;
    dr_bitmap_t line_{}, other_{};
};

// A clipped shape over a stage: a segment is drawn only where the stage has ground under its
// outer start corner; without the ground slot nothing is clipped.
dr_stage_t g_stage;
dr_stage_t* PlayedStage() { return &g_stage; }
bool GroundEverywhere(dr_stage_t*, float, float) { return true; }
bool GroundNowhere(dr_stage_t*, float, float) { return false; }
bool GroundRightOfCentre(dr_stage_t*, float x, float) { return x > kX; }

TEST_F(ShapeDrawerQuadsTest, ClippedShapesDrawOnlyOverTheStagesGround) {
    struct Case {
        const char* what;
        bool (*ground)(dr_stage_t*, float, float);
        size_t quads;
    } cases[] = {
        {"no ground slot: all 16 dashes", nullptr, 16},
        {"ground everywhere: all 16", GroundEverywhere, 16},
        {"no ground: none", GroundNowhere, 0},
        {"ground right of the centre: the 8 dashes starting there", GroundRightOfCentre, 8},
    };
    drawer_.SetBitmap(&line_);
    DRI_DataExports.GetActiveStage = PlayedStage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DRI_DataExports.HasStageGroundAt = c.ground;
        g_quads.clear();
        drawer_.DrawDashedCircle(100, 4, kOrange, true, kX, kY, kZ, 1, 0, 0.1f);
        EXPECT_EQ(c.quads, g_quads.size());
        for (const Quad& q : g_quads) {
            if (c.ground) {
                EXPECT_TRUE(c.ground(&g_stage, q.v[0].x, q.v[0].y));
            }
        }
    }
    DRI_DataExports.GetActiveStage = nullptr;
    DRI_DataExports.HasStageGroundAt = nullptr;
}

TEST_F(ShapeDrawerQuadsTest, EachShapeIsCutIntoItsSegments) {
    struct Case {
        const char* what;
        std::function<void(ShapeDrawer&)> draw;
        size_t quads;
        float start;         // angle of the first quad's outer start
        float first_width;   // angle the first segment covers
        float outer, inner;  // distances of the outer and inner corners from the centre
        bool paired;         // every segment followed by its opposite
    } cases[] = {
        {"circle r100: step 2pi/32, 16 pairs", [](ShapeDrawer& s) { s.DrawCircle(100, kOrange, kX, kY, kZ, 8.9f, 0.0f); },
         32, 0.0f, kTwoPi / 32, 104, 100, true},
        {"circle r10: largest step 0.2", [](ShapeDrawer& s) { s.DrawCircle(10, kOrange, kX, kY, kZ, 4, 0.5f); },
         32, 0.5f, 0.2f, 12, 10, true},
        {"circle r1000: smallest step 0.04", [](ShapeDrawer& s) { s.DrawCircle(1000, kOrange, kX, kY, kZ, 2, 0.0f); },
         158, 0.0f, 0.04f, 1001, 1000, true},
        {"circle r0: step 0.1", [](ShapeDrawer& s) { s.DrawCircle(0, kOrange, kX, kY, kZ, 6, 0.0f); },
         64, 0.0f, 0.1f, 3, 0, true},
        {"dashed circle: every second of 16 segments",
         [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, false, kX, kY, kZ, 1, 0, 0.0f); },
         16, 0.0f, kTwoPi / 32, 102, 100, true},
        {"dashed circle scaled x10: step of r1000",
         [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, false, kX, kY, kZ, 10, 0, 0.0f); },
         80, 0.0f, 0.04f, 102, 100, true},
        {"dashed circle, given step 0.5: 4 of 7",
         [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, false, kX, kY, kZ, 1, 0.5f, 0.0f); },
         8, 0.0f, 0.5f, 102, 100, true},
        {"dashed circle, given step -0.5 as 0.5",
         [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, false, kX, kY, kZ, 1, -0.5f, 0.0f); },
         8, 0.0f, 0.5f, 102, 100, true},
        {"dashed circle clipped, no stage: all dashes",
         [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, true, kX, kY, kZ, 1, 0, 0.0f); },
         16, 0.0f, kTwoPi / 32, 102, 100, true},
        {"8 dashes with gap 0.1: 4 segments each",
         [](ShapeDrawer& s) { s.DrawDashedArc(100, 4, kOrange, 8, nullptr, kX, kY, kZ, 0.0f, kTwoPi, 0.1f); },
         32, 0.0f, kTwoPi / 32, 102, 100, false},
        {"disc r10: width 1, inner corners at the centre",
         [](ShapeDrawer& s) { s.DrawDisc(10, kOrange, nullptr, kX, kY, kZ, 1); }, 32, 0.0f, 0.2f, 10.5f, 0, true},
        {"pie: step 0.2 x 0.5 over 0.95", [](ShapeDrawer& s) { s.DrawPie(10, kOrange, nullptr, kX, kY, kZ, 0.5f, 0.95f, 0.5f); },
         10, 0.5f, 0.1f, 10.5f, 0, false},
        {"ring arc of a quarter, step 0.5",
         [](ShapeDrawer& s) { s.DrawArc(20, 10, true, false, kOrange, nullptr, false, kX, kY, kZ, 1, kPi / 2, 0.5f); },
         4, 1.0f, 0.5f, 25, 20, false},
        {"arc of two turns draws one circle",
         [](ShapeDrawer& s) { s.DrawArc(20, 10, true, false, kOrange, nullptr, false, kX, kY, kZ, 0, 2 * kTwoPi, 0.5f); },
         14, 0.0f, 0.5f, 25, 20, true},
        {"dashes beyond a full turn are drawn once",
         [](ShapeDrawer& s) { s.DrawDashedArc(100, 4, kOrange, 8, nullptr, kX, kY, kZ, 0.0f, 3 * kTwoPi, 0.1f); },
         32, 0.0f, kTwoPi / 32, 102, 100, false},
    };
    drawer_.SetBitmap(&line_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_quads.clear();
        c.draw(drawer_);
        ASSERT_EQ(c.quads, g_quads.size());
        const Quad& first = g_quads[0];
        EXPECT_NEAR(0.0f, Turn(c.start, Angle(first.v[0])), 1e-4f);
        EXPECT_NEAR(c.first_width, Turn(Angle(first.v[0]), Angle(first.v[1])), 1e-4f);
        for (size_t i = 0; i < g_quads.size(); i++) {
            const Quad& q = g_quads[i];
            ASSERT_EQ(&line_, q.bitmap);
            const float uv[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f}};
            for (int k = 0; k < 4; k++) {
                ASSERT_EQ(kZ, q.v[k].z);
                ASSERT_EQ(kOrangePacked, q.v[k].color);
                ASSERT_EQ(uv[k][0], q.v[k].u);
                ASSERT_EQ(uv[k][1], q.v[k].v);
                ASSERT_NEAR(k < 2 ? c.outer : c.inner, Distance(q.v[k]), 1e-3f) << "quad " << i << " corner " << k;
            }
            // Inner corners on the rays of the outer ones, no segment wider than the first.
            if (c.inner > 0) {
                ASSERT_NEAR(0.0f, Turn(Angle(q.v[0]), Angle(q.v[2])), 1e-4f);
                ASSERT_NEAR(0.0f, Turn(Angle(q.v[1]), Angle(q.v[3])), 1e-4f);
            }
            const float width = Turn(Angle(q.v[0]), Angle(q.v[1]));
            ASSERT_GT(width, 0.0f);
            ASSERT_LE(width, c.first_width + 1e-4f);
            if (c.paired && i % 2 == 1) {
                ASSERT_NEAR(kPi, fabsf(Turn(Angle(g_quads[i - 1].v[0]), Angle(q.v[0]))), 1e-4f);
                ASSERT_NEAR(Turn(Angle(g_quads[i - 1].v[0]), Angle(g_quads[i - 1].v[1])), width, 1e-4f);
            }
        }
    }
}

// The angles [start, end) of each quad, brought into 0..2pi and sorted.
std::vector<std::pair<float, float>> Segments() {
    std::vector<std::pair<float, float>> segments;
    for (const Quad& q : g_quads) {
        float a = fmodf(Angle(q.v[0]) + kTwoPi, kTwoPi);
        segments.push_back({a, a + Turn(Angle(q.v[0]), Angle(q.v[1]))});
    }
    std::sort(segments.begin(), segments.end());
    return segments;
}

TEST_F(ShapeDrawerQuadsTest, FullCirclesCoverEveryAngleOnce) {
    const std::function<void(ShapeDrawer&)> draws[] = {
        [](ShapeDrawer& s) { s.DrawCircle(100, kOrange, kX, kY, kZ, 4, 1.0f); },
        [](ShapeDrawer& s) { s.DrawCircle(10, kOrange, kX, kY, kZ, 4, -2.5f); },
        [](ShapeDrawer& s) { s.DrawCircle(333, kOrange, kX, kY, kZ, 4, 100.0f); },
        [](ShapeDrawer& s) { s.DrawDisc(37, kOrange, nullptr, kX, kY, kZ, 1.5f); },
    };
    drawer_.SetBitmap(&line_);
    for (size_t row = 0; row < sizeof(draws) / sizeof(draws[0]); row++) {
        SCOPED_TRACE(row);
        g_quads.clear();
        draws[row](drawer_);
        const std::vector<std::pair<float, float>> segments = Segments();
        ASSERT_FALSE(segments.empty());
        for (size_t i = 1; i < segments.size(); i++)
            ASSERT_NEAR(segments[i - 1].second, segments[i].first, 2e-4f) << "segment " << i;
        ASSERT_NEAR(segments.front().first + kTwoPi, segments.back().second, 2e-4f);
    }
}

TEST_F(ShapeDrawerQuadsTest, DashedArcDrawsEachDashShortenedByTheGap) {
    drawer_.SetBitmap(&line_);
    drawer_.DrawDashedArc(100, 4, kOrange, 8, nullptr, kX, kY, kZ, 0.0f, kTwoPi, 0.1f);
    // Four segments a dash: the first starts the dash, the last ends it a gap before the next.
    ASSERT_EQ(32u, g_quads.size());
    for (int dash = 0; dash < 8; dash++) {
        SCOPED_TRACE(dash);
        const float start = dash * kPi / 4;
        EXPECT_NEAR(0.0f, Turn(start, Angle(g_quads[dash * 4].v[0])), 1e-4f);
        EXPECT_NEAR(0.0f, Turn(start + kPi / 4 - 0.1f, Angle(g_quads[dash * 4 + 3].v[1])), 1e-4f);
    }
}

TEST_F(ShapeDrawerQuadsTest, ColoursPackIntoOneWordSaturated) {
    struct Case {
        float color[4];
        uint32_t packed;
    } cases[] = {
        {{1, 0.5f, 0.25f, 1}, 0xFFFF7F3Fu},
        {{0, 0, 0, 0}, 0x00000000u},
        {{0.1f, 0.2f, 0.3f, 0.4f}, 0x6619334Cu},  // integer parts of 25.5, 51, 76.5, 102
        {{2, -1, NAN, 0.5f}, 0x7FFF0000u},        // outside 0..1 saturates, NaN is 0
        {{1.003f, 0, 0, 1}, 0xFFFF0000u},         // not 255.7 wrapped into 0
    };
    drawer_.SetBitmap(&line_);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.packed);
        g_quads.clear();
        drawer_.DrawPie(10, c.color, nullptr, kX, kY, kZ, 0, 0.1f, 1);
        ASSERT_EQ(1u, g_quads.size());
        for (const dr_batch_vertex_t& v : g_quads[0].v) EXPECT_EQ(c.packed, v.color);
    }
}

TEST_F(ShapeDrawerQuadsTest, TheBitmapArgumentOrTheDefaultOrNothing) {
    // No default bitmap yet: a null argument draws nothing.
    drawer_.DrawDisc(10, kOrange, nullptr, kX, kY, kZ, 1);
    drawer_.DrawCircle(10, kOrange, kX, kY, kZ, 4, 0);
    EXPECT_TRUE(g_quads.empty());
    drawer_.DrawPie(10, kOrange, &other_, kX, kY, kZ, 0, 0.1f, 1);
    ASSERT_EQ(1u, g_quads.size());
    EXPECT_EQ(&other_, g_quads[0].bitmap);
    drawer_.SetBitmap(&line_);
    drawer_.DrawPie(10, kOrange, nullptr, kX, kY, kZ, 0, 0.1f, 1);
    drawer_.DrawPie(10, kOrange, &other_, kX, kY, kZ, 0, 0.1f, 1);
    ASSERT_EQ(3u, g_quads.size());
    EXPECT_EQ(&line_, g_quads[1].bitmap);
    EXPECT_EQ(&other_, g_quads[2].bitmap);
}

TEST_F(ShapeDrawerQuadsTest, EmptyShapesAndUnusableArgumentsDrawNothing) {
    const std::function<void(ShapeDrawer&)> draws[] = {
        [](ShapeDrawer& s) { s.DrawCircle(-1, kOrange, kX, kY, kZ, 4, 0); },
        [](ShapeDrawer& s) { s.DrawCircle(10, nullptr, kX, kY, kZ, 4, 0); },
        [](ShapeDrawer& s) { s.DrawPie(10, kOrange, nullptr, kX, kY, kZ, 1, 0, 1); },
        [](ShapeDrawer& s) { s.DrawPie(10, kOrange, nullptr, kX, kY, kZ, 1, -0.5f, 1); },
        [](ShapeDrawer& s) { s.DrawPie(10, kOrange, nullptr, kX, kY, kZ, 1, NAN, 1); },
        [](ShapeDrawer& s) { s.DrawDashedArc(0, 4, kOrange, 8, nullptr, kX, kY, kZ, 0, kTwoPi, 0.1f); },
        [](ShapeDrawer& s) { s.DrawDashedArc(10, 4, kOrange, 8, nullptr, kX, kY, kZ, 0, kTwoPi, 1.0f); },
        // Steps that would never reach the end of the arc.
        [](ShapeDrawer& s) { s.DrawDisc(10, kOrange, nullptr, kX, kY, kZ, 0); },
        [](ShapeDrawer& s) { s.DrawArc(10, 4, true, false, kOrange, nullptr, false, kX, kY, kZ, 0, 1, NAN); },
    };
    drawer_.SetBitmap(&line_);
    for (size_t row = 0; row < sizeof(draws) / sizeof(draws[0]); row++) {
        SCOPED_TRACE(row);
        draws[row](drawer_);
        EXPECT_TRUE(g_quads.empty());
    }
}

TEST_F(ShapeDrawerQuadsTest, AStepTooSmallToAddToTheStartAngleStillEnds) {
    // At 4096 a float moves in steps of about 0.0005: adding 0.0002 again and again never
    // gets past the start.
    drawer_.SetBitmap(&line_);
    drawer_.DrawArc(10, 4, true, false, kOrange, nullptr, false, kX, kY, kZ, 4096.0f, 0.01f, 0.0002f);
    ASSERT_FALSE(g_quads.empty());
    EXPECT_LE(g_quads.size(), 51u);
}

// A step far finer than a pixel is widened so that one arc never takes more than about 1024
// quads; the arc is still covered from its start to its end.
TEST_F(ShapeDrawerQuadsTest, ATinyStepIsCappedAtAboutAThousandQuadsPerArc) {
    struct Case {
        const char* what;
        std::function<void(ShapeDrawer&)> draw;
        float start, end;  // the arc covered: its first quad's start, its last quad's end
        bool paired;
    } cases[] = {
        {"dashed circle, step 1e-5", [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, false, kX, kY, kZ, 1, 1e-5f, 0.0f); },
         0.0f, kPi, true},
        {"dashed circle, step -2e-5", [](ShapeDrawer& s) { s.DrawDashedCircle(100, 4, kOrange, false, kX, kY, kZ, 1, -2e-5f, 0.5f); },
         0.5f, 0.5f + kPi, true},
        {"ring arc of a quarter, step 1e-5",
         [](ShapeDrawer& s) { s.DrawArc(20, 10, true, false, kOrange, nullptr, false, kX, kY, kZ, 1, kPi / 2, 1e-5f); },
         1.0f, 1.0f + kPi / 2, false},
        {"circle of two turns, step 2e-5",
         [](ShapeDrawer& s) { s.DrawArc(20, 10, true, false, kOrange, nullptr, false, kX, kY, kZ, 0, 2 * kTwoPi, 2e-5f); },
         0.0f, kPi, true},
        {"disc, step factor 1e-4", [](ShapeDrawer& s) { s.DrawDisc(10, kOrange, nullptr, kX, kY, kZ, 1e-4f); },
         0.0f, kPi, true},
    };
    drawer_.SetBitmap(&line_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_quads.clear();
        c.draw(drawer_);
        ASSERT_GE(g_quads.size(), 200u);
        EXPECT_LE(g_quads.size(), 1026u);
        EXPECT_NEAR(0.0f, Turn(c.start, Angle(g_quads.front().v[0])), 1e-3f);
        // With pairs the last walked segment is the last but one quad.
        const Quad& last = g_quads[g_quads.size() - (c.paired ? 2 : 1)];
        EXPECT_NEAR(0.0f, Turn(c.end, Angle(last.v[1])), 1e-2f);
    }
}

// ---- On the renderer

const int kSide = 40;

class ShapeDrawerPixelsTest : public test_support::RendererStartTest<kSide, kSide> {
protected:
    void TearDown() override {
        if (white_.texture) {
            DRI_UnbindTexture(white_.texture);
            gl()->DetachTexture(white_.texture);
            gl()->DeleteTexture(white_.texture);
        }
        RendererStartTest::TearDown();
    }
    static RendererImplementation* gl() { return DRI_GetRendererObjects().implementation; }

    // A ready 4 x 4 white bitmap on the GPU.
    dr_bitmap_t* White() {
        const std::vector<unsigned char> pixels(4 * 4 * 4, 255);
        white_.width = white_.pixel_width = white_.height = white_.pixel_height = 4;
        white_.format = 7;
        white_.type = 1;
        white_.depth = 1;
        white_.state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        white_.texture = gl()->CreateTexture(1, 7, 4, 4, &levels, &extent);
        gl()->UploadTexture(white_.texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
        white_.has_texture = 1;
        white_.texture_width = extent.width;
        white_.texture_height = extent.height;
        const float source[4] = {0, 0, extent.u_max, 4.0f / (float)extent.height};
        for (int k = 0; k < 4; k++) white_.source[k] = source[k];
        return &white_;
    }

    dr_bitmap_t white_{};
};

TEST_F(ShapeDrawerPixelsTest, ARingLandsBetweenItsRadii) {
    ASSERT_TRUE(DRI_RendererOperations->Start());
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    ShapeDrawer drawer;
    drawer.SetBitmap(White());
    const float green[4] = {0, 1, 0, 1};
    // From radius 10 to 10 + 8 / 2 around the middle of the frame.
    drawer.DrawCircle(10, green, 20, 20, graphics_->DR_Graphics_GetDepthDefault(), 8, 0);
    graphics_->DR_Graphics_SyncRenderState();
    std::vector<unsigned char> pixels(kSide * kSide * 4, 7);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
    int ring = 0;
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
            // Pixel centres clear of the edges (the segments are chords) give exact colours.
            const float distance = hypotf(x + 0.5f - 20, y + 0.5f - 20);
            if (fabsf(distance - 10) < 0.5f || fabsf(distance - 14) < 0.5f) continue;
            const bool inside = distance > 10 && distance < 14;
            ring += inside;
            const unsigned char* p = &pixels[((kSide - 1 - y) * kSide + x) * 4];
            ASSERT_NEAR(0, p[0], 1) << x << "," << y;
            ASSERT_NEAR(inside ? 255 : 0, p[1], 1) << x << "," << y;
            ASSERT_NEAR(0, p[2], 1) << x << "," << y;
        }
    EXPECT_GT(ring, 200);
}

}  // namespace
