#include "engine/shader_compiler/preprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shader_compiler/tokenizer.h"
#include "tests/engine/data/file_system_test_support.h"

using namespace ShaderTool;

namespace {

class PreprocessorTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        fs_test::MakeDirectories(res + "/shaders/a");
    }

    // Runs on code given as the file "res://shaders/a/main.shader".
    bool Run(const std::string& code, uint32_t target = kTargetGLSL21, const std::vector<std::string>& extra = {},
             int32_t stage = kStageVertex, bool listOnly = false) {
        ShaderSource source;
        source.file = "res://shaders/a/main.shader";
        source.code = code.c_str();
        source.line = 1;
        source.stage = stage;
        Array<String> definitions;
        for (const std::string& item : extra) definitions.Add(String(item.c_str()));
        log_.Clear();
        return preprocessor_.Run(&description_, target, source, definitions, listOnly);
    }

    void Write(const std::string& name, const std::string& content) { fs_test::WriteNative(res + "/" + name, content); }

    std::string Output() const { return preprocessor_.output.c_str(); }
    std::string Log() const { return log_.text.c_str(); }

    MessageLog log_;
    ShaderDescription description_;
    Preprocessor preprocessor_{&log_};
};

// ---------------------------------------------------------------------------------------
// "#if" expressions: the branch taken and the message given.

struct ExpressionCase {
    const char* expression;
    const char* taken;    // "yes", "no", or "" when the parse fails
    const char* message;  // a text the log holds, or "" for an empty log
};

TEST_F(PreprocessorTest, IfExpressions) {
    description_.vertexInputs.Add(VertexInputVariable{"position", kVertexPosition, {}});
    const ExpressionCase cases[] = {
        {"1 + 2 * 3 == 7", "yes", ""},
        {"(1 + 2) * 3 == 7", "no", ""},
        {"7 / 2 == 3", "yes", ""},
        {"7 / 2.0 == 3.5", "yes", ""},
        {"5 / 0 == 0", "yes", ""},
        {"-2147483647 - 1 == -2147483647 - 1 && (0 - 2147483647 - 1) / -1 < 0", "yes", ""},
        {"1 < 1.5", "yes", ""},
        {"!0.0", "yes", ""},
        {"3 - 1 - 1", "yes", ""},
        {"defined(FOO)", "no", ""},
        {"defined FOO", "", "syntax error"},
        {"_PI > 3", "no", ""},
        {"0x10", "yes", ""},
        {"0x10 == 16 && 0XfF == 255 && 0x7FFFFFFF == 2147483647", "yes", ""},
        {"0xFFFFFFFF == -1 && 0x123456789 == -1", "yes", ""},
        {"0x0", "no", ""},
        {"true", "yes", ""},
        {"false", "no", ""},
        {"true == 1 && false == 0 && !false", "yes", ""},
        {"TRUE", "no", ""},
        {"TRUE_NAME", "yes", ""},
        {"010 == 10", "yes", ""},
        {"99999999999 == 2147483647", "yes", ""},
        {"1u", "", "syntax error"},
        {"5 % 2", "", "syntax error"},
        {"", "", "syntax error"},
        {"\"text\"", "", "syntax error"},
        {"NAME", "no", "expression evaluating to a string literal is not allowed."},
        {"_TARGET == _TARGET_GLSL21 && _TARGET_GROUP == _TARGET_GLSL", "yes", ""},
        {"_IS_ARRAY_NODE_DEFINED(\"vertex_input\", \"position\")", "yes", ""},
        {"_IS_ARRAY_NODE_DEFINED(\"vertex_input\", \"normal\")", "no", ""},
        {"_IS_ARRAY_NODE_DEFINED(\"images\", \"position\")", "no", "(1:5) error: invalid array name."},
        {"_IS_ARRAY_NODE_DEFINED(\"vertex_input\")", "no", "invalid arguments."},
        {"OTHER(1)", "no", "undeclared function-like macro 'OTHER'."},
    };
    for (const ExpressionCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string code = std::string("#if ") + c.expression + "\nyes\n#else\nno\n#endif\n";
        const bool ok = Run(code, kTargetGLSL21, {"NAME", "\"x\"", "TRUE_NAME", "true"});
        if (*c.taken) {
            EXPECT_EQ(ok, *c.message == 0);
            EXPECT_NE(Output().find(c.taken), std::string::npos) << Output();
            EXPECT_EQ(Output().find(std::string(c.taken) == "yes" ? "no" : "yes"), std::string::npos) << Output();
        } else {
            EXPECT_FALSE(ok);
        }
        if (*c.message) {
            EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        } else {
            EXPECT_EQ(Log(), "");
        }
    }
}

TEST_F(PreprocessorTest, DefinedSeesOnlyEarlierDefines) {
    EXPECT_TRUE(Run("#if defined(FOO)\na\n#endif\n#define FOO\n#if defined(FOO)\nb\n#endif\n"));
    EXPECT_EQ(Output(), "\n\n\n\n\nb\n\n");
}

TEST_F(PreprocessorTest, TargetGroupsOfPssl) {
    EXPECT_TRUE(Run("#if _TARGET_GROUP == 128 && _TARGET_PSSL == 128\nyes\n#endif\n", kTargetPSSL));
    EXPECT_EQ(Output(), "\nyes\n\n");
}

// A value that "%f" would lose is written with enough digits to survive.
TEST_F(PreprocessorTest, FloatMacrosKeepTheirValue) {
    EXPECT_TRUE(Run("a = SMALL; b = HALF; c = THIRD;\n", kTargetGLSL21, {"SMALL", "1e-7", "HALF", "0.5", "THIRD", ".3333333"}));
    std::string output = Output();
    EXPECT_NE(output.find("b = 0.500000;"), std::string::npos) << output;
    size_t a = output.find("a = ") + 4;
    EXPECT_FLOAT_EQ(strtof(output.c_str() + a, nullptr), 1e-7f) << output;
    size_t c = output.find("c = ") + 4;
    EXPECT_EQ(strtof(output.c_str() + c, nullptr), strtof(".3333333", nullptr)) << output;
}

// ---------------------------------------------------------------------------------------
// Conditionals, defines and lines: the output and the message.

struct SourceCase {
    const char* name;
    std::string code;
    bool ok;
    std::string output;
    const char* message;  // "" for an empty log
};

TEST_F(PreprocessorTest, Sources) {
    const std::string eightIfs = "#if 1\n#if 1\n#if 1\n#if 1\n#if 1\n#if 1\n#if 1\n#if 1\nx\n";
    const SourceCase cases[] = {
        {"ten lines", "a\nb\n\nd\n  e\nf\ng\nh\ni\nj\n", true, "a\nb\n\nd\n  e\nf\ng\nh\ni\nj\n", ""},
        {"elif branch", "#if 0\na\n#elif 1\nb\n#else\nc\n#endif\n", true, "\n\n\nb\n\n\n\n", ""},
        {"first branch only", "#if 1\na\n#elif 1\nb\n#endif\n", true, "\na\n\n\n\n", ""},
        {"else nested in dropped", "#if 0\n#if 1\na\n#else\nb\n#endif\n#endif\n", true, "\n\n\n\n\n\n\n", ""},
        {"last line without newline", "a\nb", true, "a\nb", ""},
        {"endif without newline", "#if 1\nx\n#endif", true, "\nx\n\n", ""},
        {"seven levels", eightIfs.substr(6) + "#endif\n#endif\n#endif\n#endif\n#endif\n#endif\n#endif\n", true,
         "\n\n\n\n\n\n\nx\n\n\n\n\n\n\n\n", ""},
        {"eight levels", eightIfs, false, "", "main.shader(8:2) error: too many nested if directives."},
        {"missing endif", "#if 1\nx\n", true, "\nx\n", "expected endif directive."},
        {"stray endif", "#endif\n", false, "\n", "(1:2) error: unexpected endif directive."},
        {"stray else", "#else\n", false, "\n", "unexpected else directive."},
        {"stray elif", "#elif 1\n", false, "\n", "unexpected elif directive."},
        {"underscore in dropped branch", "#if 0\n#define _X 1\n#define X 1\n#endif\nX\n", false, "",
         "(2:9) error: identifiers must not start with an underscore."},
        {"define in dropped branch", "#if 0\n#define X 1\n#endif\nX\n", true, "\n\n\nX\n", ""},
        {"redefinition keeps first", "#define X 1\n#define X 2\nX\n", false, "", "redefinition of 'X'."},
        {"predefined name", "#define _PI 3\n", false, "", "identifiers must not start with an underscore."},
        {"PI allowed", "#define PI 3\nPI\n", true, "\n3\n", ""},
        {"undefined name is 0", "#define A B\nA\n", true, "\n0\n", ""},
        {"define from define", "#define N 3\n#define M N*2\nM\n", true, "\n\n6\n", ""},
        {"define string", "#define S \"a b\"\nS\n", true, "\n\"a b\"\n", ""},
        {"define without name", "#define\n", false, "", "syntax error"},
        {"pi in code", "float x = _PI; MY_PI _PIx\n", true, "float x = 3.1415926536f; MY_PI _PIx\n", ""},
        {"string literals and markers stay", "#define lib 1\nlib \"lib\" @f \"a/lib\" 3\n", true,
         "\n1 \"lib\" @f \"a/lib\" 3\n", ""},
        {"numbers keep their letters", "#define e5 7\n#define f 8\n1.e5 1e-5 2f 0x1f .5f e5 f\n", true,
         "\n\n1.e5 1e-5 2f 0x1f .5f 7 8\n", ""},
        {"directive on two lines", "#if 1 +\n1\n#endif\n", false, "", "syntax error"},
        {"deep parentheses", "#if " + std::string(5000, '(') + "\n", false, "", "(2:1) error: syntax error"},
        {"too deep parentheses", "#if " + std::string(10001, '(') + "\n", false, "", "memory exhausted"},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.code), c.ok);
        if (c.ok || !c.output.empty()) {
            EXPECT_EQ(Output(), c.output);
        }
        if (*c.message) {
            EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        } else {
            EXPECT_EQ(Log(), "");
        }
    }
}

// ---------------------------------------------------------------------------------------
// Macros handed in from outside: additional definitions and Shader XML definitions.

struct AdditionalCase {
    std::vector<std::string> pair;
    const char* output;   // of the code "X\n"; null when the pair is refused
};

TEST_F(PreprocessorTest, AdditionalDefinitions) {
    const AdditionalCase cases[] = {
        {{"X", "1"}, "1\n"},
        {{"X", "\"on\""}, "\"on\"\n"},
        {{"X", "HALF"}, "0\n"},  // a name without a macro gives the int 0
        {{"X", "0x1F"}, "31\n"},
        {{"X", "true"}, "1\n"},
        {{"X", "false"}, "0\n"},
        {{"_A", "1"}, nullptr},
        {{"A-B", "1"}, nullptr},
        {{"", "1"}, nullptr},
        {{"X", "-1"}, nullptr},
        {{"X", "_PI"}, nullptr},
    };
    for (const AdditionalCase& c : cases) {
        SCOPED_TRACE(c.pair[0] + "=" + c.pair[1]);
        const bool ok = Run("X\n", kTargetGLSL21, c.pair);
        if (!c.output) {
            EXPECT_FALSE(ok);
            EXPECT_NE(Log().find("Error: invalid additional preprocessor definition '" + c.pair[0] + "=" + c.pair[1] +
                                 "' specified.\n"),
                      std::string::npos)
                << Log();
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(Output(), c.output);
        }
    }
}

TEST_F(PreprocessorTest, DescriptionDefinitionsAndRayFlags) {
    description_.definitions.Add(Definition{"SCALE", "0.5", kDefinitionFloatLiteral});
    description_.definitions.Add(Definition{"COUNT", "12", kDefinitionIntLiteral});
    description_.definitions.Add(Definition{"LONG", std::string(200, 'y').c_str(), kDefinitionOther});
    EXPECT_FALSE(Run("SCALE COUNT RAY_FLAGS_OPAQUE\n", kTargetGLSL21, {}, kStageRayGeneration));
    EXPECT_NE(Log().find("Error: value of definition 'LONG' is longer than 127 characters and was cut.\n"),
              std::string::npos);
    ASSERT_NE(preprocessor_.FindMacro("LONG"), nullptr);
    EXPECT_EQ(strlen(preprocessor_.FindMacro("LONG")->value.text), 127u);

    description_.definitions.RemoveAt(2);
    EXPECT_TRUE(Run("SCALE COUNT RAY_FLAGS_OPAQUE\n", kTargetGLSL21, {}, kStageRayGeneration));
    EXPECT_EQ(Output(), "0.500000 12 1\n");
    EXPECT_TRUE(Run("RAY_FLAGS_OPAQUE\n", kTargetGLSL21, {}, kStagePixel));
    EXPECT_EQ(Output(), "RAY_FLAGS_OPAQUE\n");

    // Boolean and hexadecimal literals keep their values.
    description_.definitions.Add(Definition{"ON", "true", kDefinitionBoolLiteral});
    description_.definitions.Add(Definition{"OFF", "false", kDefinitionBoolLiteral});
    description_.definitions.Add(Definition{"MASK", "0xFF", kDefinitionIntLiteral});
    EXPECT_TRUE(Run("ON OFF MASK\n", kTargetGLSL21, {}, kStagePixel));
    EXPECT_EQ(Output(), "1 0 255\n");
}

TEST_F(PreprocessorTest, TracksNewestModificationTime) {
    Write("shaders/a/lib.inc", "x\n");
    description_.modificationTime = 5;
    preprocessor_.trackModificationTimes = 1;
    EXPECT_TRUE(Run("#include \"lib.inc\"\n"));
    EXPECT_GT(preprocessor_.newestModificationTime, 1000000);
    preprocessor_.trackModificationTimes = 0;
    preprocessor_.newestModificationTime = 0;
    EXPECT_TRUE(Run("#include \"lib.inc\"\n"));
    EXPECT_EQ(preprocessor_.newestModificationTime, 0);
}

TEST_F(PreprocessorTest, ListOnlyWritesEveryMacro) {
    EXPECT_TRUE(Run("#define X 1\n", kTargetESSL20, {"USE_FOG", "1"}, kStageVertex, true));
    EXPECT_NE(Log().find("_TARGET                              _TARGET_ESSL20\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("USE_FOG                              1\n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("X  "), std::string::npos);
    EXPECT_EQ(log_.hasErrors, 0);
    EXPECT_EQ(log_.hasMessages, 1);
}

// ---------------------------------------------------------------------------------------
// Includes.

// Reads the output as the language parser would; the file and line of the first token
// with that text.
std::string WhereIs(const std::string& output, const char* word) {
    MessageLog log;
    Tokenizer tokenizer(&log);
    String code(output.c_str());
    tokenizer.BeginText("res://shaders/a/main.shader", code, 1, false);
    for (;;) {
        Token token;
        token.Clear();
        tokenizer.NextToken(&token);
        if (token.kind == kTokenEnd) return "";
        if (std::string(token.text) == word) {
            return std::string(tokenizer.fileName.c_str()) + ":" + std::to_string(token.line);
        }
    }
}

TEST_F(PreprocessorTest, IncludesAreRelativeAndMarked) {
    Write("shaders/a/lib.inc", "one\ntwo\nthree\n");
    Write("shaders/up.inc", "#include \"a/lib.inc\"\nup\n");
    EXPECT_TRUE(Run("first\n#include \"lib.inc\"\nafter\n#include \"../up.inc\"\nlast\n")) << Log();
    const std::string output = Output();
    EXPECT_EQ(WhereIs(output, "first"), "res://shaders/a/main.shader:1");
    EXPECT_EQ(WhereIs(output, "two"), "res://shaders/a/lib.inc:2");
    EXPECT_EQ(WhereIs(output, "after"), "res://shaders/a/main.shader:3");
    EXPECT_EQ(WhereIs(output, "up"), "res://shaders/up.inc:2");
    EXPECT_EQ(WhereIs(output, "last"), "res://shaders/a/main.shader:5");
}

TEST_F(PreprocessorTest, IncludeByMacroAndFaults) {
    Write("shaders/a/lib.inc", "inside\n");
    EXPECT_TRUE(Run("#define F \"lib.inc\"\n#include F\n")) << Log();
    EXPECT_EQ(WhereIs(Output(), "inside"), "res://shaders/a/lib.inc:1");

    EXPECT_FALSE(Run("#define N 3\n#include N\n"));
    EXPECT_NE(Log().find("(2:2) error: expression must evaluate to a string literal."), std::string::npos) << Log();

    EXPECT_FALSE(Run("#include \"missing.inc\"\nnext\n"));
    EXPECT_NE(Log().find("main.shader(1:2) error: include file was not found."), std::string::npos) << Log();

    EXPECT_TRUE(Run("#if 0\n#include \"missing.inc\"\n#endif\n"));
    EXPECT_EQ(Output(), "\n\n\n");
}

// Files that include themselves or each other, and long chains, end with a message.
TEST_F(PreprocessorTest, IncludeCyclesAndDepthAreCapped) {
    Write("shaders/a/self.inc", "#include \"self.inc\"\n");
    EXPECT_FALSE(Run("#include \"self.inc\"\n"));
    EXPECT_NE(Log().find("res://shaders/a/self.inc(1:2) error: include file is already being included."),
              std::string::npos)
        << Log();

    Write("shaders/a/ping.inc", "#include \"pong.inc\"\n");
    Write("shaders/a/pong.inc", "#include \"ping.inc\"\n");
    EXPECT_FALSE(Run("#include \"ping.inc\"\n"));
    EXPECT_NE(Log().find("include file is already being included."), std::string::npos) << Log();

    for (int i = 0; i < 40; i++) {
        Write("shaders/a/chain" + std::to_string(i) + ".inc", "#include \"chain" + std::to_string(i + 1) + ".inc\"\n");
    }
    EXPECT_FALSE(Run("#include \"chain0.inc\"\n"));
    EXPECT_NE(Log().find("res://shaders/a/chain31.inc(1:2) error: too many nested include files (maximum is 32)."),
              std::string::npos)
        << Log();

    // Files that include the next one twice: the count of included files is capped.
    for (int i = 0; i < 11; i++) {
        const std::string next = "#include \"tree" + std::to_string(i + 1) + ".inc\"\n";
        Write("shaders/a/tree" + std::to_string(i) + ".inc", next + next);
    }
    Write("shaders/a/tree11.inc", "leaf\n");
    EXPECT_FALSE(Run("#include \"tree0.inc\"\n"));
    EXPECT_NE(Log().find("error: too many include files (maximum is 1024)."), std::string::npos);

    Write("shaders/a/big.inc", std::string(Preprocessor::kMaxTextLength, 'x'));
    EXPECT_FALSE(Run("#include \"big.inc\"\nafter\n"));
    EXPECT_NE(Log().find("main.shader(1:2) error: included text is too long (maximum is 1048576 characters)."),
              std::string::npos);
    EXPECT_EQ(WhereIs(Output(), "after"), "res://shaders/a/main.shader:2");  // the file counts as empty

    // The same file twice in a row is no cycle.
    Write("shaders/a/lib.inc", "x\n");
    EXPECT_TRUE(Run("#include \"lib.inc\"\n#include \"lib.inc\"\n")) << Log();
}

TEST(ResolveParentDirectories, RemovesDirectoryStepPairs) {
    const std::pair<const char*, const char*> cases[] = {
        {"shaders/a/../lib.inc", "shaders/lib.inc"},
        {"a/b/../../c", "c"},
        {"../x", "../x"},
        {"a/../../x", "../x"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_STREQ(ResolveParentDirectories(c.first).c_str(), c.second) << c.first;
}

}  // namespace
