#include "engine/data/scrambled_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns a malloc'd result.
struct Freed {
    void operator()(void* memory) const { free(memory); }
};

std::vector<uint8_t> Scramble(const std::string& text) {
    uint8_t* image = ScrambleDatabaseText(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_NE(image, nullptr);
    if (!image) return {};
    std::vector<uint8_t> bytes(image, image + text.size() + DR_SCRAMBLED_HEADER_SIZE);
    free(image);
    return bytes;
}

// The unscrambled text, or "<null>" with the out length checked to be 0.
std::string Unscramble(const std::vector<uint8_t>& image) {
    uint32_t length = 12345;
    char* plain = UnscrambleDatabaseText(image.data(), image.size(), &length);
    if (!plain) {
        EXPECT_EQ(length, 0u);
        return "<null>";
    }
    EXPECT_EQ(plain[length], '\0');
    std::string text(plain, length);
    free(plain);
    return text;
}

void PutUint32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; i++) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string AllByteValues(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; i++) text += static_cast<char>((i * 7 + 3) & 0xFF);
    return text;
}

TEST(ScrambledTextTest, TheTagIsThirteenLettersDigitsAndOneUnderscore) {
    ASSERT_EQ(strlen(DR_SCRAMBLED_TEXT_TAG), 13u);
    int underscores = 0;
    for (const char* c = DR_SCRAMBLED_TEXT_TAG; *c; c++) {
        EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_') << *c;
        underscores += *c == '_';
    }
    EXPECT_EQ(underscores, 1);
}

TEST(ScrambledTextTest, RoundTripsAnyText) {
    const std::string cases[] = {
        "",
        "A",
        "<?xml version=\"1.0\"?>\n<root>\n<array id=\"a\">\n<node id=\"x\" v=\"1\"/>\n</array>\n</root>\n",
        AllByteValues(300),
        std::string("with\0zero", 9),
        // Long enough for the checksum to wrap around 32 bits many times.
        std::string(200000, '\x7f') + std::string(200000, '\x80'),
    };
    for (const std::string& text : cases) {
        std::vector<uint8_t> image = Scramble(text);
        ASSERT_EQ(image.size(), text.size() + 22);
        EXPECT_EQ(Unscramble(image), text) << "length " << text.size();
        if (text.size() > 13) {
            // The plain text does not show through.
            const std::string payload(image.begin() + 22, image.end());
            EXPECT_EQ(payload.find(text.substr(0, 13)), std::string::npos);
        }
    }
}

TEST(ScrambledTextTest, WritesTheHeaderAndShiftedBytes) {
    // "AB" with the first two tag characters k0 and k1:
    // s0 = 'A' - 0 - k0, s1 = 'B' - 1 - k1, checksum = 0 * s0 + 1 * s1 (signed bytes).
    std::vector<uint8_t> image = Scramble("AB");
    ASSERT_EQ(image.size(), 24u);
    EXPECT_EQ(memcmp(image.data(), DR_SCRAMBLED_TEXT_TAG, 13), 0);
    EXPECT_EQ(image[13], 0);
    EXPECT_EQ(image[14], 2);
    EXPECT_EQ(image[15] | image[16] | image[17], 0);
    const uint8_t k0 = static_cast<uint8_t>(DR_SCRAMBLED_TEXT_TAG[0]);
    const uint8_t k1 = static_cast<uint8_t>(DR_SCRAMBLED_TEXT_TAG[1]);
    const uint8_t s0 = static_cast<uint8_t>('A' - k0);
    const uint8_t s1 = static_cast<uint8_t>('B' - 1 - k1);
    EXPECT_EQ(image[22], s0);
    EXPECT_EQ(image[23], s1);
    const int32_t checksum = static_cast<int8_t>(s1);
    const uint32_t stored = image[18] | image[19] << 8 | image[20] << 16 | uint32_t(image[21]) << 24;
    EXPECT_EQ(static_cast<int32_t>(stored), checksum);
}

TEST(ScrambledTextTest, TheKeyRepeatsEveryThirteenBytes) {
    // Equal plain bytes 13 positions apart differ by exactly 13 once scrambled.
    std::vector<uint8_t> image = Scramble(std::string(40, 'q'));
    for (size_t i = 0; i + 13 < 40; i++) {
        EXPECT_EQ(static_cast<uint8_t>(image[22 + i] - image[22 + i + 13]), 13) << i;
    }
}

TEST(ScrambledTextTest, AChangedPayloadByteFailsExceptAtIndexZero) {
    const std::string text = "<?xml version=\"1.0\"?><root><array id=\"a\"/></root>";
    const std::vector<uint8_t> image = Scramble(text);
    for (size_t i = 0; i < text.size(); i++) {
        for (int delta : {1, -1, 0x80}) {
            std::vector<uint8_t> changed = image;
            changed[22 + i] = static_cast<uint8_t>(changed[22 + i] + delta);
            const std::string result = Unscramble(changed);
            if (i == 0) {
                // Index 0 has weight 0 in the checksum.
                EXPECT_NE(result, "<null>");
            } else {
                EXPECT_EQ(result, "<null>") << "index " << i << " delta " << delta;
            }
        }
    }
}

TEST(ScrambledTextTest, RejectsBadHeaders) {
    const std::vector<uint8_t> good = Scramble("<?xml?><root/>");
    ASSERT_NE(Unscramble(good), "<null>");
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<Case> cases;
    cases.push_back({"21 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 21)});
    cases.push_back({"header only with N 14", std::vector<uint8_t>(good.begin(), good.begin() + 22)});
    cases.push_back({"one byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"one byte extra", good});
    cases.back().image.push_back('x');
    cases.push_back({"other tag", good});
    cases.back().image[5] ^= 0x20;
    cases.push_back({"no zero after the tag", good});
    cases.back().image[13] = ' ';
    cases.push_back({"length one larger", good});
    PutUint32(cases.back().image, 14, 15);
    cases.push_back({"length one smaller", good});
    PutUint32(cases.back().image, 14, 13);
    cases.push_back({"length wraps with the header", good});
    PutUint32(cases.back().image, 14, 0xFFFFFFFFu);
    cases.push_back({"checksum changed", good});
    cases.back().image[18] ^= 1;
    for (const Case& c : cases) EXPECT_EQ(Unscramble(c.image), "<null>") << c.what;

    uint32_t length = 7;
    EXPECT_EQ(UnscrambleDatabaseText(nullptr, 100, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(ScrambledTextTest, RecognitionNeedsTwentyTwoBytesAndTheTag) {
    std::string header(DR_SCRAMBLED_TEXT_TAG, 14);
    EXPECT_TRUE(IsScrambledDatabaseText((header + std::string(8, 'x')).data(), 22));
    EXPECT_FALSE(IsScrambledDatabaseText((header + std::string(7, 'x')).data(), 21));
    EXPECT_FALSE(IsScrambledDatabaseText("<?xml version=\"1.0\"?><root/>", 28));
    EXPECT_FALSE(IsScrambledDatabaseText(nullptr, 30));
}

TEST(ScrambledTextTest, ScramblingRefusesNullTextWithALength) {
    EXPECT_EQ(ScrambleDatabaseText(nullptr, 5), nullptr);
    std::unique_ptr<uint8_t, Freed> empty(ScrambleDatabaseText(nullptr, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(memcmp(empty.get(), DR_SCRAMBLED_TEXT_TAG, 14), 0);
}

}  // namespace
