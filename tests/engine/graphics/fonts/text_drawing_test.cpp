// Text drawing on the real renderer (headless OpenGL ES):
// glyphs read back where the layout puts them, colour tags that outlast the text, inline
// images, alignment, the transform path, and the shader a distance-field font draws with.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/fonts/text_drawing.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

const int kWidth = 64, kHeight = 32;

// Every glyph quad the text hands to the batch, with the shader current at that moment.
struct DrawnQuad {
    dr_shader_t* shader;
    dr_batch_vertex_t v[4];
};
std::vector<DrawnQuad> g_quads;
void (*g_draw_quad)(dr_bitmap_t*, const dr_batch_vertex_t*) = nullptr;
void RecordQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    DrawnQuad drawn{DRI_GetRendererObjects().renderer->shader, {}};
    for (int k = 0; k < 4; k++) drawn.v[k] = quad[k];
    g_quads.push_back(drawn);
    g_draw_quad(bitmap, quad);
}

dr_bitmap_t* g_picture = nullptr;
dr_bitmap_t* GetBitmap(const char* name) { return std::string(name) == "pic" ? g_picture : nullptr; }

class TextDrawingTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        ASSERT_TRUE(DRI_RendererOperations->Start());
        g_ = engine_.Patch(&dr_api_t::graphics);
        DRI_FillTextSlots(g_);
        g_draw_quad = g_->DR_Graphics_DrawBitmapQuad;
        g_->DR_Graphics_DrawBitmapQuad = RecordQuad;
        g_->DR_Graphics_GetBitmap = GetBitmap;
        g_quads.clear();
        g_picture = Picture();
        const float wrap = 0;
        g_->DR_Graphics_SetTextWrapWidth(&wrap);
        ASSERT_TRUE(DRI_RecreateFontAtlas(font_.get()));
        ASSERT_NE(nullptr, font_.get()->atlas.texture);
        g_->DR_Graphics_ClearRGB(0, 0, 0);
    }
    void TearDown() override {
        DRI_ReleaseFontAtlas(font_.get());
        if (picture_.texture) {
            DRI_UnbindTexture(picture_.texture);
            gl()->DetachTexture(picture_.texture);
            gl()->DeleteTexture(picture_.texture);
        }
        // The text settings back at their defaults; the thread keeps its number (the main
        // thread is known by it).
        dr_thread_state_t* text = DRI_GetTextState();
        *text = dr_thread_state_t{text->number, 0, 0, 0, 1, 1, 0, 0, 0, 0};
        RendererStartTest::TearDown();
    }
    static RendererImplementation* gl() { return DRI_GetRendererObjects().implementation; }
    static HighLevelRenderer* renderer() { return DRI_GetRendererObjects().renderer; }

    // A ready 4 x 4 white bitmap on the GPU.
    dr_bitmap_t* Picture() {
        const std::vector<unsigned char> pixels(4 * 4 * 4, 255);
        picture_.width = picture_.pixel_width = picture_.height = picture_.pixel_height = 4;
        picture_.format = 7;
        picture_.type = 1;
        picture_.depth = 1;
        picture_.state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        picture_.texture = gl()->CreateTexture(1, 7, 4, 4, &levels, &extent);
        gl()->UploadTexture(picture_.texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
        picture_.has_texture = 1;
        picture_.texture_width = extent.width;
        picture_.texture_height = extent.height;
        const float source[4] = {0, 0, extent.u_max, 4.0f / (float)extent.height};
        for (int k = 0; k < 4; k++) picture_.source[k] = source[k];
        return &picture_;
    }

    float Draw(float x, float y, const char* text) { return g_->DR_Graphics_DrawText(font_.get(), &x, &y, "%s", text); }

    // The frame as RGB triples, top row first.
    std::vector<unsigned char> Frame() {
        g_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixels(kWidth * kHeight * 4, 7);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        return pixels;
    }
    static std::vector<int> Pixel(const std::vector<unsigned char>& frame, int x, int y) {
        const unsigned char* p = &frame[((kHeight - 1 - y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }

    dr_graphics_api_t* g_ = nullptr;
    test_support::TestFont font_;
    dr_bitmap_t picture_{};
};

const std::vector<int> kBlack = {0, 0, 0}, kWhite = {255, 255, 255}, kRed = {255, 0, 0}, kGreen = {0, 255, 0};

TEST_F(TextDrawingTest, ADrawnStringReadsBackWhereItsGlyphsStand) {
    // 'a' and 'b' are 5 x 7 pixels 3 below the line's top, 6 apart; LATIN-1 text of a plain
    // font starts 2 pixels higher, so the glyphs cover rows 11 to 17.
    EXPECT_EQ(12.0f, Draw(10, 10, "ab"));
    const std::vector<unsigned char> frame = Frame();
    struct Case {
        int x, y;
        std::vector<int> color;
    } cases[] = {
        {10, 11, kWhite}, {14, 17, kWhite}, {15, 14, kBlack}, {16, 14, kWhite}, {20, 14, kWhite},
        {21, 14, kBlack}, {12, 10, kBlack}, {12, 18, kBlack}, {9, 14, kBlack},
    };
    for (const Case& c : cases) EXPECT_EQ(c.color, Pixel(frame, c.x, c.y)) << c.x << "," << c.y;
}

TEST_F(TextDrawingTest, Utf8TextIsDecodedAndNotRaised) {
    font_.get()->utf8 = 1;
    // U+4E00 (9 x 10 from the line's top) then 'a' 10 further on.
    EXPECT_EQ(16.0f, Draw(10, 10, "\xE4\xB8\x80" "a"));
    const std::vector<unsigned char> frame = Frame();
    EXPECT_EQ(kWhite, Pixel(frame, 10, 10));
    EXPECT_EQ(kWhite, Pixel(frame, 18, 19));
    EXPECT_EQ(kBlack, Pixel(frame, 19, 15));
    EXPECT_EQ(kWhite, Pixel(frame, 22, 16));
    EXPECT_EQ(kBlack, Pixel(frame, 22, 12));
}

TEST_F(TextDrawingTest, OnlyUtf8DrawingWarnsOfTheDeprecatedScaleTag) {
    engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, [] { return true; });
    const std::vector<std::string> one(1, "|scale=x| tag is deprecated. Remove all references to it.");
    test_support::ClearMessages();
    font_.get()->utf8 = 1;
    Draw(10, 10, "|scale=2|a");
    EXPECT_EQ(one, test_support::Texts(test_support::MessageKind::kPopup, 1));
    // LATIN-1 text warns while it is broken into lines, not again while drawn.
    test_support::ClearMessages();
    font_.get()->utf8 = 0;
    Draw(10, 10, "|scale=2|a");
    EXPECT_EQ(one, test_support::Texts(test_support::MessageKind::kPopup, 1));
}

TEST_F(TextDrawingTest, AColourTagLastsBeyondTheText) {
    Draw(10, 10, "|ff0000|a");
    const std::vector<unsigned char> frame = Frame();
    EXPECT_EQ(kRed, Pixel(frame, 12, 14));
    const dr_color_t color = g_->DR_Graphics_GetColor();
    EXPECT_EQ(1.0f, color.r);
    EXPECT_EQ(0.0f, color.g);
    EXPECT_EQ(0.0f, color.b);
    EXPECT_EQ(1.0f, color.a);
    Draw(10, 20, "|#00ff0080|a");
    EXPECT_EQ(0.0f, g_->DR_Graphics_GetColor().r);
    EXPECT_EQ(1.0f, g_->DR_Graphics_GetColor().g);
    EXPECT_NEAR(128.0f / 255.0f, g_->DR_Graphics_GetAlpha(), 1e-6f);
}

TEST_F(TextDrawingTest, AnImageTagDrawsInlineInItsOwnColour) {
    // The image follows 'a' (pen 16) centred on the 'a' glyph: (3 + 7) / 2 + 3 below the
    // line's top at 8, so its 4 x 4 pixels cover columns 16 to 19 and rows 14 to 17. The text
    // goes on after it in the colour it had.
    EXPECT_EQ(16.0f, Draw(10, 10, "a|img src='pic' color=00ff00 valign='center'|b"));
    const std::vector<unsigned char> frame = Frame();
    EXPECT_EQ(kWhite, Pixel(frame, 12, 14));
    EXPECT_EQ(kGreen, Pixel(frame, 16, 14));
    EXPECT_EQ(kGreen, Pixel(frame, 19, 17));
    EXPECT_EQ(kBlack, Pixel(frame, 18, 13));
    EXPECT_EQ(kBlack, Pixel(frame, 18, 18));
    EXPECT_EQ(kWhite, Pixel(frame, 22, 14));  // 'b' at 20
    EXPECT_EQ(1.0f, g_->DR_Graphics_GetColor().g);
    EXPECT_EQ(1.0f, g_->DR_Graphics_GetColor().r);
}

TEST_F(TextDrawingTest, CentreAlignmentCentresEachLineAndTheBlock) {
    const int center = DR_ALIGN_CENTER;
    g_->DR_Graphics_SetTextAlign(&center);
    // Two lines of 6 and 12 pixels around (32, 16): 24 high, so the block starts at 16 - 2 - 12.
    Draw(32, 16, "a\naa");
    ASSERT_EQ(3u, g_quads.size());
    EXPECT_EQ(29.0f, g_quads[0].v[0].x);
    EXPECT_EQ(5.0f, g_quads[0].v[0].y);
    EXPECT_EQ(26.0f, g_quads[1].v[0].x);
    EXPECT_EQ(32.0f, g_quads[2].v[0].x);
    EXPECT_EQ(17.0f, g_quads[1].v[0].y);
    const std::vector<unsigned char> frame = Frame();
    EXPECT_EQ(kWhite, Pixel(frame, 29, 5));
    EXPECT_EQ(kWhite, Pixel(frame, 33, 11));
    EXPECT_EQ(kBlack, Pixel(frame, 28, 8));
    EXPECT_EQ(kWhite, Pixel(frame, 26, 20));
    EXPECT_EQ(kBlack, Pixel(frame, 31, 20));
    EXPECT_EQ(kWhite, Pixel(frame, 36, 20));
    EXPECT_EQ(kBlack, Pixel(frame, 37, 20));
}

TEST_F(TextDrawingTest, JustifiedLinesButTheLastEndAtTheWrapWidth) {
    const float wrap = 40;
    g_->DR_Graphics_SetTextWrapWidth(&wrap);
    g_->DR_Graphics_SetTextJustified(true);
    const int right = DR_ALIGN_RIGHT;  // ignored while justifying
    g_->DR_Graphics_SetTextAlign(&right);
    // Lines "ab cd" (28 wide), "ef gh" (28) and "ij": the first two spread their spaces by 12.
    Draw(0, 10, "ab cd ef gh ij");
    ASSERT_EQ(10u, g_quads.size());
    const float right_edges[3] = {g_quads[3].v[1].x, g_quads[7].v[1].x, g_quads[9].v[1].x};
    // A glyph's quad ends a pixel before its advance.
    EXPECT_EQ(wrap - 1, right_edges[0]);
    EXPECT_EQ(wrap - 1, right_edges[1]);
    EXPECT_EQ(11.0f, right_edges[2]);
    EXPECT_EQ(0.0f, g_quads[0].v[0].x);
    EXPECT_EQ(0.0f, g_quads[8].v[0].x);
}

TEST_F(TextDrawingTest, ShaderTagsLastToTheEndOfTheText) {
    HighLevelRenderer* r = renderer();
    g_->DR_Graphics_SetSecondaryShader(nullptr);
    g_->DR_Graphics_SetShader(nullptr);
    Draw(10, 10, "a|shader='internal_distance_field'|a|shader='NULL'|a|shader='internal_distance_field'|a");
    ASSERT_EQ(4u, g_quads.size());
    EXPECT_EQ(r->default_shader, g_quads[0].shader);
    EXPECT_EQ(r->distance_field_shader, g_quads[1].shader);
    EXPECT_EQ(r->default_shader, g_quads[2].shader);
    EXPECT_EQ(r->distance_field_shader, g_quads[3].shader);
    EXPECT_EQ(r->default_shader, r->shader);
}

TEST_F(TextDrawingTest, AScaledTextDrawsThroughTheTransform) {
    const float two = 2, angle = 0;
    g_->DR_Graphics_SetTextTransform(&two, &two, &angle);
    // Origin (10, 10 - 2 x 2); the glyph's corners at 2 x their distance from it.
    EXPECT_EQ(12.0f, Draw(10, 10, "a"));
    ASSERT_EQ(1u, g_quads.size());
    const float corners[4][2] = {{10, 12}, {20, 12}, {10, 26}, {20, 26}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(corners[k][0], g_quads[0].v[k].x) << k;
        EXPECT_EQ(corners[k][1], g_quads[0].v[k].y) << k;
    }
    const std::vector<unsigned char> frame = Frame();
    // Inside the edges, which the magnification blends with the atlas around the glyph.
    EXPECT_EQ(kWhite, Pixel(frame, 11, 13));
    EXPECT_EQ(kWhite, Pixel(frame, 15, 19));
    EXPECT_EQ(kWhite, Pixel(frame, 18, 24));
    EXPECT_EQ(kBlack, Pixel(frame, 20, 20));
    EXPECT_EQ(kBlack, Pixel(frame, 15, 11));
}

TEST_F(TextDrawingTest, ADistanceFieldFontSwapsInItsShaderAndRestoresTheCurrentOne) {
    HighLevelRenderer* r = renderer();
    ASSERT_NE(nullptr, r->distance_field_shader);
    g_->DR_Graphics_SetSecondaryShader(nullptr);
    // A plain font while the distance-field shader is current: drawn with "internal_default".
    g_->DR_Graphics_SetShader(r->distance_field_shader);
    Draw(10, 10, "a");
    ASSERT_EQ(1u, g_quads.size());
    EXPECT_EQ(r->default_shader, g_quads[0].shader);
    EXPECT_EQ(r->distance_field_shader, r->shader);
    const float plain_top = g_quads[0].v[0].y;
    // A distance-field font while "internal_default" is current.
    dr_font_t* font = font_.get();
    font->flags |= DRI_FONT_DISTANCE_FIELD;
    font->distance_field_spread = 4;
    font->distance_field_smoothing = 0.25f;
    g_->DR_Graphics_SetShader(nullptr);
    g_quads.clear();
    Draw(10, 10, "a");
    ASSERT_EQ(1u, g_quads.size());
    EXPECT_EQ(r->distance_field_shader, g_quads[0].shader);
    EXPECT_EQ(r->default_shader, r->shader);
    // Not raised: 2 pixels lower than the plain font's glyph.
    EXPECT_EQ(plain_top + 2, g_quads[0].v[0].y);
    // The smoothing constant from one font pixel's size on screen (the diagonal of a pixel).
    const float* smoothing = g_->DR_Graphics_GetShaderPixelConstant(r->distance_field_shader, 0);
    ASSERT_NE(nullptr, smoothing);
    EXPECT_NEAR(0.25f / (4 * 1 * 0.714f * sqrtf(2.0f)), smoothing[0], 1e-5f);
    const std::vector<unsigned char> frame = Frame();
    EXPECT_EQ(kWhite, Pixel(frame, 12, 16));
}

}  // namespace
