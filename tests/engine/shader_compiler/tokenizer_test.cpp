// Tests of the shader lexer: token streams with kinds, texts and positions,
// its messages, file markers, and the shared keyword tables.
#include "engine/shader_compiler/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/shader_compiler/keyword_table.h"

namespace ShaderTool {
namespace {

struct Lexed {
    int kind;
    std::string text;
    unsigned line;
    unsigned column;
};

struct Options {
    bool rejectUnderscore = false;
    const StructTable* userTypes = nullptr;
    bool copy = false;
    int firstLine = 1;
};

// Reads the whole text (at most 100 tokens), the end token included.
std::vector<Lexed> Lex(const char* text, std::string* messages = nullptr, Options options = Options()) {
    MessageLog log;
    Tokenizer tokenizer(&log);
    tokenizer.rejectLeadingUnderscore = options.rejectUnderscore ? 1 : 0;
    tokenizer.userTypes = options.userTypes;
    String code(text);
    tokenizer.BeginText("main.shader", code, options.firstLine, options.copy);
    std::vector<Lexed> tokens;
    for (int i = 0; i < 100; i++) {
        Token token;
        token.Clear();
        tokenizer.NextToken(&token);
        EXPECT_EQ(token.length, static_cast<int>(strlen(token.text)));
        tokens.push_back({token.kind, token.text, token.line, token.column});
        if (token.kind == kTokenEnd) break;
    }
    if (messages) *messages = log.text.c_str();
    EXPECT_EQ(log.hasErrors, log.text.IsEmpty() ? 0 : 1);
    return tokens;
}

std::vector<int> Kinds(const std::vector<Lexed>& tokens) {
    std::vector<int> kinds;
    for (const Lexed& token : tokens) kinds.push_back(token.kind);
    return kinds;
}

std::vector<std::string> Texts(const std::vector<Lexed>& tokens) {
    std::vector<std::string> texts;
    for (const Lexed& token : tokens) texts.push_back(token.text);
    return texts;
}

// Runs first, so the tables are filled here for the first time.
TEST(KeywordTables, FirstUseFromManyThreadsFillsOnce) {
    std::vector<const KeywordTable*> seen(8, nullptr);
    std::vector<int> counts(8, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++) {
        threads.emplace_back([i, &seen, &counts] {
            InitializeLanguageKeywords();
            seen[i] = &LanguageKeywords();
            counts[i] = seen[i]->Count();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(seen[i], &LanguageKeywords());
        EXPECT_EQ(counts[i], 47);
    }
}

// ---- Positions ----

struct PositionCase {
    const char* text;
    unsigned line;    // of the first token
    unsigned column;
};

TEST(TokenizerPositions, FirstTokenColumnCountsTabsAsFour) {
    const PositionCase cases[] = {
        {"foo", 1, 1},
        {"\tfoo", 1, 5},
        {"\t\tfoo", 1, 9},
        {"  \tfoo", 1, 7},
        {"\t  foo", 1, 7},
        {"\n\n   foo", 3, 4},
        {"\t\n\tfoo", 2, 5},
    };
    for (const PositionCase& c : cases) {
        std::vector<Lexed> tokens = Lex(c.text);
        ASSERT_EQ(tokens.size(), 2u) << c.text;
        EXPECT_EQ(tokens[0].text, "foo") << c.text;
        EXPECT_EQ(tokens[0].line, c.line) << c.text;
        EXPECT_EQ(tokens[0].column, c.column) << c.text;
    }
}

TEST(TokenizerPositions, LaterTokensOnLineAndAfterLookAhead) {
    // "<" looks at the newline and gives it back: y is on line 2, column 1.
    std::vector<Lexed> tokens = Lex("a\tb <\ny =\t1");
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[1].text, "b");
    EXPECT_EQ(tokens[1].column, 6u);  // 'a' 1, tab 2..5, 'b' 6
    EXPECT_EQ(tokens[2].kind, kTokenLeftChevron);
    EXPECT_EQ(tokens[2].column, 8u);
    EXPECT_EQ(tokens[3].text, "y");
    EXPECT_EQ(tokens[3].line, 2u);
    EXPECT_EQ(tokens[3].column, 1u);
    EXPECT_EQ(tokens[4].kind, kTokenEqual);
    EXPECT_EQ(tokens[4].column, 3u);
    EXPECT_EQ(tokens[5].text, "1");
    EXPECT_EQ(tokens[5].column, 8u);  // '=' 3, tab 4..7, '1' 8
    EXPECT_EQ(tokens[6].kind, kTokenEnd);
}

TEST(TokenizerPositions, BeginStartsAtTheSourceLine) {
    ShaderSource source;
    source.file = "shaders/x.xml";
    source.code = "\n  float // note\r\n\tx";
    source.line = 7;
    MessageLog log;
    Tokenizer tokenizer(&log);
    tokenizer.Begin(source, true);
    EXPECT_STREQ(tokenizer.fileName.c_str(), "shaders/x.xml");
    EXPECT_EQ(tokenizer.length, tokenizer.ownText.Length());
    Token token;
    token.Clear();
    tokenizer.NextToken(&token);
    EXPECT_EQ(token.kind, kTokenFloat);
    EXPECT_EQ(token.line, 8u);
    EXPECT_EQ(token.column, 3u);
    token.Clear();
    tokenizer.NextToken(&token);
    EXPECT_STREQ(token.text, "x");
    EXPECT_EQ(token.line, 9u);
    EXPECT_EQ(token.column, 5u);
    token.Clear();
    tokenizer.NextToken(&token);
    EXPECT_EQ(token.kind, kTokenEnd);
    EXPECT_EQ(log.hasMessages, 0);
}

TEST(TokenizerPositions, BeginWithoutCopyReadsTheTextAsIs) {
    // Without cleaning, the comment's slashes are operators.
    std::vector<Lexed> tokens = Lex("a // b");
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenIdentifier, kTokenSlash, kTokenSlash, kTokenIdentifier, 0}));
    Options copy;
    copy.copy = true;
    tokens = Lex("a // b", nullptr, copy);
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenIdentifier, 0}));
}

TEST(TokenizerPositions, ResetForgetsTheText) {
    MessageLog log;
    Tokenizer tokenizer(&log);
    String code("a b c");
    tokenizer.BeginText("f", code, 3, false);
    Token token;
    token.Clear();
    tokenizer.NextToken(&token);
    EXPECT_EQ(token.kind, kTokenIdentifier);
    tokenizer.Reset();
    EXPECT_EQ(tokenizer.source, nullptr);
    EXPECT_EQ(tokenizer.position, 0);
    EXPECT_EQ(tokenizer.line, 0);
    EXPECT_EQ(tokenizer.column, 0);
    EXPECT_EQ(tokenizer.length, 0);
    token.Clear();
    tokenizer.NextToken(&token);
    EXPECT_EQ(token.kind, kTokenEnd);
    // Begun again after the reset, the text is read from its start.
    tokenizer.BeginText("f", code, 3, false);
    token.Clear();
    tokenizer.NextToken(&token);
    EXPECT_STREQ(token.text, "a");
    EXPECT_EQ(token.line, 3u);
    EXPECT_EQ(token.column, 1u);
}

// ---- Identifiers and keywords ----

struct WordCase {
    const char* text;
    int kind;
    const char* message;  // "" for none
};

TEST(TokenizerWords, KeywordsReservedWordsAndIdentifiers) {
    const WordCase cases[] = {
        {"int", kTokenInt, ""},
        {"float4x4", kTokenFloat4x4, ""},
        {"void", kTokenVoid, ""},
        {"while", kTokenWhile, ""},
        {"true", kTokenBoolConstant, ""},
        {"false", kTokenBoolConstant, ""},
        {"Texture2D", kTokenReserved, "main.shader(1:1) error: 'Texture2D' is a reserved word.\n"},
        {"viewport_dimensions", kTokenReserved, "main.shader(1:1) error: 'viewport_dimensions' is a reserved word.\n"},
        {"Int", kTokenIdentifier, ""},
        {"int5", kTokenIdentifier, ""},
        {"define", kTokenIdentifier, ""},   // preprocessor words are names here
        {"defined", kTokenIdentifier, ""},
        {"_x", kTokenIdentifier, ""},        // underscores allowed without the flag
        {"a_1B", kTokenIdentifier, ""},
    };
    for (const WordCase& c : cases) {
        std::string messages;
        std::vector<Lexed> tokens = Lex(c.text, &messages);
        ASSERT_EQ(tokens.size(), 2u) << c.text;
        EXPECT_EQ(tokens[0].kind, c.kind) << c.text;
        EXPECT_EQ(tokens[0].text, c.text);
        EXPECT_EQ(messages, c.message) << c.text;
    }
}

TEST(TokenizerWords, LeadingUnderscoreIsReportedWhenAsked) {
    Options reject;
    reject.rejectUnderscore = true;
    std::string messages;
    std::vector<Lexed> tokens = Lex("a _x", &messages, reject);
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenIdentifier, kTokenIdentifier, 0}));
    EXPECT_EQ(messages, "main.shader(1:3) error: identifiers must not start with an underscore.\n");

    // Keywords are looked up first: none starts with "_", so only names are checked.
    tokens = Lex("int x_", &messages, reject);
    EXPECT_EQ(messages, "");
}

TEST(TokenizerWords, DeclaredStructuresAreUserTypes) {
    StructTable table;
    table.Add("Light");
    table.Add("_Hidden");
    Options options;
    options.userTypes = &table;
    options.rejectUnderscore = true;
    std::string messages;
    std::vector<Lexed> tokens = Lex("Light light _Hidden", &messages, options);
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenUserType, kTokenIdentifier, kTokenUserType, 0}));
    EXPECT_EQ(messages, "main.shader(1:13) error: identifiers must not start with an underscore.\n");
}

TEST(TokenizerWords, LongTokensAreCutAt128WithOneMessage) {
    std::string name(200, 'a');
    std::string messages;
    std::vector<Lexed> tokens = Lex((name + " b").c_str(), &messages);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, kTokenIdentifier);
    EXPECT_EQ(tokens[0].text, std::string(128, 'a'));
    EXPECT_EQ(tokens[1].text, "b");
    EXPECT_EQ(tokens[1].column, 202u);
    EXPECT_EQ(messages, "main.shader(1:1) error: too many characters in token (maximum is 128).\n");

    // Exactly 128 characters fit; numbers and strings share the limit.
    tokens = Lex(std::string(128, 'z').c_str(), &messages);
    EXPECT_EQ(tokens[0].text.size(), 128u);
    EXPECT_EQ(messages, "");
    tokens = Lex(("\"" + std::string(129, 's') + "\" " + std::string(130, '7')).c_str(), &messages);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, kTokenStringLiteral);
    EXPECT_EQ(tokens[0].text.size(), 128u);
    EXPECT_EQ(tokens[1].kind, kTokenIntConstant);
    EXPECT_EQ(tokens[1].text, std::string(128, '7'));
    EXPECT_EQ(messages,
              "main.shader(1:1) error: too many characters in token (maximum is 128).\n"
              "main.shader(1:133) error: too many characters in token (maximum is 128).\n");
}

// ---- Numbers ----

struct NumberCase {
    const char* text;
    std::vector<int> kinds;          // the end token not listed
    std::vector<std::string> texts;
    const char* message;
};

TEST(TokenizerNumbers, LiteralsKeepTheirTextAndKind) {
    const char* octal = "main.shader(1:1) error: unexpected digit in octal literal.\n";
    const char* badFloat = "main.shader(1:1) error: unexpected character in floating point literal.\n";
    const NumberCase cases[] = {
        {"0", {kTokenIntConstant}, {"0"}, ""},
        {"42", {kTokenIntConstant}, {"42"}, ""},
        {"7u", {kTokenUIntConstant}, {"7u"}, ""},
        {"7U", {kTokenUIntConstant}, {"7U"}, ""},
        {"0x1Fu", {kTokenUIntConstant}, {"0x1Fu"}, ""},
        {"0XaB", {kTokenIntConstant}, {"0XaB"}, ""},
        {"0x", {kTokenIntConstant}, {"0x"}, ""},
        {"0xg", {kTokenIntConstant, kTokenIdentifier}, {"0x", "g"}, ""},
        {"017", {kTokenIntConstant}, {"017"}, ""},
        {"017u", {kTokenUIntConstant}, {"017u"}, ""},
        {"018", {kTokenIntConstant}, {"018"}, octal},
        {"0819", {kTokenIntConstant, kTokenIntConstant}, {"08", "19"}, octal},
        {"09u", {kTokenUIntConstant}, {"09u"}, octal},
        {"019.5", {kTokenFloatConstant}, {"019.5"}, ""},
        {"09e1", {kTokenFloatConstant}, {"09e1"}, ""},
        {"1.", {kTokenFloatConstant}, {"1."}, ""},
        {".5", {kTokenFloatConstant}, {".5"}, ""},
        {"1e5", {kTokenFloatConstant}, {"1e5"}, ""},
        {"1.5e-3f", {kTokenFloatConstant}, {"1.5e-3f"}, ""},
        {"2.5E+10F", {kTokenFloatConstant}, {"2.5E+10F"}, ""},
        {"1.5f", {kTokenFloatConstant}, {"1.5f"}, ""},
        {"1e", {kTokenFloatConstant}, {"1e"}, badFloat},
        {"1e+x", {kTokenFloatConstant, kTokenIdentifier}, {"1e+", "x"}, badFloat},
        {"1ef", {kTokenFloatConstant, kTokenIdentifier}, {"1e", "f"}, badFloat},
        {"2f", {kTokenIntConstant, kTokenIdentifier}, {"2", "f"}, ""},
        {"1.5.5", {kTokenFloatConstant, kTokenFloatConstant}, {"1.5", ".5"}, ""},
        {"3u2", {kTokenUIntConstant, kTokenIntConstant}, {"3u", "2"}, ""},
        {"a.b", {kTokenIdentifier, kTokenPeriod, kTokenIdentifier}, {"a", "", "b"}, ""},
    };
    for (const NumberCase& c : cases) {
        std::string messages;
        std::vector<Lexed> tokens = Lex(c.text, &messages);
        std::vector<int> kinds = c.kinds;
        kinds.push_back(kTokenEnd);
        std::vector<std::string> texts = c.texts;
        texts.push_back("");
        EXPECT_EQ(Kinds(tokens), kinds) << c.text;
        EXPECT_EQ(Texts(tokens), texts) << c.text;
        EXPECT_EQ(messages, c.message) << c.text;
    }
}

TEST(TokenizerNumbers, MessagesStandAtTheLiteral) {
    std::string messages;
    Lex("x =\n\t018;", &messages);
    EXPECT_EQ(messages, "main.shader(2:5) error: unexpected digit in octal literal.\n");
}

// ---- Operators and single characters ----

struct OperatorCase {
    const char* text;
    int kind;
};

TEST(TokenizerOperators, EveryOperatorText) {
    const OperatorCase cases[] = {
        {"&", 300}, {"^", 301}, {"--", 302}, {"++", 303}, {">=", 304}, {"<<", 305}, {"<=", 306},
        {"==", 307}, {"!=", 308}, {"&&", 309}, {"||", 310}, {">>", 311}, {"|", 312}, {"+=", 313},
        {"&=", 314}, {"/=", 315}, {"<<=", 316}, {"%=", 317}, {"*=", 318}, {"|=", 319}, {">>=", 320},
        {"-=", 321}, {"^=", 322}, {"*", 324}, {":", 325}, {",", 326}, {"-", 327}, {"=", 328},
        {"!", 329}, {"%", 330}, {".", 331}, {"#", 332}, {"+", 333}, {"?", 334}, {";", 335},
        {"/", 336}, {"~", 337}, {"{", 338}, {"[", 339}, {"<", 340}, {"(", 341}, {"}", 342},
        {"]", 343}, {">", 344}, {")", 345},
    };
    for (const OperatorCase& c : cases) {
        std::vector<Lexed> tokens = Lex(c.text);
        ASSERT_EQ(tokens.size(), 2u) << c.text;
        EXPECT_EQ(tokens[0].kind, c.kind) << c.text;
        EXPECT_EQ(tokens[0].text, "") << c.text;
    }
}

TEST(TokenizerOperators, StreamsSplitAtTheLongestOperator) {
    const NumberCase cases[] = {
        {"a+=b", {kTokenIdentifier, kTokenAssignAdd, kTokenIdentifier}, {"a", "", "b"}, ""},
        {"x>>=2", {kTokenIdentifier, kTokenAssignRightShift, kTokenIntConstant}, {"x", "", "2"}, ""},
        {"a+++b", {kTokenIdentifier, kTokenIncreaseOp, kTokenPlus, kTokenIdentifier}, {"a", "", "", "b"}, ""},
        {"<<<", {kTokenLeftShiftOp, kTokenLeftChevron}, {"", ""}, ""},
        {"a-1", {kTokenIdentifier, kTokenDash, kTokenIntConstant}, {"a", "", "1"}, ""},
        {"!==", {kTokenNotEqualOp, kTokenEqual}, {"", ""}, ""},
        {"&&&", {kTokenLogicalAndOp, kTokenAmpersand}, {"", ""}, ""},
    };
    for (const NumberCase& c : cases) {
        std::vector<Lexed> tokens = Lex(c.text);
        std::vector<int> kinds = c.kinds;
        kinds.push_back(kTokenEnd);
        EXPECT_EQ(Kinds(tokens), kinds) << c.text;
    }
}

TEST(TokenizerOperators, OtherCharactersAreTheirByteValue) {
    // Bytes above 127 are kinds 128..255, never negative.
    std::vector<Lexed> tokens = Lex("$ \\ ' \r \x7f \xc3\xa9 `");
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{'$', '\\', '\'', '\r', 0x7f, 0xc3, 0xa9, '`', 0}));
}

TEST(TokenizerOperators, AtSignsAreSkipped) {
    std::vector<Lexed> tokens = Lex("@xa b@");
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(tokens[0].column, 3u);
}

// ---- Strings and the end of the text ----

TEST(TokenizerStrings, LiteralsAndUnterminatedLiterals) {
    std::vector<Lexed> tokens = Lex("\"a/b.inc\" \"\"");
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenStringLiteral, kTokenStringLiteral, 0}));
    EXPECT_EQ(Texts(tokens), (std::vector<std::string>{"a/b.inc", "", ""}));

    // A newline ends it without a closing quote: the kind stays none.
    tokens = Lex("\"abc\nx");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, kTokenNone);
    EXPECT_EQ(tokens[0].text, "abc");
    EXPECT_EQ(tokens[1].text, "x");
    EXPECT_EQ(tokens[1].line, 2u);
    EXPECT_EQ(tokens[1].column, 1u);

    tokens = Lex("\"abc");
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenNone, 0}));
}

TEST(TokenizerStrings, TextEndingInANameIsReadOnce) {
    MessageLog log;
    Tokenizer tokenizer(&log);
    String code("x abc");
    tokenizer.BeginText("f", code, 1, false);
    const char* expected[] = {"x", "abc"};
    for (const char* text : expected) {
        Token token;
        token.Clear();
        tokenizer.NextToken(&token);
        EXPECT_STREQ(token.text, text);
    }
    for (int i = 0; i < 3; i++) {
        Token token;
        token.Clear();
        tokenizer.NextToken(&token);
        EXPECT_EQ(token.kind, kTokenEnd);
        EXPECT_EQ(tokenizer.position, 5);
    }
}

// ---- File markers ----

TEST(TokenizerFileMarkers, MarkersSetFileAndLine) {
    const char* cases[] = {
        "a\n@f \"a/b.inc\" 12\n_x\n",
        "a\n@f \"a/b.inc\" 12   \n_x\n",
        "a\n  @f \"a/b.inc\" 12 extra words\n_x",
    };
    Options reject;
    reject.rejectUnderscore = true;
    for (const char* text : cases) {
        std::string messages;
        std::vector<Lexed> tokens = Lex(text, &messages, reject);
        ASSERT_EQ(tokens.size(), 3u) << text;
        EXPECT_EQ(tokens[1].text, "_x");
        EXPECT_EQ(tokens[1].line, 12u) << text;
        EXPECT_EQ(tokens[1].column, 1u) << text;
        EXPECT_EQ(messages, "a/b.inc(12:1) error: identifiers must not start with an underscore.\n") << text;
    }
}

TEST(TokenizerFileMarkers, IncludedTextAndReturn) {
    // As the preprocessor frames an included file.
    const char* text =
        "float a;\n"
        "@f \"shaders/inc.h\" 1\n"
        "\tint b;\n"
        "@f \"main.shader\" 3\n"
        "c";
    std::vector<Lexed> tokens = Lex(text);
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[3].kind, kTokenInt);
    EXPECT_EQ(tokens[3].line, 1u);
    EXPECT_EQ(tokens[3].column, 5u);
    EXPECT_EQ(tokens[4].text, "b");
    EXPECT_EQ(tokens[4].column, 9u);
    EXPECT_EQ(tokens[6].text, "c");
    EXPECT_EQ(tokens[6].line, 3u);
    EXPECT_EQ(tokens[6].column, 1u);
}

TEST(TokenizerFileMarkers, BrokenMarkersStayOnTheirLine) {
    // A marker cut short by its newline still ends at that newline.
    const char* text = "@f \"x.inc\n y";
    std::vector<Lexed> tokens = Lex(text);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, "y");
    EXPECT_EQ(tokens[0].line, 0u);
    EXPECT_EQ(tokens[0].column, 2u);

    // A huge number is clamped, and later lines do not overflow.
    tokens = Lex("@f \"x\" 99999999999999999999\ny\nz");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].line, 2147483647u);
    EXPECT_EQ(tokens[1].line, 2147483647u);

    // A marker at the very end of the text.
    tokens = Lex("a @f \"x\" 4");
    EXPECT_EQ(Kinds(tokens), (std::vector<int>{kTokenIdentifier, 0}));
}

// ---- Keyword tables ----

TEST(KeywordTables, LanguageAndPreprocessorContents) {
    const KeywordTable& language = LanguageKeywords();
    ASSERT_EQ(language.Count(), 47);
    EXPECT_STREQ(language.entries[0].name.c_str(), "bool");
    EXPECT_STREQ(language.entries[16].name.c_str(), "void");
    EXPECT_STREQ(language.entries[17].name.c_str(), "break");
    EXPECT_STREQ(language.entries[46].name.c_str(), "viewport_dimensions");
    int reserved = 0;
    for (const KeywordEntry& entry : language.entries) reserved += entry.kind == kTokenReserved;
    EXPECT_EQ(reserved, 17);

    const KeywordTable& preprocessor = PreprocessorKeywords();
    ASSERT_EQ(preprocessor.Count(), 7);
    const OperatorCase words[] = {{"define", 288}, {"elif", 289}, {"else", 290}, {"endif", 291},
                                  {"if", 292}, {"include", 293}, {"defined", 323}};
    for (int i = 0; i < 7; i++) {
        EXPECT_STREQ(preprocessor.entries[i].name.c_str(), words[i].text);
        EXPECT_EQ(preprocessor.Find(words[i].text), words[i].kind);
    }
    EXPECT_EQ(preprocessor.Find("int"), 0);
}

TEST(KeywordTables, FindOrAddAppendsOnceWithKindZero) {
    KeywordTable table;
    *table.FindOrAdd("one") = 5;
    EXPECT_EQ(*table.FindOrAdd("two"), 0);
    EXPECT_EQ(*table.FindOrAdd("one"), 5);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Find("One"), 0);
}

}  // namespace
}  // namespace ShaderTool
