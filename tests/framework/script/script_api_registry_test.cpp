// The scripting API as a whole: each family registers its functions and constants with
// their texts, the dump of the registry lists every family with its count, and a machine
// made after all registrations can call every registered function name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "framework/script/script_api_core.h"
#include "framework/script/script_api_data.h"
#include "framework/script/script_api_ui.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

namespace {

struct Family {
    const char* name;
    void (*registrar)();
    int functions;
    int constants;
};

// In the order the program registers them.
const Family kFamilies[] = {
    {"math helpers", RegisterScriptMathHelpers, 4, 0},
    {"include", RegisterScriptInclude, 1, 0},
    {"core", RegisterCoreScriptAPI, 55, 16},
    {"data and profile", RegisterDataScriptAPI, 9, 0},
    {"ui", RegisterUIScriptAPI, 3, 0},
};

class ScriptApiRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        manager().Shutdown();  // an empty registry
    }
    void TearDown() override { manager().Shutdown(); }
    SquirrelManager& manager() { return SquirrelManager::Instance(); }

    test_support::TestEngine engine_;
};

// Registers family after family and writes the dump a developer reads: one heading per
// family with its counts, then each entry with its documentation texts.
TEST_F(ScriptApiRegistryTest, DumpListsEachFamilyWithItsCount) {
    std::string dump;
    for (const Family& family : kFamilies) {
        const int functions_before = manager().GetFunctionCount();
        const int constants_before = manager().GetConstantCount();
        family.registrar();
        const int functions = manager().GetFunctionCount() - functions_before;
        const int constants = manager().GetConstantCount() - constants_before;
        dump += std::string(family.name) + ": " + std::to_string(functions) + " functions, " +
                std::to_string(constants) + " constants\n";
        for (int i = constants_before; i < manager().GetConstantCount(); i++) {
            const ScriptConstantRecord* record = manager().GetConstant(i);
            dump += "  const " + std::string(record->name.c_str()) + " = " + std::to_string(record->value) + "\n";
            EXPECT_TRUE(record->help && record->help[0]) << record->name.c_str();
        }
        for (int i = functions_before; i < manager().GetFunctionCount(); i++) {
            const ScriptFunctionRecord* record = manager().GetFunction(i);
            dump += "  " + std::string(record->returnType) + " " + record->name.c_str() + "(" +
                    record->parameters + "): " + record->help + "\n";
            EXPECT_NE(nullptr, record->native) << record->name.c_str();
            EXPECT_TRUE(record->returnType && record->returnType[0]) << record->name.c_str();
            EXPECT_TRUE(record->help && record->help[0]) << record->name.c_str();
        }
        EXPECT_EQ(family.functions, functions) << family.name;
        EXPECT_EQ(family.constants, constants) << family.name;
    }
    EXPECT_NE(std::string::npos, dump.find("core: 55 functions, 16 constants\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("  bool Feature_ProductFeatureExists(string feature): ")) << dump;
    EXPECT_NE(std::string::npos, dump.find("  const DR_BLEND_NORMAL = 1\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("  void Include(string filename): ")) << dump;
    RecordProperty("ScriptApiDump", dump);
    std::printf("%s", dump.c_str());
}

// Every registered name exists in a machine made afterwards, and no name is registered twice.
TEST_F(ScriptApiRegistryTest, EveryRegisteredNameIsInANewMachine) {
    ASSERT_TRUE(manager().Initialize());
    RegisterUIScriptAPI();
    HSQUIRRELVM vm = manager().CreateVM("Registry");
    ASSERT_NE(nullptr, vm);
    std::vector<std::string> names;
    for (int i = 0; i < manager().GetFunctionCount(); i++) names.push_back(manager().GetFunction(i)->name.c_str());
    for (int i = 0; i < manager().GetConstantCount(); i++) names.push_back(manager().GetConstant(i)->name.c_str());
    for (const std::string& name : names) {
        EXPECT_TRUE(manager().HasFunction(vm, name.c_str())) << name;
        EXPECT_EQ(1, std::count(names.begin(), names.end(), name)) << name;
    }
    EXPECT_TRUE(manager().HasFunction(manager().GetMainVM(), "UI_GetAnimationKeyWithCycleLength"));
    manager().DestroyVM(vm);
}

}  // namespace
