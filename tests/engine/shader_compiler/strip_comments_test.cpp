// Tests of the cleaning of shader text: comments become spaces, carriage
// returns go, and lines and columns survive.
#include "engine/shader_compiler/strip_comments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ShaderTool {
namespace {

struct StripCase {
    const char* text;
    const char* expected;
};

TEST(StripComments, CommentsBecomeSpaces) {
    const StripCase cases[] = {
        {"a /* x\ny */ b", "a     \n     b"},
        {"x // c\ny", "x   \ny"},
        {"/**//**/", "        "},
        {"a/*\tb*/c", "a  \t   c"},
        {"// only", "  "},
        {"a // one\n// two\nb", "a   \n  \nb"},
        {"/*/ x */y", "        y"},
        {"/* a **/z", "        z"},
        {"a/*open\nend", "a      \n   "},
        {"\"http://x\"", "\"http:  "},
        {"a / b * c", "a / b * c"},
        {"a/", "a/"},
        {"*/", "*/"},
        {"", ""},
    };
    for (const StripCase& c : cases) {
        String result = StripComments(c.text);
        EXPECT_STREQ(result.c_str(), c.expected) << c.text;
    }
}

TEST(StripComments, CarriageReturnsAreDroppedEverywhere) {
    const StripCase cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"x // c\r\ny", "x   \ny"},
        {"/* \r\n */q", "   \n   q"},
        {"\r", ""},
    };
    for (const StripCase& c : cases) {
        String result = StripComments(c.text);
        EXPECT_STREQ(result.c_str(), c.expected) << c.text;
    }
}

TEST(StripComments, LinesKeepTheirNumbers) {
    std::string text = "float a; /* one\ntwo\nthree */ int b; // four\r\n// five\nc";
    String result = StripComments(text.c_str());
    std::string cleaned = result.c_str();
    EXPECT_EQ(std::count(cleaned.begin(), cleaned.end(), '\n'), 4);
    EXPECT_EQ(cleaned.find("int b;"), text.find("int b;"));
    EXPECT_EQ(result.Length(), static_cast<int>(cleaned.size()));
}

TEST(StripComments, NullTextGivesEmpty) {
    String result = StripComments(nullptr);
    EXPECT_STREQ(result.c_str(), "");
    EXPECT_EQ(result.Length(), 0);
}

}  // namespace
}  // namespace ShaderTool
