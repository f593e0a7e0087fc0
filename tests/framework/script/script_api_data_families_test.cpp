// Tests of the ground-tile type, actor type, tag, key-value store and command natives, run by
// scripts in a real machine against a main stage with actors.
#include "framework/script/script_api_data_families.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/script/script_api_framework.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/so_light.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/framework/script/script_test_services.h"

namespace {

using script_test::Eval;

int CountPopups(const std::string& text) {
    int count = 0;
    for (const test_support::RecordedMessage& popup : test_support::Messages(test_support::MessageKind::kPopup)) {
        count += popup.text.find(text) != std::string::npos;
    }
    return count;
}

void RegisterFamilies() {
    RegisterGroundTileTypeScriptAPI();
    RegisterActorTypeScriptAPI();
    RegisterTagScriptAPI();
    RegisterKeyValueStoreScriptAPI();
    RegisterCommandScriptAPI();
}

// Tilesets of one category, "stone", that hold one type.
class OneTileset : public StageWallTileRegistry {
public:
    explicit OneTileset(const ActorType* held) : held(held) {}
    bool HasTileset(const char*) override { return true; }
    bool TilesetContainsActorType(const char*, const ActorType* type) override { return type == held; }
    bool ActorTypeBelongsToCategory(const ActorType* type, const char* category) override {
        return type == held && std::string(category) == "stone";
    }
    const ActorType* held;
};

class ScriptDataFamiliesTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        TagRegistry::Start();
        ASSERT_TRUE(Scripts().Initialize());
        RegisterFamilies();
        CobaltfernFramework::Instance().main_stage = &stage_;
        vm = Scripts().CreateVM("DataFamiliesTest");
        ASSERT_NE(vm, nullptr);
        test_support::ClearMessages(test_support::MessageKind::kPopup);
    }
    void TearDown() override {
        Scripts().DestroyVM(vm);
        Scripts().DestroyQueuedVMs();
        Scripts().Shutdown();
        CobaltfernFramework::Instance().main_stage = nullptr;
        GroundTileType::DeleteAll();
        ActorStageTest::TearDown();
        TagRegistry::Start();
    }

    static SquirrelManager& Scripts() { return SquirrelManager::Instance(); }
    void Run(const std::string& text, HSQUIRRELVM in = nullptr) {
        ASSERT_TRUE(Scripts().ExecString(in ? in : vm, text.c_str())) << text;
    }
    std::string H(const StageObject* object) { return std::to_string(object->GetHandle()); }

    // A root-table global holding a typed handle of the object.
    void SetPointerGlobal(const char* name, ScriptPointerKind kind, void* object) {
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        ASSERT_EQ(1, SquirrelAPI_PushPointer(vm, kind, object));
        sq_newslot(vm, -3, SQFalse);
        sq_pop(vm, 1);
    }
    // The object of the handle a root-table global holds; null when it is none of that kind.
    void* GlobalObject(const char* name, ScriptPointerKind kind) {
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        void* object = nullptr;
        if (SQ_SUCCEEDED(sq_get(vm, -2))) object = SquirrelAPI_GetPointer(vm, -1, kind);
        sq_settop(vm, top);
        return object;
    }
    Command* GlobalCommand(const char* name) {
        return static_cast<Command*>(GlobalObject(name, ScriptPointerKind::Command));
    }

    HSQUIRRELVM vm = nullptr;
};

// ---- Registration ----

TEST_F(ScriptDataFamiliesTest, RegistersTheThirtyEightNativesOnceInFamilyOrder) {
    SquirrelManager& manager = Scripts();
    manager.Shutdown();
    ASSERT_TRUE(manager.Initialize());
    const int before = manager.GetFunctionCount();
    RegisterFamilies();
    EXPECT_EQ(manager.GetFunctionCount() - before, 38);
    RegisterFamilies();
    EXPECT_EQ(manager.GetFunctionCount() - before, 38);
    for (int i = before; i < manager.GetFunctionCount(); i++) {
        EXPECT_STRNE(manager.GetFunction(i)->help, "") << manager.GetFunction(i)->name.c_str();
    }
    EXPECT_STREQ(manager.GetFunction(manager.GetFunctionCount() - 1)->name.c_str(), "Command_SetStageObjectReference");

    // The manager records an empty return text as "void".
    struct Texts {
        const char* name;
        const char* returns;
        const char* parameters;
    };
    const Texts kCases[] = {
        {"GroundTileType_GetTypeById", "ground_tile_type_handle", "string id"},
        {"ActorType_GetNumberOfActorTypes", "integer", ""},
        {"ActorType_LoadActorType", "void", "string id,(boolean async=false)"},
        {"ActorType_BelongsToTilesetCategory", "boolean", "string actor_type, string tileset_category"},
        {"Tags_RemoveTags", "void", "pointer tags,string tags_as_string"},
        {"KeyValueStore_GetKeyValue", "any", "pointer key_value_store,string key,(any default_value)"},
        {"KeyValueStore_SetKeyValueStageObjectReference", "void", "pointer key_value_store,string key,pointer so"},
        {"Command_Create", "pointer", "integer/string command_word"},
        {"Command_SetStageObjectReference", "void", "pointer command,so_handle ref"},
    };
    for (const Texts& texts : kCases) {
        const ScriptFunctionRecord* record = manager.FindFunction(texts.name);
        ASSERT_NE(record, nullptr) << texts.name;
        EXPECT_STREQ(record->returnType, texts.returns) << texts.name;
        EXPECT_STREQ(record->parameters, texts.parameters) << texts.name;
    }
    const char* const kOrder[] = {"GroundTileType_GetSpanY", "ActorType_GetNumberOfActorTypes",
                                  "ActorType_GetKeyValueStore", "Tag_GetTagById", "Tags_ContainsTag",
                                  "KeyValueStore_GetKeyValue", "KeyValueStore_SetKeyValueStage",
                                  "Command_GetCommandWordFromString"};
    for (size_t i = 1; i < sizeof(kOrder) / sizeof(kOrder[0]); i++) {
        EXPECT_LT(script_test::RegistryIndex(kOrder[i - 1]), script_test::RegistryIndex(kOrder[i])) << kOrder[i];
    }
}

// ---- Ground-tile types ----

TEST_F(ScriptDataFamiliesTest, GroundTileHandlesAndSpans) {
    File("cobaltfern.xml", "<root><array id=\"GROUND_TILE_MAPPINGS\"><node id=\"old-grass\" to=\"grass\"/>"
                           "</array></root>");
    GroundTileType::Create("sand");
    GroundTileType* grass = GroundTileType::Create("grass");
    grass->span_x = 2;
    grass->span_y = 3;
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"GroundTileType_GetTypeById(\"grass\")", "integer 1"},
        {"GroundTileType_GetTypeById(\"old-grass\")", "integer 1"},
        {"GroundTileType_GetTypeById(7, \"grass\")", "integer 1"},  // the last argument counts
        {"GroundTileType_GetTypeById()", "null"},
        {"GroundTileType_GetTypeById(3)", "null"},
        {"GroundTileType_GetSpanX(GroundTileType_GetTypeById(\"grass\"))", "integer 2"},
        {"GroundTileType_GetSpanY(GroundTileType_GetTypeById(\"grass\"))", "integer 3"},
        {"GroundTileType_GetSpanX(1.0)", "integer 2"},
        {"GroundTileType_GetSpanX(0)", "integer 1"},
        {"GroundTileType_GetSpanX(2)", "null"},  // past the end of the list
        {"GroundTileType_GetSpanY(-1)", "null"},
        {"GroundTileType_GetSpanY(4294967297)", "null"},
        {"GroundTileType_GetSpanX(\"grass\")", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(vm, c.expression), c.expected) << c.expression;
    EXPECT_EQ(GroundTileType::GetCount(), 2);
    EXPECT_TRUE(test_support::Messages(test_support::MessageKind::kPopup).empty());
}

TEST_F(ScriptDataFamiliesTest, AnUnknownGroundTileIdGetsOnePlaceholderAndOnePopup) {
    GroundTileType::Create("sand");
    EXPECT_EQ(Eval(vm, "GroundTileType_GetTypeById(\"mystery\")"), "integer 1");
    EXPECT_EQ(Eval(vm, "GroundTileType_GetTypeById(\"mystery\")"), "integer 1");
    EXPECT_EQ(Eval(vm, "GroundTileType_GetSpanX(1)"), "integer 1");
    EXPECT_EQ(GroundTileType::GetCount(), 2);
    EXPECT_EQ(CountPopups("Unknown ground tile type 'mystery'. Generating placeholder type for this session."), 1);
    EXPECT_EQ(Eval(vm, "GroundTileType_GetTypeById(\"other\")"), "integer 2");
    EXPECT_EQ(CountPopups("Unknown ground tile type"), 2);
}

// ---- Actor types ----

TEST_F(ScriptDataFamiliesTest, TheTypeListByIndexAndNewNames) {
    Type("actors/a.xml");
    Type("actors/b.xml");
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"ActorType_GetNumberOfActorTypes()", "integer 2"},
        {"ActorType_GetActorTypeIdByIndex(0)", "string actors/a.xml"},
        {"ActorType_GetActorTypeIdByIndex(1.5)", "string actors/b.xml"},
        {"ActorType_GetActorTypeIdByIndex(-1)", "null"},
        {"ActorType_GetActorTypeIdByIndex(2)", "null"},
        {"ActorType_GetActorTypeIdByIndex(4294967296)", "null"},
        {"ActorType_GetReferenceCount(\"actors/a.xml\")", "integer 1"},
        {"ActorType_GetActorTypeIdByIndex(\"x\")", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(vm, c.expression), c.expected) << c.expression;
    EXPECT_EQ(CountPopups("Error reading parameter #1 for Squirrel function 'ActorType_GetActorTypeIdByIndex'"), 1);

    // A name the list lacks gets an unloaded entry at the end.
    EXPECT_EQ(Eval(vm, "ActorType_GetReferenceCount(\"actors/new.xml\")"), "integer 0");
    EXPECT_EQ(Eval(vm, "ActorType_GetNumberOfActorTypes()"), "integer 3");
    EXPECT_EQ(Eval(vm, "ActorType_GetActorTypeIdByIndex(2)"), "string actors/new.xml");
    EXPECT_EQ(ActorType::FindActorType("actors/new.xml")->GetLoadState(), ACTOR_TYPE_NOT_LOADED);

    // A name that is no allowed script path is refused with its popup and adds nothing.
    EXPECT_EQ(Eval(vm, "ActorType_GetReferenceCount(\"../secret.xml\")"), "null");
    EXPECT_EQ(CountPopups("Script path '../secret.xml' refused"), 1);
    EXPECT_EQ(ActorType::GetActorTypeCount(), 3);
}

TEST_F(ScriptDataFamiliesTest, LoadsCountPerMachineAndAsyncLoadsTakeNoReference) {
    File("actors/rat.xml", TypeFile());
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;

    Run("ActorType_LoadActorType(\"actors/rat.xml\", true);");
    ActorType* rat = ActorType::FindActorType("actors/rat.xml");
    ASSERT_NE(rat, nullptr);
    EXPECT_EQ(rat->GetReferenceCount(), 0);
    EXPECT_EQ(rat->GetLoadState(), ACTOR_TYPE_QUEUED);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);
    EXPECT_EQ(SquirrelAPI_CountActorTypeClaims(vm, rat), 1);

    // The machine's release drops the task it queued.
    Run("ActorType_ReleaseActorType(\"actors/rat.xml\");");
    EXPECT_EQ(queue.GetQueuedTaskCount(), 0);
    EXPECT_EQ(rat->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
    EXPECT_EQ(SquirrelAPI_CountActorTypeClaims(vm, rat), 0);

    struct Case {
        const char* call;
        int references;
    } cases[] = {
        {"ActorType_LoadActorType(\"actors/rat.xml\")", 1},
        {"ActorType_LoadActorType(\"actors/rat.xml\", false)", 2},
        {"ActorType_LoadActorType(\"actors/rat.xml\", 1)", 3},  // only a boolean true is async
        {"ActorType_LoadActorType(\"actors/rat.xml\", true)", 3},  // loaded: nothing queued
        {"ActorType_ReleaseActorType(\"actors/rat.xml\")", 2},
    };
    for (const Case& c : cases) {
        Run(std::string(c.call) + ";");
        EXPECT_EQ(Eval(vm, "ActorType_GetReferenceCount(\"actors/rat.xml\")"), "integer " + std::to_string(c.references))
            << c.call;
    }
    EXPECT_EQ(rat->GetLoadState(), ACTOR_TYPE_LOADED);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 0);
    EXPECT_EQ(SquirrelAPI_CountActorTypeClaims(vm, rat), 2);
    Run("ActorType_ReleaseActorType(\"actors/rat.xml\"); ActorType_ReleaseActorType(\"actors/rat.xml\");");
    EXPECT_EQ(rat->GetReferenceCount(), 0);
    EXPECT_EQ(rat->GetLoadState(), ACTOR_TYPE_NOT_LOADED);
}

TEST_F(ScriptDataFamiliesTest, AMachineReleasesOnlyTheReferencesItTook) {
    ActorType* rat = Type("actors/rat.xml");  // the game's own reference
    HSQUIRRELVM other = Scripts().CreateVM("DataFamiliesOther");
    ASSERT_NE(other, nullptr);

    Run("ActorType_LoadActorType(\"actors/rat.xml\");", other);
    EXPECT_EQ(rat->GetReferenceCount(), 2);
    Run("ActorType_ReleaseActorType(\"actors/rat.xml\");");  // this machine took none
    EXPECT_EQ(rat->GetReferenceCount(), 2);
    Run("ActorType_ReleaseActorType(\"actors/rat.xml\"); ActorType_ReleaseActorType(\"actors/rat.xml\");", other);
    EXPECT_EQ(rat->GetReferenceCount(), 1);  // the second release had nothing left to drop

    // A machine's references stay when it goes, and a later machine holds none of them.
    Run("ActorType_LoadActorType(\"actors/rat.xml\");", other);
    Scripts().DestroyVM(other);
    EXPECT_EQ(rat->GetReferenceCount(), 2);
    HSQUIRRELVM later = Scripts().CreateVM("DataFamiliesLater");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(SquirrelAPI_CountActorTypeClaims(later, rat), 0);
    Run("ActorType_ReleaseActorType(\"actors/rat.xml\");", later);
    EXPECT_EQ(rat->GetReferenceCount(), 2);
    Scripts().DestroyVM(later);
    ActorType::ReleaseActorType(rat);  // the one the first machine left
}

TEST_F(ScriptDataFamiliesTest, BoundsOfTheTypeModelBitmapOrDefault) {
    ActorType* type = ActorType::GetActorType("actors/box.xml");
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingBoxDimensions(\"actors/box.xml\")"), "array [float 10,float 10,float 1]");

    dr_bitmap_t bitmap = {};
    bitmap.width = 32;
    bitmap.height = 16;
    type->initial_bitmap_a = &bitmap;
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingBoxDimensions(\"actors/box.xml\")"), "array [float 32,float 16,float 1]");

    Model model;
    const float low[3] = {-4, -2, 0};
    const float high[3] = {4, 6, 12};
    for (int k = 0; k < 3; k++) {
        model.bounds_min[k] = low[k];
        model.bounds_max[k] = high[k];
    }
    type->model = &model;
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingBoxDimensions(\"actors/box.xml\")"), "array [float 8,float 8,float 12]");
    type->model = nullptr;
    type->initial_bitmap_a = nullptr;

    type->collider.type = ColliderModel::TYPE_MESH;
    const float mesh[6] = {-10, -20, 0, 30, 40, 50};
    for (int k = 0; k < 6; k++) type->collider.mesh_bounds[k] = mesh[k];
    type->collider.radius_xy = 7.5f;
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingBoxCenterOffset(\"actors/box.xml\")"),
              "array [float 10,float 10,float 25]");
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingCircleRadius(\"actors/box.xml\")"), "float 7.5");
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingCircleRadius(3)"), "null");
    EXPECT_EQ(Eval(vm, "ActorType_GetBoundingBoxCenterOffset()"), "null");
}

TEST_F(ScriptDataFamiliesTest, TilesetCategoriesAndTheTypeStore) {
    ActorType* wall = ActorType::GetActorType("actors/wall.xml");
    EXPECT_EQ(Eval(vm, "ActorType_BelongsToTilesetCategory(\"actors/wall.xml\", \"stone\")"), "bool false");
    OneTileset tilesets(wall);
    StageWallTileRegistry* before = g_stage_wall_tile_registry;
    g_stage_wall_tile_registry = &tilesets;
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"ActorType_BelongsToTilesetCategory(\"actors/wall.xml\", \"stone\")", "bool true"},
        {"ActorType_BelongsToTilesetCategory(\"actors/wall.xml\", \"wood\")", "bool false"},
        {"ActorType_BelongsToTilesetCategory(\"actors/rock.xml\", \"stone\")", "bool false"},
        {"ActorType_BelongsToTilesetCategory(\"actors/wall.xml\")", "null"},
        {"ActorType_BelongsToTilesetCategory(\"actors/wall.xml\", 1)", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(vm, c.expression), c.expected) << c.expression;
    g_stage_wall_tile_registry = before;

    Run("local s = ActorType_GetKeyValueStore(\"actors/wall.xml\"); KeyValueStore_SetKeyValueInteger(s, \"hp\", 9);");
    EXPECT_EQ(wall->custom_key_values.GetKeyValueInteger("hp", 0), 9);
    EXPECT_EQ(Eval(vm, "KeyValueStore_GetKeyValue(ActorType_GetKeyValueStore(\"actors/wall.xml\"), \"hp\")"),
              "integer 9");
}

// ---- Tags ----

TEST_F(ScriptDataFamiliesTest, TagsRegisterNamesAndChangeSets) {
    Tags tags;
    SetPointerGlobal("t", ScriptPointerKind::Tags, &tags);
    const int count = TagRegistry::GetCount();

    EXPECT_EQ(Eval(vm, "Tags_ContainsTag(t, \"NEVER_SEEN\")"), "bool false");
    EXPECT_EQ(TagRegistry::GetCount(), count + 1);
    EXPECT_EQ(Eval(vm, "Tag_GetTagById(\"NEVER_SEEN\")"), "integer " + std::to_string(count));
    EXPECT_EQ(Eval(vm, "Tag_GetTagById(\"NULL\")"), "integer 0");

    Run("Tags_AddTags(t, \"A,B,C\");");
    EXPECT_TRUE(tags.ContainsTag("A") && tags.ContainsTag("B") && tags.ContainsTag("C"));
    Run("Tags_RemoveTags(t, \"A,C,D\");");
    EXPECT_FALSE(tags.ContainsTag("A") || tags.ContainsTag("C"));
    EXPECT_TRUE(tags.ContainsTag("B"));
    EXPECT_GE(TagRegistry::FindTagId("D"), 1);  // registered on the way
    EXPECT_EQ(Eval(vm, "Tags_ContainsTag(t, \"B\")"), "bool true");

    // A store handle, a missing set or a stale one changes nothing and answers null.
    KeyValueStore store;
    SetPointerGlobal("s", ScriptPointerKind::KeyValueStore, &store);
    {
        Tags gone;
        SetPointerGlobal("g", ScriptPointerKind::Tags, &gone);
    }
    for (const char* set : {"s", "g"}) {
        EXPECT_EQ(Eval(vm, std::string("Tags_ContainsTag(") + set + ", \"B\")"), "null") << set;
        Run(std::string("Tags_AddTags(") + set + ", \"E\"); Tags_RemoveTags(" + set + ", \"B\");");
    }
    EXPECT_TRUE(tags.ContainsTag("B"));
    EXPECT_FALSE(tags.ContainsTag("E"));
    EXPECT_EQ(Eval(vm, "Tags_ContainsTag(null, \"B\")"), "null");
    EXPECT_EQ(CountPopups("Error reading parameter #1 for Squirrel function 'Tags_ContainsTag'"), 1);
}

// ---- Key-value stores ----

TEST_F(ScriptDataFamiliesTest, SettersCreateReplaceAndKeepOtherTypes) {
    KeyValueStore store;
    store.SetKeyValueString("text", "kept");
    SetPointerGlobal("s", ScriptPointerKind::KeyValueStore, &store);
    struct Case {
        const char* set;
        const char* key;
        const char* expected;
    } cases[] = {
        {"KeyValueStore_SetKeyValueFloat(s, \"f\", 1.5)", "f", "float 1.5"},
        {"KeyValueStore_SetKeyValueFloat(s, \"f\", 2)", "f", "float 2"},
        {"KeyValueStore_SetKeyValueFloat2(s, \"f2\", 1, 2)", "f2", "array [float 1,float 2]"},
        {"KeyValueStore_SetKeyValueFloat3(s, \"f3\", 1, 2, 3)", "f3", "array [float 1,float 2,float 3]"},
        {"KeyValueStore_SetKeyValueInteger(s, \"i\", 3)", "i", "integer 3"},
        {"KeyValueStore_SetKeyValueInteger(s, \"i\", 4294967303)", "i", "integer 7"},  // 32 bits
        {"KeyValueStore_SetKeyValueBoolean(s, \"b\", true)", "b", "bool true"},
        {"KeyValueStore_SetKeyValueString(s, \"str\", \"hello\")", "str", "string hello"},
        {"KeyValueStore_SetKeyValueScript(s, \"sc\", \"return 1;\")", "sc", "string return 1;"},
        {"KeyValueStore_SetKeyValueStage(s, \"st\", \"stages/a.stage\")", "st", "string stages/a.stage"},
        // A key that holds another type keeps its value.
        {"KeyValueStore_SetKeyValueInteger(s, \"text\", 3)", "text", "string kept"},
        {"KeyValueStore_SetKeyValueFloat3(s, \"i\", 1, 2, 3)", "i", "integer 7"},
        // Bad arguments and a stage file outside the allowed paths set nothing.
        {"KeyValueStore_SetKeyValueStage(s, \"st\", \"/etc/passwd\")", "st", "string stages/a.stage"},
        {"KeyValueStore_SetKeyValueFloat(s, \"bad\")", "bad", "null"},
        {"KeyValueStore_SetKeyValueFloat(s, \"bad\", \"x\")", "bad", "null"},
    };
    for (const Case& c : cases) {
        Run(std::string(c.set) + ";");
        EXPECT_EQ(Eval(vm, std::string("KeyValueStore_GetKeyValue(s, \"") + c.key + "\")"), c.expected) << c.set;
    }
    EXPECT_EQ(store.FindKeyValue("text")->GetType(), KEY_VALUE_TYPE_STRING);
    EXPECT_EQ(store.GetCount(), 9);
    for (int i = 0; i < store.GetCount(); i++) {
        EXPECT_FALSE(store.GetKeyValueAt(i)->HasFlag(KEY_VALUE_FLAG_PERSISTENT)) << store.GetKeyValueAt(i)->GetName();
    }
    EXPECT_EQ(CountPopups("Error reading parameter #3 for Squirrel function 'KeyValueStore_SetKeyValueFloat'"), 2);
    EXPECT_EQ(CountPopups("Script path '/etc/passwd' refused in KeyValueStore_SetKeyValueStage"), 1);
}

TEST_F(ScriptDataFamiliesTest, GettersDefaultsTextsAndPathPointers) {
    KeyValueStore store;
    store.SetKeyValueInteger("i", 12);
    store.SetKeyValueColor("c", 1, 0, 0, 1);
    KeyValue* path = store.CreateKeyValue("path", KEY_VALUE_TYPE_PATH, nullptr);
    ASSERT_NE(path, nullptr);
    SetPointerGlobal("s", ScriptPointerKind::KeyValueStore, &store);
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"KeyValueStore_GetKeyValue(s, \"i\", 5)", "integer 12"},
        {"KeyValueStore_GetKeyValue(s, \"missing\", 5)", "integer 5"},
        {"KeyValueStore_GetKeyValue(s, \"missing\", \"x\")", "string x"},
        {"KeyValueStore_GetKeyValue(s, \"missing\", [1])", "null"},
        {"KeyValueStore_GetKeyValue(s, \"missing\")", "null"},
        {"KeyValueStore_GetKeyValue(s, \"c\")", "null"},  // a colour is not pushed
        {"KeyValueStore_GetKeyValueAsString(s, \"i\")", "string 12"},
        {"KeyValueStore_GetKeyValueAsString(s, \"c\") != null", "bool true"},
        {"KeyValueStore_GetKeyValueAsString(s, \"missing\")", "null"},
        {"KeyValueStore_GetKeyValueAsPointer(s, \"i\")", "null"},
        {"KeyValueStore_GetKeyValueAsPointer(s, \"missing\")", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(vm, c.expression), c.expected) << c.expression;

    Run("p <- KeyValueStore_GetKeyValueAsPointer(s, \"path\");");
    EXPECT_EQ(GlobalObject("p", ScriptPointerKind::PathKeyValue), path);
    EXPECT_EQ(GlobalObject("p", ScriptPointerKind::KeyValueStore), nullptr);
}

TEST_F(ScriptDataFamiliesTest, StoresOfAnotherKindOrGoneDoNothing) {
    Tags tags;
    SetPointerGlobal("t", ScriptPointerKind::Tags, &tags);
    KeyValueStore* gone = new KeyValueStore();
    SetPointerGlobal("g", ScriptPointerKind::KeyValueStore, gone);
    delete gone;
    for (const char* store : {"t", "g", "null"}) {
        const std::string s = store;
        EXPECT_EQ(Eval(vm, "KeyValueStore_GetKeyValue(" + s + ", \"k\", 5)"), "null") << s;
        Run("KeyValueStore_SetKeyValueInteger(" + s + ", \"k\", 1);");
        EXPECT_EQ(Eval(vm, "KeyValueStore_GetKeyValueAsString(" + s + ", \"k\")"), "null") << s;
    }
    EXPECT_TRUE(tags.IsEmpty());
}

TEST_F(ScriptDataFamiliesTest, AStoredReferenceNamesOnlyAnActor) {
    SOActor* actor = Spawn(Type("actors/rat.xml"));
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    StageObject* light = stage_.CreateStageObject(info);
    ASSERT_NE(light, nullptr);
    stage_.FinishStageObjectCreation(light, false);
    KeyValueStore store;
    SetPointerGlobal("s", ScriptPointerKind::KeyValueStore, &store);

    Run("KeyValueStore_SetKeyValueStageObjectReference(s, \"a\", " + H(actor) + ");");
    EXPECT_EQ(store.GetKeyValueStageObject("a", nullptr), actor);
    EXPECT_EQ(Eval(vm, "KeyValueStore_GetKeyValue(s, \"a\")"), "integer " + H(actor));
    Run("KeyValueStore_SetKeyValueStageObjectReference(s, \"a\", " + H(light) + ");");
    EXPECT_EQ(store.GetKeyValueStageObject("a", actor), nullptr);
    Run("KeyValueStore_SetKeyValueStageObjectReference(s, \"l\", " + H(light) + ");");
    ASSERT_NE(store.FindKeyValueStageObjectReference("l"), nullptr);
    EXPECT_EQ(store.GetKeyValueStageObject("l", actor), nullptr);
    EXPECT_EQ(Eval(vm, "KeyValueStore_GetKeyValue(s, \"l\")"), "null");
}

// ---- Commands ----

TEST_F(ScriptDataFamiliesTest, CommandWordsByIdOrName) {
    const uint16_t word = RegisterCommandWord("script_data_test_word", "");
    ASSERT_GT(word, 0);
    const std::string id = std::to_string(word);
    struct Case {
        const char* create;
        int expected_word;
        const char* name;
    } cases[] = {
        {"Command_Create(\"script_data_test_word\")", word, "string script_data_test_word"},
        {"Command_Create(70000)", 70000 % 65536, "null"},  // not registered
        {"Command_Create(-1)", 65535, "null"},
        {"Command_Create(true)", 1, nullptr},
        {"Command_Create(0.9)", 0, "string null"},
        {"Command_Create(\"not_a_word\")", 0, "string null"},
    };
    for (const Case& c : cases) {
        Run(std::string("c <- ") + c.create + ";");
        Command* command = GlobalCommand("c");
        ASSERT_NE(command, nullptr) << c.create;
        EXPECT_EQ(command->command_word, c.expected_word) << c.create;
        if (c.name) {
            EXPECT_EQ(Eval(vm, "Command_GetCommandWordAsString(c)"), c.name) << c.create;
        }
        Run("Command_Delete(c);");
    }
    EXPECT_EQ(Eval(vm, "Command_GetCommandWordFromString(\"script_data_test_word\")"), "integer " + id);
    EXPECT_EQ(Eval(vm, "Command_GetCommandWordFromString(\"not_a_word\")"), "integer 0");

    for (const char* bad : {"Command_Create({})", "Command_Create([1])", "Command_Create(null)", "Command_Create()"}) {
        test_support::ClearMessages(test_support::MessageKind::kPopup);
        EXPECT_EQ(Eval(vm, bad), "null") << bad;
        EXPECT_EQ(CountPopups("'Parameter not command word integer or string.' in call 'Command_Create'"), 1) << bad;
    }
}

TEST_F(ScriptDataFamiliesTest, CommandValuesAndParameters) {
    SOActor* actor = Spawn(Type("actors/rat.xml"));
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    StageObject* light = stage_.CreateStageObject(info);
    ASSERT_NE(light, nullptr);
    stage_.FinishStageObjectCreation(light, false);

    Run("c <- Command_Create(1); Command_SetBooleanValue(c, true); Command_SetIntegerValue(c, 4294967298);"
        "Command_SetFloatValue(c, 0.25); KeyValueStore_SetKeyValueInteger(Command_GetKeyValueStore(c), \"n\", 3);");
    Command* command = GlobalCommand("c");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->boolean_value, 1);
    EXPECT_EQ(command->integer_value, 2);
    EXPECT_FLOAT_EQ(command->float_value, 0.25f);
    EXPECT_EQ(command->parameters->GetKeyValueInteger("n", 0), 3);

    struct Case {
        std::string handle;
        StageObject* expected;
    } cases[] = {
        {H(actor), actor},
        {H(light), light},  // any kind of object
        {"0", nullptr},
        {H(actor), actor},
        {std::to_string(actor->GetHandle() + (1 << 17)), nullptr},  // another serial: stale
    };
    for (const Case& c : cases) {
        Run("Command_SetStageObjectReference(c, " + c.handle + ");");
        EXPECT_EQ(static_cast<StageObject*>(command->object.Get()), c.expected) << c.handle;
    }
    Run("Command_SetIntegerValue(c, \"x\");");
    EXPECT_EQ(command->integer_value, 2);
    EXPECT_EQ(CountPopups("Error reading parameter #2 for Squirrel function 'Command_SetIntegerValue'"), 1);
    Run("Command_Delete(c);");
}

TEST_F(ScriptDataFamiliesTest, DeletedWrongKindAndForeignCommandsAreNoOps) {
    const int handles = SquirrelAPI_CountPointerHandles();
    KeyValueStore store;
    Tags tags;
    Command owned;
    owned.command_word = 1;
    store.SetKeyValueCommandWord("cmd", &owned);
    SetPointerGlobal("s", ScriptPointerKind::KeyValueStore, &store);
    SetPointerGlobal("t", ScriptPointerKind::Tags, &tags);

    Run("c <- Command_Create(1); p <- Command_GetKeyValueStore(c); Command_Delete(c); Command_Delete(c);");
    EXPECT_EQ(GlobalCommand("c"), nullptr);  // the handle went stale with the command
    EXPECT_EQ(GlobalObject("p", ScriptPointerKind::KeyValueStore), nullptr);
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Command_GetCommandWordAsString(c)", "null"},
        {"Command_GetKeyValueStore(c)", "null"},
        {"KeyValueStore_GetKeyValue(p, \"k\", 1)", "null"},
        {"Command_GetCommandWordAsString(s)", "null"},  // a store is no command
        {"Command_GetCommandWordAsString(t)", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(vm, c.expression), c.expected) << c.expression;
    Run("Command_SetIntegerValue(s, 5); Command_Delete(s); Command_Delete(t); Command_SetBooleanValue(c, true);");

    // A command a key value owns is not the script's to delete.
    Run("k <- KeyValueStore_GetKeyValue(s, \"cmd\"); Command_Delete(k);");
    EXPECT_EQ(Eval(vm, "Command_GetCommandWordAsString(k)"), "string " + std::string(GetCommandWordName(1)));
    EXPECT_FALSE(SquirrelAPI_DeleteScriptCommand(&owned));

    Run("c = null; p = null; k = null;");
    store.Clear();
    // Left: the handles of the store, the tag set and the test's own command, which all live on.
    EXPECT_EQ(SquirrelAPI_CountPointerHandles(), handles + 3);
}

TEST_F(ScriptDataFamiliesTest, ACommandDeletedBySendingIsNoLongerTheScripts) {
    Run("c <- Command_Create(1);");
    Command* command = GlobalCommand("c");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(SquirrelAPI_DeleteScriptCommand(command));
    EXPECT_EQ(GlobalCommand("c"), nullptr);
    Run("Command_Delete(c);");  // already gone: nothing happens
    EXPECT_FALSE(SquirrelAPI_DeleteScriptCommand(nullptr));
}

}  // namespace
