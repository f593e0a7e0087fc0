// Tests of the script manager: the registry, machines and their destruction, running
// and calling scripts, error reports and the script resource-handle tables.
#include "framework/script/squirrel_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "tests/framework/script/script_test_services.h"

// The registrars of the API families live in other files of the library; these
// stand-ins record the order Initialize calls them in.
static std::vector<std::string> registrar_calls;
__attribute__((weak)) void RegisterScriptMathHelpers() { registrar_calls.push_back("math"); }
__attribute__((weak)) void RegisterScriptInclude() { registrar_calls.push_back("include"); }
__attribute__((weak)) void RegisterCoreScriptAPI() { registrar_calls.push_back("core"); }
__attribute__((weak)) void RegisterDataScriptAPI() { registrar_calls.push_back("data"); }

// Engine records start with their name; these fakes count references.
struct FakeResource {
    const char* name;
    int references;
};

namespace {

std::vector<std::string> completions;
bool developer_mode = false;
int access_locks = 0;
int access_unlocks = 0;
// Registry sizes (functions, constants) each time the main-thread access lock was taken.
std::vector<std::pair<int, int>> registry_at_access_lock;
std::map<std::string, FakeResource*> bitmaps;
std::map<std::string, FakeResource*> sounds;
std::map<std::string, FakeResource*> fonts;

// The shared recorders and files under this file's short names.
using script_test::Message;
std::map<std::string, std::string>& files = script_test::Current().files;

bool IsDeveloperMode() { return developer_mode; }
void RecordCompletion(const char* text, const char* description) {
    completions.push_back(std::string(text) + "|" + description);
}
void CountAccessLock() {
    access_locks++;
    registry_at_access_lock.emplace_back(SquirrelManager::Instance().GetFunctionCount(),
                                         SquirrelManager::Instance().GetConstantCount());
    DR_Threading_LockMainThreadAccess();
}
void CountAccessUnlock() {
    access_unlocks++;
    DR_Threading_UnlockMainThreadAccess();
}

FakeResource* Find(std::map<std::string, FakeResource*>& table, const char* name, bool reference) {
    FakeResource*& resource = table[name];
    if (!resource) {
        char* copy = strdup(name);
        resource = new FakeResource{copy, 0};
    }
    if (reference) resource->references++;
    return resource;
}

dr_bitmap_t* FakeGetBitmap(const char* name) { return (dr_bitmap_t*)Find(bitmaps, name, false); }
dr_bitmap_t* FakeLoadBitmap(const char* name, int) {
    if (strcmp(name, "missing.png") == 0) return nullptr;
    return (dr_bitmap_t*)Find(bitmaps, name, true);
}
void FakeIncreaseBitmap(dr_bitmap_t* bitmap, const int* amount) { ((FakeResource*)bitmap)->references += *amount; }
void FakeReleaseBitmap(dr_bitmap_t* bitmap) { ((FakeResource*)bitmap)->references--; }
dr_sound_t* FakeLoadSound(const char* name) { return (dr_sound_t*)Find(sounds, name, true); }
void FakeAddSoundReferences(dr_sound_t* sound, const int* count) { ((FakeResource*)sound)->references += *count; }
void FakeReleaseSound(dr_sound_t* sound) { ((FakeResource*)sound)->references--; }
dr_font_t* FakeLoadFont(const char* name) { return (dr_font_t*)Find(fonts, name, true); }
void FakeReleaseFont(dr_font_t* font) { ((FakeResource*)font)->references--; }

int References(std::map<std::string, FakeResource*>& table, const char* name) {
    auto found = table.find(name);
    return found == table.end() ? 0 : found->second->references;
}

// --- Natives the tests register ---

SQInteger NativeAdd(HSQUIRRELVM vm) {
    SQInteger a = 0, b = 0;
    sq_getinteger(vm, 2, &a);
    sq_getinteger(vm, 3, &b);
    sq_pushinteger(vm, a + b);
    return 1;
}

SQInteger NativeOther(HSQUIRRELVM vm) {
    sq_pushinteger(vm, -1);
    return 1;
}

std::string captured_trace;
SQInteger NativeTrace(HSQUIRRELVM vm) {
    captured_trace = SquirrelManager::Instance().GetStackTrace(vm).c_str();
    return 0;
}

SQInteger NativeDestroySelf(HSQUIRRELVM vm) {
    SquirrelManager::Instance().DestroyVM(vm);
    return 0;
}

SQInteger NativeVector3(HSQUIRRELVM vm) {
    SquirrelManager::PushVector3(vm, 1.5f, -2.0f, 3.25f);
    return 1;
}

SQInteger NativeVector2(HSQUIRRELVM vm) {
    SquirrelManager::PushVector2(vm, 0.5f, 7.0f);
    return 1;
}

std::string GlobalText(HSQUIRRELVM vm, const char* name) {
    SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    std::string result = "<missing>";
    if (SQ_SUCCEEDED(sq_get(vm, -2))) {
        sq_tostring(vm, -1);
        const SQChar* text = nullptr;
        sq_getstring(vm, -1, &text);
        result = text ? text : "";
    }
    sq_settop(vm, top);
    return result;
}

int CountPopupsContaining(const char* text) { return script_test::Current().CountPopupsContaining(text); }

class SquirrelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, IsDeveloperMode)
            .Set(&dr_api_t::DR_AddAutocompletion, RecordCompletion);
        dr_graphics_api_t* graphics = engine_.Patch(&dr_api_t::graphics);
        graphics->DR_Graphics_GetBitmap = FakeGetBitmap;
        graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        graphics->DR_Graphics_IncreaseBitmapReferenceCount = FakeIncreaseBitmap;
        graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        graphics->DR_Graphics_LoadFont = FakeLoadFont;
        graphics->DR_Graphics_ReleaseFont = FakeReleaseFont;
        dr_audio_api_t* audio = engine_.Patch(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = FakeLoadSound;
        audio->DR_Audio_AddSoundReferences = FakeAddSoundReferences;
        audio->DR_Audio_ReleaseSound = FakeReleaseSound;
        dr_threading_api_t* threading = engine_.Patch(&dr_api_t::threading);
        threading->DR_Threading_LockMainThreadAccess = CountAccessLock;
        threading->DR_Threading_UnlockMainThreadAccess = CountAccessUnlock;
        completions.clear();
        registrar_calls.clear();
        developer_mode = false;
        access_locks = access_unlocks = 0;
        registry_at_access_lock.clear();
        captured_trace.clear();
    }

    void TearDown() override {
        manager().Shutdown();
        manager().ClearCompileErrors();
        manager().ClearRunTimeErrors();
        manager().SetErrorPopups(true);
        for (auto* table : {&bitmaps, &sounds, &fonts}) {
            for (auto& entry : *table) {
                free((void*)entry.second->name);
                delete entry.second;
            }
            table->clear();
        }
    }

    SquirrelManager& manager() { return SquirrelManager::Instance(); }

    test_support::TestEngine engine_;
};

// --- Registry ---

TEST_F(SquirrelManagerTest, FirstRegistrationOfANameWins) {
    manager().AddFunction("Test_Add", NativeAdd, "integer", "int a, int b", "Adds.");
    manager().AddFunction("Test_Add", NativeOther, "string", "none", "Other.");
    manager().AddConstant("TEST_K", 5, "Five.");
    manager().AddConstant("TEST_K", 9, "Nine.");
    ASSERT_EQ(manager().GetFunctionCount(), 1);
    const ScriptFunctionRecord* record = manager().FindFunction("Test_Add");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->native, NativeAdd);
    EXPECT_STREQ(record->returnType, "integer");
    EXPECT_STREQ(record->help, "Adds.");
    ASSERT_EQ(manager().GetConstantCount(), 1);
    EXPECT_EQ(manager().FindConstant("TEST_K")->value, 5);
    EXPECT_EQ(manager().FindFunction(nullptr), nullptr);
    EXPECT_EQ(manager().FindConstant("TEST_k"), nullptr);
    EXPECT_EQ(manager().GetFunction(1), nullptr);
    EXPECT_EQ(manager().GetConstant(-1), nullptr);

    HSQUIRRELVM vm = manager().CreateVM("first");
    manager().ExecString(vm, "r <- Test_Add(2, 3); k <- TEST_K;");
    EXPECT_EQ(GlobalText(vm, "r"), "5");
    EXPECT_EQ(GlobalText(vm, "k"), "5");
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, MissingReturnTypeBecomesVoidAndWarnsForGetterNamesInDeveloperMode) {
    struct Case {
        const char* name;
        const char* returnType;
        bool developer;
        bool warns;
    } cases[] = {
        {"Thing_GetSize", nullptr, true, true},  {"Thing_IsOpen", "", true, true},
        {"Thing_HasKey", nullptr, true, true},   {"Thing_Open", nullptr, true, false},
        {"Thing_GetName", nullptr, false, false}, {"Thing_GetColor", "string", true, false},
    };
    for (const Case& row : cases) {
        script_test::ClearPopups();
        developer_mode = row.developer;
        manager().AddFunction(row.name, NativeOther, row.returnType, "", "help");
        const char* expected = row.returnType && *row.returnType ? row.returnType : "void";
        EXPECT_STREQ(manager().FindFunction(row.name)->returnType, expected) << row.name;
        std::string warning =
            std::string("SquirrelManager::AddFunction is '") + row.name + "' missing return value definition?";
        EXPECT_EQ(CountPopupsContaining(warning.c_str()), row.warns ? 1 : 0) << row.name;
    }
}

TEST_F(SquirrelManagerTest, AutocompletionForFunctionsOnlyInDeveloperModeAndForConstantsAlways) {
    manager().AddFunction("Quiet_Fn", NativeOther, "void", "int a", "Quiet.");
    manager().AddConstant("QUIET_K", 1, "Quiet constant.");
    developer_mode = true;
    manager().AddFunction("Loud_Fn", NativeOther, "void", "int a", "Loud.");
    EXPECT_EQ(completions, (std::vector<std::string>{"QUIET_K|Quiet constant.", "Loud_Fn|Loud_Fn(int a): Loud."}));
}

TEST_F(SquirrelManagerTest, RegistrationReachesLiveMachinesAndLaterOnes) {
    HSQUIRRELVM early = manager().CreateVM("early");
    manager().AddFunction("Late_Add", NativeAdd, "integer", "int a, int b", "");
    manager().AddConstant("LATE_K", 1234567890123LL, "");
    HSQUIRRELVM later = manager().CreateVM("later");
    for (HSQUIRRELVM vm : {early, later}) {
        manager().ExecString(vm, "r <- Late_Add(40, 2); k <- LATE_K;");
        EXPECT_EQ(GlobalText(vm, "r"), "42");
        EXPECT_EQ(GlobalText(vm, "k"), "1234567890123");
        EXPECT_EQ(sq_gettop(vm), 1);
    }
    EXPECT_EQ(access_locks, 0);  // the main thread needs no access lock
    manager().DestroyVM(early);
    manager().DestroyVM(later);
}

TEST_F(SquirrelManagerTest, RegistrationFromAnotherThreadHoldsTheMainThreadAccessLock) {
    HSQUIRRELVM vm = manager().CreateVM("live");
    const int functionsBefore = manager().GetFunctionCount();
    const int constantsBefore = manager().GetConstantCount();
    std::thread loader([this] {
        manager().AddFunction("Loader_Add", NativeAdd, "integer", "", "");
        manager().AddConstant("LOADER_K", 3, "");
        manager().AddFunction("Loader_Add", NativeAdd, "integer", "", "");  // a repeat unlocks too
    });
    loader.join();
    EXPECT_EQ(access_locks, 3);
    EXPECT_EQ(access_unlocks, 3);
    // The registry grows only under the lock, so the main thread never reads it mid-change.
    const std::vector<std::pair<int, int>> expected = {{functionsBefore, constantsBefore},
                                                       {functionsBefore + 1, constantsBefore},
                                                       {functionsBefore + 1, constantsBefore + 1}};
    EXPECT_EQ(registry_at_access_lock, expected);
    manager().ExecString(vm, "r <- Loader_Add(LOADER_K, 1);");
    EXPECT_EQ(GlobalText(vm, "r"), "4");
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, NativeClosuresCarryTheirRegisteredNameInStackTraces) {
    manager().AddFunction("Trace_Here", NativeTrace, "void", "", "");
    HSQUIRRELVM vm = manager().CreateVM("trace");
    manager().ExecString(vm, "function inner() {\n  Trace_Here();\n}\nfunction outer() { inner(); }\nouter();\n");
    EXPECT_EQ(captured_trace,
              "[1]: function [inner()] function inner() {\n  Trace_Here();\n}\nfunction outer() { inner(); }\n"
              "outer();\n line [2]\n"
              "[2]: function [outer()] function inner() {\n  Trace_Here();\n}\nfunction outer() { inner(); }\n"
              "outer();\n line [4]\n"
              "[3]: function [main()] function inner() {\n  Trace_Here();\n}\nfunction outer() { inner(); }\n"
              "outer();\n line [5]\n");
    EXPECT_EQ(manager().GetStackTrace(vm).c_str(), std::string());  // nothing running
    manager().DestroyVM(vm);
}

// --- Machines ---

TEST_F(SquirrelManagerTest, DestroyingAMachineTwiceClosesItOnce) {
    HSQUIRRELVM vm = manager().CreateVM("twice");
    EXPECT_EQ(manager().GetVMCount(), 1);
    manager().DestroyVM(vm);
    EXPECT_FALSE(manager().IsVMAlive(vm));
    manager().DestroyVM(vm);  // a second close would free the machine again
    manager().DestroyVM(nullptr);
    EXPECT_EQ(manager().GetVMCount(), 0);
}

TEST_F(SquirrelManagerTest, ShutdownForceClosesForgottenMachinesLatestFirstAndOwnersMayStillDestroyThem) {
    HSQUIRRELVM first = manager().CreateVM("first");
    HSQUIRRELVM second = manager().CreateVM("");
    manager().Shutdown();
    std::vector<std::string> notDeleted;
    for (const Message& line : script_test::Logs()) {
        if (line.text.find("is not deleted on exit") != std::string::npos) notDeleted.push_back(line.text);
    }
    EXPECT_EQ(notDeleted, (std::vector<std::string>{"Squirrel VM '(null)' is not deleted on exit.",
                                                    "Squirrel VM 'first' is not deleted on exit."}));
    EXPECT_EQ(script_test::Logs().front().text, "SquirrelManager::Shutdown.\n");
    EXPECT_EQ(script_test::Logs().front().level, 3);
    manager().DestroyVM(first);  // the owners' own clean-up after shutdown
    manager().DestroyVM(second);
    EXPECT_EQ(manager().GetVMCount(), 0);
}

TEST_F(SquirrelManagerTest, ANativeDestroyingItsOwnMachineDefersTheDestruction) {
    manager().AddFunction("Destroy_Self", NativeDestroySelf, "void", "", "");
    HSQUIRRELVM vm = manager().CreateVM("self");
    manager().ExecString(vm, "Destroy_Self(); after <- 1;");
    EXPECT_TRUE(manager().IsVMAlive(vm));
    EXPECT_EQ(GlobalText(vm, "after"), "1");  // the script ran on after the request
    manager().DestroyQueuedVMs();
    EXPECT_FALSE(manager().IsVMAlive(vm));
    EXPECT_EQ(manager().GetVMCount(), 0);
}

TEST_F(SquirrelManagerTest, QueuedMachinesAreDestroyedOnceInQueueOrder) {
    struct Case {
        const char* name;
        bool destroyDirectlyFirst;
        bool queueTwice;
    } cases[] = {{"plain", false, false}, {"direct", true, false}, {"twice", false, true}};
    for (const Case& row : cases) {
        HSQUIRRELVM vm = manager().CreateVM(row.name);
        HSQUIRRELVM keep = manager().CreateVM("keep");
        manager().QueueVMForDestruction(vm);
        if (row.queueTwice) manager().QueueVMForDestruction(vm);
        if (row.destroyDirectlyFirst) manager().DestroyVM(vm);
        manager().DestroyQueuedVMs();
        EXPECT_FALSE(manager().IsVMAlive(vm)) << row.name;
        EXPECT_TRUE(manager().IsVMAlive(keep)) << row.name;
        manager().DestroyQueuedVMs();
        EXPECT_TRUE(manager().IsVMAlive(keep)) << row.name;
        manager().DestroyVM(keep);
    }
}

TEST_F(SquirrelManagerTest, OwnerPointerIsStoredPerMachine) {
    HSQUIRRELVM a = manager().CreateVM("a");
    HSQUIRRELVM b = manager().CreateVM("b");
    int ownerA = 0, ownerB = 0;
    manager().SetVMOwner(a, &ownerA);
    manager().SetVMOwner(b, &ownerB);
    EXPECT_EQ(manager().GetVMOwner(a), &ownerA);
    EXPECT_EQ(manager().GetVMOwner(b), &ownerB);
    EXPECT_EQ(manager().GetVMOwner(nullptr), nullptr);
    manager().DestroyVM(a);
    manager().DestroyVM(b);
}

TEST_F(SquirrelManagerTest, InitializeRegistersInOrderThenCreatesGlobalWithBitmapZeroAsNone) {
    ASSERT_TRUE(manager().Initialize());
    EXPECT_EQ(registrar_calls, (std::vector<std::string>{"math", "include", "core", "data"}));
    ASSERT_NE(manager().GetMainVM(), nullptr);
    EXPECT_TRUE(manager().IsVMAlive(manager().GetMainVM()));
    EXPECT_EQ(manager().GetBitmapCount(), 1);
    EXPECT_STREQ(*(const char* const*)manager().GetLoadedBitmapByIndex(0), "!NONE");
    manager().Shutdown();
    EXPECT_EQ(manager().GetMainVM(), nullptr);
    EXPECT_EQ(manager().GetVMCount(), 0);
    EXPECT_EQ(manager().GetBitmapCount(), 0);
    EXPECT_EQ(References(bitmaps, "!NONE"), 0);
}

// --- Running and calling ---

TEST_F(SquirrelManagerTest, HasFunctionSeesAnyGlobalAndLeavesTheStack) {
    HSQUIRRELVM vm = manager().CreateVM("has");
    manager().ExecString(vm, "function f() {} value <- 3;");
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"f", true}, {"value", true}, {"nothing", false}, {"print", true}};
    for (const Case& row : cases) {
        EXPECT_EQ(manager().HasFunction(vm, row.name), row.found) << row.name;
        EXPECT_EQ(sq_gettop(vm), 1);
    }
    EXPECT_FALSE(manager().HasFunction(nullptr, "f"));
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, TwoIntegersReturningBoolIsTrueUnlessTheScriptSaysFalse) {
    struct Case {
        const char* script;
        bool expected;
        int scriptErrorPopups;
    } cases[] = {
        {"function check(a, b) { return a < b; }", true, 0},
        {"function check(a, b) { return a > b; }", false, 0},
        {"function check(a, b) { return 0; }", true, 0},
        {"function check(a, b) { }", true, 0},
        {"function check(a, b) { throw \"no\"; }", true, 1},
        {"", true, 1},  // no such function
    };
    for (const Case& row : cases) {
        script_test::ClearPopups();
        HSQUIRRELVM vm = manager().CreateVM("bool");
        manager().ExecString(vm, row.script);
        EXPECT_EQ(manager().CallFunctionWithTwoIntegersReturningBool(vm, "check", 1, 2), row.expected) << row.script
                                                                                                    << "|";
        EXPECT_EQ(CountPopupsContaining("Squirrel Script error"), row.scriptErrorPopups) << row.script;
        EXPECT_EQ(sq_gettop(vm), 1);
        manager().DestroyVM(vm);
    }
}

TEST_F(SquirrelManagerTest, FixedShapeCallsPassTheirArgumentsAndRestoreTheStack) {
    HSQUIRRELVM vm = manager().CreateVM("calls");
    int target = 0;
    manager().ExecString(vm,
                         "function s(a) { got <- a; }\n"
                         "function ss(a, b) { got <- a + \"/\" + b; }\n"
                         "function f(a) { got <- typeof a + \" \" + a; }\n"
                         "function i(a) { got <- typeof a + \" \" + a; }\n"
                         "function p(a) { got <- typeof a; }\n"
                         "function ip(a, b) { got <- a + \" \" + typeof b; }\n"
                         "function selfIsRoot() { got <- (this == getroottable()); }\n");
    manager().CallFunctionWithString(vm, "s", "text");
    EXPECT_EQ(GlobalText(vm, "got"), "text");
    manager().CallFunctionWithTwoStrings(vm, "ss", "one", "two");
    EXPECT_EQ(GlobalText(vm, "got"), "one/two");
    manager().CallFunctionWithFloat(vm, "f", 2.5f);
    EXPECT_EQ(GlobalText(vm, "got"), "float 2.5");
    manager().CallFunctionWithInteger(vm, "i", 7);
    EXPECT_EQ(GlobalText(vm, "got"), "integer 7");
    manager().CallFunctionWithPointer(vm, "p", &target);
    EXPECT_EQ(GlobalText(vm, "got"), "userdata");  // the VM's name for user pointers
    manager().CallFunctionWithIntegerAndPointer(vm, "ip", 9, &target);
    EXPECT_EQ(GlobalText(vm, "got"), "9 userdata");
    SQInteger top = manager().BeginCall(vm, "selfIsRoot");
    EXPECT_TRUE(manager().CallFunction(vm, 0));
    sq_settop(vm, top);
    EXPECT_EQ(GlobalText(vm, "got"), "true");
    EXPECT_EQ(sq_gettop(vm), 1);
    EXPECT_TRUE(script_test::Popups().empty());
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, SlotsAreCreatedOrOverwritten) {
    HSQUIRRELVM vm = manager().CreateVM("slots");
    manager().NewIntegerSlot(vm, "BRUSH_RADIUS", 4);
    manager().NewStringSlot(vm, "self_name", "button");
    manager().ExecString(vm, "r <- BRUSH_RADIUS * 2; n <- self_name + \"!\";");
    EXPECT_EQ(GlobalText(vm, "r"), "8");
    EXPECT_EQ(GlobalText(vm, "n"), "button!");
    manager().NewIntegerSlot(vm, "BRUSH_RADIUS", 10);
    manager().NewStringSlot(vm, "self_name", nullptr);
    EXPECT_EQ(GlobalText(vm, "BRUSH_RADIUS"), "10");
    EXPECT_EQ(GlobalText(vm, "self_name"), "");
    EXPECT_EQ(sq_gettop(vm), 1);
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, ExecStringOfNothingChangesNothing) {
    HSQUIRRELVM vm = manager().CreateVM("empty");
    EXPECT_TRUE(manager().ExecString(vm, ""));
    EXPECT_TRUE(manager().ExecString(vm, nullptr));
    EXPECT_FALSE(manager().ExecString(nullptr, "x <- 1;"));  // no machine to run it in
    EXPECT_EQ(sq_gettop(vm), 1);
    EXPECT_TRUE(script_test::Popups().empty());
    EXPECT_EQ(manager().GetCompileErrorCount(), 0);
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, CompileErrorsAreRecordedWithLineAndColumnAndReported) {
    HSQUIRRELVM vm = manager().CreateVM("compile");
    EXPECT_FALSE(manager().ExecString(vm, "x <- 1;\nlocal a = ;\n"));
    EXPECT_EQ(GlobalText(vm, "x"), "<missing>");  // nothing ran
    ASSERT_EQ(manager().GetCompileErrorCount(), 1);
    const ScriptErrorRecord* record = manager().GetCompileError(0);
    EXPECT_EQ(record->line, 2);
    EXPECT_EQ(record->column, 12);
    EXPECT_STREQ(record->source.c_str(), "x <- 1;\nlocal a = ;\n");
    EXPECT_STREQ(record->message.c_str(), "expression expected");
    ASSERT_EQ(script_test::Popups().size(), 1u);
    EXPECT_EQ(script_test::Popups()[0].level, 1);
    EXPECT_EQ(script_test::Popups()[0].text,
              "Squirrel compiler error in 'x <- 1;\nlocal a = ;\n' line 2 column 12:\n\nexpression expected\n");
    EXPECT_FALSE(manager().CompileString(vm, "if ("));
    EXPECT_EQ(manager().GetCompileErrorCount(), 2);  // appended until the reader empties the list
    EXPECT_TRUE(manager().CompileString(vm, "y <- 2;"));
    EXPECT_EQ(GlobalText(vm, "y"), "<missing>");  // compiled only
    EXPECT_TRUE(manager().CompileString(vm, ""));
    EXPECT_EQ(sq_gettop(vm), 1);
    manager().ClearCompileErrors();
    EXPECT_EQ(manager().GetCompileErrorCount(), 0);
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, RunTimeErrorsKeepOnlyTheLatestRecord) {
    HSQUIRRELVM vm = manager().CreateVM("run");
    EXPECT_FALSE(manager().ExecString(vm, "function f() {\n  local t = null;\n  t.x = 1;\n}\nf();\n"));
    EXPECT_FALSE(manager().ExecString(vm, "local a = 1;\nthrow \"second\";\n"));
    EXPECT_TRUE(manager().ExecString(vm, "local b = 2;\n"));
    ASSERT_EQ(manager().GetRunTimeErrorCount(), 1);
    const ScriptErrorRecord* record = manager().GetRunTimeError(0);
    EXPECT_EQ(record->column, -1);
    EXPECT_EQ(record->line, 2);
    EXPECT_STREQ(record->source.c_str(), "local a = 1;\nthrow \"second\";\n");
    EXPECT_EQ(std::string(record->message.c_str()).rfind("Squirrel run-time error: second\n\nStack trace:\n[1]: ", 0),
              0u);
    EXPECT_EQ(manager().GetCompileErrorCount(), 0);
    ASSERT_EQ(script_test::Popups().size(), 2u);
    EXPECT_EQ(script_test::Popups()[1].text, record->message.c_str());
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, ErrorPopupsSwitchedOffGoToTheLog) {
    manager().SetErrorPopups(false);
    HSQUIRRELVM vm = manager().CreateVM("quiet");
    manager().ExecString(vm, "local a = ;");
    manager().ExecString(vm, "throw 5;");  // not a string: no error text
    EXPECT_TRUE(script_test::Popups().empty());
    ASSERT_EQ(script_test::Logs().size(), 2u);
    EXPECT_EQ(script_test::Logs()[0].text.rfind("Squirrel compiler error in ", 0), 0u);
    EXPECT_EQ(script_test::Logs()[1].text.rfind("Stack trace:\n[1]: function [main()]", 0), 0u);
    EXPECT_EQ(script_test::Logs()[1].level, 1);
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, PrintGoesToPopupsAtLevelZeroAndErrorPrintAtOne) {
    HSQUIRRELVM vm = manager().CreateVM("print");
    manager().ExecString(vm, "print(\"hello \" + 3); error(\"bad\");");
    ASSERT_EQ(script_test::Popups().size(), 2u);
    EXPECT_EQ(script_test::Popups()[0].level, 0);
    EXPECT_EQ(script_test::Popups()[0].text, "<Squirrel> hello 3\n");
    EXPECT_EQ(script_test::Popups()[1].level, 1);
    EXPECT_EQ(script_test::Popups()[1].text, "<Squirrel> bad\n");
    script_test::ClearPopups();
    manager().ExecString(vm, "local s = \"\"; for (local i = 0; i < 300; i++) s += \"0123456789\"; print(s);");
    ASSERT_EQ(script_test::Popups().size(), 1u);
    EXPECT_EQ(script_test::Popups()[0].text.size(), std::string("<Squirrel> \n").size() + 2047);
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, ExecFileRunsFoundFilesAndWarnsAboutMissingOnes) {
    std::string big = "total <- 0;\n";
    for (int i = 0; i < 3000; i++) big += "total += 1;\n";  // several read chunks
    files["scripts/big.nut"] = big;
    files["scripts/broken.nut"] = "local = ;";
    HSQUIRRELVM vm = manager().CreateVM("files");
    EXPECT_TRUE(manager().ExecFile(vm, "scripts/big.nut"));
    EXPECT_EQ(GlobalText(vm, "total"), "3000");
    EXPECT_TRUE(manager().ExecFile(vm, "scripts/broken.nut"));
    ASSERT_EQ(manager().GetCompileErrorCount(), 1);
    EXPECT_STREQ(manager().GetCompileError(0)->source.c_str(), "scripts/broken.nut");
    script_test::ClearPopups();
    EXPECT_FALSE(manager().ExecFile(vm, "scripts/none.nut"));
    ASSERT_EQ(script_test::Popups().size(), 1u);
    EXPECT_EQ(script_test::Popups()[0].text, "WARNING: SquirrelManager::ExecFile: File 'scripts/none.nut' not found.\n");
    EXPECT_FALSE(manager().ExecFile(nullptr, "scripts/big.nut"));
    EXPECT_EQ(sq_gettop(vm), 1);
    manager().DestroyVM(vm);
}

TEST_F(SquirrelManagerTest, VectorsArePushedAsFloatArrays) {
    manager().AddFunction("Vec3", NativeVector3, "array", "", "");
    manager().AddFunction("Vec2", NativeVector2, "array", "", "");
    HSQUIRRELVM vm = manager().CreateVM("vectors");
    manager().ExecString(vm,
                         "local a = Vec3(); v3 <- a.len() + \":\" + a[0] + \",\" + a[1] + \",\" + a[2] + \",\" + typeof a[0];"
                         "local b = Vec2(); v2 <- b.len() + \":\" + b[0] + \",\" + b[1];");
    EXPECT_EQ(GlobalText(vm, "v3"), "3:1.5,-2,3.25,float");
    EXPECT_EQ(GlobalText(vm, "v2"), "2:0.5,7");
    manager().DestroyVM(vm);
}

// --- Resource tables ---

TEST_F(SquirrelManagerTest, BitmapsByNameShareAnIndexAndCountEveryLoad) {
    ASSERT_TRUE(manager().Initialize());
    int first = manager().LoadBitmap("ui/a.png");
    int again = manager().LoadBitmap("ui/a.png");
    int other = manager().LoadBitmap("ui/b.png");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(other, 2);
    EXPECT_EQ(References(bitmaps, "ui/a.png"), 3);  // two loads and the table's own
    manager().ReleaseBitmapByIndex(first);
    manager().ReleaseBitmapByIndex(first);
    EXPECT_EQ(References(bitmaps, "ui/a.png"), 1);
    manager().ReleaseBitmapByIndex(first);  // more releases than loads: the table keeps its own
    EXPECT_EQ(References(bitmaps, "ui/a.png"), 1);
    EXPECT_EQ(manager().LoadBitmap("ui/a.png"), first);  // the index still names it
    EXPECT_EQ(References(bitmaps, "ui/a.png"), 2);
    EXPECT_STREQ(*(const char* const*)manager().GetLoadedBitmapByIndex(first), "ui/a.png");
    manager().Shutdown();
    EXPECT_EQ(References(bitmaps, "ui/a.png"), 1);  // the script's outstanding load
    EXPECT_EQ(References(bitmaps, "ui/b.png"), 1);
}

TEST_F(SquirrelManagerTest, AddedBitmapHandlesAreKeptAliveByTheTable) {
    ASSERT_TRUE(manager().Initialize());
    dr_bitmap_t* made = FakeLoadBitmap("render/target", 0);
    EXPECT_EQ(manager().AddBitmapHandle(nullptr), 0);
    int index = manager().AddBitmapHandle(made);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(manager().AddBitmapHandle(made), 1);
    EXPECT_EQ(References(bitmaps, "render/target"), 2);
    FakeReleaseBitmap(made);  // the creator lets go; the table still holds it
    manager().ReleaseBitmapByIndex(index);  // no load handed out a reference
    EXPECT_EQ(References(bitmaps, "render/target"), 1);
    EXPECT_EQ(manager().GetLoadedBitmapByIndex(index), made);
    manager().Shutdown();
    EXPECT_EQ(References(bitmaps, "render/target"), 0);
}

TEST_F(SquirrelManagerTest, SoundsAndFontsByNameTakeOneReferenceForScripts) {
    int sound = manager().LoadSound("sfx/hit");
    EXPECT_EQ(manager().LoadSound("sfx/hit"), sound);
    int font = manager().LoadFont("fonts/small.mft");
    EXPECT_EQ(manager().LoadFont("fonts/small.mft"), font);
    EXPECT_EQ(sound, 0);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(References(sounds, "sfx/hit"), 2);  // one for scripts, one the table's own
    EXPECT_EQ(References(fonts, "fonts/small.mft"), 2);
    for (int i = 0; i < 3; i++) {
        manager().ReleaseSoundByIndex(sound);
        manager().ReleaseFontByIndex(font);
    }
    EXPECT_EQ(References(sounds, "sfx/hit"), 1);
    EXPECT_EQ(References(fonts, "fonts/small.mft"), 1);
    EXPECT_NE(manager().GetLoadedSoundByIndex(sound), nullptr);
    EXPECT_NE(manager().GetLoadedFontByIndex(font), nullptr);
    manager().Shutdown();
    EXPECT_EQ(References(sounds, "sfx/hit"), 0);
    EXPECT_EQ(References(fonts, "fonts/small.mft"), 0);
}

TEST_F(SquirrelManagerTest, OutOfRangeHandlesGiveTheirMessageAndNull) {
    ASSERT_TRUE(manager().Initialize());
    manager().LoadSound("sfx/a");
    manager().LoadFont("fonts/a.mft");
    struct Case {
        int index;
        const char* table;
    } cases[] = {{1, "Bitmap"}, {-1, "Bitmap"}, {1, "Sound"}, {-3, "Sound"}, {1, "Font"}, {100, "Font"}};
    for (const Case& row : cases) {
        script_test::ClearPopups();
        std::string kind = row.table;
        void* found = kind == "Bitmap" ? (void*)manager().GetLoadedBitmapByIndex(row.index)
                      : kind == "Sound" ? (void*)manager().GetLoadedSoundByIndex(row.index)
                                        : (void*)manager().GetLoadedFontByIndex(row.index);
        EXPECT_EQ(found, nullptr);
        if (kind == "Bitmap") manager().ReleaseBitmapByIndex(row.index);
        if (kind == "Sound") manager().ReleaseSoundByIndex(row.index);
        if (kind == "Font") manager().ReleaseFontByIndex(row.index);
        ASSERT_EQ(script_test::Popups().size(), 2u) << kind << row.index;
        EXPECT_EQ(script_test::Popups()[0].level, 1);
        EXPECT_EQ(script_test::Popups()[0].text,
                  "SquirrelManager::GetLoaded" + kind + "ByIndex index " + std::to_string(row.index) + " out of bounds.");
        EXPECT_EQ(script_test::Popups()[1].text,
                  "SquirrelManager::Release" + kind + "ByIndex index " + std::to_string(row.index) + " out of bounds.");
    }
    EXPECT_EQ(References(sounds, "sfx/a"), 2);
}

TEST_F(SquirrelManagerTest, FailedLoadsStillGetAnIndexThatNamesNothing) {
    ASSERT_TRUE(manager().Initialize());
    int index = manager().LoadBitmap("missing.png");
    EXPECT_EQ(index, 1);
    script_test::ClearPopups();
    EXPECT_EQ(manager().GetLoadedBitmapByIndex(index), nullptr);
    manager().ReleaseBitmapByIndex(index);
    EXPECT_TRUE(script_test::Popups().empty());
    EXPECT_EQ(manager().LoadBitmap(nullptr), 2);
}

}  // namespace
