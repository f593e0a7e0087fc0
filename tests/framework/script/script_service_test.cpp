// Tests of the script service the lower framework areas use: the script manager is the one
// installed, a machine made through it runs, calls and reads back, and with no service in
// place every request is answered without a machine.
// clang-format off
#include <squirrel.h>  // before the standard library headers, which need its types
// clang-format on
#include "framework/services/script_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/threading.h"
#include "engine/data/key_value_store.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

namespace {

class ScriptServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
    }
    void TearDown() override {
        SetScriptService(&SquirrelManager::Instance());
        SquirrelManager::Instance().Shutdown();
    }

    test_support::TestEngine engine_;
};

TEST_F(ScriptServiceTest, TheManagerIsTheInstalledService) {
    EXPECT_EQ(&GetScriptService(), static_cast<ScriptService*>(&SquirrelManager::Instance()));
    EXPECT_EQ(GetScriptService().GetMainVM(), SquirrelManager::Instance().GetMainVM());
}

TEST_F(ScriptServiceTest, AMachineOfTheServiceRunsCallsAndReadsBack) {
    ScriptService& scripts = GetScriptService();
    HSQUIRRELVM vm = scripts.CreateVM("ServiceTest");
    ASSERT_NE(vm, nullptr);
    scripts.NewIntegerSlot(vm, "offset", 40);
    scripts.NewStringSlot(vm, "label", "door");
    ASSERT_TRUE(scripts.ExecString(vm,
                                   "seen <- \"\";\n"
                                   "function Note(a, b) { seen = a + \"/\" + b; }\n"
                                   "function Below(a, b) { return a + offset < b; }\n"
                                   "function Describe() { return { name = label, sum = offset + 2 }; }\n"));
    EXPECT_TRUE(scripts.HasFunction(vm, "Note"));
    EXPECT_FALSE(scripts.HasFunction(vm, "Missing"));

    scripts.CallFunctionWithTwoStrings(vm, "Note", "left", "right");
    EXPECT_EQ(script_test::DescribeGlobal(vm, "seen"), "string left/right");
    EXPECT_TRUE(scripts.CallFunctionWithTwoIntegersReturningBool(vm, "Below", 1, 42));
    EXPECT_FALSE(scripts.CallFunctionWithTwoIntegersReturningBool(vm, "Below", 2, 42));

    const SQInteger top = scripts.BeginCall(vm, "Describe");
    ASSERT_TRUE(scripts.CallFunction(vm, 0));
    KeyValueStore store;
    scripts.ReadKeyValueStoreFromTable(&store, vm, true);
    sq_settop(vm, top);
    EXPECT_STREQ(store.GetKeyValueString("name", nullptr), "door");
    EXPECT_FLOAT_EQ(store.GetKeyValueFloat("sum", 0.0f), 42.0f);
    scripts.DestroyVM(vm);
    EXPECT_FALSE(SquirrelManager::Instance().IsVMAlive(vm));
}

TEST_F(ScriptServiceTest, NativeNamesAreTheRegistrysInItsOrder) {
    SquirrelManager& manager = SquirrelManager::Instance();
    const ScriptService& scripts = GetScriptService();
    ASSERT_EQ(scripts.GetFunctionCount(), manager.GetFunctionCount());
    ASSERT_GT(scripts.GetFunctionCount(), 0);
    for (int i = 0; i < scripts.GetFunctionCount(); i++) {
        EXPECT_STREQ(scripts.GetFunctionName(i), manager.GetFunction(i)->name.c_str());
    }
    manager.AddConstant("SERVICE_TEST_CONSTANT", 3, "");
    ASSERT_GT(scripts.GetConstantCount(), 0);
    EXPECT_STREQ(scripts.GetConstantName(scripts.GetConstantCount() - 1), "SERVICE_TEST_CONSTANT");
    EXPECT_EQ(scripts.GetFunctionName(-1), nullptr);
    EXPECT_EQ(scripts.GetFunctionName(scripts.GetFunctionCount()), nullptr);
    EXPECT_EQ(scripts.GetConstantName(scripts.GetConstantCount()), nullptr);
}

// Without a service nothing runs, and a machine made before it went away is left as it was.
TEST_F(ScriptServiceTest, WithoutAServiceNothingRuns) {
    HSQUIRRELVM vm = SquirrelManager::Instance().CreateVM("Earlier");
    ASSERT_NE(vm, nullptr);
    SquirrelManager::Instance().ExecString(vm, "function F(a, b) { touched <- true; return false; }");
    const SQInteger stack = sq_gettop(vm);
    SetScriptService(nullptr);
    ScriptService& none = GetScriptService();
    ASSERT_NE(&none, static_cast<ScriptService*>(&SquirrelManager::Instance()));

    struct Case {
        const char* request;
        std::function<bool()> answered_as_absent;
    };
    const Case cases[] = {
        {"CreateVM", [&] { return none.CreateVM("New") == nullptr; }},
        {"GetMainVM", [&] { return none.GetMainVM() == nullptr; }},
        {"ExecString", [&] { return !none.ExecString(vm, "touched <- true;"); }},
        {"ExecFile", [&] { return !none.ExecFile(vm, "any.nut"); }},
        {"HasFunction", [&] { return !none.HasFunction(vm, "F"); }},
        {"BeginCall", [&] { return none.BeginCall(vm, "F") == stack && none.BeginCall(nullptr, "F") == 0; }},
        {"CallFunction", [&] { return !none.CallFunction(vm, 0); }},
        {"ReturningBool", [&] { return none.CallFunctionWithTwoIntegersReturningBool(vm, "F", 1, 2); }},
        {"Calls", [&] {
             none.CallFunctionWithString(vm, "F", "a");
             none.CallFunctionWithTwoStrings(vm, "F", "a", "b");
             none.CallFunctionWithFloat(vm, "F", 1.0f);
             return true;
         }},
        {"Slots", [&] {
             none.NewIntegerSlot(vm, "touched", 1);
             none.NewStringSlot(vm, "touched", "yes");
             return true;
         }},
        {"ReadTable", [&] {
             KeyValueStore store;
             none.ReadKeyValueStoreFromTable(&store, vm, false);
             return store.FindKeyValue("touched") == nullptr;
         }},
        {"Names", [&] {
             return none.GetFunctionCount() == 0 && none.GetFunctionName(0) == nullptr &&
                    none.GetConstantCount() == 0 && none.GetConstantName(0) == nullptr;
         }},
        {"DestroyVM", [&] {
             none.DestroyVM(vm);
             none.DestroyQueuedVMs();
             none.SetVMOwner(vm, &none);
             return true;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.answered_as_absent()) << c.request;
        EXPECT_EQ(sq_gettop(vm), stack) << c.request;
    }
    EXPECT_EQ(script_test::DescribeGlobal(vm, "touched"), "<missing>");
    EXPECT_TRUE(SquirrelManager::Instance().IsVMAlive(vm));
    EXPECT_EQ(SquirrelManager::Instance().GetVMOwner(vm), nullptr);
    SquirrelManager::Instance().DestroyVM(vm);
}

}  // namespace
