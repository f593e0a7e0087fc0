// Tests of what the framework script families share, through a real machine and the main
// stage: stage-object handles, typed pointer handles, key values pushed by type, default
// values passed through, a native's own error report, the constants and registering twice.
#include "framework/script/script_api_framework.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/script_arguments.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/script/script_test_services.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace {

const KeyValue* g_value = nullptr;  // what Test_PushValue pushes
void* g_resolved = nullptr;         // what Test_Pointer resolved last

// Test_Resolve(handle): the handle read by SquirrelAPI_GetStageObjectFromSQVM, pushed back.
SQInteger Test_Resolve(HSQUIRRELVM vm) {
    return SquirrelAPI_PushStageObject(vm, SquirrelAPI_GetStageObjectFromSQVM(vm, 2));
}

// Test_OfType(handle, type)
SQInteger Test_OfType(HSQUIRRELVM vm) {
    SQInteger handle = 0, type = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Integer64(&type).Lenient()) return 0;
    return SquirrelAPI_PushStageObject(vm, SquirrelAPI_GetStageObjectOfType(handle, static_cast<int32_t>(type)));
}

// Test_Pointer(pointer, kind): true when the handle resolves as that kind (kept in g_resolved).
SQInteger Test_Pointer(HSQUIRRELVM vm) {
    SQInteger kind = 0;
    ReadScriptInteger(vm, 3, &kind);
    g_resolved = SquirrelAPI_GetPointer(vm, 2, static_cast<ScriptPointerKind>(kind));
    sq_pushbool(vm, g_resolved ? SQTrue : SQFalse);
    return 1;
}

SQInteger Test_PushValue(HSQUIRRELVM vm) { return SquirrelAPI_PushKeyValue(vm, g_value); }

// Test_Default(string key, (any default)): the default passed through.
SQInteger Test_Default(HSQUIRRELVM vm) {
    ScriptArguments reader(vm);
    const char* key = nullptr;
    reader.String(&key);
    return SquirrelAPI_PushNextArgument(&reader, vm);
}

SQInteger Test_Report(HSQUIRRELVM vm) {
    SquirrelAPI_ReportError(vm, "Something went wrong.");
    return 0;
}

int Kind(ScriptPointerKind kind) { return static_cast<int>(kind); }

class ScriptApiFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(10, 10, false, 2);
        saved_stage_ = CobaltfernFramework::Instance().main_stage;
        CobaltfernFramework::Instance().main_stage = &stage_;
        SquirrelManager& manager = SquirrelManager::Instance();
        manager.AddFunction("Test_Resolve", Test_Resolve, "so_handle", "so_handle handle", "");
        manager.AddFunction("Test_OfType", Test_OfType, "so_handle", "so_handle handle,integer type", "");
        manager.AddFunction("Test_Pointer", Test_Pointer, "boolean", "pointer p,integer kind", "");
        manager.AddFunction("Test_PushValue", Test_PushValue, "value", "", "");
        manager.AddFunction("Test_Default", Test_Default, "value", "string key,(any default_value)", "");
        manager.AddFunction("Test_Report", Test_Report, "", "", "");
        vm_ = manager.CreateVM("FrameworkApiTest");
        ASSERT_NE(vm_, nullptr);
        script_test::ClearPopups();
    }
    void TearDown() override {
        g_value = nullptr;
        g_resolved = nullptr;
        CobaltfernFramework::Instance().main_stage = saved_stage_;
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
        EXPECT_EQ(SquirrelAPI_CountPointerHandles(), 0);
    }

    StageObject* CreateMarker() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, false);
        object->SetDeletable(true);
        return object;
    }
    std::string Eval(const std::string& expression) { return script_test::Eval(vm_, expression); }
    void SetGlobal(const char* name, SQInteger value) { SquirrelManager::Instance().NewIntegerSlot(vm_, name, value); }
    void SetGlobalPointer(const char* name, ScriptPointerKind kind, void* object) {
        const SQInteger top = sq_gettop(vm_);
        sq_pushroottable(vm_);
        sq_pushstring(vm_, name, -1);
        SquirrelAPI_PushPointer(vm_, kind, object);
        sq_newslot(vm_, -3, SQFalse);
        sq_settop(vm_, top);
    }
    // The object the global pointer resolves to as the kind; null when it does not.
    void* Resolve(const char* name, ScriptPointerKind kind) {
        g_resolved = nullptr;
        Eval(std::string("Test_Pointer(") + name + ", " + std::to_string(Kind(kind)) + ")");
        return g_resolved;
    }
    std::vector<std::string> PopupTexts() {
        std::vector<std::string> texts;
        for (const script_test::Message& popup : script_test::Popups()) texts.push_back(popup.text);
        return texts;
    }

    ui_test::UIServices services_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    Stage* saved_stage_ = nullptr;
    HSQUIRRELVM vm_ = nullptr;
};

TEST_F(ScriptApiFrameworkTest, HandlesResolveByTheirLowBitsAndSerialAndZeroNever) {
    StageObject* marker = CreateMarker();
    const so_handle handle = marker->GetHandle();
    SetGlobal("h", handle);
    const std::string live = "integer " + std::to_string(handle);
    struct Case {
        const char* expression;
        std::string expected;
    } cases[] = {
        {"Test_Resolve(h)", live},
        {"Test_Resolve(h.tofloat())", live},
        {"Test_Resolve(h + 0.75)", live},
        {"Test_Resolve(h + (1 << 32))", live},  // only the low 32 bits count
        {"Test_Resolve(h | (1 << 31))", live},  // bit 31 takes no part
        {"Test_Resolve(0)", "null"},
        {"Test_Resolve(0.0)", "null"},
        {"Test_Resolve(false)", "null"},
        {"Test_Resolve(null)", "null"},
        {"Test_Resolve(-1)", "null"},
        {"Test_Resolve(1e300)", "null"},
        {"Test_Resolve(h + (1 << 17))", "null"},  // another serial
        {"Test_OfType(h, STAGE_OBJECT_TYPE_MARKER)", live},
        {"Test_OfType(h, STAGE_OBJECT_TYPE_LIGHT)", "null"},
        {"Test_OfType(h, STAGE_OBJECT_TYPE_ACTOR)", "null"},
    };
    SquirrelAPI_RegisterFrameworkAPI();  // the type constants
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    EXPECT_TRUE(PopupTexts().empty());
}

TEST_F(ScriptApiFrameworkTest, ADeletedObjectsHandleStaysStaleWhenItsSlotIsReused) {
    StageObject* first = CreateMarker();
    const int32_t slot = first->handle_index;
    const so_handle old_handle = first->GetHandle();
    stage_.DeleteStageObject(first);
    StageObject* second = CreateMarker();
    ASSERT_EQ(second->handle_index, slot);
    ASSERT_NE(second->GetHandle(), old_handle);
    SetGlobal("old", old_handle);
    SetGlobal("now", second->GetHandle());
    EXPECT_EQ(Eval("Test_Resolve(old)"), "null");
    EXPECT_EQ(Eval("Test_Resolve(now)"), "integer " + std::to_string(second->GetHandle()));
}

TEST_F(ScriptApiFrameworkTest, AHandleOfAnotherTypeShowsTheStackTraceAndGivesNull) {
    CreateMarker();
    const char* expressions[] = {"Test_Resolve(\"1\")", "Test_Resolve([1])", "Test_Resolve({})"};
    for (const char* expression : expressions) {
        script_test::ClearPopups();
        EXPECT_EQ(Eval(expression), "null") << expression;
        const std::vector<std::string> popups = PopupTexts();
        ASSERT_EQ(popups.size(), 1u) << expression;
        EXPECT_EQ(popups[0].rfind("SquirrelAPI_GetStageObjectFromSQVM (#2). Stack trace:\n", 0), 0u) << popups[0];
        EXPECT_GT(popups[0].size(), strlen("SquirrelAPI_GetStageObjectFromSQVM (#2). Stack trace:\n")) << popups[0];
    }
}

TEST_F(ScriptApiFrameworkTest, PointerHandlesResolveOnlyAsTheirKindAndWhileTheObjectLives) {
    auto store = std::make_unique<KeyValueStore>();
    auto tags = std::make_unique<Tags>();
    SetGlobalPointer("store", ScriptPointerKind::KeyValueStore, store.get());
    SetGlobalPointer("again", ScriptPointerKind::KeyValueStore, store.get());
    SetGlobalPointer("tags", ScriptPointerKind::Tags, tags.get());
    EXPECT_EQ(Resolve("store", ScriptPointerKind::KeyValueStore), store.get());
    EXPECT_EQ(Eval("store == again"), "bool true");  // one handle per object and kind
    EXPECT_EQ(Resolve("tags", ScriptPointerKind::Tags), tags.get());
    // A tag set taken as a command, or a store as a tag set, is no object at all.
    EXPECT_EQ(Resolve("tags", ScriptPointerKind::Command), nullptr);
    EXPECT_EQ(Resolve("store", ScriptPointerKind::Tags), nullptr);

    // The handle is not the address: an address handed over as a user pointer resolves to nothing.
    const SQInteger top = sq_gettop(vm_);
    sq_pushuserpointer(vm_, store.get());
    EXPECT_EQ(SquirrelAPI_GetPointer(vm_, -1, ScriptPointerKind::KeyValueStore), nullptr);
    sq_settop(vm_, top);
    EXPECT_EQ(SquirrelAPI_ResolvePointer(store.get(), ScriptPointerKind::KeyValueStore), nullptr);

    store.reset();
    tags.reset();
    EXPECT_EQ(Resolve("store", ScriptPointerKind::KeyValueStore), nullptr);
    EXPECT_EQ(Resolve("tags", ScriptPointerKind::Tags), nullptr);
    // A new object in the freed slot is not reached through the old handle.
    auto next = std::make_unique<KeyValueStore>();
    SetGlobalPointer("next", ScriptPointerKind::KeyValueStore, next.get());
    EXPECT_EQ(Resolve("store", ScriptPointerKind::KeyValueStore), nullptr);
    EXPECT_EQ(Resolve("next", ScriptPointerKind::KeyValueStore), next.get());
}

TEST_F(ScriptApiFrameworkTest, OwnersDyingElsewhereMakeTheirHandlesStale) {
    // A command deleted on another thread.
    Command* command = new Command();
    SetGlobalPointer("command", ScriptPointerKind::Command, command);
    std::thread([command] { delete command; }).join();
    EXPECT_EQ(Resolve("command", ScriptPointerKind::Command), nullptr);

    // A stage object's pooled store and tags go stale when the object is deleted.
    StageObject* marker = CreateMarker();
    SetGlobalPointer("store", ScriptPointerKind::KeyValueStore, &marker->key_values);
    SetGlobalPointer("tags", ScriptPointerKind::Tags, &marker->tags);
    EXPECT_EQ(Resolve("store", ScriptPointerKind::KeyValueStore), &marker->key_values);
    stage_.DeleteStageObject(marker);
    EXPECT_EQ(Resolve("store", ScriptPointerKind::KeyValueStore), nullptr);
    EXPECT_EQ(Resolve("tags", ScriptPointerKind::Tags), nullptr);
}

TEST_F(ScriptApiFrameworkTest, KeyValuesArriveByType) {
    struct Case {
        int32_t type;
        const char* text;  // the value's text form, null for the new value
        const char* expected;
        const char* popup;  // the type name the popup quotes, null for none
    } cases[] = {
        {KEY_VALUE_TYPE_FLOAT3, "1,2,3", "array [float 1,float 2,float 3]", nullptr},
        {KEY_VALUE_TYPE_POSITION, "4,5,6", "array [float 4,float 5,float 6]", nullptr},
        {KEY_VALUE_TYPE_FLOAT2, "7,8", "array [float 7,float 8]", nullptr},
        {KEY_VALUE_TYPE_BOOLEAN, "true", "bool true", nullptr},
        {KEY_VALUE_TYPE_INTEGER, "7", "integer 7", nullptr},
        {KEY_VALUE_TYPE_FLOAT, "0.5", "float 0.5", nullptr},
        {KEY_VALUE_TYPE_STRING, "abc", "string abc", nullptr},
        {KEY_VALUE_TYPE_FILE, "maps/a.txt", "string maps/a.txt", nullptr},
        {KEY_VALUE_TYPE_SCRIPT, "", "null", nullptr},  // an absent text
        {KEY_VALUE_TYPE_COLOR, "1,0,0,1", "null", nullptr},
        {KEY_VALUE_TYPE_INVALID, nullptr, "null", nullptr},
        {KEY_VALUE_TYPE_QUATERNION, nullptr, "null", "'QUATERNION'"},
        {KEY_VALUE_TYPE_BINARY_DATA, nullptr, "null", "'BINARY_DATA'"},
        {KEY_VALUE_TYPE_TRANSFORM, nullptr, "null", "'TRANSFORM'"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KeyValue> value(KeyValueStore::NewKeyValue("v", c.type));
        if (value && c.text) value->FromString(c.text);
        g_value = value.get();
        script_test::ClearPopups();
        EXPECT_EQ(Eval("Test_PushValue()"), c.expected) << c.type;
        const std::vector<std::string> popups = PopupTexts();
        EXPECT_EQ(popups.size(), c.popup ? 1u : 0u) << c.type;
        if (c.popup && !popups.empty()) {
            EXPECT_EQ(popups[0], std::string("SquirrelAPI_PushKeyValue - unsupported key-value type ") + c.popup);
        }
    }
    g_value = nullptr;
    EXPECT_EQ(Eval("Test_PushValue()"), "null");
}

TEST_F(ScriptApiFrameworkTest, PointerKindsOfKeyValuesArriveAsTypedHandles) {
    KeyValueTags tags("t");
    KeyValueCommandWord command("c");
    KeyValueKeyValueStore store("s", nullptr, false);
    KeyValuePath path("p", nullptr);
    struct Case {
        const KeyValue* value;
        ScriptPointerKind kind;
        const void* object;
    } cases[] = {
        {&tags, ScriptPointerKind::Tags, &tags.tags},
        {&command, ScriptPointerKind::Command, command.command},
        {&store, ScriptPointerKind::KeyValueStore, store.store},
        {&path, ScriptPointerKind::PathKeyValue, &path},
    };
    for (const Case& c : cases) {
        g_value = c.value;
        Eval("pushed <- Test_PushValue()");
        EXPECT_EQ(Resolve("pushed", c.kind), c.object) << Kind(c.kind);
        const ScriptPointerKind other =
            c.kind == ScriptPointerKind::Tags ? ScriptPointerKind::Command : ScriptPointerKind::Tags;
        EXPECT_EQ(Resolve("pushed", other), nullptr);
    }
}

TEST_F(ScriptApiFrameworkTest, AReferenceArrivesAsTheHandleWhileItsObjectLives) {
    StageObject* marker = CreateMarker();
    KeyValueStageObjectReference reference("r", marker);
    g_value = &reference;
    EXPECT_EQ(Eval("Test_PushValue()"), "integer " + std::to_string(marker->GetHandle()));
    stage_.DeleteStageObject(marker);
    EXPECT_EQ(Eval("Test_PushValue()"), "null");
    EXPECT_TRUE(PopupTexts().empty());
}

TEST_F(ScriptApiFrameworkTest, TheNextArgumentPassesThroughUnchanged) {
    auto store = std::make_unique<KeyValueStore>();
    SetGlobalPointer("store", ScriptPointerKind::KeyValueStore, store.get());
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Test_Default(\"k\", 7)", "integer 7"},
        {"Test_Default(\"k\", 2.5)", "float 2.5"},
        {"Test_Default(\"k\", true)", "bool true"},
        {"Test_Default(\"k\", \"text\")", "string text"},
        {"Test_Default(\"k\")", "null"},
        {"Test_Default(\"k\", null)", "null"},
        {"Test_Default(\"k\", {a = 1})", "null"},
        {"Test_Default(\"k\", [1])", "null"},
        {"Test_Default(5, 7)", "null"},  // the reader met an error first
        {"Test_Pointer(Test_Default(\"k\", store), 1)", "bool true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

TEST_F(ScriptApiFrameworkTest, ANativesOwnErrorShowsTheCallAndTheStackTrace) {
    ASSERT_TRUE(SquirrelManager::Instance().ExecString(vm_, "function Outer() {\n  Test_Report();\n}\nOuter();\n"));
    const std::vector<std::string> popups = PopupTexts();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0],
              "'Something went wrong.' in call 'Test_Report'\n\nStack trace:\n\n"
              "[0]: Test_Report line #-1\n[1]: Outer line #2\n[2]: main line #4\n");
    // Outside any call there is no stack to read: nothing is shown.
    script_test::ClearPopups();
    SquirrelAPI_ReportError(vm_, "x");
    EXPECT_TRUE(PopupTexts().empty());
}

TEST_F(ScriptApiFrameworkTest, ConstantsRegisterOnceWithTheirHelpTexts) {
    SquirrelManager& manager = SquirrelManager::Instance();
    SquirrelAPI_RegisterFrameworkAPI();
    const int functions = manager.GetFunctionCount();
    const int constants = manager.GetConstantCount();
    struct Case {
        const char* name;
        int64_t value;
        const char* help;
    } cases[] = {
        {"STAGE_OBJECT_TYPE_UNKNOWN", 0, "Stage object type Unknown. No object is set to this value."},
        {"STAGE_OBJECT_TYPE_SOUND_SOURCE", 4, "Stage object type for Sound Sources."},
        {"STAGE_OBJECT_TYPE_PARTICLE_EMITTER", 6, "Stage object type for Particle Emitters."},
        {"STAGE_OBJECT_TYPE_CAMERA", 7, "Stage object type for Cameras."},
        {"LIGHT_TYPE_DIRECTIONAL", 2, "Light type for directional lights."},
        {"LIGHT_TYPE_SPOT", 3, "Light type for spot lights."},
    };
    for (const Case& c : cases) {
        const ScriptConstantRecord* record = manager.FindConstant(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->value, c.value);
        EXPECT_STREQ(record->help, c.help);
        EXPECT_EQ(Eval(c.name), "integer " + std::to_string(c.value));
    }
    // The eleven come in their order.
    EXPECT_EQ(manager.GetConstant(constants - 1), manager.FindConstant("LIGHT_TYPE_SPOT"));
    EXPECT_EQ(manager.GetConstant(constants - 11), manager.FindConstant("STAGE_OBJECT_TYPE_UNKNOWN"));

    SquirrelAPI_RegisterFrameworkAPI();
    EXPECT_EQ(manager.GetFunctionCount(), functions);
    EXPECT_EQ(manager.GetConstantCount(), constants);
    EXPECT_EQ(Eval("STAGE_OBJECT_TYPE_LIGHT"), "integer 1");
}

}  // namespace
