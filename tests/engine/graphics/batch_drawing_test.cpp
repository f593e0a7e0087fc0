// The batched drawing slots on the renderer as the engine starts it on a headless context:
// pixels read back from the screen and from render targets, the vertices each operation
// puts into the batch, and the flushes that texture, state, primitive and a full buffer cause.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/test_engine.h"

namespace {

// Wider than high, so that a missing or doubled vertical flip shows.
const int kWidth = 40, kHeight = 24;

struct Rgba {
    int r, g, b, a;
};

std::vector<std::pair<GLenum, int>> g_draws;  // mode and index count of each draw
void GL_APIENTRY RecordDraw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    g_draws.push_back({mode, count});
    glDrawElements(mode, count, type, indices);
}

int g_flushes = 0;  // submissions of the drawing to the rasteriser
void GL_APIENTRY RecordFlush() {
    g_flushes++;
    glFlush();
}

// The texel of the 4 x 4 test bitmap at column x, row y from the top.
Rgba Texel(int x, int y) { return Rgba{40 * x + 10, 50 * y + 20, 200, 255}; }

class BatchDrawingTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        g_ = graphics_;
        DRI_FillBatchDrawingSlots(g_);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        gl()->gl.glDrawElements = RecordDraw;
        g_draws.clear();
        bitmaps_.reserve(8);
        std::vector<unsigned char> pixels;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                const Rgba t = Texel(x, y);
                pixels.insert(pixels.end(), {(unsigned char)t.r, (unsigned char)t.g, (unsigned char)t.b, 255});
            }
        checker_ = Bitmap(4, 4, pixels.data(), false);
    }
    void TearDown() override {
        for (dr_bitmap_t& bitmap : bitmaps_) {
            DRI_UnbindTexture(bitmap.texture);
            gl()->DetachTexture(bitmap.texture);
            gl()->DeleteTexture(bitmap.texture);
        }
        RendererStartTest::TearDown();
    }

    static RendererImplementation* gl() { return DRI_GetRendererObjects().implementation; }
    static HighLevelRenderer* State() { return DRI_GetRendererObjects().renderer; }
    static BatchRenderer* Batch() { return DRI_GetRendererObjects().batch; }

    // A ready bitmap with its texture: pixels (RGBA rows from the top) as the bitmap loader
    // uploads them, or an empty render target, whose rows run from the bottom of the texture.
    // The format is the bitmap's texture format (7 RGBA8, 8 RGB8, 5 RGBA16F).
    dr_bitmap_t* Bitmap(int width, int height, const unsigned char* pixels, bool render_target, int32_t format = 7) {
        bitmaps_.push_back(dr_bitmap_t{});
        dr_bitmap_t* bitmap = &bitmaps_.back();
        bitmap->width = bitmap->pixel_width = width;
        bitmap->height = bitmap->pixel_height = height;
        bitmap->format = format;
        bitmap->type = 1;
        bitmap->depth = 1;
        bitmap->state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        bitmap->texture = gl()->CreateTexture(1, format, width, height, &levels, &extent);
        if (pixels) gl()->UploadTexture(bitmap->texture, format, extent.width, extent.height, 1, 1, pixels, false);
        bitmap->has_texture = 1;
        bitmap->texture_width = extent.width;
        bitmap->texture_height = extent.height;
        const float tall = (float)height / (float)extent.height;
        const float source[4] = {0, render_target ? 1.0f : 0.0f, extent.u_max, render_target ? 1.0f - tall : tall};
        for (int k = 0; k < 4; k++) bitmap->source[k] = source[k];
        return bitmap;
    }

    // Draws what is pending and reads back the screen.
    std::vector<unsigned char> Screen() {
        g_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixels(kWidth * kHeight * 4, 7);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        return pixels;
    }

    // Every screen pixel against its expected colour (exact, or 1 off), x from the left and y
    // from the top.
    void ExpectScreen(const std::function<Rgba(int x, int y)>& expected) {
        const std::vector<unsigned char> pixels = Screen();
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const unsigned char* p = &pixels[((kHeight - 1 - y) * kWidth + x) * 4];
                const Rgba e = expected(x, y);
                const int got[3] = {p[0], p[1], p[2]}, want[3] = {e.r, e.g, e.b};
                for (int k = 0; k < 3; k++)
                    ASSERT_NEAR(want[k], got[k], 1) << "pixel " << x << "," << y << " channel " << k;
            }
    }

    void Color(float r, float g, float b) { g_->DR_Graphics_SetColor(&r, &g, &b); }
    void Rect(float x, float y, float w, float h) { g_->DR_Graphics_DrawRect(&x, &y, &w, &h); }
    void Line(float x0, float y0, float x1, float y1) { g_->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1); }
    void Draw(dr_bitmap_t* bitmap, float x, float y) { g_->DR_Graphics_DrawBitmap(bitmap, &x, &y); }
    void Alpha(float a) { g_->DR_Graphics_SetAlpha(&a); }

    dr_graphics_api_t* g_ = nullptr;
    std::vector<dr_bitmap_t> bitmaps_;
    dr_bitmap_t* checker_ = nullptr;
};

bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

const Rgba kBlack = {0, 0, 0, 255};

TEST_F(BatchDrawingTest, RectanglesAndBitmapsLandPixelForPixel) {
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::function<Rgba(int, int)> expected;
    } cases[] = {
        {"red rectangle",
         [&] {
             Color(1, 0, 0);
             Rect(3, 2, 5, 4);
         },
         [](int x, int y) { return Inside(x, y, 3, 2, 8, 6) ? Rgba{255, 0, 0, 255} : kBlack; }},
        {"bitmap at 1:1", [&] { Draw(checker_, 5, 7); },
         [](int x, int y) { return Inside(x, y, 5, 7, 9, 11) ? Texel(x - 5, y - 7) : kBlack; }},
        {"bitmap under a green drawing colour",
         [&] {
             Color(0, 1, 0);
             Draw(checker_, 30, 16);
         },
         [](int x, int y) { return Inside(x, y, 30, 16, 34, 20) ? Rgba{0, Texel(x - 30, y - 16).g, 0, 255} : kBlack; }},
        {"part of a bitmap",
         [&] {
             float x = 20, y = 10, x0 = 1, y0 = 1, x1 = 3, y1 = 4;
             g_->DR_Graphics_DrawSubBitmap(checker_, &x, &y, &x0, &y0, &x1, &y1);
         },
         [](int x, int y) { return Inside(x, y, 20, 10, 22, 13) ? Texel(x - 19, y - 9) : kBlack; }},
        {"white, red and grey rectangles in one draw",
         [&] {
             Rect(0, 0, 10, 4);
             Color(1, 0, 0);
             Rect(10, 0, 10, 4);
             Color(0.5f, 0.5f, 0.5f);
             Rect(20, 0, 10, 4);
         },
         [](int x, int y) {
             if (y >= 4 || x >= 30) return kBlack;
             return x < 10 ? Rgba{255, 255, 255, 255} : (x < 20 ? Rgba{255, 0, 0, 255} : Rgba{127, 127, 127, 255});
         }},
        {"rectangle and bitmap in one frame",
         [&] {
             Color(0, 0, 1);
             Rect(0, 0, 40, 3);
             Color(1, 1, 1);
             Draw(checker_, 36, 20);
         },
         [](int x, int y) {
             if (y < 3) return Rgba{0, 0, 255, 255};
             return Inside(x, y, 36, 20, 40, 24) ? Texel(x - 36, y - 20) : kBlack;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_->DR_Graphics_ClearRGB(0, 0, 0);
        Color(1, 1, 1);
        c.draw();
        ExpectScreen(c.expected);
    }
}

// A rectangle samples no texture and, opaque under normal blending into a fixed-point target,
// does not blend; it gives exactly the pixels (alpha too) of the same colour on a white bitmap,
// which the default shader reads and blends: on the screen and in RGBA8, RGB8 and RGBA16F
// targets, over pixels of alpha 0.5, for opaque and translucent colours and several blends.
TEST_F(BatchDrawingTest, RectanglesGiveThePixelsOfTheColourOnAWhiteBitmap) {
    const int side = 16;
    const std::vector<unsigned char> white(side * side * 4, 255);
    dr_bitmap_t* white_bitmap = Bitmap(side, side, white.data(), false);
    struct Target {
        const char* what;
        int32_t format;  // 0: the screen
    } targets[] = {{"screen", 0}, {"RGBA8 target", 7}, {"RGB8 target", 8}, {"RGBA16F target", 5}};
    struct Colour {
        float r, g, b, a;
    } colours[] = {{0.2f, 0.6f, 0.9f, 1.0f}, {1.0f, 0.5f, 0.0f, 0.5f}, {0.3f, 0.3f, 0.3f, 0.25f}};
    const int32_t blends[] = {1, 2, 5, 8};  // normal, additive, multiply, mixed add
    for (const Target& t : targets) {
        dr_bitmap_t* target = t.format ? Bitmap(kWidth, kHeight, nullptr, true, t.format) : nullptr;
        for (const Colour& c : colours) {
            for (int32_t blend : blends) {
                SCOPED_TRACE(std::string(t.what) + ", blend " + std::to_string(blend) + ", alpha " +
                             std::to_string(c.a));
                // Pixels of the target after the colour is drawn over a bitmap and a translucent
                // clear, as a rectangle or on the white bitmap.
                auto drawn = [&](bool rectangle) {
                    if (target) g_->DR_Graphics_PushRenderTarget(target);
                    g_->DR_Graphics_ClearRGBA(0.3f, 0.5f, 0.7f, 0.5f);
                    g_->DR_Graphics_SetBlend(1);
                    Color(1, 1, 1);
                    Alpha(1);
                    Draw(checker_, 2, 2);
                    g_->DR_Graphics_SetBlend(blend);
                    Color(c.r, c.g, c.b);
                    Alpha(c.a);
                    if (rectangle) Rect(1, 1, side, side);
                    else Draw(white_bitmap, 1, 1);
                    g_->DR_Graphics_SetBlend(1);
                    Alpha(1);
                    g_->DR_Graphics_SyncRenderState();
                    std::vector<float> pixels(kWidth * kHeight * 4, -1.0f);
                    if (t.format == 5) {
                        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, pixels.data());
                    } else {
                        std::vector<unsigned char> bytes(kWidth * kHeight * 4, 7);
                        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
                        for (size_t i = 0; i < bytes.size(); i++) pixels[i] = bytes[i];
                    }
                    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
                    if (target) g_->DR_Graphics_PopRenderTargets();
                    return pixels;
                };
                const std::vector<float> on_white = drawn(false);
                const std::vector<float> rectangle = drawn(true);
                int differing = 0;
                for (size_t i = 0; i < on_white.size(); i++) differing += on_white[i] != rectangle[i];
                EXPECT_EQ(0, differing);
                // The float target keeps the blend's alpha above 1 where an opaque colour lands.
                const size_t inside = ((kHeight - 1 - 8) * kWidth + 8) * 4;
                if (t.format == 5 && blend == 1 && c.a == 1.0f) {
                    EXPECT_FLOAT_EQ(1.5f, rectangle[inside + 3]);
                }
            }
        }
    }
}

TEST_F(BatchDrawingTest, ATargetDrawnIntoThenDrawnAsABitmapShowsUpright) {
    dr_bitmap_t* target = Bitmap(8, 8, nullptr, true);
    g_->DR_Graphics_ClearRGB(0, 0, 0);
    // Still pending when the target is pushed: it belongs to the screen.
    Color(1, 0, 0);
    Rect(0, 0, 2, 2);
    g_->DR_Graphics_PushRenderTarget(target);
    g_->DR_Graphics_ClearRGB(0, 0, 1);
    Color(0, 1, 0);
    Rect(0, 0, 4, 4);  // the target's top-left corner
    g_->DR_Graphics_PopRenderTargets();
    Color(1, 1, 1);
    Draw(target, 10, 6);
    ExpectScreen([](int x, int y) {
        if (Inside(x, y, 0, 0, 2, 2)) return Rgba{255, 0, 0, 255};
        if (Inside(x, y, 10, 6, 14, 10)) return Rgba{0, 255, 0, 255};
        if (Inside(x, y, 10, 6, 18, 14)) return Rgba{0, 0, 255, 255};
        return kBlack;
    });
}

TEST_F(BatchDrawingTest, NestedScissorsClipFromTheTopLeft) {
    struct Scissor {
        int x, y, width, height;
    };
    struct Case {
        const char* what;
        std::vector<Scissor> pushes;
        int left, top, right, bottom;  // what stays visible
    } cases[] = {
        {"one", {{2, 3, 20, 10}}, 2, 3, 22, 13},
        {"two nested", {{2, 3, 20, 10}, {10, 1, 20, 6}}, 10, 3, 22, 7},
        {"three nested", {{0, 0, 30, 20}, {5, 5, 30, 30}, {0, 15, 8, 2}}, 5, 15, 8, 17},
        {"disjoint", {{0, 0, 5, 5}, {10, 10, 5, 5}}, 0, 0, 0, 0},
        {"off the top-left corner", {{-4, -2, 10, 8}}, 0, 0, 6, 6},
        {"at the bottom edge", {{1, 20, 4, 10}}, 1, 20, 5, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_->DR_Graphics_ClearRGB(0, 0, 0);
        Color(1, 1, 1);
        for (const Scissor& s : c.pushes) g_->DR_Graphics_PushScissorRectangle(s.x, s.y, s.width, s.height);
        Rect(0, 0, kWidth, kHeight);
        for (size_t i = 0; i < c.pushes.size(); i++) g_->DR_Graphics_PopScissorRectangle();
        ExpectScreen([&](int x, int y) {
            return Inside(x, y, c.left, c.top, c.right, c.bottom) ? Rgba{255, 255, 255, 255} : kBlack;
        });
    }
    // A rectangle drawn before the push is not clipped by it; one drawn after the pop is not
    // either.
    g_->DR_Graphics_ClearRGB(0, 0, 0);
    Color(1, 0, 0);
    Rect(0, 0, kWidth, 4);
    g_->DR_Graphics_PushScissorRectangle(0, 10, 5, 5);
    Color(0, 1, 0);
    Rect(0, 0, kWidth, kHeight);
    g_->DR_Graphics_PopScissorRectangle();
    Color(0, 0, 1);
    Rect(0, 20, kWidth, 4);
    ExpectScreen([](int x, int y) {
        if (y < 4) return Rgba{255, 0, 0, 255};
        if (y >= 20) return Rgba{0, 0, 255, 255};
        return Inside(x, y, 0, 10, 5, 15) ? Rgba{0, 255, 0, 255} : kBlack;
    });
}

TEST_F(BatchDrawingTest, FlushesComeFromAFullBufferAnotherTextureStateOrPrimitive) {
    dr_bitmap_t* other = Bitmap(2, 2, std::vector<unsigned char>(16, 255).data(), false);
    using Draws = std::vector<std::pair<GLenum, int>>;
    struct Case {
        const char* what;
        std::function<void()> draw;
        Draws flushed;
        int pending;
    } cases[] = {
        {"95 quads of one bitmap fill 380 vertices",
         [&] {
             for (int i = 0; i < 95; i++) Draw(checker_, 0, 0);
         },
         {}, 380},
        {"the 96th quad starts the next buffer",
         [&] {
             for (int i = 0; i < 96; i++) Draw(checker_, 0, 0);
         },
         {{GL_TRIANGLES, 570}}, 4},
        {"191 lines fill 382 vertices, the 192nd flushes",
         [&] {
             for (int i = 0; i < 192; i++) Line(0, 0, 5, 5);
         },
         {{GL_LINES, 382}}, 2},
        {"lines and rectangles alternate",
         [&] {
             Line(0, 0, 5, 5);
             Rect(0, 0, 1, 1);
             Line(0, 0, 5, 5);
             Rect(0, 0, 1, 1);
         },
         {{GL_LINES, 2}, {GL_TRIANGLES, 6}, {GL_LINES, 2}}, 4},
        {"two bitmaps alternate",
         [&] {
             Draw(checker_, 0, 0);
             Draw(other, 0, 0);
             Draw(checker_, 0, 0);
         },
         {{GL_TRIANGLES, 6}, {GL_TRIANGLES, 6}}, 4},
        {"a new blend mode",
         [&] {
             Draw(checker_, 0, 0);
             g_->DR_Graphics_SetBlend(DR_BLEND_ADDITIVE);
             Draw(checker_, 0, 0);
             Draw(checker_, 0, 0);
         },
         {{GL_TRIANGLES, 6}}, 8},
        {"a new colour does not flush",
         [&] {
             Rect(0, 0, 1, 1);
             Color(1, 0, 0);
             Rect(0, 0, 1, 1);
         },
         {}, 8},
        {"a transparent bitmap and rectangle draw nothing, a rotated bitmap still does",
         [&] {
             Alpha(0);
             Draw(checker_, 0, 0);
             Rect(0, 0, 1, 1);
             float x = 0, y = 0, angle = 0, scale = 1;
             g_->DR_Graphics_DrawBitmapRS(checker_, &x, &y, &angle, &scale);
         },
         {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_->DR_Graphics_SyncRenderState();
        DRI_RendererOperations->ResetDrawingState();
        g_->DR_Graphics_SyncRenderState();
        g_draws.clear();
        c.draw();
        EXPECT_EQ(c.flushed, g_draws);
        EXPECT_EQ(c.pending, Batch()->pending);
    }
}

// A software rasteriser has the drawing submitted every 32 draws, a GPU when its driver chooses;
// either way each draw lands once, in its order: 70 additions of red over the screen, with the
// right half put back to black after the 40th.
TEST_F(BatchDrawingTest, DrawsSubmittedInPartsAllLandInTheirOrder) {
    const bool software = DRI_IsSoftwareGLRenderer((const char*)glGetString(GL_RENDERER));
    gl()->gl.glFlush = RecordFlush;
    g_->DR_Graphics_ClearRGB(0, 0, 0);
    g_->DR_Graphics_SyncRenderState();
    g_draws.clear();
    g_flushes = 0;
    for (int i = 0; i < 70; i++) {
        if (i == 40) {
            g_->DR_Graphics_SetBlend(DR_BLEND_REPLACE);
            Color(0, 0, 0);
            Rect(20, 0, 20, 24);
            g_->DR_Graphics_SyncRenderState();
        }
        g_->DR_Graphics_SetBlend(DR_BLEND_ADDITIVE);
        Color(3.5f / 255.0f, 0, 0);
        Rect(0, 0, 40, 24);
        g_->DR_Graphics_SyncRenderState();
    }
    EXPECT_EQ(71u, g_draws.size());
    EXPECT_EQ(software ? 71 / 32 : 0, g_flushes);
    ExpectScreen([](int x, int) { return Rgba{x < 20 ? 210 : 90, 0, 0, 255}; });
}

TEST_F(BatchDrawingTest, EachOperationPutsItsCornersWithTheDefaultDepth) {
    dr_bitmap_t* sprite = Bitmap(3, 3, std::vector<unsigned char>(36, 255).data(), false);
    const float part[4] = {0.25f, 0.5f, 0.75f, 1.0f};  // left u, top v, right u, bottom v
    for (int k = 0; k < 4; k++) sprite->source[k] = part[k];
    const uint32_t kRed = 0xFFFF0000u;
    const float kDepth = 0.25f;
    struct Vertex {
        float x, y, u, v;
        uint32_t color;
    };
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::vector<Vertex> vertices;
    } cases[] = {
        {"bitmap",
         [&] {
             Draw(sprite, 2, 4);
         },
         {{2, 4, 0.25f, 0.5f, kRed}, {5, 4, 0.75f, 0.5f, kRed}, {2, 7, 0.25f, 1, kRed}, {5, 7, 0.75f, 1, kRed}}},
        {"rectangle",
         [&] {
             Rect(1, 2, 3, 4);
         },
         {{1, 2, 0.5f, 0.5f, kRed}, {4, 2, 0.5f, 0.5f, kRed}, {1, 6, 0.5f, 0.5f, kRed}, {4, 6, 0.5f, 0.5f, kRed}}},
        {"part of a bitmap",
         [&] {
             float x = 10, y = 20, x0 = 0, y0 = 1.5f, x1 = 3, y1 = 3;
             g_->DR_Graphics_DrawSubBitmap(sprite, &x, &y, &x0, &y0, &x1, &y1);
         },
         {{10, 20, 0.25f, 0.75f, kRed}, {13, 20, 0.75f, 0.75f, kRed}, {10, 21.5f, 0.25f, 1, kRed},
          {13, 21.5f, 0.75f, 1, kRed}}},
        {"3 x 3 bitmap centred on (10, 10)",
         [&] {
             float x = 10, y = 10, angle = 0, scale = 1;
             g_->DR_Graphics_DrawBitmapRS(sprite, &x, &y, &angle, &scale);
         },
         {{8, 8, 0.25f, 0.5f, kRed}, {11, 8, 0.75f, 0.5f, kRed}, {8, 11, 0.25f, 1, kRed}, {11, 11, 0.75f, 1, kRed}}},
        {"the same turned a quarter and doubled",
         [&] {
             float x = 10, y = 10, angle = (float)M_PI / 2, scale = 2;
             g_->DR_Graphics_DrawBitmapRS(sprite, &x, &y, &angle, &scale);
         },
         {{12, 6, 0.25f, 0.5f, kRed}, {12, 12, 0.75f, 0.5f, kRed}, {6, 6, 0.25f, 1, kRed}, {6, 12, 0.75f, 1, kRed}}},
        {"stretched along (0, 0) to (10, 0), widths 2 and 4",
         [&] {
             const float p0[2] = {0, 0}, p1[2] = {10, 0};
             const dr_color_t c0 = {0, 1, 0, 1}, c1 = {0, 0, 1, 0.5f};
             g_->DR_Graphics_DrawBitmapLine(sprite, p0, p1, &c0, &c1, 2, 4);
         },
         {{0, 1, 0.25f, 0.5f, 0xFF00FF00u}, {0, -1, 0.75f, 0.5f, 0xFF00FF00u}, {10, 2, 0.25f, 1, 0x7F0000FFu},
          {10, -2, 0.75f, 1, 0x7F0000FFu}}},
        {"caller's quad in the bitmap's own space",
         [&] {
             const dr_batch_vertex_t quad[4] = {{0, 0, 0.9f, 1, 0, 0},
                                                {1, 0, 0.9f, 2, 1, 0},
                                                {0, 1, 0.9f, 3, 0, 0.5f},
                                                {1, 1, 0.9f, 4, 1, 1}};
             g_->DR_Graphics_DrawBitmapQuad(sprite, quad);
         },
         {{0, 0, 0.25f, 0.5f, 1}, {1, 0, 0.75f, 0.5f, 2}, {0, 1, 0.25f, 0.75f, 3}, {1, 1, 0.75f, 1, 4}}},
        {"line",
         [&] {
             Line(1, 2, 3, 4);
         },
         {{1, 2, 0, 0, kRed}, {3, 4, 0, 0, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Color(1, 0, 0);
        g_->DR_Graphics_SetDepthDefault(&kDepth);
        g_->DR_Graphics_SyncRenderState();
        c.draw();
        ASSERT_EQ((int)c.vertices.size(), Batch()->pending);
        const dr_batch_vertex_t* got = (const dr_batch_vertex_t*)Batch()->write;
        const bool own_depth = std::string(c.what).find("caller") == 0;
        for (size_t i = 0; i < c.vertices.size(); i++) {
            const Vertex& e = c.vertices[i];
            SCOPED_TRACE("corner " + std::to_string(i));
            EXPECT_NEAR(e.x, got[i].x, 1e-5f);
            EXPECT_NEAR(e.y, got[i].y, 1e-5f);
            EXPECT_EQ(own_depth ? 0.9f : kDepth, got[i].z);
            EXPECT_EQ(e.color, got[i].color);
            EXPECT_NEAR(e.u, got[i].u, 1e-6f);
            EXPECT_NEAR(e.v, got[i].v, 1e-6f);
        }
    }
    // The line's colours were this quad's own: the next rectangle has the drawing colour.
    g_->DR_Graphics_SyncRenderState();
    Rect(0, 0, 1, 1);
    EXPECT_EQ(kRed, ((const dr_batch_vertex_t*)Batch()->write)[3].color);
}

TEST_F(BatchDrawingTest, BitmapsNotReadyAndDegenerateLinesDrawNothing) {
    dr_bitmap_t loading = *checker_;
    loading.state = 1;
    dr_bitmap_t no_texture = *checker_;
    no_texture.has_texture = 0;
    no_texture.texture = nullptr;
    const float zero[2] = {3, 3};
    const dr_color_t white = {1, 1, 1, 1};
    float x = 1, y = 1, one = 1;
    const dr_batch_vertex_t quad[4] = {};
    const uint16_t indices[3] = {0, 1, 2};
    for (dr_bitmap_t* bitmap : {&loading, &no_texture, (dr_bitmap_t*)nullptr}) {
        SCOPED_TRACE(bitmap == &loading ? "loading" : bitmap ? "no texture" : "null");
        g_->DR_Graphics_SyncRenderState();
        g_draws.clear();
        g_->DR_Graphics_DrawBitmap(bitmap, &x, &y);
        g_->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &one, &one);
        g_->DR_Graphics_DrawSubBitmap(bitmap, &x, &y, &x, &y, &one, &one);
        g_->DR_Graphics_DrawBitmapLine(bitmap, &x, zero, &white, &white, 1, 1);
        if (bitmap) g_->DR_Graphics_DrawBitmapQuad(bitmap, quad);
        if (bitmap) g_->DR_Graphics_DrawTriangles(bitmap, quad, 3, indices, 3);
        EXPECT_EQ(0, Batch()->pending);
        EXPECT_TRUE(g_draws.empty());
    }
    // A segment shorter than 1e-6 has no direction.
    g_->DR_Graphics_DrawBitmapLine(checker_, zero, zero, &white, &white, 1, 1);
    EXPECT_EQ(0, Batch()->pending);
}

TEST_F(BatchDrawingTest, TriangleListsHaveALimitAndDrawThroughTwoBufferPairs) {
    const char* const kTooManyVertices =
        "BatchRenderer::DrawTriangles(): too many vertices (16385, max 16384), draw using vertex and index buffers "
        "instead. Not drawing at this call.";
    const char* const kTooManyIndices =
        "BatchRenderer::DrawTriangles(): too many indices (16385, max 16384), draw using vertex and index buffers "
        "instead. Not drawing at this call.";
    // Two triangles covering the left half in green, repeated to any length.
    std::vector<dr_batch_vertex_t> vertices(16385);
    const float xs[4] = {0, kWidth / 2, 0, kWidth / 2}, ys[4] = {0, 0, kHeight, kHeight};
    for (size_t i = 0; i < vertices.size(); i++)
        vertices[i] = {xs[i % 4], ys[i % 4], 0.5f, 0xFF00FF00u, 0.5f, 0.5f};
    std::vector<uint16_t> indices(16385);
    const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
    for (size_t i = 0; i < indices.size(); i++) indices[i] = quad[i % 6];
    struct Case {
        int vertex_count, index_count;
        const char* popup;
        std::vector<std::pair<GLenum, int>> draws;
    } cases[] = {
        {16385, 6, kTooManyVertices, {}},
        {4, 16385, kTooManyIndices, {}},
        {16384, 6, nullptr, {{GL_TRIANGLES, 6}}},
        {4, 16384, nullptr, {{GL_TRIANGLES, 16383}}},
        {4, 7, nullptr, {{GL_TRIANGLES, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vertex_count) + " vertices, " + std::to_string(c.index_count) + " indices");
        g_->DR_Graphics_ClearRGB(0, 0, 0);
        test_support::ClearMessages();
        g_draws.clear();
        const int pair = Batch()->triangle_pair;
        g_->DR_Graphics_DrawTriangles(nullptr, vertices.data(), c.vertex_count, indices.data(), c.index_count);
        EXPECT_EQ(c.draws, g_draws);
        int popups = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            popups += message.kind == test_support::MessageKind::kPopup && c.popup && message.text == c.popup;
        EXPECT_EQ(c.popup ? 1 : 0, popups);
        EXPECT_EQ(c.popup ? pair : 1 - pair, Batch()->triangle_pair);
        ExpectScreen([&](int x, int) { return !c.popup && x < kWidth / 2 ? Rgba{0, 255, 0, 255} : kBlack; });
    }
}

// An index beyond the vertices given (bad model data) would have the GPU read past them: the
// draw is refused with a log line. Indices after the last whole triangle are not drawn, so
// they are not looked at.
TEST_F(BatchDrawingTest, IndicesBeyondTheVerticesAreRefusedWithALogLine) {
    // A green quad over the left half, as batch vertices and as position and colour only.
    const float xs[4] = {0, kWidth / 2, 0, kWidth / 2}, ys[4] = {0, 0, kHeight, kHeight};
    dr_batch_vertex_t quad[4];
    std::vector<unsigned char> bytes(4 * 16, 0);
    for (int i = 0; i < 4; i++) {
        quad[i] = {xs[i], ys[i], 0.5f, 0xFF00FF00u, 0.5f, 0.5f};
        memcpy(&bytes[i * 16], &quad[i], 16);
    }
    struct Case {
        const char* what;
        bool vertex_data;
        std::vector<uint16_t> indices;
        const char* log;  // null: drawn
    } cases[] = {
        {"triangles, index 4 of 4 vertices", false, {0, 1, 2, 1, 3, 4},
         "BatchRenderer::DrawTriangles(): index 4 at 5 is out of range (4 vertices). Not drawing at this call."},
        {"triangles, index 65535", false, {65535, 1, 2, 1, 3, 2},
         "BatchRenderer::DrawTriangles(): index 65535 at 0 is out of range (4 vertices). Not drawing at this call."},
        {"vertex data, index 4 of 4 vertices", true, {0, 1, 2, 1, 3, 4},
         "BatchRenderer::DrawVertexData(): index 4 at 5 is out of range (4 vertices). Not drawing at this call."},
        {"triangles, a stray index after the last triangle", false, {0, 1, 2, 1, 3, 2, 9}, nullptr},
        {"vertex data, every index in range", true, {0, 1, 2, 1, 3, 2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_->DR_Graphics_ClearRGB(0, 0, 0);
        test_support::ClearMessages();
        g_draws.clear();
        const int count = (int)c.indices.size();
        if (c.vertex_data) g_->DR_Graphics_DrawVertexData(1 | 2, bytes.data(), 4, c.indices.data(), count);
        else g_->DR_Graphics_DrawTriangles(nullptr, quad, 4, c.indices.data(), count);
        if (c.log) {
            EXPECT_TRUE(g_draws.empty());
            EXPECT_EQ(1, test_support::CountTexts(c.log));
        } else {
            EXPECT_EQ((std::vector<std::pair<GLenum, int>>{{GL_TRIANGLES, 6}}), g_draws);
            EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kLog).empty());
        }
        ExpectScreen([&](int x, int) { return !c.log && x < kWidth / 2 ? Rgba{0, 255, 0, 255} : kBlack; });
    }
}

TEST_F(BatchDrawingTest, VertexDataDrawsInTheSizeOfItsOwnFormat) {
    // A quad over the right half in each format; the colour follows the position.
    struct Case {
        uint32_t format;
        int stride;
        uint32_t color;  // as the vertex holds it: alpha << 24 | red << 16 | green << 8 | blue
        Rgba expected;
    } cases[] = {
        {1 | 2, 16, 0xFFFF0000u, {255, 0, 0, 255}},
        {1 | 2 | 4, 24, 0xFF0000FFu, {0, 0, 255, 255}},
        {1 | 2 | 8, 28, 0xFF00FF00u, {0, 255, 0, 255}},
        {1 | 2, 16, 0xFFFFFF00u, {255, 255, 0, 255}},  // the shared buffer again, after another format
    };
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    const float xs[4] = {kWidth / 2, kWidth, kWidth / 2, kWidth}, ys[4] = {0, 0, kHeight, kHeight};
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        std::vector<unsigned char> bytes(4 * c.stride, 0);
        for (int i = 0; i < 4; i++) {
            const float position[3] = {xs[i], ys[i], 0.5f};
            memcpy(&bytes[i * c.stride], position, sizeof(position));
            memcpy(&bytes[i * c.stride + 12], &c.color, 4);
        }
        g_->DR_Graphics_ClearRGB(0, 0, 0);
        g_->DR_Graphics_DrawVertexData(c.format, bytes.data(), 4, indices, 6);
        ExpectScreen([&](int x, int) { return x >= kWidth / 2 ? c.expected : kBlack; });
    }
}

TEST(BatchDrawingSlots, DrawNothingBeforeTheRendererStarts) {
    dr_graphics_api_t g = {};
    DRI_FillBatchDrawingSlots(&g);
    DRI_StopRenderer();
    dr_bitmap_t bitmap = {};
    bitmap.state = 3;
    bitmap.has_texture = 1;
    bitmap.width = bitmap.height = 1;
    bitmap.texture = reinterpret_cast<GL::Texture*>(&bitmap);  // never touched without a backend
    float x = 1, one = 1;
    const float point[2] = {0, 0}, other[2] = {4, 4};
    const dr_color_t white = {1, 1, 1, 1};
    const dr_batch_vertex_t quad[4] = {};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    g.DR_Graphics_DrawBitmap(&bitmap, &x, &x);
    g.DR_Graphics_DrawBitmapQuad(&bitmap, quad);
    g.DR_Graphics_DrawBitmapQuad(nullptr, quad);
    g.DR_Graphics_DrawBitmapLine(&bitmap, point, other, &white, &white, 1, 1);
    g.DR_Graphics_DrawBitmapRS(&bitmap, &x, &x, &one, &one);
    g.DR_Graphics_DrawLine(&x, &x, &one, &one);
    g.DR_Graphics_DrawLine3D(quad);
    g.DR_Graphics_DrawRect(&x, &x, &one, &one);
    g.DR_Graphics_DrawSubBitmap(&bitmap, &x, &x, &x, &x, &one, &one);
    g.DR_Graphics_DrawTriangles(&bitmap, quad, 4, indices, 6);
    g.DR_Graphics_DrawVertexData(7, quad, 4, indices, 6);
    EXPECT_EQ(0, DRI_GetRendererObjects().batch->pending);
    EXPECT_EQ(nullptr, DRI_GetRendererObjects().batch->write);
}

}  // namespace
