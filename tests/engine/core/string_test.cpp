// Tests of String storage, formatting, replace, concatenation and substring,
// and of the free text helpers (FormatCString, TextEndsWith, EscapeString, TextNeedsEscaping, colour parsers).
#include "engine/core/string.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cwchar>

#include "engine/core/formatted_text.h"

namespace {

enum Storage { kNone, kInline, kHeap };

Storage StorageOf(const String& s) {
    if (!s.text) return kNone;
    return s.text == s.inline_buffer ? kInline : kHeap;
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// A text of n characters that differs at every position from Repeat('x', n).
std::string Digits(int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += static_cast<char>('0' + i % 10);
    return out;
}

TEST(StringTest, DefaultIsEmptyWithoutStorage) {
    String s;
    EXPECT_EQ(nullptr, s.text);
    EXPECT_EQ(0, s.Length());
    EXPECT_EQ(0, s.Capacity());
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ("", s.c_str());
}

TEST(StringTest, AssignChoosesStorageByLength) {
    struct Case { int length; Storage storage; int capacity; };
    const Case cases[] = {
        {0, kInline, 15}, {1, kInline, 15}, {14, kInline, 15},
        {15, kHeap, 15}, {16, kHeap, 16}, {300, kHeap, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string src = Digits(c.length);
        String s;
        s.Assign(src.c_str());
        EXPECT_EQ(c.storage, StorageOf(s));
        EXPECT_EQ(c.capacity, s.Capacity());
        EXPECT_EQ(c.length, s.Length());
        EXPECT_EQ(src, s.c_str());
    }
}

TEST(StringTest, ReassignReusesStorageOnlyForSmallShrinks) {
    struct Case {
        int old_length;
        int new_length;
        bool same_storage;
        Storage storage;
        int capacity;
    };
    const Case cases[] = {
        {300, 3, false, kInline, 15},   // shrinks by more than 255: back inline
        {100, 3, true, kHeap, 100},     // keeps the heap block
        {100, 100, true, kHeap, 100},   // same length, other text
        {300, 45, true, kHeap, 300},    // shrink of exactly 255
        {300, 44, false, kHeap, 44},    // shrink of 256: new exact block
        {20, 30, false, kHeap, 30},     // never grows in place
        {10, 5, true, kInline, 15},
        {10, 20, false, kHeap, 20},
        {14, 15, false, kHeap, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_length) + " -> " + std::to_string(c.new_length));
        String s(Repeat('x', c.old_length).c_str());
        const char* before = s.text;
        std::string src = Digits(c.new_length);
        s.Assign(src.c_str());
        EXPECT_EQ(c.same_storage, s.text == before);
        EXPECT_EQ(c.storage, StorageOf(s));
        EXPECT_EQ(c.capacity, s.Capacity());
        EXPECT_EQ(c.new_length, s.Length());
        EXPECT_EQ(src, s.c_str());
    }
}

TEST(StringTest, AssignNullDropsStorage) {
    const int lengths[] = {5, 40};
    for (int length : lengths) {
        String s(Repeat('q', length).c_str());
        s.Assign(nullptr);
        EXPECT_EQ(nullptr, s.text);
        EXPECT_EQ(0, s.Length());
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_STREQ("", s.c_str());
        s.Assign("again");
        EXPECT_STREQ("again", s.c_str());
    }
}

TEST(StringTest, AssignOwnTextOrAPointerIntoIt) {
    struct Case { std::string initial; int offset; };
    const Case cases[] = {
        {"hello world", 0},
        {"hello world", 6},
        {"hello world", 11},  // the terminator: empty text
        {Digits(40), 0},
        {Digits(40), 3},      // rest of 37 characters: new heap block
        {Digits(40), 30},     // rest of 10: back inline
        {Digits(300), 1},
        {Digits(300), 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial.size());
        SCOPED_TRACE(c.offset);
        String s(c.initial.c_str());
        s.Assign(s.text + c.offset);
        std::string expected = c.initial.substr(static_cast<size_t>(c.offset));
        EXPECT_EQ(expected, s.c_str());
        EXPECT_EQ(static_cast<int>(expected.size()), s.Length());
        EXPECT_EQ(static_cast<int>(expected.size()), static_cast<int>(strlen(s.text)));
    }
}

TEST(StringTest, SelfAssignmentKeepsText) {
    const std::string texts[] = {"short", Digits(50)};
    for (const std::string& text : texts) {
        String s(text.c_str());
        String& alias = s;
        s = alias;
        EXPECT_EQ(text, s.c_str());
    }
}

TEST(StringTest, CopiesAreIndependent) {
    const std::string texts[] = {"inline", Digits(30)};
    for (const std::string& text : texts) {
        String a(text.c_str());
        String b(a);
        String c;
        c = a;
        a.Assign("changed");
        EXPECT_EQ(text, b.c_str());
        EXPECT_EQ(text, c.c_str());
        if (text.size() <= 14) {
            EXPECT_EQ(b.inline_buffer, b.text);
            EXPECT_EQ(c.inline_buffer, c.text);
        }
    }
    String empty;
    String copy(empty);
    EXPECT_EQ(nullptr, copy.text);
}

TEST(StringTest, FormatFamilyFormats) {
    String s = String::Format("%d-%s-%.2f", 42, "x", 1.5);
    EXPECT_STREQ("42-x-1.50", s.c_str());
    EXPECT_EQ(9, s.Length());
    EXPECT_EQ(kInline, StorageOf(s));

    String t(Repeat('z', 100).c_str());
    const char* block = t.text;
    t.AssignFormat("%s=%d", "key", 7);
    EXPECT_STREQ("key=7", t.c_str());
    EXPECT_EQ(block, t.text);  // shrink within 255: same block
    EXPECT_EQ(100, t.Capacity());
}

// Formats through FormattedText the way the engine's variadic functions do.
bool FormatWith(std::string* text, bool* used_heap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText formatted(format, args);
    va_end(args);
    *text = formatted.Text();
    *used_heap = formatted.UsedHeap();
    return formatted.Length() == static_cast<int>(text->size());
}

TEST(FormattedTextTest, StackBufferUpTo4095Characters) {
    struct Case { int length; bool heap; };
    const Case cases[] = {{0, false}, {4095, false}, {4096, true}, {20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string big = Digits(c.length);
        std::string text;
        bool heap = false;
        EXPECT_TRUE(FormatWith(&text, &heap, "%s", big.c_str()));
        EXPECT_EQ(c.heap, heap);
        EXPECT_EQ(big, text);
    }
}

TEST(FormattedTextTest, LongResultUsesEveryArgumentAgain) {
    std::string big = Digits(5000);
    std::string text;
    bool heap = false;
    EXPECT_TRUE(FormatWith(&text, &heap, "%d|%s|%s|%c", 12, big.c_str(), "end", 'z'));
    EXPECT_TRUE(heap);
    EXPECT_EQ("12|" + big + "|end|z", text);

    String s = String::Format("%s%d", big.c_str(), 99);
    EXPECT_EQ(big + "99", s.c_str());
    EXPECT_EQ(5002, s.Length());
}

TEST(FormattedTextTest, FailedFormattingGivesEmptyText) {
    // A wide character the C locale cannot convert makes vsnprintf fail.
    const wchar_t bad[] = {static_cast<wchar_t>(0x4e2d), 0};
    std::string text = "unchanged";
    bool heap = true;
    EXPECT_TRUE(FormatWith(&text, &heap, "abc%ls", bad));
    EXPECT_EQ("", text);
    EXPECT_FALSE(heap);

    String s("old text");
    s.AssignFormat("abc%ls", bad);
    EXPECT_STREQ("", s.c_str());
    EXPECT_EQ(0, s.Length());

    const char* no_format = nullptr;
    EXPECT_TRUE(FormatWith(&text, &heap, no_format));
    EXPECT_EQ("", text);
}

TEST(StringTest, AppendFormatAlwaysReallocatesExactly) {
    String s("ab");
    ASSERT_EQ(kInline, StorageOf(s));
    s.AppendFormat("%c", 'c');
    EXPECT_STREQ("abc", s.c_str());
    EXPECT_EQ(kHeap, StorageOf(s));
    EXPECT_EQ(3, s.Capacity());
    EXPECT_EQ(3, s.Length());

    const char* block = s.text;
    s.AppendFormat("%s", "");
    EXPECT_NE(block, s.text);
    EXPECT_STREQ("abc", s.c_str());

    s.AppendFormat("-%d", 12345);
    EXPECT_STREQ("abc-12345", s.c_str());
    EXPECT_EQ(9, s.Capacity());
}

TEST(StringTest, ManyAppendsKeepTheTextAndReportItsLength) {
    String s("start:");
    std::string expected = "start:";
    for (int i = 0; i < 3000; i++) {
        s.AppendFormat("%d,", i);
        expected += std::to_string(i) + ",";
        ASSERT_EQ(static_cast<int>(expected.size()), s.Length()) << i;
        ASSERT_EQ(s.Length(), s.Capacity()) << i;
    }
    EXPECT_EQ(expected, s.c_str());
    EXPECT_EQ(kHeap, StorageOf(s));

    // Appending part of its own text, while the block has room and while it has none.
    for (int i = 0; i < 40; i++) {
        const std::string tail = expected.substr(expected.size() - 7);
        s.AppendFormat("%s", s.c_str() + s.Length() - 7);
        expected += tail;
    }
    EXPECT_EQ(expected, s.c_str());

    // The in-place rule of Assign still looks at the length alone.
    char* block = s.text;
    s.Assign(expected.substr(0, expected.size() - 255).c_str());
    EXPECT_EQ(block, s.text);
    EXPECT_EQ(s.Length(), static_cast<int>(expected.size()) - 255);
    s.Assign(expected.c_str());
    EXPECT_NE(block, s.text);
    EXPECT_EQ(static_cast<int>(expected.size()), s.Capacity());
}

TEST(StringTest, MovesEndLikeCopies) {
    String shrunk(Repeat('a', 100).c_str());
    shrunk.Assign("abc");  // heap, capacity 100, length 3
    String appended("ab");
    appended.AppendFormat("c");  // heap, capacity 3
    String spare(Repeat('b', 40).c_str());
    spare.AppendFormat("%s", Repeat('c', 30).c_str());
    spare.AppendFormat("d");  // heap with room to spare, capacity 71
    struct Case {
        const char* what;
        String source;
        bool block_handed_over;
    };
    Case cases[] = {
        {"none", String(), false},
        {"inline", String("short"), false},
        {"exact heap", String(Repeat('x', 30).c_str()), true},
        {"shrunk heap", shrunk, false},
        {"appended short", appended, false},
        {"appended with room", spare, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        String copy(c.source);
        const std::string text = c.source.c_str();
        char* block = c.source.text;
        String moved(std::move(c.source));
        EXPECT_EQ(text, moved.c_str());
        EXPECT_EQ(StorageOf(copy), StorageOf(moved));
        EXPECT_EQ(copy.Capacity(), moved.Capacity());
        EXPECT_EQ(copy.Length(), moved.Length());
        EXPECT_EQ(c.block_handed_over, block != nullptr && moved.text == block);

        // Move assignment follows Assign: a target it can copy over keeps its storage.
        String target(Repeat('t', 20).c_str());
        char* target_block = target.text;
        String expected_target(Repeat('t', 20).c_str());
        expected_target = copy;
        target = std::move(moved);
        EXPECT_EQ(text, target.c_str());
        EXPECT_EQ(StorageOf(expected_target), StorageOf(target));
        EXPECT_EQ(expected_target.Capacity(), target.Capacity());
        if (StorageOf(expected_target) == kHeap && expected_target.Capacity() == 20) {
            EXPECT_EQ(target_block, target.text);
        }
    }
}

TEST(StringTest, AppendFormatEndsAtTheFirstTerminatorAndTakesLongResults) {
    const std::string big = Digits(5000);
    struct Case {
        const char* what;
        std::string formatted;  // as vsnprintf writes it, embedded terminators included
        std::string appended;   // what the string gains
    };
    const Case cases[] = {
        {"nul first", std::string("\0z", 2), ""},
        {"nul inside", std::string("x\0y", 3), "x"},
        {"nul past 32", Digits(40) + std::string("\0", 1) + "tail", Digits(40)},
        {"long", big + "|7", big + "|7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        String s("ab");
        const size_t nul = c.formatted.find('\0');
        if (nul == std::string::npos) {
            s.AppendFormat("%s|%d", big.c_str(), 7);
        } else {
            const std::string before = c.formatted.substr(0, nul);
            const std::string after = c.formatted.substr(nul + 1);
            s.AppendFormat("%s%c%s", before.c_str(), 0, after.c_str());
        }
        EXPECT_EQ("ab" + c.appended, s.c_str());
        EXPECT_EQ(static_cast<int>(c.appended.size()) + 2, s.Length());
    }
}

TEST(StringTest, AppendsToABlockPutInFromOutside) {
    // A heap text the string did not allocate: appends measure it rather than trust the
    // size recorded for the block it had before.
    String s(Repeat('a', 40).c_str());
    s.AppendFormat("%s", Repeat('b', 30).c_str());  // a block with room
    char* block = static_cast<char*>(malloc(21));
    memcpy(block, Repeat('c', 20).c_str(), 21);
    free(s.text);
    s.text = block;
    s.length = 20;
    s.capacity = 20;
    for (int i = 0; i < 10; i++) s.AppendFormat("%s", "0123456789");
    std::string expected = Repeat('c', 20);
    for (int i = 0; i < 10; i++) expected += "0123456789";
    EXPECT_EQ(expected, s.c_str());
    EXPECT_EQ(120, s.Length());
}

TEST(StringTest, AppendFormatToNullTextAssigns) {
    String s;
    s.AppendFormat("%s", "hi");
    EXPECT_STREQ("hi", s.c_str());
    EXPECT_EQ(kInline, StorageOf(s));
    EXPECT_EQ(15, s.Capacity());
}

TEST(StringTest, AppendFormatOfOwnText) {
    String s("abc");
    s.AppendFormat("%s", s.c_str());
    EXPECT_STREQ("abcabc", s.c_str());
    s.AppendFormat("%s%s", s.c_str(), s.c_str());
    EXPECT_STREQ("abcabcabcabcabcabc", s.c_str());
    EXPECT_EQ(18, s.Length());
}

TEST(StringTest, ReplaceAllOccurrences) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"aaa", "a", "bb", "bbbbbb"},
        {"aaa", "aa", "b", "ba"},
        {"aaa", "", "x", "aaa"},
        {"aaa", nullptr, "x", "aaa"},
        {"aaa", "a", nullptr, "aaa"},
        {"abc", "z", "y", "abc"},
        {"a-b-c", "-", "", "abc"},
        {"x.y.z", ".", "::", "x::y::z"},
        {"aa", "a", "aa", "aaaa"},
        {"abcabc", "abc", "abc", "abcabc"},
        {"hello world", "world", "there, everybody in the room", "hello there, everybody in the room"},
        {"path/to/file", "/", "\\", "path\\to\\file"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String s(c.text);
        s.Replace(c.pattern, c.replacement);
        EXPECT_STREQ(c.expected, s.c_str());
        EXPECT_EQ(static_cast<int>(strlen(c.expected)), s.Length());
    }
    String none;
    none.Replace("a", "b");
    EXPECT_EQ(nullptr, none.text);
}

// Reference replace-all for checking long results.
std::string ReplaceAll(std::string text, const std::string& pattern, const std::string& with) {
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + with.size())) {
        text.replace(at, pattern.size(), with);
    }
    return text;
}

TEST(StringTest, ReplaceLongTexts) {
    // The result bounds (length + 1) * 2 fall on both sides of the stack work buffer.
    const int lengths[] = {30000, 40000, 70000};
    for (int length : lengths) {
        SCOPED_TRACE(length);
        std::string text = Repeat('x', length);
        text[0] = text[length / 2] = text[length - 1] = 'a';
        String s(text.c_str());
        s.Replace("a", "bb");
        std::string expected = ReplaceAll(text, "a", "bb");
        EXPECT_EQ(expected, s.c_str());
        EXPECT_EQ(length + 3, s.Length());
        s.Replace("bb", "a");
        EXPECT_EQ(text, s.c_str());
    }
    std::string digits = Digits(8000);
    String s(digits.c_str());
    s.Replace("5", "five");
    EXPECT_EQ(ReplaceAll(digits, "5", "five"), s.c_str());
}

TEST(StringTest, ReplaceWithOwnTextAsArguments) {
    String s("ab");
    s.Replace(s.c_str(), s.c_str());
    EXPECT_STREQ("ab", s.c_str());
    String t("x-x");
    String copy(t);
    t.Replace("x", copy.c_str());
    EXPECT_STREQ("x-x-x-x", t.c_str());
}

TEST(StringTest, ConcatenationLeavesLeftUnchanged) {
    String left("ab");
    String sum = left + "cd";
    EXPECT_STREQ("ab", left.c_str());
    EXPECT_STREQ("abcd", sum.c_str());
    EXPECT_EQ(kHeap, StorageOf(sum));
    EXPECT_EQ(4, sum.Capacity());

    String unchanged = left + static_cast<const char*>(nullptr);
    EXPECT_STREQ("ab", unchanged.c_str());
    EXPECT_EQ(kInline, StorageOf(unchanged));

    String empty_left;
    String from_null = empty_left + "xyz";
    EXPECT_STREQ("xyz", from_null.c_str());
    EXPECT_EQ(kInline, StorageOf(from_null));

    String right("ef");
    EXPECT_STREQ("abef", (left + right).c_str());
    EXPECT_STREQ("abab", (left + left).c_str());
    EXPECT_STREQ("ab", (left + String()).c_str());
    String both_null = String() + String();
    EXPECT_EQ(nullptr, both_null.text);
}

TEST(StringTest, Substring) {
    struct Case { const char* text; int position; int count; const char* expected; };
    const Case cases[] = {
        {"hello", 1, 3, "ell"},
        {"hello", 1, 10, "ello"},
        {"hello", 1, -1, "ello"},
        {"hello", 1, 4, "ello"},
        {"hello", 0, 0, ""},
        {"hello", 4, 1, "o"},
        {"hello", 5, 1, ""},
        {"hello", 9, 1, ""},
        {"hello", -1, 2, ""},
        {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.position) + " " +
                     std::to_string(c.count));
        String s(c.text);
        String part = s.Substring(c.position, c.count);
        EXPECT_STREQ(c.expected, part.c_str());
        EXPECT_EQ(static_cast<int>(strlen(c.expected)), part.Length());
    }
    String past = String("hello").Substring(5, 1);
    EXPECT_EQ(nullptr, past.text);

    std::string long_text = Digits(100);
    String s(long_text.c_str());
    String middle = s.Substring(10, 20);
    EXPECT_EQ(long_text.substr(10, 20), middle.c_str());
    EXPECT_EQ(kHeap, StorageOf(middle));
    EXPECT_EQ(20, middle.Capacity());
    EXPECT_EQ(long_text.substr(90), s.Substring(90, 14).c_str());
    EXPECT_EQ(String().Substring(0, 3).text, nullptr);
}

TEST(FormatCStringTest, ReturnsTheFullLengthAndTruncates) {
    char buffer[8];
    EXPECT_EQ(3, FormatCString(buffer, sizeof(buffer), "%d", 123));
    EXPECT_STREQ("123", buffer);
    EXPECT_EQ(11, FormatCString(buffer, sizeof(buffer), "%s", "hello world"));
    EXPECT_STREQ("hello w", buffer);

    memset(buffer, 'k', sizeof(buffer));
    EXPECT_EQ(5, FormatCString(buffer, -1, "%s", "abcde"));
    EXPECT_EQ(5, FormatCString(buffer, 0, "%s", "abcde"));
    EXPECT_EQ(5, FormatCString(nullptr, 8, "%s", "abcde"));
    for (char c : buffer) EXPECT_EQ('k', c);
}

TEST(TextEndsWithTest, ComparesTheTail) {
    struct Case { const char* text; const char* ending; bool expected; };
    const Case cases[] = {
        {"stage.xml", "xml", true},   {"stage.xml", ".xml", true}, {"xml", "xml", true},
        {"ml", "xml", false},         {"stage.xmlx", "xml", false}, {"anything", "", true},
        {nullptr, "xml", false},      {"stage.xml", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(c.expected, TextEndsWith(c.text, c.ending));
    }
}

TEST(EscapeStringTest, EscapesControlCharactersQuotesAndBackslashes) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb\"c", "a\\tb\\\"c"},
        {"\b\t\n\r\"\\", "\\b\\t\\n\\r\\\"\\\\"},
        {"line\n", "line\\n"},
        {"\a\f'", "\a\f'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char* escaped = EscapeString(c.text);
        ASSERT_NE(nullptr, escaped);
        EXPECT_STREQ(c.expected, escaped);
        // The quick test says exactly when the escaping changes the text.
        EXPECT_EQ(strcmp(c.text, c.expected) != 0, TextNeedsEscaping(c.text));
        free(escaped);
    }
    EXPECT_EQ(nullptr, EscapeString(nullptr));
    EXPECT_FALSE(TextNeedsEscaping(nullptr));
}

void ExpectColor(const color_t& expected, const color_t& actual) {
    EXPECT_FLOAT_EQ(expected.r, actual.r);
    EXPECT_FLOAT_EQ(expected.g, actual.g);
    EXPECT_FLOAT_EQ(expected.b, actual.b);
    EXPECT_FLOAT_EQ(expected.a, actual.a);
}

TEST(ParseColorFloatsTest, Fields) {
    std::string long_field = "0." + Digits(126);  // 128 characters
    std::string longest_field = "0.5" + Repeat('0', 124);  // 127 characters
    struct Case { std::string text; color_t expected; };
    const Case cases[] = {
        {"0.5", {0.5f, 1, 1, 1}},
        {"1,0.5", {1, 0.5f, 1, 1}},
        {"0.1,0.2,0.3,0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"0.1,0.2,0.3,0.4,0.9", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"1,0.5,", {1, 0.5f, 0, 0}},
        {"1,", {1, 0, 0, 0}},
        {"1,,0.5", {1, 0, 0.5f, 1}},
        {",,,", {0, 0, 0, 0}},
        {"", {0, 1, 1, 1}},
        {"0.25," + long_field + ",0.75", {0.25f, 1, 0.75f, 1}},
        {longest_field + ",0", {0.5f, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        color_t color = {9, 9, 9, 9};
        ParseColorFloats(&color, c.text.c_str());
        ExpectColor(c.expected, color);
    }
    color_t color = {9, 9, 9, 9};
    ParseColorFloats(&color, nullptr);
    ExpectColor({1, 1, 1, 1}, color);
}

TEST(ParseColorHexTest, Digits) {
    const color_t sentinel = {0.25f, 0.25f, 0.25f, 0.25f};
    struct Case { const char* text; color_t expected; };
    const Case cases[] = {
        {"#ff000080", {1, 0, 0, 0.5019608f}},
        {"FF0000", {1, 0, 0, 1}},
        {"#00Ff00", {0, 1, 0, 1}},
        {"#0000ff0", {0, 0, 1, 1}},
        {"#102030405060", {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 64 / 255.0f}},
        {"#zz00g0", {0, 0, 0, 1}},
        {"#fff", sentinel},
        {"#", sentinel},
        {"", sentinel},
        {"fffff", sentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        color_t color = sentinel;
        ParseColorHex(&color, c.text);
        ExpectColor(c.expected, color);
    }
    color_t color = sentinel;
    ParseColorHex(&color, nullptr);
    ExpectColor(sentinel, color);

    ParseColorHex(&color, "#ffffffff");
    EXPECT_EQ(1.0f, color.r);
    EXPECT_EQ(1.0f, color.a);
}

}  // namespace
