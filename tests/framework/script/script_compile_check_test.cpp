// Tests of the child-process compile check: a text on which the scripting library's compiler
// stops the process is refused with the compiler's own message, this process goes on, and
// ordinary texts and ordinary compile errors are treated as before.
#include "framework/script/script_compile_check.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/threading.h"
#include "framework/script/script_compiler.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"
#include "tests/support/sanitizer_build.h"

namespace {

// The library's compiler asserts on an assignment to an expression on a global.
const char* const kStopsTheCompiler = "a <- 5; a-5 = 1;";

class ScriptCompileCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        ScriptCompileCheck::ClearCache();
        SquirrelManager::Instance().SetErrorPopups(true);
    }
    void TearDown() override {
        ScriptCompiler::ClearLineMaps();
        ScriptCompileCheck::ClearCache();
        SquirrelManager::Instance().ClearCompileErrors();
        SquirrelManager::Instance().Shutdown();
    }

    // The message of the last compile error the manager recorded, empty without one.
    static std::string LastCompileError() {
        SquirrelManager& scripts = SquirrelManager::Instance();
        const int count = scripts.GetCompileErrorCount();
        return count > 0 ? std::string(scripts.GetCompileError(count - 1)->message.c_str()) : std::string();
    }

    test_support::TestEngine engine_;
};

TEST_F(ScriptCompileCheckTest, TheCheckTellsTextsThatStopTheCompilerFromOthers) {
    struct Case {
        const char* text;
        bool safe;
    };
    const Case cases[] = {
        {kStopsTheCompiler, false},
        {"local b = 5; b-5 = 1;", true},  // a local: the compiler reports an error of its own
        {"x <- 1; function F() { return x + 1; }", true},
        {"x = = 1", true},  // an ordinary syntax error
        {"", true},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(ScriptCompileCheck::CheckInChild(c.text, strlen(c.text), "case", &message), c.safe) << c.text;
        if (!c.safe) {
            EXPECT_NE(message.find("stopped"), std::string::npos) << message;
            EXPECT_NE(message.find(ScriptCompilerStopWords()), std::string::npos) << "the compiler's own words: " << message;
        } else {
            EXPECT_TRUE(message.empty()) << c.text << ": " << message;
        }
    }
}

TEST_F(ScriptCompileCheckTest, EveryWayInRefusesTheTextAndTheMachineGoesOn) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    // A mod's screen script, reached by a relative name no packaged folder serves.
    script_test::Current().files["ui/ModMenu.nut"] = kStopsTheCompiler;
    HSQUIRRELVM vm = scripts.CreateVM("CompileCheck");
    ASSERT_NE(vm, nullptr);

    struct Way {
        const char* name;
        bool (*run)(SquirrelManager&, HSQUIRRELVM);
        bool result;  // what the call returns: ExecFile says whether the file was found
    };
    const Way ways[] = {
        {"a file", [](SquirrelManager& s, HSQUIRRELVM v) { return s.ExecFile(v, "ui/ModMenu.nut"); }, true},
        {"a console text", [](SquirrelManager& s, HSQUIRRELVM v) { return s.ExecString(v, kStopsTheCompiler); }, false},
        {"the code editor", [](SquirrelManager& s, HSQUIRRELVM v) { return s.CompileString(v, kStopsTheCompiler); }, false},
        {"compilestring",
         [](SquirrelManager& s, HSQUIRRELVM v) {
             return s.ExecString(v, "local f = compilestring(\"a <- 5; a-5 = 1;\"); ok <- 1;");
         },
         false},
    };
    for (const Way& way : ways) {
        scripts.ClearCompileErrors();
        script_test::ClearPopups();
        EXPECT_EQ(way.run(scripts, vm), way.result) << way.name;
        if (std::string(way.name) == "compilestring") continue;  // a run-time error of the calling script
        const std::string error = LastCompileError();
        EXPECT_NE(error.find("refused"), std::string::npos) << way.name << ": " << error;
        EXPECT_NE(error.find(ScriptCompilerStopWords()), std::string::npos) << way.name << ": " << error;
        EXPECT_EQ(script_test::Current().CountPopupsContaining("refused"), 1) << way.name;
    }

    // The machine still compiles and runs what is sound.
    EXPECT_TRUE(scripts.ExecString(vm, "answer <- 6 * 7;"));
    sq_pushroottable(vm);
    sq_pushstring(vm, "answer", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm, -2)));
    EXPECT_EQ(script_test::DescribeValue(vm, -1), "integer 42");
    sq_pop(vm, 2);
}

TEST_F(ScriptCompileCheckTest, AnOrdinaryCompileErrorIsReportedByTheCompilerItself) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("CompileCheck");
    ASSERT_NE(vm, nullptr);
    EXPECT_FALSE(scripts.CompileString(vm, "x = = 1"));
    const std::string error = LastCompileError();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("refused"), std::string::npos) << error;
}

}  // namespace
