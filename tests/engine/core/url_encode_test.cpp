#include "engine/core/url_encode.h"

#include <gtest/gtest.h>

TEST(UrlEncodeTest, EncodesEveryByteOutsideTheUnreservedSet) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Az09-._~", "Az09-._~"},
        {"a b/c", "a%20b%2Fc"},
        {"100%", "100%25"},
        {"line1\r\nline2", "line1%0Aline2"},
        {"!#$&'()*+,:;=?@[]", "%21%23%24%26%27%28%29%2A%2B%2C%3A%3B%3D%3F%40%5B%5D"},
        {"\"<>\\^`{|}\t", "%22%3C%3E%5C%5E%60%7B%7C%7D%09"},
        {"\x01\x7f\xc3\xa4", "%01%7F%C3%A4"},
    };
    for (const Case& c : cases) {
        String text = c.in;
        UrlEncode(&text);
        EXPECT_STREQ(text.c_str(), c.out) << "input: " << c.in;
    }
    UrlEncode(nullptr);
}
