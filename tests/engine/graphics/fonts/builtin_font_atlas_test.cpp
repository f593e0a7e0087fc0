// The built-in font on the GPU: after the renderer has started, rebuilding its atlas gives
// every glyph the atlas texture, and a glyph's pixels read back from its place in the atlas.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frame_steps.h"
#include "engine/graphics/fonts/builtin_font.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/renderer/gl_texture.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "tests/engine/graphics/renderer_start_fixture.h"

namespace {

class BuiltinFontAtlasTest : public test_support::RendererStartTest<64, 48> {};

TEST_F(BuiltinFontAtlasTest, TheAtlasHoldsTheGlyphPixels) {
    ASSERT_TRUE(DRI_RendererOperations->Start());
    ASSERT_TRUE(DRI_InitDefaultFont());
    dr_font_t* font = &DRI_DefaultFont;
    ASSERT_TRUE(DRI_RecreateFontAtlas(font));
    ASSERT_NE(nullptr, font->atlas.texture);
    const dr_font_glyph_t* a = DRI_GetFontGlyph(font, 'A');
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(font->atlas.texture, a->bitmap.texture);

    // The first fully covered pixel of 'A' and its texel in the atlas.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(a->bitmap.pixels);
    int gx = -1, gy = -1;
    for (int i = 0; i < a->bitmap.pixel_width * a->bitmap.pixel_height && gx < 0; i++)
        if (bytes[i * 4 + 3] == 255) {
            gx = i % a->bitmap.pixel_width;
            gy = i / a->bitmap.pixel_width;
        }
    ASSERT_GE(gx, 0);
    const int x = (int)std::lround(a->bitmap.source[0] * font->atlas.texture_width) + gx;
    const int y = (int)std::lround(a->bitmap.source[1] * font->atlas.texture_height) + gy;
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    const std::vector<int> texel =
        test_support::ReadTexel(font->atlas.texture->name, x, y, gl ? gl->cache.bound_framebuffer : 0);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), texel);

    DRI_FreeDefaultFont();  // while the context exists: the atlas texture goes too
    EXPECT_EQ(0, DRI_DefaultFont.size);
}

}  // namespace
