// Tests of the native argument readers through a real machine, and of the text
// shortening used by the editors.
#include "framework/script/script_arguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

__attribute__((weak)) void RegisterScriptMathHelpers() {}
__attribute__((weak)) void RegisterScriptInclude() {}
__attribute__((weak)) void RegisterCoreScriptAPI() {}
__attribute__((weak)) void RegisterDataScriptAPI() {}

namespace {


SQInteger PushText(HSQUIRRELVM vm, const std::string& text) {
    sq_pushstring(vm, text.c_str(), -1);
    return 1;
}

std::string Text(const char* text) { return text ? text : "(null)"; }

SQInteger IntFloat(HSQUIRRELVM vm) {
    int i;
    float f;
    if (!ScriptArguments(vm).Integer(&i).Float(&f).Strict()) return 0;
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%d %g", i, f);
    return PushText(vm, buffer);
}

SQInteger TextBoolPointer(HSQUIRRELVM vm) {
    const char* text;
    bool flag;
    void* pointer;
    if (!ScriptArguments(vm).String(&text).Bool(&flag).Pointer(&pointer).Strict()) return 0;
    return PushText(vm, Text(text) + " " + (flag ? "true" : "false") + " " + (pointer ? "pointer" : "null"));
}

SQInteger Big(HSQUIRRELVM vm) {
    SQInteger value;
    if (!ScriptArguments(vm).Integer64(&value).Strict("Renamed_Big")) return 0;
    return PushText(vm, std::to_string(value));
}

SQInteger Optionals(HSQUIRRELVM vm) {
    int required, number;
    float real;
    bool flag;
    const char* text;
    if (!ScriptArguments(vm)
             .Integer(&required)
             .OptionalInteger(&number, 7)
             .OptionalFloat(&real, 1.5f)
             .OptionalBool(&flag, true)
             .OptionalString(&text, "def")
             .Strict())
        return 0;
    char buffer[128];
    snprintf(buffer, sizeof(buffer), "%d %d %g %s %s", required, number, real, flag ? "true" : "false", Text(text).c_str());
    return PushText(vm, buffer);
}

SQInteger NameOrNumber(HSQUIRRELVM vm) {
    const char* text;
    int number;
    if (!ScriptArguments(vm).StringOrInteger(&text, &number).Strict()) return 0;
    return PushText(vm, Text(text) + " " + std::to_string(number));
}

SQInteger LenientInt(HSQUIRRELVM vm) {
    int i;
    if (!ScriptArguments(vm).Integer(&i).Lenient()) return 0;
    return PushText(vm, std::to_string(i));
}

SQInteger CountArguments(HSQUIRRELVM vm) {
    sq_pushinteger(vm, ScriptArguments(vm).Count());
    return 1;
}

SQInteger MakePointer(HSQUIRRELVM vm) {
    static int target;
    sq_pushuserpointer(vm, &target);
    return 1;
}

class ScriptArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        SquirrelManager& manager = SquirrelManager::Instance();
        manager.AddFunction("Test_IntFloat", IntFloat, "string", "int i, float f", "");
        manager.AddFunction("Test_TextBoolPointer", TextBoolPointer, "string", "string s, bool b, pointer p", "");
        manager.AddFunction("Test_Big", Big, "string", "integer i", "");
        manager.AddFunction("Test_Optionals", Optionals, "string", "int i, (int n=7), (float f=1.5)", "");
        manager.AddFunction("Test_NameOrNumber", NameOrNumber, "string", "string/integer key", "");
        manager.AddFunction("Test_LenientInt", LenientInt, "string", "int i", "");
        manager.AddFunction("Test_Count", CountArguments, "integer", "...", "");
        manager.AddFunction("Test_MakePointer", MakePointer, "pointer", "", "");
        vm_ = manager.CreateVM("arguments");
        script_test::ClearPopups();
    }

    void TearDown() override { SquirrelManager::Instance().Shutdown(); }

    // Runs "r <- <call>" and gives r as text ("null" when the native returned nothing).
    std::string Run(const std::string& call) {
        std::string script = "r <- " + call + "; r = (r == null) ? \"null\" : r.tostring();";
        SquirrelManager::Instance().ExecString(vm_, script.c_str());
        SQInteger top = sq_gettop(vm_);
        sq_pushroottable(vm_);
        sq_pushstring(vm_, "r", -1);
        std::string result = "<missing>";
        const SQChar* text = nullptr;
        if (SQ_SUCCEEDED(sq_get(vm_, -2)) && SQ_SUCCEEDED(sq_getstring(vm_, -1, &text))) result = text;
        sq_settop(vm_, top);
        return result;
    }

    test_support::TestEngine engine_;
    HSQUIRRELVM vm_ = nullptr;
};

TEST_F(ScriptArgumentsTest, StrictReadsFollowTheGetterRules) {
    struct Case {
        const char* call;
        const char* result;
        int failedArgument;  // 0: no popup
    } cases[] = {
        {"Test_IntFloat(3, 2.5)", "3 2.5", 0},
        {"Test_IntFloat(3, 2)", "3 2", 0},          // an integer where a float is expected
        {"Test_IntFloat(3.9, 1)", "3 1", 0},        // floats truncate
        {"Test_IntFloat(-3.9, 1)", "-3 1", 0},
        {"Test_IntFloat(true, 1)", "1 1", 0},       // booleans read 0 or 1
        {"Test_IntFloat(\"3\", 1)", "null", 1},
        {"Test_IntFloat(3, \"1\")", "null", 2},
        {"Test_IntFloat(\"a\", \"b\")", "null", 1},  // the first failure is named
        {"Test_IntFloat(3, true)", "null", 2},      // the float getter takes no booleans
        {"Test_IntFloat(3)", "null", 2},            // too few arguments
        {"Test_IntFloat()", "null", 1},
        {"Test_IntFloat(3, 4, 5)", "3 4", 0},       // extra arguments are not read
        {"Test_TextBoolPointer(\"x\", true, Test_MakePointer())", "x true pointer", 0},
        {"Test_TextBoolPointer(\"x\", 0, Test_MakePointer())", "x false pointer", 0},
        {"Test_TextBoolPointer(\"x\", -2, Test_MakePointer())", "x true pointer", 0},
        {"Test_TextBoolPointer(\"x\", 1.0, Test_MakePointer())", "null", 2},
        {"Test_TextBoolPointer(5, true, Test_MakePointer())", "null", 1},
        {"Test_TextBoolPointer(\"x\", true, null)", "null", 3},
        {"Test_TextBoolPointer(\"x\", true, 1)", "null", 3},
        {"Test_NameOrNumber(\"key\")", "key 0", 0},
        {"Test_NameOrNumber(12)", "(null) 12", 0},
        {"Test_NameOrNumber(12.7)", "(null) 12", 0},
        {"Test_NameOrNumber(true)", "(null) 1", 0},
        {"Test_NameOrNumber(null)", "null", 1},
        {"Test_NameOrNumber([1])", "null", 1},
    };
    for (const Case& row : cases) {
        script_test::ClearPopups();
        EXPECT_EQ(Run(row.call), row.result) << row.call;
        if (row.failedArgument == 0) {
            EXPECT_TRUE(script_test::Popups().empty()) << row.call;
            continue;
        }
        ASSERT_EQ(script_test::Popups().size(), 1u) << row.call;
        std::string name = std::string(row.call).substr(0, std::string(row.call).find('('));
        std::string expected = "Error reading parameter #" + std::to_string(row.failedArgument) +
                               " for Squirrel function '" + name + "'.\n\nStack trace:\n\n[0]: " + name +
                               " line #-1\n[1]: main line #1\n";
        EXPECT_EQ(script_test::Popups()[0].text, expected) << row.call;
    }
}

TEST_F(ScriptArgumentsTest, StrictReportUsesTheGivenNativeName) {
    EXPECT_EQ(Run("Test_Big(5000000000)"), "5000000000");
    EXPECT_TRUE(script_test::Popups().empty());
    EXPECT_EQ(Run("Test_Big(\"x\")"), "null");
    ASSERT_EQ(script_test::Popups().size(), 1u);
    EXPECT_EQ(script_test::Popups()[0].text.rfind("Error reading parameter #1 for Squirrel function 'Renamed_Big'.", 0), 0u);
}

TEST_F(ScriptArgumentsTest, OptionalArgumentsTakeTheirDefaultWhenMissingOrMistyped) {
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"Test_Optionals(1)", "1 7 1.5 true def"},
        {"Test_Optionals(1, 2, 3.5, false, \"s\")", "1 2 3.5 false s"},
        {"Test_Optionals(1, \"x\", \"y\", \"z\", 4)", "1 7 1.5 true def"},
        {"Test_Optionals(1, 2.9, 4, 0)", "1 2 4 false def"},
        {"Test_Optionals(1, null, null, null, null)", "1 7 1.5 true def"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Run(row.call), row.result) << row.call;
    }
    EXPECT_TRUE(script_test::Popups().empty());
    EXPECT_EQ(Run("Test_Optionals()"), "null");  // the required one is still required
    EXPECT_EQ(script_test::Popups().size(), 1u);
}

TEST_F(ScriptArgumentsTest, LenientReadsFailSilently) {
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"Test_LenientInt(4)", "4"},
        {"Test_LenientInt(\"4\")", "null"},
        {"Test_LenientInt()", "null"},
    };
    for (const Case& row : cases) EXPECT_EQ(Run(row.call), row.result) << row.call;
    EXPECT_TRUE(script_test::Popups().empty());
}

TEST_F(ScriptArgumentsTest, CountIsTheNumberOfScriptArguments) {
    EXPECT_EQ(Run("Test_Count()"), "0");
    EXPECT_EQ(Run("Test_Count(1, \"a\", null)"), "3");
}

TEST(TruncateTextWithEllipsis, KeepsShortOneLineTextsAndMarksTheRest) {
    const std::string marker = "|#00ff00|...|#ffffff|";
    const std::string s46(46, 'a');
    const std::string s47(47, 'b');
    struct Case {
        const char* text;
        int maximum;
        std::string expected;
    } cases[] = {
        {nullptr, 48, ""},
        {"", 48, ""},
        {"abc\ndef", 48, "abc" + marker},
        {s46.c_str(), 48, s46},
        {s47.c_str(), 48, std::string(46, 'b') + marker},
        {"\nabc", 48, "\nabc"},             // a break only at the start keeps a short text whole
        {"\nabc\nd", 48, marker},           // starts with a break: nothing kept
        {"abcdef", 3, "a" + marker},
        {"abcdef", 2, marker},
        {"abcdef", -5, marker},
        {"line one is long\nline two", 8, "line o" + marker},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(std::string(TruncateTextWithEllipsis(row.text, row.maximum).c_str()), row.expected)
            << (row.text ? row.text : "(null)") << " / " << row.maximum;
    }
}

}  // namespace
