// Tests of the script limits: runaway scripts end with a run-time error that names the
// limit and the script line, the machine stays usable, and the memory count is exact.
#include "framework/script/script_watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "framework/script/script_compiler.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

namespace {

bool developer_mode = false;
bool IsDeveloperMode() { return developer_mode; }

SQInteger NativeRequestStop(HSQUIRRELVM) {
    ScriptWatchdog::RequestStop();
    return 0;
}

SQInteger NativeSleep(HSQUIRRELVM vm) {
    SQInteger milliseconds = 0;
    sq_getinteger(vm, 2, &milliseconds);
    usleep((useconds_t)milliseconds * 1000);
    return 0;
}

class ScriptWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, IsDeveloperMode);
        developer_mode = false;
        SquirrelManager::Instance().AddFunction("RequestStop", NativeRequestStop, "void", "", "");
        SquirrelManager::Instance().AddFunction("SleepMs", NativeSleep, "void", "int milliseconds", "");
        SquirrelManager::Instance().SetErrorPopups(false);
    }
    void TearDown() override {
        ScriptWatchdog::SetLimits(ScriptWatchdog::DefaultLimits());
        ScriptWatchdog::ClearStopRequest();
        ScriptCompiler::ClearLineMaps();
        ScriptWatchdog::SetStartingUp(false);
        SquirrelManager::Instance().Shutdown();
        SquirrelManager::Instance().ClearRunTimeErrors();
        SquirrelManager::Instance().SetErrorPopups(true);
    }

    test_support::TestEngine engine_;
};

TEST_F(ScriptWatchdogTest, RunawayScriptsEndWithAnErrorAtTheirLine) {
    const ScriptLimits defaults = ScriptWatchdog::DefaultLimits();
    struct Case {
        const char* name;
        ScriptLimits limits;
        const char* script;
        const char* error;
        int line;
    } cases[] = {
        {"endless loop", {0.2, defaults.call_depth, defaults.memory_bytes},
         "local i = 0;\nwhile (true) {\n  i++;\n}\n", "script ran longer than 0.2 seconds", 3},
        {"endless recursion", {0.0, 200, defaults.memory_bytes},
         "function f(n) {\n  return 1 + f(n + 1);\n}\nf(0);\n", "stack overflow", 2},
        {"growing array", {0.0, defaults.call_depth, size_t(32) << 20},
         "local a = [];\nwhile (true) {\n  a.append(array(10000, 0));\n}\n", "out of memory", 3},
        {"doubling string", {0.0, defaults.call_depth, size_t(32) << 20},
         "local s = \"x\";\nwhile (true) {\n  s = s + s;\n}\n", "out of memory", 3},
        {"stop request", {0.0, defaults.call_depth, defaults.memory_bytes},
         "RequestStop();\nwhile (true) {\n  local x = 1;\n}\n", "script stopped: the program is quitting", 2},
        {"caught and still stopped", {0.2, defaults.call_depth, defaults.memory_bytes},
         "try {\n  while (true) {\n    local x = 1;\n  }\n} catch (e) {\n  caught <- e;\n}\nwhile (true) {\n  local y = 2;\n}\n",
         "script ran longer than 0.2 seconds", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptWatchdog::SetLimits(c.limits);
        ScriptWatchdog::ClearStopRequest();
        SquirrelManager& manager = SquirrelManager::Instance();
        HSQUIRRELVM vm = manager.CreateVM("runaway");
        manager.ExecString(vm, c.script);
        ASSERT_EQ(1, manager.GetRunTimeErrorCount());
        const ScriptErrorRecord* record = manager.GetRunTimeError(0);
        const std::string expected = std::string("Squirrel run-time error: ") + c.error + "\n\nStack trace:\n[1]: ";
        EXPECT_EQ(0u, std::string(record->message.c_str()).rfind(expected, 0)) << record->message.c_str();
        EXPECT_EQ(c.line, record->line);
        EXPECT_STREQ(c.script, record->source.c_str());
        EXPECT_EQ(1, sq_gettop(vm)) << "the machine's stack holds its root table again";
        ScriptWatchdog::ClearStopRequest();
        EXPECT_LT(ScriptWatchdog::GetMemoryInUse(), c.limits.memory_bytes) << "the script's memory was freed";
        manager.ExecString(vm, "after <- 6 * 7;");
        EXPECT_EQ("integer 42", script_test::DescribeGlobal(vm, "after")) << "the machine goes on";
        manager.DestroyVM(vm);
        manager.ClearRunTimeErrors();
    }
}

// Loops whose rounds stay on one line (or have no statement at all) meet the same limits,
// however the loop is written.
TEST_F(ScriptWatchdogTest, LoopsWithoutALineChangeMeetTheLimits) {
    const ScriptLimits defaults = ScriptWatchdog::DefaultLimits();
    const ScriptLimits timed = {0.2, defaults.call_depth, defaults.memory_bytes};
    const ScriptLimits small_memory = {0.0, defaults.call_depth, size_t(32) << 20};
    struct Case {
        const char* name;
        ScriptLimits limits;
        const char* script;
        const char* error;
        int line;
        const char* source;  // null: the script itself
    } cases[] = {
        {"while on one line", timed, "local i = 0; while (true) { i++; }", "script ran longer than 0.2 seconds", 1, nullptr},
        {"while with an empty body over lines", timed, "local i = 0;\nwhile (true) {\n}\n",
         "script ran longer than 0.2 seconds", 2, nullptr},
        {"while with an empty statement", timed, "while (true);", "script ran longer than 0.2 seconds", 1, nullptr},
        {"do-while on one line", timed, "local i = 0; do { i++; } while (true)", "script ran longer than 0.2 seconds",
         1, nullptr},
        {"for on one line", timed, "for (local i = 0; ; i++) {}", "script ran longer than 0.2 seconds", 1, nullptr},
        {"foreach inside while", timed, "while (true) foreach (x in [1, 2]) {}", "script ran longer than 0.2 seconds",
         1, nullptr},
        {"header with a comment and a string", timed, "while (\")\" != \"(\" /* ) */) { }",
         "script ran longer than 0.2 seconds", 1, nullptr},
        {"loop on the third line", timed, "local a = 1;\nlocal b = 2;\nwhile (a < b) { a = 1; }",
         "script ran longer than 0.2 seconds", 3, nullptr},
        {"stop request", defaults, "RequestStop(); while (true) {}", "script stopped: the program is quitting", 1, nullptr},
        {"growing array", small_memory, "local a = []; while (true) a.append(array(100000, 1));", "out of memory", 1, nullptr},
        {"doubling string", small_memory, "local s = \"x\"; while (true) s += s;", "out of memory", 1, nullptr},
        {"compiled by the script", timed, "compilestring(\"while (true) {}\", \"inner\")();",
         "script ran longer than 0.2 seconds", 1, "inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptWatchdog::SetLimits(c.limits);
        ScriptWatchdog::ClearStopRequest();
        SquirrelManager& manager = SquirrelManager::Instance();
        HSQUIRRELVM vm = manager.CreateVM("one line");
        manager.ExecString(vm, c.script);
        ASSERT_EQ(1, manager.GetRunTimeErrorCount());
        const ScriptErrorRecord* record = manager.GetRunTimeError(0);
        const std::string expected = std::string("Squirrel run-time error: ") + c.error + "\n\nStack trace:\n[1]: ";
        EXPECT_EQ(0u, std::string(record->message.c_str()).rfind(expected, 0)) << record->message.c_str();
        EXPECT_EQ(c.line, record->line);
        EXPECT_STREQ(c.source ? c.source : c.script, record->source.c_str());
        EXPECT_EQ(1, sq_gettop(vm));
        ScriptWatchdog::ClearStopRequest();
        manager.ExecString(vm, "after <- 6 * 7;");
        EXPECT_EQ("integer 42", script_test::DescribeGlobal(vm, "after")) << "the machine goes on";
        manager.DestroyVM(vm);
        manager.ClearRunTimeErrors();
    }
}

// Moving loop bodies to lines of their own changes nothing a script does or reports: the
// results, and the lines and columns of errors, are those of the text.
TEST_F(ScriptWatchdogTest, LoopsOnOneLineRunAsWrittenAndReportTheirOwnLines) {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.SetErrorPopups(false);
    struct Case {
        const char* script;
        const char* global;  // the global the script sets, and what it holds after
        const char* value;
    } runs[] = {
        {"local n = 0; for (local i = 0; i < 10; i++) n += i; sum <- n;", "sum", "integer 45"},
        {"local n = 0; do { n++; } while (n < 5); done <- n;", "done", "integer 5"},
        {"local n = 0; do n++ while (n < 4); done <- n;", "done", "integer 4"},
        {"local n = 0; do do n++ while (n % 2) while (n < 6); done <- n;", "done", "integer 6"},
        {"local t = \"\"; foreach (c in [\"a\", \"b\"]) { t += c; } joined <- t;", "joined", "string ab"},
        {"text <- \"while (x) { } for (;;) do\";", "text", "string while (x) { } for (;;) do"},
        {"text <- @\"while (1)\n{ \"\"q\"\" }\";", "text", "string while (1)\n{ \"q\" }"},
        {"local n = 0; while (n < 3) /* ) */ n++; // while (true) {}\ncount <- n;", "count", "integer 3"},
    };
    for (const Case& c : runs) {
        SCOPED_TRACE(c.script);
        HSQUIRRELVM vm = manager.CreateVM("as written");
        manager.ExecString(vm, c.script);
        EXPECT_EQ(0, manager.GetRunTimeErrorCount());
        EXPECT_EQ(c.value, script_test::DescribeGlobal(vm, c.global));
        manager.DestroyVM(vm);
    }

    HSQUIRRELVM vm = manager.CreateVM("errors");
    manager.ExecString(vm, "local i = 0; while (i < 2) i++; local x = null;\nwhile (i > 0) { i--; }\nx.f();\n");
    ASSERT_EQ(1, manager.GetRunTimeErrorCount());
    EXPECT_EQ(3, manager.GetRunTimeError(0)->line);
    EXPECT_NE(std::string::npos, std::string(manager.GetRunTimeError(0)->message.c_str()).find("line [3]"))
        << manager.GetRunTimeError(0)->message.c_str();
    manager.ClearRunTimeErrors();
    manager.ClearCompileErrors();
    manager.CompileString(vm, "while (true) { local a = 1; }\nwhile (true) { local = 2; }\n");
    ASSERT_EQ(1, manager.GetCompileErrorCount());
    EXPECT_EQ(2, manager.GetCompileError(0)->line);
    // Code right after the closing `while` of a `do` is refused as written: that `while` is no
    // loop header, so nothing is moved to a line of its own after it.
    manager.ClearCompileErrors();
    manager.CompileString(vm, "local n = 0; do { n++; } while (n < 5) done <- n;\n");
    EXPECT_EQ(1, manager.GetCompileErrorCount());
    manager.ClearCompileErrors();
    manager.CompileString(vm, "while (true) { local a = 1; }\nwhile (true) { local = 2; }\n");
    // The column is the text's too: the same error in a block at the same place, with no
    // loop before it, is found at the same column.
    manager.CompileString(vm, "while (true) { local = 2; }\n");
    manager.CompileString(vm, "             { local = 2; }\n");
    ASSERT_EQ(3, manager.GetCompileErrorCount());
    EXPECT_EQ(1, manager.GetCompileError(1)->line);
    EXPECT_EQ(manager.GetCompileError(2)->column, manager.GetCompileError(1)->column);
    manager.ClearCompileErrors();
    manager.DestroyVM(vm);
}

// Sizes a script asks for are checked before the library allocates: a negative one (which
// would crash the library) and one past the memory limit end the script, not the process.
TEST_F(ScriptWatchdogTest, SizesAScriptAsksForAreChecked) {
    ScriptWatchdog::SetLimits({0.0, 100, size_t(32) << 20});
    struct Case {
        const char* script;
        const char* error;  // null: runs
        const char* result;
    } cases[] = {
        {"r <- array(3, 7).len();", nullptr, "integer 3"},
        {"r <- array(2.9).len();", nullptr, "integer 2"},
        {"local a = [1]; a.resize(4, 2); r <- a.len();", nullptr, "integer 4"},
        {"local a = [1, 2, 3]; a.resize(1); r <- a.len();", nullptr, "integer 1"},
        {"r <- array(-1);", "negative size", "<missing>"},
        {"r <- [1].resize(-5);", "negative size", "<missing>"},
        {"r <- array(1 << 40, 0);", "out of memory", "<missing>"},
        {"r <- array(0x7fffffffffffffff);", "out of memory", "<missing>"},
        {"r <- [].resize(3000000);", "out of memory", "<missing>"},
    };
    SquirrelManager& manager = SquirrelManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        HSQUIRRELVM vm = manager.CreateVM("sizes");
        manager.ExecString(vm, c.script);
        EXPECT_EQ(c.error ? 1 : 0, manager.GetRunTimeErrorCount());
        if (c.error && manager.GetRunTimeErrorCount() == 1) {
            const std::string expected = std::string("Squirrel run-time error: ") + c.error + "\n";
            EXPECT_EQ(0u, std::string(manager.GetRunTimeError(0)->message.c_str()).rfind(expected, 0))
                << manager.GetRunTimeError(0)->message.c_str();
        }
        EXPECT_EQ(c.result, script_test::DescribeGlobal(vm, "r"));
        manager.DestroyVM(vm);
        manager.ClearRunTimeErrors();
    }
}

TEST_F(ScriptWatchdogTest, AnEndlessRecursionTraceIsCutAfterAHundredLevels) {
    ScriptWatchdog::SetLimits({0.0, 500, ScriptWatchdog::DefaultLimits().memory_bytes});
    SquirrelManager& manager = SquirrelManager::Instance();
    HSQUIRRELVM vm = manager.CreateVM("deep");
    manager.ExecString(vm, "function f() {\n  return 1 + f();\n}\nf();\n");
    ASSERT_EQ(1, manager.GetRunTimeErrorCount());
    const std::string message = manager.GetRunTimeError(0)->message.c_str();
    EXPECT_NE(std::string::npos, message.find("\n[100]: function [f()] ")) << message;
    EXPECT_EQ(std::string::npos, message.find("\n[101]: ")) << message;
    const size_t more = message.find("\n[...]: ");
    ASSERT_NE(std::string::npos, more) << message;
    EXPECT_EQ(message.size(), message.find(" more levels\n", more) + strlen(" more levels\n")) << "the last line";
    manager.DestroyVM(vm);
}

TEST_F(ScriptWatchdogTest, ACaughtStopIsSeenByTheScript) {
    ScriptWatchdog::SetLimits({0.0, 50, ScriptWatchdog::DefaultLimits().memory_bytes});
    SquirrelManager& manager = SquirrelManager::Instance();
    HSQUIRRELVM vm = manager.CreateVM("catch");
    manager.ExecString(vm, "function f() {\n  f();\n}\ntry {\n  f();\n} catch (e) {\n  caught <- e;\n}\n");
    EXPECT_EQ("string stack overflow", script_test::DescribeGlobal(vm, "caught"));
    EXPECT_EQ(0, manager.GetRunTimeErrorCount());
    manager.DestroyVM(vm);
}

// After start-up a call begun after the stop request runs (the shutdown's scripts); during
// start-up the stop ends it at its first line.
TEST_F(ScriptWatchdogTest, CallsBegunAfterTheStopRequestRunOnceStartUpIsOver) {
    struct Case {
        bool starting_up;
        const char* done;
        int errors;
    } cases[] = {{false, "integer 4950", 0}, {true, "<missing>", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starting_up);
        SquirrelManager& manager = SquirrelManager::Instance();
        HSQUIRRELVM vm = manager.CreateVM("after stop");
        ScriptWatchdog::SetStartingUp(c.starting_up);
        ScriptWatchdog::RequestStop();
        manager.ExecString(vm, "local n = 0;\nfor (local i = 0; i < 100; i++) {\n  n += i;\n}\ndone <- n;\n");
        EXPECT_EQ(c.done, script_test::DescribeGlobal(vm, "done"));
        ASSERT_EQ(c.errors, manager.GetRunTimeErrorCount());
        if (c.errors > 0) {
            const std::string message = manager.GetRunTimeError(0)->message.c_str();
            EXPECT_NE(std::string::npos, message.find("script stopped: the program is quitting")) << message;
        }
        manager.DestroyVM(vm);
        manager.ClearRunTimeErrors();
        ScriptWatchdog::ClearStopRequest();
        ScriptWatchdog::SetStartingUp(false);
    }
}

TEST_F(ScriptWatchdogTest, DeveloperModeHasNoTimeLimit) {
    struct Case {
        bool developer;
        const char* done;
    } cases[] = {{false, "<missing>"}, {true, "integer 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.developer);
        developer_mode = c.developer;
        ScriptWatchdog::SetLimits({0.1, 100, ScriptWatchdog::DefaultLimits().memory_bytes});
        SquirrelManager& manager = SquirrelManager::Instance();
        HSQUIRRELVM vm = manager.CreateVM("slow");
        manager.ExecString(vm, "for (local i = 0; i < 25; i++) {\n  SleepMs(20);\n}\ndone <- 1;\n");
        EXPECT_EQ(c.done, script_test::DescribeGlobal(vm, "done"));
        manager.DestroyVM(vm);
        manager.ClearRunTimeErrors();
    }
}

TEST_F(ScriptWatchdogTest, MemoryCountReturnsToItsStartWhenAMachineCloses) {
    const size_t before = ScriptWatchdog::GetMemoryInUse();
    SquirrelManager& manager = SquirrelManager::Instance();
    HSQUIRRELVM vm = manager.CreateVM("count");
    EXPECT_GT(ScriptWatchdog::GetMemoryInUse(), before);
    manager.ExecString(vm, "big <- array(100000, 1);\ntext <- \"abc\" + big.len();\n");
    EXPECT_GT(ScriptWatchdog::GetMemoryInUse(), before + 100000 * 8);
    manager.DestroyVM(vm);
    EXPECT_EQ(before, ScriptWatchdog::GetMemoryInUse());
}

}  // namespace
