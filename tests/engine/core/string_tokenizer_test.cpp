// Tests of StringTokenizer: token sequences, token by number, token counts,
// long tokens and the rotation of token buffers.
#include "engine/core/string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kEnd = "<null>";

// Every token GetNextToken returns, then kEnd for the first null.
std::vector<std::string> AllTokens(StringTokenizer* tokenizer) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 100; i++) {
        const char* token = tokenizer->GetNextToken();
        if (!token) {
            tokens.push_back(kEnd);
            break;
        }
        tokens.push_back(token);
    }
    return tokens;
}

struct SplitCase {
    const char* text;
    const char* separator;
    std::vector<std::string> tokens;  // ends with kEnd
    int count;
};

TEST(StringTokenizerTest, NextTokensAndCount) {
    const SplitCase cases[] = {
        {"a,b,c", ",", {"a", "b", "c", kEnd}, 3},
        {"a,,b", ",", {"a", "", "b", kEnd}, 3},
        {",a", ",", {"", "a", kEnd}, 2},
        {"a,", ",", {"a", kEnd}, 2},
        {"a,,", ",", {"a", "", kEnd}, 3},
        {",", ",", {"", kEnd}, 2},
        {"", ",", {kEnd}, 0},
        {"abc", ",", {"abc", kEnd}, 1},
        {"x::y", "::", {"x", "y", kEnd}, 2},
        {"x::::y::", "::", {"x", "", "y", kEnd}, 4},
        {"x:y", "::", {"x:y", kEnd}, 1},
        {"a b", "", {"a b", kEnd}, 1},
        {nullptr, ",", {kEnd}, 0},
        {"a,b", nullptr, {kEnd}, 0},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        SCOPED_TRACE(c.separator ? c.separator : "(null)");
        StringTokenizer tokenizer(c.text, c.separator);
        EXPECT_EQ(c.tokens, AllTokens(&tokenizer));
        EXPECT_EQ(nullptr, tokenizer.GetNextToken());
        EXPECT_EQ(c.count, tokenizer.GetTokenCount());
    }
}

TEST(StringTokenizerTest, OneCharacterSeparatorSelectsCharacterMode) {
    StringTokenizer by_char("a;b", ";");
    EXPECT_EQ(';', by_char.separator_char);
    EXPECT_EQ(nullptr, by_char.separator.text);
    StringTokenizer by_text("a;;b", ";;");
    EXPECT_EQ(0, by_text.separator_char);
    EXPECT_STREQ(";;", by_text.separator.c_str());
}

TEST(StringTokenizerTest, CallerMaySetTheSeparatorCharacter) {
    StringTokenizer tokenizer("a:b,c", nullptr);
    tokenizer.separator_char = ':';
    EXPECT_EQ((std::vector<std::string>{"a", "b,c", kEnd}), AllTokens(&tokenizer));
    EXPECT_STREQ("b,c", tokenizer.GetToken(1));
}

TEST(StringTokenizerTest, TokenByNumber) {
    struct Case { const char* text; const char* separator; int n; const char* expected; };
    const Case cases[] = {
        {"a,b", ",", 0, "a"},
        {"a,b", ",", 1, "b"},
        {"a,b", ",", 2, nullptr},
        {"a,", ",", 1, ""},
        {"a,", ",", 2, ""},   // the text ends right after a separator
        {"a,,c", ",", 1, ""},
        {"a,,c", ",", 2, "c"},
        {"a,,c", ",", 3, nullptr},
        {",a", ",", 0, ""},
        {"abc", ",", 0, "abc"},
        {"abc", ",", 1, nullptr},
        {"", ",", 0, ""},
        {"", ",", 1, nullptr},
        {"x::y::z", "::", 2, "z"},
        {"x::y::", "::", 2, ""},
        {"x::y", "::", 3, nullptr},
        {"a,b", ",", -1, nullptr},
        {nullptr, ",", 0, nullptr},
        {"a,b", nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        SCOPED_TRACE(c.n);
        StringTokenizer tokenizer(c.text, c.separator);
        const char* token = tokenizer.GetToken(c.n);
        if (!c.expected) {
            EXPECT_EQ(nullptr, token);
        } else {
            ASSERT_NE(nullptr, token);
            EXPECT_STREQ(c.expected, token);
        }
    }
}

TEST(StringTokenizerTest, TokenByNumberLeavesTheReadPosition) {
    StringTokenizer tokenizer("a,b,c", ",");
    EXPECT_STREQ("a", tokenizer.GetNextToken());
    EXPECT_STREQ("c", tokenizer.GetToken(2));
    EXPECT_STREQ("a", tokenizer.GetToken(0));
    EXPECT_STREQ("b", tokenizer.GetNextToken());
    EXPECT_STREQ("c", tokenizer.GetNextToken());
    EXPECT_EQ(nullptr, tokenizer.GetNextToken());
}

TEST(StringTokenizerTest, TokensOver511CharactersGiveNull) {
    std::string longest(511, 'x');
    std::string too_long(512, 'y');

    StringTokenizer fits((longest + ",b").c_str(), ",");
    EXPECT_EQ(longest, fits.GetNextToken());
    EXPECT_STREQ("b", fits.GetNextToken());
    EXPECT_EQ(longest, fits.GetToken(0));

    StringTokenizer stuck((too_long + ",b").c_str(), ",");
    EXPECT_EQ(nullptr, stuck.GetNextToken());
    EXPECT_EQ(nullptr, stuck.GetNextToken());  // the read position stays
    EXPECT_EQ(0, stuck.position);
    EXPECT_EQ(nullptr, stuck.GetToken(0));
    EXPECT_STREQ("b", stuck.GetToken(1));
    EXPECT_EQ(2, stuck.GetTokenCount());
}

TEST(StringTokenizerTest, TokenStaysValidForSevenMoreCalls) {
    StringTokenizer tokenizer("t0,t1,t2,t3,t4,t5,t6,t7,t8", ",");
    const char* first = tokenizer.GetNextToken();
    const char* tokens[7];
    for (const char*& token : tokens) token = tokenizer.GetNextToken();
    EXPECT_STREQ("t0", first);
    for (int i = 0; i < 7; i++) EXPECT_EQ("t" + std::to_string(i + 1), tokens[i]);
    const char* ninth = tokenizer.GetNextToken();
    EXPECT_STREQ("t8", ninth);
    EXPECT_EQ(first, ninth);  // the buffers rotate
}

TEST(StringTokenizerTest, NullResultsStillRotateBuffers) {
    StringTokenizer tokenizer("a", ",");
    EXPECT_STREQ("a", tokenizer.GetNextToken());
    EXPECT_EQ(1, tokenizer.token_index);
    EXPECT_EQ(nullptr, tokenizer.GetNextToken());
    EXPECT_EQ(2, tokenizer.token_index);
    EXPECT_EQ(nullptr, tokenizer.GetToken(5));
    EXPECT_EQ(3, tokenizer.token_index);
}

TEST(StringTokenizerTest, CountIsCachedAndTextIsCopied) {
    char text[] = "a,b";
    StringTokenizer tokenizer(text, ",");
    text[0] = '\0';
    EXPECT_EQ(2, tokenizer.GetTokenCount());
    tokenizer.text.Assign("a,b,c,d");
    EXPECT_EQ(2, tokenizer.GetTokenCount());
    EXPECT_STREQ("d", tokenizer.GetToken(3));
}

}  // namespace
