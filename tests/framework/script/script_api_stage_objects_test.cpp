// Tests of the stage-object, light, marker, camera, sound-source and decal natives, run by
// scripts in a real machine against the framework's main stage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/data/key_value_path.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/script/script_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace {

const float kPi = 3.14159265f;

class ScriptStageObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        SquirrelManager& manager = SquirrelManager::Instance();
        ASSERT_TRUE(manager.Initialize());
        RegisterFamilies();
        FillStageDataExports(&DRI_DataExports);  // references and handles resolve objects
        stage_.Initialize(10, 10, false, 2);
        CobaltfernFramework::Instance().main_stage = &stage_;
        vm_ = manager.CreateVM("ScriptStageObjectsTest");
        ASSERT_NE(nullptr, vm_);
        script_test::ClearPopups();
    }
    void TearDown() override {
        SquirrelManager::Instance().DestroyVM(vm_);
        CobaltfernFramework::Instance().main_stage = nullptr;
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        DecalType::FreeAll();
        SquirrelManager::Instance().Shutdown();
    }

    static void RegisterFamilies() {
        RegisterLightScriptAPI();
        RegisterStageObjectScriptAPI();
        RegisterMarkerScriptAPI();
        RegisterCameraScriptAPI();
        RegisterSoundSourceScriptAPI();
        RegisterDecalScriptAPI();
    }

    template <typename Kind = StageObject>
    Kind* Make(int32_t type, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x;
        info.position[1] = y;
        info.position[2] = z;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, false);
        return static_cast<Kind*>(object);
    }

    // The script text of an object's handle.
    static std::string H(const StageObject* object) { return std::to_string(object->GetHandle()); }

    std::string Eval(const std::string& expression) { return script_test::Eval(vm_, expression); }
    void Run(const std::string& code) { ASSERT_TRUE(SquirrelManager::Instance().ExecString(vm_, code.c_str())); }

    // A root-table global holding a typed pointer handle.
    void SetPointerGlobal(const char* name, ScriptPointerKind kind, void* object) {
        sq_pushroottable(vm_);
        sq_pushstring(vm_, name, -1);
        ASSERT_EQ(1, SquirrelAPI_PushPointer(vm_, kind, object));
        sq_newslot(vm_, -3, SQFalse);
        sq_pop(vm_, 1);
    }

    int PopupsContaining(const char* text) { return script_test::Current().CountPopupsContaining(text); }
    int PopupCount() { return static_cast<int>(script_test::Popups().size()); }

    test_support::TestEngine engine_;
    GroundTileType tile_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    HSQUIRRELVM vm_ = nullptr;
};

// ---- Registration ----

TEST_F(ScriptStageObjectsTest, RegistersTheSixtyTwoNativesOnceWithTheirTexts) {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.Shutdown();
    ASSERT_TRUE(manager.Initialize());
    const int before = manager.GetFunctionCount();
    RegisterFamilies();
    EXPECT_EQ(62, manager.GetFunctionCount() - before);
    RegisterFamilies();
    EXPECT_EQ(62, manager.GetFunctionCount() - before);

    // The manager records an empty return text as "void".
    struct Texts {
        const char* name;
        const char* returns;
        const char* parameters;
    };
    const Texts kCases[] = {
        {"StageObject_GetChildByIndex", "so_handle", "so_handle so_handle, integer index"},
        {"StageObject_GetKeyValue", "value", "so_handle handle,string key,(any default_value)"},
        {"StageObject_SetId", "void", "so_handle handle,string new_id"},
        {"Light_SetColor", "void", "so_handle light_handle,float r,float g,float b"},
        {"Camera_AddAnimationToQueue", "void",
         "so_handle camera_handle,pointer key_value_path,(so_handle so_path_coordinates_are_relative_to)"},
        {"Decal_SetColor", "void", "so_handle decal,float r,float g,float b, float a"},
        {"Decal_SetSortLayer", "void", "so_handle decal,int sort_layer"},
    };
    for (const Texts& texts : kCases) {
        const ScriptFunctionRecord* record = manager.FindFunction(texts.name);
        ASSERT_NE(nullptr, record) << texts.name;
        EXPECT_STREQ(texts.returns, record->returnType) << texts.name;
        EXPECT_STREQ(texts.parameters, record->parameters) << texts.name;
    }
    // In family order: lights first, decals last.
    EXPECT_LT(script_test::RegistryIndex("Light_SetShadowSoftness"), script_test::RegistryIndex("StageObject_IsValid"));
    EXPECT_LT(script_test::RegistryIndex("SoundSource_SetSoundScape"), script_test::RegistryIndex("Decal_SetColor"));
}

// ---- Handles ----

TEST_F(ScriptStageObjectsTest, ValidityFollowsTheHandleSerial) {
    StageObject* marker = Make(SO_TYPE_MARKER);
    const std::string old_handle = H(marker);
    EXPECT_EQ("bool false", Eval("StageObject_IsValid(0)"));
    EXPECT_EQ("bool true", Eval("StageObject_IsValid(" + old_handle + ")"));
    EXPECT_EQ("bool true", Eval("StageObject_IsValid(" + old_handle + ".0)"));
    stage_.DeleteStageObject(marker);
    StageObject* reused = Make(SO_TYPE_MARKER);
    ASSERT_EQ(marker->handle_index, reused->handle_index);
    EXPECT_EQ("bool false", Eval("StageObject_IsValid(" + old_handle + ")"));
    EXPECT_EQ("bool true", Eval("StageObject_IsValid(" + H(reused) + ")"));
    EXPECT_EQ("integer 2", Eval("StageObject_GetType(" + H(reused) + ")"));
}

TEST_F(ScriptStageObjectsTest, AHandleOfAnotherKindActsLikeAStaleOne) {
    SOMarker* marker = Make<SOMarker>(SO_TYPE_MARKER);
    SOLight* light = Make<SOLight>(SO_TYPE_LIGHT);
    light->intensity = 0.5f;
    EXPECT_EQ("float 0.5", Eval("Light_GetIntensity(" + H(light) + ")"));
    EXPECT_EQ("null", Eval("Light_GetIntensity(" + H(marker) + ")"));
    Run("Light_SetRadius(" + H(marker) + ", 5.0); Marker_SetRadius(" + H(light) + ", 5.0);");
    EXPECT_FLOAT_EQ(200.0f, light->radius);
    EXPECT_FLOAT_EQ(60.0f, marker->collider.radius);
    EXPECT_EQ("null", Eval("Marker_GetColliderRadius(" + H(light) + ")"));
    EXPECT_EQ(0, PopupCount());
}

// ---- Identity and hierarchy ----

TEST_F(ScriptStageObjectsTest, ChildrenAreReachedByIndexWithinTheCount) {
    StageObject* parent = Make(SO_TYPE_MARKER);
    StageObject* first = Make(SO_TYPE_MARKER);
    StageObject* second = Make(SO_TYPE_LIGHT);
    Run("StageObject_SetParent(" + H(first) + ", " + H(parent) + ");");
    Run("StageObject_SetParent(" + H(second) + ", " + H(parent) + ");");
    const std::string p = H(parent);
    EXPECT_EQ("integer 2", Eval("StageObject_GetNumberOfChildren(" + p + ")"));
    EXPECT_EQ("integer " + H(second), Eval("StageObject_GetChildByIndex(" + p + ", 1)"));
    EXPECT_EQ("integer " + p, Eval("StageObject_GetParent(" + H(first) + ")"));
    EXPECT_EQ("null", Eval("StageObject_GetChildByIndex(" + p + ", 2)"));
    EXPECT_EQ("null", Eval("StageObject_GetChildByIndex(" + p + ", -1)"));
    EXPECT_EQ(0, PopupCount());
    EXPECT_EQ("null", Eval("StageObject_GetChildByIndex(" + p + ", \"1\")"));
    EXPECT_EQ(1, PopupsContaining("sqf_StageObject_GetChildByIndex - bad stage object index"));
    // A parent handle that does not resolve unlinks.
    Run("StageObject_SetParent(" + H(first) + ", 0);");
    EXPECT_EQ("null", Eval("StageObject_GetParent(" + H(first) + ")"));
    EXPECT_EQ("integer 1", Eval("StageObject_GetNumberOfChildren(" + p + ")"));
}

TEST_F(ScriptStageObjectsTest, RetainingTheStageTransformRecomputesTheLocalPosition) {
    StageObject* parent = Make(SO_TYPE_MARKER, 100.0f, 0.0f, 0.0f);
    StageObject* child = Make(SO_TYPE_MARKER, 130.0f, 20.0f, 0.0f);
    Run("StageObject_SetParentButRetainStageTransform(" + H(child) + ", " + H(parent) + ");");
    EXPECT_EQ("array [float 130,float 20,float 0]", Eval("StageObject_GetStagePosition(" + H(child) + ")"));
    EXPECT_EQ("array [float 30,float 20,float 0]", Eval("StageObject_GetPosition(" + H(child) + ")"));
}

TEST_F(ScriptStageObjectsTest, IdsAreSetClearedAndFound) {
    StageObject* light = Make(SO_TYPE_LIGHT);
    StageObject* marker = Make(SO_TYPE_MARKER);
    Run("StageObject_SetId(" + H(light) + ", \"gate\"); StageObject_SetId(" + H(marker) + ", \"gate\");");
    EXPECT_EQ("string gate", Eval("StageObject_GetId(" + H(marker) + ")"));
    EXPECT_EQ("integer " + H(light), Eval("StageObject_GetById(\"gate\")"));
    EXPECT_EQ("integer " + H(marker), Eval("StageObject_GetByIdAndType(\"gate\", 2)"));
    EXPECT_EQ("null", Eval("StageObject_GetByIdAndType(\"gate\", 4)"));
    EXPECT_EQ("null", Eval("StageObject_GetByIdAndType(\"gate\", 9)"));
    EXPECT_EQ("null", Eval("StageObject_GetById(\"x\")"));
    EXPECT_EQ(0, PopupCount());
    EXPECT_EQ("null", Eval("StageObject_GetById(5)"));
    EXPECT_EQ(1, PopupsContaining("sqf_StageObject_GetById - bad id"));
    Run("StageObject_SetId(" + H(marker) + ", 5);");
    EXPECT_EQ("null", Eval("StageObject_GetId(" + H(marker) + ")"));
    EXPECT_EQ("integer " + std::to_string(marker->puid), Eval("StageObject_GetPersistentUniqueId(" + H(marker) + ")"));
}

// ---- Transform ----

TEST_F(ScriptStageObjectsTest, AnglesAreDegreesInTheScriptAndRadiansInside) {
    StageObject* object = Make(SO_TYPE_MARKER, 10.0f, 20.0f, 0.0f);
    const std::string h = H(object);
    Run("StageObject_SetAngle(" + h + ", 90);");
    EXPECT_NEAR(kPi / 2, object->transform.angles[2], 1e-5f);
    EXPECT_EQ("float 90", Eval("StageObject_GetAngle(" + h + ")"));
    Run("StageObject_SetAngles(" + h + ", 180, 45, -90);");
    EXPECT_NEAR(kPi, object->transform.angles[0], 1e-5f);
    EXPECT_NEAR(kPi / 4, object->transform.angles[1], 1e-5f);
    EXPECT_NEAR(-kPi / 2, object->transform.angles[2], 1e-5f);
    // All three angles are required.
    Run("StageObject_SetAngles(" + h + ", 0, 0);");
    EXPECT_NEAR(kPi, object->transform.angles[0], 1e-5f);
    // Position and scale stay.
    EXPECT_FLOAT_EQ(10.0f, object->transform.position[0]);
    EXPECT_FLOAT_EQ(1.0f, object->transform.scale);
}

TEST_F(ScriptStageObjectsTest, TheOffsetIsRotatedAndScaledByTheStageMatrix) {
    StageObject* object = Make(SO_TYPE_MARKER);
    const std::string h = H(object);
    Run("StageObject_SetPosition(" + h + ", 100, 50, -10); StageObject_SetScale(" + h + ", 2); StageObject_SetAngle(" +
        h + ", 90);");
    EXPECT_EQ("float 2", Eval("StageObject_GetScale(" + h + ")"));
    EXPECT_EQ("array [float 100,float 50,float -10]", Eval("StageObject_GetPosition(" + h + ")"));
    // (10, 0, 0) turned a quarter about z and doubled: (0, 20, 0).
    const std::string moved = Eval("StageObject_GetPositionWithOffset(" + h + ", 10, 0, 1)");
    EXPECT_EQ("array [float 100,float 70,float -8]", moved);
    EXPECT_EQ("null", Eval("StageObject_GetPositionWithOffset(0, 10, 0, 1)"));
    // Strict: a missing offset is reported.
    EXPECT_EQ("null", Eval("StageObject_GetPositionWithOffset(" + h + ", 10, 0)"));
    EXPECT_EQ(1, PopupsContaining("Error reading parameter"));
    // The position needs all three numbers.
    Run("StageObject_SetPosition(" + h + ", 1, 2);");
    EXPECT_FLOAT_EQ(100.0f, object->transform.position[0]);
}

TEST_F(ScriptStageObjectsTest, StackingPutsTheObjectOnTheGroundInItsParentsSpace) {
    StageCell* cell = stage_.GetCell(1, 1);
    ASSERT_NE(nullptr, cell);
    cell->tile_type = &tile_;
    cell->SetHeight(-40.0f);
    StageObject* object = Make(SO_TYPE_MARKER, 0.0f, 0.0f, -500.0f);
    Run("StageObject_SetPositionByStackingOnTop(" + H(object) + ", 70, 75);");
    EXPECT_EQ("array [float 70,float 75,float -40]", Eval("StageObject_GetStagePosition(" + H(object) + ")"));
    StageObject* parent = Make(SO_TYPE_MARKER, 100.0f, 0.0f, -10.0f);
    StageObject* child = Make(SO_TYPE_MARKER);
    child->SetParent(parent, true);
    Run("StageObject_SetPositionByStackingOnTop(" + H(child) + ", 70, 75);");
    EXPECT_EQ("array [float -30,float 75,float -30]", Eval("StageObject_GetPosition(" + H(child) + ")"));
    cell->tile_type = nullptr;
}

TEST_F(ScriptStageObjectsTest, BoundsOverlapTheBoxOnlyWhenTheyCrossIt) {
    SOLight* light = Make<SOLight>(SO_TYPE_LIGHT);
    light->SetRadius(10.0f);  // bounds -10 .. 10 on every axis
    struct Case {
        const char* box;
        const char* result;
    };
    const Case kCases[] = {
        {"0, 0, 0, 4, 4, 4", "bool true"},      // inside
        {"15, 0, 0, 12, 4, 4", "bool true"},    // 9 .. 21 crosses 10
        {"15, 0, 0, 10, 4, 4", "bool false"},   // 10 .. 20 touches
        {"0, 30, 0, 4, 4, 4", "bool false"},    // beside on y
        {"0, 0, 0, 4, 4", "null"},              // six numbers required
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.result, Eval("StageObject_BoundsIntersectWithBox(" + H(light) + ", " + c.box + ")")) << c.box;
    }
}

// ---- Key values and tags ----

TEST_F(ScriptStageObjectsTest, KeyValueSettersKeepTheTypeAKeyHas) {
    StageObject* object = Make(SO_TYPE_MARKER);
    const std::string h = H(object);
    Run("StageObject_SetKeyValueFloat(" + h + ", \"k\", 1.5);");
    EXPECT_EQ("float 1.5", Eval("StageObject_GetKeyValue(" + h + ", \"k\")"));
    Run("StageObject_SetKeyValueInteger(" + h + ", \"k\", 2);");
    EXPECT_EQ("float 1.5", Eval("StageObject_GetKeyValue(" + h + ", \"k\")"));
    const KeyValue* k = object->key_values.FindKeyValueFloat("k");
    ASSERT_NE(nullptr, k);
    EXPECT_TRUE(k->HasFlag(KEY_VALUE_FLAG_PERSISTENT));

    Run("StageObject_SetKeyValueInteger(" + h + ", \"i\", 4294967303);");  // stored at 32 bits: 7
    Run("StageObject_SetKeyValueBoolean(" + h + ", \"b\", true);");
    Run("StageObject_SetKeyValueString(" + h + ", \"s\", \"text\");");
    EXPECT_EQ(7, object->key_values.GetKeyValueInteger("i", 0));
    EXPECT_TRUE(object->key_values.GetKeyValueBoolean("b", false));
    EXPECT_STREQ("text", object->key_values.GetKeyValueString("s", ""));
    EXPECT_TRUE(object->key_values.FindKeyValue("s")->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
    EXPECT_EQ(0, PopupCount());
}

TEST_F(ScriptStageObjectsTest, ValuesOfTheWrongTypeArePoppedAndNotStored) {
    StageObject* object = Make(SO_TYPE_MARKER);
    const std::string h = H(object);
    struct Case {
        const char* call;
        const char* popup;
    };
    const Case kCases[] = {
        {"StageObject_SetKeyValueFloat(%, \"f\", \"x\")", "StageObject_SetKeyValueFloat bad value type."},
        {"StageObject_SetKeyValueInteger(%, \"i\", \"x\")", "StageObject_SetKeyValueInteger"},
        {"StageObject_SetKeyValueBoolean(%, \"b\", 1)", "StageObject_SetKeyValueBoolean"},
        {"StageObject_SetKeyValueString(%, \"s\", 3)", "StageObject_SetKeyValueString bad value type."},
    };
    for (const Case& c : kCases) {
        std::string call = c.call;
        call.replace(call.find('%'), 1, h);
        script_test::ClearPopups();
        Run(call + ";");
        EXPECT_EQ(1, PopupsContaining(c.popup)) << call;
    }
    EXPECT_EQ(0, object->key_values.GetCount());
    // A key that is not a string is refused silently.
    script_test::ClearPopups();
    Run("StageObject_SetKeyValueFloat(" + h + ", 3, 1.0);");
    EXPECT_EQ(0, PopupCount());
    EXPECT_EQ(0, object->key_values.GetCount());
}

TEST_F(ScriptStageObjectsTest, AMissingKeyGivesTheDefaultArgument) {
    StageObject* object = Make(SO_TYPE_MARKER);
    const std::string h = H(object);
    EXPECT_EQ("integer 7", Eval("StageObject_GetKeyValue(" + h + ", \"missing\", 7)"));
    EXPECT_EQ("string none", Eval("StageObject_GetKeyValue(" + h + ", \"missing\", \"none\")"));
    EXPECT_EQ("null", Eval("StageObject_GetKeyValue(" + h + ", \"missing\")"));
    EXPECT_EQ("null", Eval("StageObject_GetKeyValue(" + h + ", \"missing\", {a = 1})"));
    EXPECT_EQ("null", Eval("StageObject_GetKeyValue(0, \"missing\", 7)"));
    EXPECT_EQ(0, PopupCount());
}

TEST_F(ScriptStageObjectsTest, TheKeyValueStoreIsHandedOutAsAStoreHandle) {
    StageObject* object = Make(SO_TYPE_MARKER);
    Run("store <- StageObject_GetKeyValueStore(" + H(object) + ");");
    SQInteger top = sq_gettop(vm_);
    sq_pushroottable(vm_);
    sq_pushstring(vm_, "store", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm_, -2)));
    EXPECT_EQ(&object->key_values, SquirrelAPI_GetKeyValueStore(vm_, -1));
    EXPECT_EQ(nullptr, SquirrelAPI_GetTags(vm_, -1));
    sq_settop(vm_, top);
}

TEST_F(ScriptStageObjectsTest, LocalizedStringsAskForTheLocalizedFlag) {
    LocalizationManager& localization = LocalizationManager::Instance();
    ASSERT_FALSE(localization.enabled);
    char source[] = "Open the gate";
    char translation[] = "Ouvrez la porte";
    LocalizationEntry entry;
    entry.source = source;
    entry.hash = LocalizationHash(source);
    entry.translation = translation;
    localization.entries.Add(&entry);
    localization.enabled = true;

    StageObject* object = Make(SO_TYPE_MARKER);
    object->key_values.SetKeyValueString("plain", source);
    object->key_values.SetKeyValueString("marked", source)->SetFlag(KEY_VALUE_FLAG_LOCALIZED, true);
    const std::string h = H(object);
    EXPECT_EQ("string Ouvrez la porte", Eval("StageObject_GetKeyValueStringLocalized(" + h + ", \"marked\")"));
    EXPECT_EQ(0, PopupCount());
    EXPECT_EQ("string Ouvrez la porte", Eval("StageObject_GetKeyValueStringLocalized(" + h + ", \"plain\")"));
    EXPECT_EQ(1, PopupsContaining("StageObject_GetKeyValueStringLocalized: Key value 'plain' string 'Open the gate' "
                                  "should be have LOCALIZED flag enabled."));
    EXPECT_EQ("null", Eval("StageObject_GetKeyValueStringLocalized(" + h + ", \"gone\")"));
    EXPECT_EQ(1, PopupsContaining("StageObject_GetKeyValueStringLocalized: unknown key value 'gone'"));
    // An actor without the key falls back to its type's store.
    ActorType type("script-test/type");
    type.custom_key_values.SetKeyValueString("line", source)->SetFlag(KEY_VALUE_FLAG_LOCALIZED, true);
    SOActor* actor = Make<SOActor>(SO_TYPE_ACTOR);
    actor->actor_type = &type;
    EXPECT_EQ("string Ouvrez la porte", Eval("StageObject_GetKeyValueStringLocalized(" + H(actor) + ", \"line\")"));
    EXPECT_EQ("null", Eval("StageObject_GetKeyValueStringLocalized(" + H(object) + ", \"line\")"));
    actor->actor_type = nullptr;

    localization.enabled = false;
    localization.entries.RemoveAt(localization.entries.Count() - 1);
}

TEST_F(ScriptStageObjectsTest, ReferencesResolveWhileTheirObjectLives) {
    StageObject* object = Make(SO_TYPE_MARKER);
    StageObject* target = Make(SO_TYPE_LIGHT);
    const std::string h = H(object);
    Run("StageObject_SetKeyValueStageObjectReference(" + h + ", \"r\", " + H(target) + ");");
    Run("StageObject_SetKeyValueStageObjectReference(" + h + ", \"stale\", 0);");
    EXPECT_EQ(nullptr, object->key_values.FindKeyValue("stale"));
    EXPECT_TRUE(object->key_values.FindKeyValue("r")->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
    EXPECT_EQ("integer " + H(target), Eval("StageObject_GetKeyValueStageObjectReference(" + h + ", \"r\")"));
    stage_.DeleteStageObject(target);
    ASSERT_EQ(0u, target->serial);
    EXPECT_EQ("null", Eval("StageObject_GetKeyValueStageObjectReference(" + h + ", \"r\")"));
    EXPECT_EQ("null", Eval("StageObject_GetKeyValueStageObjectReference(" + h + ", \"missing\")"));
}

TEST_F(ScriptStageObjectsTest, TagsAreNamedOrNumbered) {
    StageObject* object = Make(SO_TYPE_MARKER);
    const std::string h = H(object);
    Run("StageObject_AddTag(" + h + ", \"SCRIPT_TEST_TAG\");");
    const int id = TagRegistry::FindTagId("SCRIPT_TEST_TAG");
    ASSERT_GT(id, 0);
    EXPECT_TRUE(object->tags.HasTag(id));
    EXPECT_EQ("bool true", Eval("StageObject_HasTag(" + h + ", " + std::to_string(id) + ")"));
    EXPECT_EQ("null", Eval("StageObject_HasTag(" + h + ", [1])"));
    EXPECT_EQ("null", Eval("StageObject_HasTag(" + h + ", 600)"));
    Run("StageObject_RemoveTag(" + h + ", " + std::to_string(id) + ");");
    EXPECT_EQ("bool false", Eval("StageObject_HasTag(" + h + ", \"SCRIPT_TEST_TAG\")"));
}

// ---- Flags ----

TEST_F(ScriptStageObjectsTest, FlagsTakeBooleansOrIntegers) {
    StageObject* object = Make(SO_TYPE_MARKER, 50000.0f, 50000.0f, 0.0f);  // far outside any view
    const std::string h = H(object);
    Run("StageObject_SetVisible(" + h + ", true);");
    EXPECT_EQ("bool true", Eval("StageObject_IsVisible(" + h + ")"));
    Run("StageObject_SetVisible(" + h + ", 0);");
    EXPECT_EQ("bool false", Eval("StageObject_IsVisible(" + h + ")"));
    Run("StageObject_SetEnabled(" + h + ", 1);");
    EXPECT_EQ("bool true", Eval("StageObject_IsEnabled(" + h + ")"));
    Run("StageObject_SetGlobal(" + h + ", true);");
    EXPECT_EQ("bool true", Eval("StageObject_IsGlobal(" + h + ")"));
    EXPECT_TRUE(object->IsGlobal());
    EXPECT_EQ(0, PopupCount());
    // Strict: a stale handle does nothing silently, a wrong type is reported.
    EXPECT_EQ("null", Eval("StageObject_IsVisible(0)"));
    EXPECT_EQ(0, PopupCount());
    Run("StageObject_SetEnabled(" + h + ", \"no\");");
    EXPECT_EQ(1, PopupsContaining("Error reading parameter #2"));
    EXPECT_TRUE(object->HasFlag(SO_FLAG_ENABLED));
}

// ---- Lights and markers ----

TEST_F(ScriptStageObjectsTest, LightSettersReachTheLight) {
    SOLight* light = Make<SOLight>(SO_TYPE_LIGHT);
    const std::string h = H(light);
    Run("Light_SetRadius(" + h + ", 30); Light_SetColor(" + h + ", 0.5, 0.25, 1); Light_SetIntensity(" + h +
        ", 2); Light_SetShadowIntensity(" + h + ", 0.4); Light_SetShadowSoftness(" + h + ", 3);");
    EXPECT_FLOAT_EQ(30.0f, light->radius);
    EXPECT_FLOAT_EQ(900.0f, light->radius_squared);
    EXPECT_FLOAT_EQ(30.0f, light->bounds[3]);
    EXPECT_FLOAT_EQ(0.25f, light->color[1]);
    EXPECT_EQ("float 2", Eval("Light_GetIntensity(" + h + ")"));
    EXPECT_EQ(1, light->changed);
    EXPECT_FLOAT_EQ(0.4f, light->shadow_intensity);
    EXPECT_FLOAT_EQ(3.0f, light->shadow_softness);
    // Colour needs all three numbers.
    Run("Light_SetColor(" + h + ", 0, 0);");
    EXPECT_FLOAT_EQ(0.25f, light->color[1]);
}

TEST_F(ScriptStageObjectsTest, ShadowMethodsByName) {
    SOLight* light = Make<SOLight>(SO_TYPE_LIGHT);
    struct Case {
        const char* argument;
        int32_t method;
    };
    const Case kCases[] = {
        {"\"SHADOW_MAP\"", SHADOW_METHOD_SHADOW_MAP},
        {"\"VERTEX_BAKED\"", SHADOW_METHOD_VERTEX_BAKED},
        {"\"SOFT\"", SHADOW_METHOD_NO_SHADOWS},
    };
    for (const Case& c : kCases) {
        light->shadow_method = -1;
        Run("Light_SetShadowMethod(" + H(light) + ", " + c.argument + ");");
        EXPECT_EQ(c.method, light->shadow_method) << c.argument;
    }
    light->shadow_method = SHADOW_METHOD_SHADOW_MAP;
    Run("Light_SetShadowMethod(" + H(light) + ", 1);");
    EXPECT_EQ(SHADOW_METHOD_SHADOW_MAP, light->shadow_method);
}

TEST_F(ScriptStageObjectsTest, MarkerRadiusMakesAScaledCylinder) {
    SOMarker* marker = Make<SOMarker>(SO_TYPE_MARKER);
    marker->collider.kind = MarkerCollider::kBox;
    const std::string h = H(marker);
    Run("StageObject_SetScale(" + h + ", 2); Marker_SetRadius(" + h + ", 25);");
    EXPECT_EQ(MarkerCollider::kCylinder, marker->collider.kind);
    EXPECT_FLOAT_EQ(10.0f, marker->collider.height);
    EXPECT_EQ("float 50", Eval("Marker_GetColliderRadius(" + h + ")"));
    EXPECT_NEAR(2.0f * std::sqrt(25.0f * 25.0f + 25.0f), marker->bounds[3], 1e-3f);
}

// ---- Cameras ----

class ScriptCameraTest : public ScriptStageObjectsTest {
protected:
    // A path of two points; a camera path when the first point's store holds the key.
    KeyValuePath* AddPath(KeyValueStore* store, const char* name, const char* first_point_key) {
        KeyValuePath* path = new KeyValuePath(name, nullptr);
        for (int i = 0; i < 2; i++) {
            PathNode node;
            node.x = 100.0f * i;
            if (i == 0 && first_point_key) {
                node.values = new KeyValueStore();
                node.values->SetKeyValueFloat3(first_point_key, 0.0f, 0.0f, 0.0f);
            }
            path->path.nodes.Add(node);
        }
        store->AddKeyValue(path);
        return path;
    }
};

TEST_F(ScriptCameraTest, AllPathsQueuesOnlyCameraPaths) {
    SOCamera* camera = Make<SOCamera>(SO_TYPE_CAMERA);
    StageObject* holder = Make(SO_TYPE_MARKER);
    AddPath(&holder->key_values, "turn", "rotation");
    AddPath(&holder->key_values, "walk", nullptr);
    AddPath(&holder->key_values, "other", "speed");
    AddPath(&holder->key_values, "look", "look_at");
    holder->key_values.SetKeyValueFloat("not_a_path", 1.0f);
    Run("Camera_AddAnimationToQueueAllPaths(" + H(camera) + ", StageObject_GetKeyValueStore(" + H(holder) + "), " +
        H(holder) + ");");
    ASSERT_EQ(2, camera->animation_queue.Count());
    EXPECT_STREQ("turn", camera->animation_queue[0].path->GetName());
    EXPECT_STREQ("look", camera->animation_queue[1].path->GetName());
    EXPECT_EQ(holder, camera->animation_queue[0].relative_to.Get());
    EXPECT_EQ("bool false", Eval("Camera_IsAnimationQueueFinished(" + H(camera) + ")"));
    Run("Camera_RemoveAllAnimationsFromQueue(" + H(camera) + ");");
    EXPECT_EQ(0, camera->animation_queue.Count());
    EXPECT_EQ("bool true", Eval("Camera_IsAnimationQueueFinished(" + H(camera) + ")"));
}

TEST_F(ScriptCameraTest, SinglePathsComeFromAHandleOrTheCamerasOwnStore) {
    SOCamera* camera = Make<SOCamera>(SO_TYPE_CAMERA);
    StageObject* marker = Make(SO_TYPE_MARKER);
    KeyValueStore paths;
    SetPointerGlobal("flight", ScriptPointerKind::PathKeyValue, AddPath(&paths, "flight", "rotation"));
    AddPath(&camera->key_values, "own", "look_at");
    const std::string c = H(camera);
    Run("Camera_AddAnimationToQueue(" + c + ", flight);");
    Run("Camera_AddAnimationToQueue(" + c + ", flight, 0);");
    Run("Camera_AddAnimationToQueue(" + H(marker) + ", flight);");  // not a camera
    Run("Camera_AddAnimationToQueueFromSelf(" + c + ", \"own\");");
    Run("Camera_AddAnimationToQueueFromSelf(" + c + ", \"missing\");");
    ASSERT_EQ(3, camera->animation_queue.Count());
    EXPECT_EQ(nullptr, camera->animation_queue[1].relative_to.Get());
    EXPECT_STREQ("own", camera->animation_queue[2].path->GetName());
    EXPECT_EQ(0, PopupCount());
    // A store handle is no path handle.
    SetPointerGlobal("store", ScriptPointerKind::KeyValueStore, &paths);
    Run("Camera_AddAnimationToQueue(" + c + ", store);");
    EXPECT_EQ(3, camera->animation_queue.Count());
    // A PATH key value arrives in the script as a path handle.
    Run("Camera_AddAnimationToQueue(" + c + ", StageObject_GetKeyValue(" + c + ", \"own\"), " + H(marker) + ");");
    ASSERT_EQ(4, camera->animation_queue.Count());
    EXPECT_EQ(marker, camera->animation_queue[3].relative_to.Get());
}

TEST_F(ScriptCameraTest, TheNextCameraAndLoopingAreStored) {
    SOCamera* camera = Make<SOCamera>(SO_TYPE_CAMERA);
    SOCamera* next = Make<SOCamera>(SO_TYPE_CAMERA);
    StageObject* marker = Make(SO_TYPE_MARKER);
    Run("Camera_SetStageCameraAfterAnimationQueueIsFinished(" + H(camera) + ", " + H(marker) + ");");
    EXPECT_EQ(nullptr, camera->stage_camera_after_queue.Get());
    Run("Camera_SetStageCameraAfterAnimationQueueIsFinished(" + H(camera) + ", " + H(next) + ");");
    EXPECT_EQ(next, camera->stage_camera_after_queue.Get());
    Run("Camera_SetStageCameraAnimationQueueLooping(" + H(camera) + ", 1);");
    EXPECT_TRUE(camera->queue_looping);
    Run("Camera_SetStageCameraAnimationQueueLooping(" + H(camera) + ", false);");
    EXPECT_FALSE(camera->queue_looping);
}

// ---- Sound sources and decals ----

TEST_F(ScriptStageObjectsTest, SoundScapeNamesAreCheckedPaths) {
    SOSoundSource* source = Make<SOSoundSource>(SO_TYPE_SOUND_SOURCE);
    source->range = 77.0f;
    Run("SoundSource_SetSoundScape(" + H(source) + ", \"../outside.xml\");");
    EXPECT_FLOAT_EQ(77.0f, source->range);
    EXPECT_EQ(1, PopupsContaining("refused in SoundSource_SetSoundScape"));
    Run("SoundSource_SetSoundScape(" + H(source) + ", 3);");
    EXPECT_FLOAT_EQ(77.0f, source->range);
    Run("SoundSource_SetSoundScape(" + H(source) + ", \"!NONE\");");
    EXPECT_EQ(nullptr, source->sound_scape);
    EXPECT_FLOAT_EQ(1.0f, source->range);
}

TEST_F(ScriptStageObjectsTest, SortLayersOutsideZeroToTwoChangeNothing) {
    SODecal* decal = Make<SODecal>(SO_TYPE_DECAL);
    struct Case {
        const char* layer;
        int32_t expected;
    };
    const Case kCases[] = {{"3", 1}, {"-1", 1}, {"0", 0}, {"2", 2}, {"2.0", 2}};
    for (const Case& c : kCases) {
        Run("Decal_SetSortLayer(" + H(decal) + ", " + c.layer + ");");
        EXPECT_EQ(c.expected, decal->sort_layer) << c.layer;
    }
    EXPECT_EQ(0, PopupCount());
    Run("Decal_SetSortLayer(" + H(decal) + ", \"top\");");
    EXPECT_EQ(1, PopupsContaining("sqf_Decal_SetSortLayer"));
    EXPECT_EQ(2, decal->sort_layer);
}

TEST_F(ScriptStageObjectsTest, DecalColourTypeAndDimensions) {
    SODecal* decal = Make<SODecal>(SO_TYPE_DECAL);
    const std::string h = H(decal);
    EXPECT_EQ("null", Eval("Decal_GetType(" + h + ")"));
    DecalType* type = DecalType::Create("script-test/splat");
    const float box[6] = {-10, -20, -1, 30, 20, 1};
    for (int i = 0; i < 6; i++) type->bounds[4 + i] = box[i];
    decal->decal_type = type;
    EXPECT_EQ("string script-test/splat", Eval("Decal_GetType(" + h + ")"));
    EXPECT_EQ("array [float 40,float 40,float 2]", Eval("Decal_GetTypeDimensions(\"script-test/splat\")"));
    Run("Decal_SetColor(" + h + ", 0.5, 0.25, 1, 0);");
    EXPECT_FLOAT_EQ(0.25f, decal->color[1]);
    EXPECT_FLOAT_EQ(0.0f, decal->color[3]);
    EXPECT_EQ(0, PopupCount());
    Run("Decal_SetColor(" + h + ", 1, 1, 1, \"a\");");
    EXPECT_EQ(1, PopupsContaining("sqf_Decal_SetColor - parameter not float"));
    EXPECT_FLOAT_EQ(0.25f, decal->color[1]);
    decal->decal_type = nullptr;
}

}  // namespace
