// Text layout: the sizes the text queries give under the text state in both encodings, where
// lines break, the 1024-line cap, glyph coverage, tag values and UTF-8 input that is cut
// short or malformed, and the escape for text from outside.
#include "engine/graphics/fonts/text_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::TestFont;

// The bitmaps image tags find: "pic" is 20 pixels wide; every name asked for is kept.
dr_bitmap_t g_picture;
std::vector<std::string> g_bitmap_names;
dr_bitmap_t* GetBitmap(const char* name) {
    g_bitmap_names.push_back(name);
    return std::string(name) == "pic" ? &g_picture : nullptr;
}

class TextLayoutTest : public ::testing::Test {
public:
    void SetUp() override {
        engine_.RecordMessages();
        graphics_ = engine_.Fake(&dr_api_t::graphics);
        DRI_FillTextSlots(graphics_);
        graphics_->DR_Graphics_GetBitmap = GetBitmap;
        g_picture = dr_bitmap_t{};
        g_picture.width = 20;
        g_picture.height = 10;
        g_bitmap_names.clear();
        ResetState();
    }

    static void ResetState() {
        dr_thread_state_t* state = DRI_GetTextState();
        const int32_t number = state->number;
        *state = dr_thread_state_t{};
        state->number = number;
        state->text_scale_x = state->text_scale_y = 1.0f;
    }
    void Wrap(float width) { graphics_->DR_Graphics_SetTextWrapWidth(&width); }

    float Width(dr_font_t* font, const std::string& text) {
        return graphics_->DR_Graphics_GetTextWidth(font, "%s", text.c_str());
    }
    float Height(dr_font_t* font, const std::string& text) {
        return graphics_->DR_Graphics_GetTextHeight(font, "%s", text.c_str());
    }
    // The lines of a text in a font's own encoding, as strings of the text.
    std::vector<std::u32string> Lines(dr_font_t* font, const std::u32string& text, int32_t wrap, float cs = 0) {
        dr_text_lines_t* lines = new dr_text_lines_t;
        DRI_BreakUtf32Lines(font, reinterpret_cast<const uint32_t*>(text.c_str()), (int32_t)text.size(), wrap, cs, true,
                            lines);
        std::vector<std::u32string> out;
        for (int32_t k = 0; k < lines->count; k++)
            out.push_back(text.substr(lines->start[k], lines->end[k] - lines->start[k]));
        delete lines;
        return out;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    TestFont latin1_{false};
    TestFont utf8_{true};
};

TEST_F(TextLayoutTest, SizesFollowTheTextStateInBothEncodings) {
    const float w = test_support::kLetterAdvance, bar = test_support::kBarAdvance,
                space = test_support::kSpaceAdvance, line = test_support::kLineHeight;
    struct Case {
        const char* what;
        std::function<void(TextLayoutTest&)> state;
        std::string text;
        float width, height;
        float utf8_width = -1, utf8_height = -1;  // where UTF-8 text differs
    } cases[] = {
        // A fresh state wraps at 0, so every space breaks; 0 set through the setter means
        // no wrapping at all.
        // In UTF-8 text a line with width also breaks before a word that does not fit, so
        // with a wrap width of 0 every character stands on a line of its own.
        {"fresh state: two words, two lines", [](TextLayoutTest&) {}, "ab cd", 2 * w, 2 * line, w, 4 * line},
        {"wrap width set to 0: one line", [](TextLayoutTest& t) { t.Wrap(0); }, "ab cd", 4 * w + space, line},
        {"kerning of a pair", [](TextLayoutTest& t) { t.Wrap(0); }, "av", 2 * w + test_support::kKerningAV, line},
        {"no kerning the other way", [](TextLayoutTest& t) { t.Wrap(0); }, "va", 2 * w, line},
        {"two bars measure as one bar", [](TextLayoutTest& t) { t.Wrap(0); }, "50||100", 5 * w + bar, line},
        {"markup disabled: every bar a glyph",
         [](TextLayoutTest& t) {
             t.Wrap(0);
             t.graphics_->DR_Graphics_SetTextMarkupDisabled(true);
         },
         "50||100", 5 * w + 2 * bar, line},
        {"a colour tag takes no room", [](TextLayoutTest& t) { t.Wrap(0); }, "|#ff0000|ab", 2 * w, line},
        {"character spacing after every glyph but the last",
         [](TextLayoutTest& t) {
             t.Wrap(0);
             const float spacing = 1.5f;
             t.graphics_->DR_Graphics_SetTextCharacterSpacing(&spacing);
         },
         "abc", 3 * w + 2 * 1.5f, line},
        {"blank lines count", [](TextLayoutTest& t) { t.Wrap(0); }, "a\n\nb", w, 3 * line},
        {"line spacing between lines",
         [](TextLayoutTest& t) {
             t.Wrap(0);
             const float spacing = 3;
             t.graphics_->DR_Graphics_SetTextLineSpacing(&spacing);
         },
         "a\nb", w, 2 * line + 3},
        {"text scale", [](TextLayoutTest& t) {
             t.Wrap(0);
             const float two = 2, angle = 0;
             t.graphics_->DR_Graphics_SetTextTransform(&two, &two, &angle);
         },
         "ab", 4 * w, 2 * line},
        {"wrapped paragraph: its widest line",
         [](TextLayoutTest& t) { t.Wrap(30); }, "ab cd ef gh", 4 * w + space, 2 * line},
        {"justified paragraph: the wrap width",
         [](TextLayoutTest& t) {
             t.Wrap(30);
             t.graphics_->DR_Graphics_SetTextJustified(true);
         },
         "ab cd ef gh", 30, 2 * line},
        {"justified single line: its own width",
         [](TextLayoutTest& t) {
             t.Wrap(30);
             t.graphics_->DR_Graphics_SetTextJustified(true);
         },
         "ab", 2 * w, line},
        {"images: the first at scale 1, the second at 0.5", [](TextLayoutTest& t) { t.Wrap(0); },
         "a|img src='pic'||img src='pic' scale=0.5|", w + 20 + 10, line},
        {"image without a bitmap takes no room", [](TextLayoutTest& t) { t.Wrap(0); }, "a|img src='none'|a", 2 * w,
         line},
        {"only the first 1024 lines count", [](TextLayoutTest& t) { t.Wrap(0); }, std::string(1100, '\n'), 0,
         1024 * line},
        {"an over-long word overflows in LATIN-1, is cut in UTF-8", [](TextLayoutTest& t) { t.Wrap(40); },
         "aaaaaaaaaa", 10 * w, line, 6 * w, 2 * line},
    };
    for (const Case& c : cases) {
        for (TestFont* font : {&latin1_, &utf8_}) {
            SCOPED_TRACE(::testing::Message() << c.what << (font == &utf8_ ? " (UTF-8)" : " (LATIN-1)"));
            ResetState();
            c.state(*this);
            float width = -1, height = -1;
            graphics_->DR_Graphics_GetTextSize(font->get(), &width, &height, "%s", c.text.c_str());
            const bool differs = font == &utf8_ && c.utf8_width >= 0;
            const float expected_width = differs ? c.utf8_width : c.width;
            const float expected_height = differs ? c.utf8_height : c.height;
            EXPECT_EQ(expected_width, width);
            EXPECT_EQ(expected_height, height);
            EXPECT_EQ(expected_width, Width(font->get(), c.text));
            EXPECT_EQ(expected_height, Height(font->get(), c.text));
        }
    }
}

TEST_F(TextLayoutTest, NothingToMeasureGivesZero) {
    dr_font_t empty = *latin1_.get();
    empty.size = 0;
    float width = -1, height = -1;
    graphics_->DR_Graphics_GetTextSize(nullptr, &width, &height, "%s", "ab");
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    width = height = -1;
    graphics_->DR_Graphics_GetTextSize(&empty, &width, &height, "%s", "ab");
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    graphics_->DR_Graphics_GetTextSize(latin1_.get(), nullptr, nullptr, "%s", "ab");  // both outputs optional
    EXPECT_EQ(0, graphics_->DR_Graphics_GetTextWidth(latin1_.get(), nullptr));
    EXPECT_EQ(0, graphics_->DR_Graphics_GetTextHeight(&empty, "ab"));
    EXPECT_EQ(0, graphics_->DR_Graphics_DrawText(nullptr, nullptr, nullptr, "ab"));
}

TEST_F(TextLayoutTest, TheStateSettersKeepTheirLimits) {
    const float zero = 0, angle = 0.5f, small = 0.05f, width = 120;
    graphics_->DR_Graphics_SetTextTransform(&zero, &zero, &angle);
    const dr_thread_state_t* state = DRI_GetTextState();
    EXPECT_EQ(1e-6f, state->text_scale_x);
    EXPECT_EQ(1e-6f, state->text_scale_y);
    EXPECT_EQ(0.5f, state->text_angle);
    graphics_->DR_Graphics_SetTextWrapWidth(&small);
    EXPECT_EQ(64000.0f, state->text_wrap_width);
    graphics_->DR_Graphics_SetTextWrapWidth(&width);
    EXPECT_EQ(120.0f, state->text_wrap_width);
    const int flags = DR_ALIGN_CENTER;
    graphics_->DR_Graphics_SetTextAlign(&flags);
    EXPECT_EQ(12, graphics_->DR_Graphics_GetTextAlign());
}

TEST_F(TextLayoutTest, TextLongerThanTheStackBufferIsMeasuredWhole) {
    Wrap(0);
    const std::string text(5000, 'a');
    EXPECT_EQ(5000.0f * test_support::kLetterAdvance, Width(latin1_.get(), text));
    // A format is formatted once, never its arguments: a '%' in outside text stays a '%'.
    latin1_.Add('%', test_support::kLetterAdvance, 5, 7, 3.0f);
    EXPECT_EQ(3.0f * test_support::kLetterAdvance, graphics_->DR_Graphics_GetTextWidth(latin1_.get(), "%s", "%d1"));
}

TEST_F(TextLayoutTest, WideCharactersBreakAnywhereButBeforeTheirPunctuation) {
    const char32_t one = 0x4E00, stop = 0x3002, comma = 0xFF0C;
    struct Case {
        const char* what;
        std::u32string text;
        int32_t wrap;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"three to a line", {one, one, one, one, one, one, one}, 35, {{one, one, one}, {one, one, one}, {one}}},
        {"never before U+3002", {one, one, one, stop, one}, 35, {{one, one, one, stop}, {one}}},
        {"never before U+FF0C", {one, one, one, comma, one}, 35, {{one, one, one, comma}, {one}}},
        {"a word after wide characters moves down", {one, one, 'a', 'b', 'c'}, 35, {{one, one}, U"abc"}},
        {"an over-long word is cut where it overflows", U"aaaaaaaaaa", 40, {U"aaaaaa", U"aaaa"}},
        {"a word that does not fit goes to the next line", U"ab cdefg", 40, {U"ab", U"cdefg"}},
        {"',' stays with its line", U"aaaaaa,b", 40, {U"aaaaaa,", U"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.lines, Lines(utf8_.get(), c.text, c.wrap));
    }
}

// Words that fit are taken whole and words that do not are moved down or cut, exactly at the
// wrap width, with kerning, tags and "||" inside them, at whole and fractional spacings.
TEST_F(TextLayoutTest, WordsBreakAtTheWrapWidthWhateverTheyHoldInside) {
    struct Case {
        const char* what;
        std::u32string text;
        int32_t wrap;
        float cs;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"a word reaching the width moves down", U"ab cd", 28, 0, {U"ab", U"cd"}},
        {"a word one short of it stays", U"ab cd", 29, 0, {U"ab cd"}},
        {"kerning inside the word counts", U"x av", 20, 0, {U"x", U"av"}},
        {"kerning inside the word, fitting", U"x av", 21, 0, {U"x av"}},
        {"a tag inside the word", U"ab c|#ff0000|d", 28, 0, {U"ab", U"c|#ff0000|d"}},
        {"a tag inside the word, fitting", U"ab c|#ff0000|d", 29, 0, {U"ab c|#ff0000|d"}},
        {"a bar inside the word", U"ab c||d", 30, 0, {U"ab", U"c||d"}},
        {"a bar inside the word, fitting", U"ab c||d", 31, 0, {U"ab c||d"}},
        {"an over-long word after a break is cut", U"ab cdefghij", 40, 0, {U"ab", U"cdefgh", U"ij"}},
        {"whole spacing", U"ab cd ef", 51, 1, {U"ab cd", U"ef"}},
        {"whole spacing: the space fits, the word after it does not", U"ab cd ef", 52, 1, {U"ab cd ", U"ef"}},
        {"whole spacing, fitting", U"ab cd ef", 53, 1, {U"ab cd ef"}},
        {"fractional spacing", U"ab cd ef", 47, 0.5f, {U"ab cd", U"ef"}},
        {"fractional spacing: the space fits, the word after it does not", U"ab cd ef", 48, 0.5f, {U"ab cd ", U"ef"}},
        {"fractional spacing, fitting", U"ab cd ef", 49, 0.5f, {U"ab cd ef"}},
        {"a newline after a word", U"ab cd\nef", 100, 0, {U"ab cd", U"ef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.lines, Lines(utf8_.get(), c.text, c.wrap, c.cs));
    }
    // A newline right after a glyph ends the kerning; right after a tag the next line's first
    // glyph still kerns with the glyph before the tag ('v' after 'a': 2 pixels in).
    const float w = test_support::kLetterAdvance;
    Wrap(0);
    EXPECT_EQ(5 * w, Width(utf8_.get(), "q xa\nvbvbv"));
    EXPECT_EQ(5 * w + test_support::kKerningAV, Width(utf8_.get(), "q xa|#ff0000|\nvbvbv"));
    EXPECT_EQ(5 * w + test_support::kKerningAV, Width(latin1_.get(), "q xa|#ff0000|\nvbvbv"));
}

// A tag that is never closed ends the text: the lines before it stay as they are, in order.
TEST_F(TextLayoutTest, AnUnclosedTagEndsTheTextAfterItsLines) {
    const std::string text = "a b\n\ni j|unclosed";
    const std::vector<std::string> expected = {"a b", "", "i j"};
    dr_text_lines_t* lines = new dr_text_lines_t;
    DRI_BreakLatin1Lines(latin1_.get(), text.c_str(), (int32_t)text.size(), 64000, 0, true, lines);
    std::vector<std::string> latin1;
    for (int32_t k = 0; k < lines->count; k++)
        latin1.push_back(text.substr(lines->start[k], lines->end[k] - lines->start[k]));
    delete lines;
    EXPECT_EQ(expected, latin1);
    EXPECT_EQ((std::vector<std::u32string>{U"a b", U"", U"i j"}),
              Lines(utf8_.get(), U"a b\n\ni j|unclosed", 64000));
}

TEST_F(TextLayoutTest, TheDeprecatedScaleTagDividesTheLatin1WrapWidth) {
    engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, [] { return true; });
    Wrap(40);
    EXPECT_EQ(test_support::kLineHeight, Height(latin1_.get(), "ab cd"));
    EXPECT_EQ(2 * test_support::kLineHeight, Height(latin1_.get(), "|scale=2|ab cd"));
    // Nothing to divide by: the wrap width stays.
    EXPECT_EQ(test_support::kLineHeight, Height(latin1_.get(), "|scale=0|ab cd"));
    EXPECT_EQ(test_support::kLineHeight, Height(utf8_.get(), "|scale=2|ab cd"));
    const std::vector<std::string> expected(2, "|scale=x| tag is deprecated. Remove all references to it.");
    EXPECT_EQ(expected, test_support::Texts(test_support::MessageKind::kPopup, 1));
    EXPECT_EQ(2u, test_support::Texts().size());
}

TEST_F(TextLayoutTest, FontSupportsTextTestsTheGlyphsShown) {
    struct Case {
        const char* text;
        bool latin1, utf8;
    } cases[] = {
        {"abc", true, true},
        {"|#ffffff|abc", true, true},  // the tag's characters are not tested
        {"abC", false, false},
        {"a||b", true, true},
        {"a b\tc\n", true, true},
        {"a\xA0" "b", true, false},   // LATIN-1 no-break space always passes; in UTF-8 a lone byte
        {"!", false, false},          // no glyph
        {"ab|#ff", true, true},       // an unclosed tag ends the text
        {"\xE4\xB8\x80\xE3\x80\x82", false, true},  // U+4E00 U+3002
        {"\xE6\x97\xA5", false, false},             // U+65E5: no glyph
        {"a\xE4\xB8", false, false},                // cut short: U+FFFD, no glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.latin1, graphics_->DR_Graphics_FontSupportsText(latin1_.get(), c.text));
        EXPECT_EQ(c.utf8, graphics_->DR_Graphics_FontSupportsText(utf8_.get(), c.text));
    }
    EXPECT_FALSE(graphics_->DR_Graphics_FontSupportsText(nullptr, "a"));
    EXPECT_TRUE(graphics_->DR_Graphics_FontSupportsText(latin1_.get(), nullptr));
    // A glyph without pixels does not show a LATIN-1 character.
    latin1_.Add('!', 3, 0, 0, 0);
    EXPECT_FALSE(graphics_->DR_Graphics_FontSupportsText(latin1_.get(), "!"));
}

TEST_F(TextLayoutTest, ATagValueLongerThanTheTagBufferIsCut) {
    Wrap(0);
    const std::string name(3000, 'p');
    for (TestFont* font : {&latin1_, &utf8_}) {
        g_bitmap_names.clear();
        Width(font->get(), "|img src='" + name + "'|a");
        ASSERT_EQ(1u, g_bitmap_names.size());
        EXPECT_EQ(std::string(511, 'p'), g_bitmap_names[0]);
    }
    // The reader alone, with every attribute over-long.
    const std::string tag = "img src='" + name + "' scale=" + std::string(2000, '2') + " color=#" + name;
    float scale = 0;
    dr_color_t color = {1, 1, 1, 1};
    g_bitmap_names.clear();
    DRI_ParseTextTag(tag.data(), tag.size(), nullptr, nullptr, &scale, &color, nullptr);
    ASSERT_EQ(1u, g_bitmap_names.size());
    EXPECT_EQ(511u, g_bitmap_names[0].size());
}

TEST_F(TextLayoutTest, TagAttributesAndTheirDefaults) {
    const std::string tag = "img valign='center' src='pic' scale='0.5' angle=90 offset=-3 color=#00ff0080";
    int offset = 7;
    float angle = 7, scale = 7;
    dr_color_t color = {1, 1, 1, 1};
    EXPECT_EQ(&g_picture, DRI_ParseTextTag(tag.data(), tag.size(), &offset, &angle, &scale, &color, nullptr));
    EXPECT_EQ(-3, offset);
    EXPECT_NEAR(1.5707963f, angle, 1e-6f);
    EXPECT_EQ(0.5f, scale);
    EXPECT_EQ(0.0f, color.r);
    EXPECT_EQ(1.0f, color.g);
    EXPECT_EQ(128.0f / 255.0f, color.a);
    const std::string plain = "img src='pic'";
    EXPECT_EQ(&g_picture, DRI_ParseTextTag(plain.data(), plain.size(), &offset, &angle, &scale, &color, nullptr));
    EXPECT_EQ(0, offset);
    EXPECT_EQ(0.0f, angle);
    EXPECT_EQ(1.0f, scale);
    // Only "img" tags give a bitmap; the src of any other tag is not looked up.
    const std::string upper = "Img src='pic'";
    EXPECT_EQ(nullptr, DRI_ParseTextTag(upper.data(), upper.size(), nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(TextLayoutTest, ColourTagsReadWithinTheirBars) {
    struct Case {
        const char* tag;
        float r, g, b;
        bool alpha;
        float a;
    } cases[] = {
        {"#ff8000", 1, 128 / 255.0f, 0, false, 0},
        {"FF8000", 1, 128 / 255.0f, 0, false, 0},
        {"#ff000080", 1, 0, 0, true, 128 / 255.0f},
        {"#ff00008", 1, 0, 0, true, 128 / 255.0f},  // the missing digit counts as 0
        {"#ff", 1, 0, 0, false, 0},                 // short: nothing read beyond the tag
        {"zz00ff", 0, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        float rgb[3], alpha = 0;
        EXPECT_EQ(c.alpha, DRI_ParseColorTag(c.tag, strlen(c.tag), rgb, &alpha));
        EXPECT_EQ(c.r, rgb[0]);
        EXPECT_EQ(c.g, rgb[1]);
        EXPECT_EQ(c.b, rgb[2]);
        if (c.alpha) {
            EXPECT_EQ(c.a, alpha);
        }
    }
}

TEST_F(TextLayoutTest, Utf8IsDecodedWithinItsBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> code_points;
    } cases[] = {
        {"ASCII", "ab", {'a', 'b'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE4\xB8\x80", {0x4E00}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"cut by the end after one", "a\xE4\xB8", {'a', 0xFFFD}},
        {"cut by the end at once", "\xF0", {0xFFFD}},
        {"a continuation byte missing", "\xE4" "a", {0xFFFD, 'a'}},
        {"a lead byte where a continuation belongs", "\xC3\xC3\xA9", {0xFFFD, 0xE9}},
        {"stray continuation byte", "\x80" "a", {0x80, 'a'}},
        {"a zero inside a sequence", std::string("\xE4\0a", 3), {0xFFFD, 0, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exact-size heap copies: a read past either end is caught by the address sanitizer.
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        std::vector<uint32_t> out(bytes.size() + 1, 7);
        const int32_t count = DRI_DecodeUtf8(bytes.data(), (int32_t)bytes.size(), out.data());
        EXPECT_EQ(c.code_points, std::vector<uint32_t>(out.begin(), out.begin() + count));
        EXPECT_EQ(0u, out[count]);
    }
}

TEST_F(TextLayoutTest, EscapedOutsideTextMeasuresAsItStands) {
    Wrap(0);
    const char* name = "x|#ff0000|y||z";
    const std::string escaped = DRI_EscapeTextMarkup(name);
    EXPECT_EQ("x||#ff0000||y||||z", escaped);
    for (TestFont* font : {&latin1_, &utf8_}) {
        graphics_->DR_Graphics_SetTextMarkupDisabled(true);
        const float raw = Width(font->get(), name);
        graphics_->DR_Graphics_SetTextMarkupDisabled(false);
        EXPECT_EQ(raw, Width(font->get(), escaped));
    }
    struct Case {
        size_t size;
        const char* out;
    } cases[] = {{19, "x||#ff0000||y||||z"}, {4, "x||"}, {3, "x"}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char out[32];
        memset(out, 'Q', sizeof(out));
        EXPECT_EQ(18u, DRI_EscapeTextMarkup(name, out, c.size));
        EXPECT_STREQ(c.out, out);
    }
}

}  // namespace
