// The scripting library compiles and runs scripts that use its standard
// string library, and hands the results back to C++.
// clang-format off
#include <squirrel.h>  // before the standard library headers, which need its types
#include <sqstdaux.h>
#include <sqstdstring.h>
// clang-format on
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

std::string printed;  // what the VM printed or reported

void Print(HSQUIRRELVM, const SQChar* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    printed += line;
}

void CompileError(HSQUIRRELVM, const SQChar* description, const SQChar* source, SQInteger line,
                  SQInteger column) {
    char text[1024];
    snprintf(text, sizeof(text), "%s:%lld:%lld: %s", source, (long long)line, (long long)column,
             description);
    printed += text;
}

class SquirrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        printed.clear();
        vm_ = sq_open(1024);
        ASSERT_NE(nullptr, vm_);
        sq_setprintfunc(vm_, Print, Print);
        sq_pushroottable(vm_);
        ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(vm_)));
        sq_pop(vm_, 1);
        sqstd_seterrorhandlers(vm_);  // runtime errors go to the print function
        sq_setcompilererrorhandler(vm_, CompileError);
    }
    void TearDown() override {
        if (vm_) sq_close(vm_);
    }

    // Compiles and runs the script with the root table as 'this'; leaves the
    // result on the stack. False when compiling or running fails.
    bool Run(const char* script) {
        if (SQ_FAILED(sq_compilebuffer(vm_, script, (SQInteger)strlen(script), "test.nut", SQTrue)))
            return false;
        sq_pushroottable(vm_);
        bool ok = SQ_SUCCEEDED(sq_call(vm_, 1, SQTrue, SQTrue));
        if (!ok) sq_pop(vm_, 1);  // the closure
        return ok;
    }
    // Pops the script's result and its closure.
    void PopResult() { sq_pop(vm_, 2); }

    HSQUIRRELVM vm_ = nullptr;
};

TEST_F(SquirrelTest, StringLibraryResultsReachCpp) {
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"return format(\"%d-%s\", 42, \"ok\")", "42-ok"},
        {"return format(\"%.2f|%5s|%x\", 3.14159, \"ab\", 255)", "3.14|   ab|ff"},
        {"return strip(\"  padded \\t\")", "padded"},
        {"return lstrip(\"  left\") + \"|\" + rstrip(\"right  \")", "left|right"},
        {"return split(\"a,b,,c\", \",\").len().tostring() + split(\"a,b,c\", \",\")[2]", "4c"},
        {"local r = regexp(\"[0-9]+\"); local m = r.search(\"abc123def\");"
         "return \"abc123def\".slice(m.begin, m.end)",
         "123"},
        {"return regexp(\"^[a-z]+$\").match(\"gloom\") ? \"yes\" : \"no\"", "yes"},
        {"local s = \"\"; foreach (i, v in [3, 1, 2]) s += format(\"%d:%d \", i, v); return s",
         "0:3 1:1 2:2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        printed.clear();
        ASSERT_TRUE(Run(c.script)) << printed;
        const SQChar* text = nullptr;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(vm_, -1, &text)));
        EXPECT_STREQ(c.expected, text);
        PopResult();
    }
}

TEST_F(SquirrelTest, IntegersAndFloatsKeepTheirWidth) {
    ASSERT_TRUE(Run("return 1 << 40"));
    SQInteger integer = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(vm_, -1, &integer)));
    EXPECT_EQ(1099511627776LL, (long long)integer);
    PopResult();

    ASSERT_TRUE(Run("return 0.5 + 0.25"));
    SQFloat number = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getfloat(vm_, -1, &number)));
    EXPECT_EQ(0.75, number);
    PopResult();
}

TEST_F(SquirrelTest, PrintGoesThroughTheHostFunction) {
    ASSERT_TRUE(Run("print(format(\"hp=%d\", 7)); return null"));
    EXPECT_EQ("hp=7", printed);
    PopResult();
}

TEST_F(SquirrelTest, ErrorsAreReportedNotThrown) {
    struct Case {
        const char* script;
        const char* message_part;
    } cases[] = {
        {"return (", "test.nut:1:8: expression expected"},
        {"local x = ;", "test.nut:1:11: expression expected"},
        {"throw \"boom\"", "boom"},
        {"return format(\"%d\", \"text\")", "format"},
        {"return undefined_name", "undefined_name"},
    };
    int top = sq_gettop(vm_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        printed.clear();
        EXPECT_FALSE(Run(c.script));
        EXPECT_NE(std::string::npos, printed.find(c.message_part)) << printed;
        EXPECT_EQ(top, sq_gettop(vm_));
    }
}

}  // namespace
