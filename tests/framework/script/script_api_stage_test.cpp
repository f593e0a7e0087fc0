// Tests of the engine, delegate, controller-manager and stage natives, run by scripts in a
// real machine against a main stage with actors.
#include "framework/script/script_api_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/script/script_api_framework.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_sound_source.h"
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

class ScriptApiStageTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        ASSERT_TRUE(Scripts().Initialize());
        SquirrelAPI_RegisterFrameworkAPI();
        CobaltfernFramework::Instance().main_stage = &stage_;
        vm = Scripts().CreateVM("StageApiTest");
        ASSERT_NE(vm, nullptr);
        test_support::ClearMessages(test_support::MessageKind::kPopup);
    }
    void TearDown() override {
        stage_.stage_script.Release();
        Scripts().DestroyVM(vm);
        Scripts().DestroyQueuedVMs();
        Scripts().Shutdown();
        stage_.debug_helpers.Clear();
        CobaltfernFramework::Instance().main_stage = nullptr;
        ActorStageTest::TearDown();
    }

    static SquirrelManager& Scripts() { return SquirrelManager::Instance(); }
    void Run(const std::string& text) { ASSERT_TRUE(Scripts().ExecString(vm, text.c_str())) << text; }
    std::string Handle(StageObject* object) { return "integer " + std::to_string(object->GetHandle()); }
    StageObject* Resolve(const std::string& expression) {
        Run("__handle <- " + expression + ";");
        const std::string text = script_test::DescribeGlobal(vm, "__handle");
        if (text.rfind("integer ", 0) != 0) return nullptr;
        return stage_.GetStageObjectByHandle(static_cast<so_handle>(std::stoll(text.substr(8))));
    }
    // The script global name holds a handle of the command.
    void SetCommandGlobal(const char* name, Command* command) {
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        SquirrelAPI_PushPointer(vm, ScriptPointerKind::Command, command);
        sq_newslot(vm, -3, SQFalse);
        sq_pop(vm, 1);
    }
    SOActor* Target() {
        SOActor* actor = Spawn(Type("actors/target.xml"), ACTOR_FLAG_ALIVE, 300, 300);
        actor->attributes.hit_points = actor->attributes.max_hit_points = 100.0f;
        return actor;
    }

    HSQUIRRELVM vm = nullptr;
};

TEST_F(ScriptApiStageTest, StageValuesAndRefusedArguments) {
    struct Case {
        const char* setup;
        const char* expression;
        std::string expected;
    } cases[] = {
        {"", "Stage_GetCellSize()", "integer 60"},
        {"", "Stage_GetWidth()", "integer 16"},
        {"", "Stage_GetHeight()", "integer 10"},
        {"", "Stage_GetTimeMilliseconds()", "integer 0"},
        {"Stage_SetName(\"Yard\");", "Stage_GetName()", "string Yard"},
        {"", "Stage_IsGameStarted()", "bool false"},
        {"", "Stage_IsStageEditorOpen()", "bool false"},
        {"", "Stage_GetBaseCamera()", Handle(stage_.base_camera)},
        {"Stage_SetActiveCamera(Stage_GetBaseCamera());", "Stage_GetActiveCamera()", Handle(stage_.base_camera)},
        {"Stage_SetEditorCursorPosition(1, 2.5, 3);", "Stage_GetEditorCursorPosition()",
         "array [float 1,float 2.5,float 3]"},
        {"Stage_SetEditorCursorPosition(0, 0, 0);", "Stage_GetEditorCursorPosition()",
         "array [float 0,float 0,float 0]"},
        {"", "Stage_QueryStageObjectsWithTag(8, \"x\")", "null"},
        {"", "Stage_QueryStageObjectsWithTag(\"x\", \"x\")", "null"},
        {"", "Stage_QueryStageObjectsWithTag(STAGE_OBJECT_TYPE_ACTOR, 100000)", "null"},
        {"", "Stage_QueryStageObjectsWithTag(STAGE_OBJECT_TYPE_ACTOR, -3)", "null"},
        {"", "Stage_QueryStageObjectsWithId(0, \"x\")", "null"},
        {"", "Stage_QueryStageObjectsWithId(STAGE_OBJECT_TYPE_MARKER, \"none\")", "array []"},
        {"", "Stage_GetGroundTileZ(99, 0)", "null"},
        {"", "Stage_GetGroundTileType(3, 3)", "null"},
        {"", "Stage_GetFirstWallTileActor(2, 2)", "null"},
        {"", "Stage_CreateActor(\"actors/a.xml\", 1, 2)", "null"},
        {"", "Stage_CreateMarker(1, 2, 3)", "null"},
        {"", "Engine_GetScreenFilterKeyValueStore(\"none\")", "null"},
        {"", "Delegate_GetTags()", "null"},
        {"", "Stage_GetKeyValueStore() != null", "bool true"},
        {"ControllerManager_SetEnabled(0);", "ControllerManager_IsEnabled()", "bool false"},
        {"ControllerManager_SetEnabled(true);", "ControllerManager_IsEnabled()", "bool true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Run(c.setup);
        EXPECT_EQ(Eval(vm, c.expression), c.expected);
    }
    EXPECT_EQ(CountPopups("Error reading parameter"), 0);
}

TEST_F(ScriptApiStageTest, GroundTilesTakeListedHandlesAndKeepTheColourOffset) {
    GroundTileType* grass = GroundTileType::Create("grass");
    const std::string index = std::to_string(grass->index);
    StageCell* cell = stage_.GetCell(1, 2);
    ASSERT_NE(cell, nullptr);

    Run("Stage_SetGroundTile(1, 2, 9999, 0, 1); Stage_SetGroundTile(1, 2, -1, 0, 1);");
    EXPECT_EQ(cell->tile_type, nullptr);
    Run("Stage_SetGroundTile(1, 2, " + index + ", 90, 1); Stage_SetGroundTile(99, 2, " + index + ", 0, 1);");
    EXPECT_EQ(cell->tile_type, grass);
    EXPECT_EQ(Eval(vm, "Stage_GetGroundTileType(1, 2)"), "integer " + index);
    struct Case {
        const char* setup;
        const char* expression;
        const char* expected;
    } heights[] = {
        {"Stage_SetGroundTileZ(1, 2, -40);", "Stage_GetGroundTileZ(1, 2)", "float -40"},
        {"", "Stage_GetGroundZAtPosition(90, 150)", "float -40"},
        {"", "Stage_GetGroundZAtPosition(500, 500)", "float 10000"},  // no tile there
        {"Stage_SetGroundHeightAtPosition(90, 150, 10, -25);", "Stage_GetGroundZAtPosition(90, 150)", "float -25"},
        {"Stage_AdjustGroundHeightAtPosition(90, 150, 10, 5);", "Stage_GetGroundZAtPosition(90, 150)", "float -20"},
    };
    for (const Case& c : heights) {
        SCOPED_TRACE(c.expression);
        Run(c.setup);
        EXPECT_EQ(Eval(vm, c.expression), c.expected);
    }
    Run("Stage_RemoveGroundTile(1, 2);");
    EXPECT_EQ(cell->tile_type, nullptr);

    // Five arguments are cell and colour; with the bitmap handle of the parameter text the
    // cell comes from the second and third.
    Run("Stage_SetGroundTileColor(1, 2, 0.5, 0.25, 0.75);");
    EXPECT_FLOAT_EQ(cell->colour[0], 0.5f);
    EXPECT_FLOAT_EQ(cell->colour[2], 0.75f);
    Run("Stage_SetGroundTileColor(7, 1, 2, 0.1, 0.2, 0.3);");
    EXPECT_FLOAT_EQ(cell->colour[0], 0.1f);
    EXPECT_FLOAT_EQ(stage_.GetCell(7, 1)->colour[0], 1.0f);
    GroundTileType::DeleteAll();
}

TEST_F(ScriptApiStageTest, WallTileFromActorTypeNeedsTheAngle) {
    Type("actors/wall.xml");
    EXPECT_EQ(Eval(vm, "Stage_AddWallTileFromActorType(2, 3, \"actors/wall.xml\")"), "null");
    EXPECT_EQ(stage_.GetNumActors(), 0);
    SOActor* wall = static_cast<SOActor*>(Resolve("Stage_AddWallTileFromActorType(2, 3, \"actors/wall.xml\", 90)"));
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->transform.stage_position[0], 120.0f);
    EXPECT_FLOAT_EQ(wall->transform.stage_position[1], 180.0f);
    EXPECT_FLOAT_EQ(wall->transform.stage_position[2], 0.0f);
    EXPECT_NEAR(wall->transform.GetStageAngle(), 1.5707964f, 1e-5f);
    EXPECT_TRUE(wall->IsStaticGeometry());
    EXPECT_TRUE(wall->IsGlobal());  // a single-chunk stage
}

// What the wall-tile hook was given, as text.
std::string& WallTileCalls() {
    static std::string calls;
    return calls;
}

TEST_F(ScriptApiStageTest, TilesetWallTilesGoThroughTheHook) {
    Run("Stage_SetWallTileFromTileset(2, 3, 0, \"crypt\");");
    EXPECT_EQ(CountPopups("GetWallTileAssemblerByTilesetId: Unknown tileset id 'crypt'."), 1);
    WallTileCalls().clear();
    GetScriptStageHooks().set_wall_tile_from_tileset = [](Stage* stage, float x, float y, float z, const char* id) {
        WallTileCalls() += std::to_string(stage->width) + " " + std::to_string(static_cast<int>(x)) + " " +
                           std::to_string(static_cast<int>(y)) + " " + std::to_string(static_cast<int>(z)) + " " + id;
    };
    Run("Stage_SetWallTileFromTileset(2, 3, 5, \"crypt\"); Stage_SetWallTileFromTileset(2, 3, 5, \"\");");
    GetScriptStageHooks().set_wall_tile_from_tileset = nullptr;
    EXPECT_EQ(WallTileCalls(), "16 120 180 5 crypt");
}

TEST_F(ScriptApiStageTest, DecalsAndEmittersTakeCheckedNames) {
    SODecal* decal = static_cast<SODecal*>(Resolve("Stage_CreateDecalOnGround(\"dirt\", 100, 100, 90, 2)"));
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->sort_layer, 0);
    EXPECT_FLOAT_EQ(decal->transform.scale, 2.0f);
    EXPECT_NEAR(decal->transform.GetStageAngle(), 1.5707964f, 1e-5f);
    StageObject* text = Resolve("Stage_CreateTextDecalOnGround(\"dirt\", \"Hello\", 100, 100, 0, 1)");
    ASSERT_NE(text, nullptr);
    StageObject* emitter = Resolve("Stage_CreateParticleEmitter(\"effects/smoke.xml\", 10, 20, 30, 0)");
    ASSERT_NE(emitter, nullptr);
    EXPECT_FLOAT_EQ(emitter->transform.stage_position[2], 30.0f);
    Run("Stage_SpawnEffect(\"effects/smoke.xml\", 10, 20, 30, 45);");
    struct Case {
        const char* call;
        const char* name;
    } refused[] = {
        {"Stage_CreateDecalOnGround(\"/abs/dirt\", 100, 100, 0, 1)", "/abs/dirt"},
        {"Stage_CreateTextDecalOnGround(\"../dirt\", \"t\", 100, 100, 0, 1)", "../dirt"},
        {"Stage_CreateParticleEmitter(\"/fx.xml\", 10, 20, 30, 0)", "/fx.xml"},
        {"Stage_SpawnEffect(\"c:\\\\fx.xml\", 10, 20, 30, 0)", "c:"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Eval(vm, c.call), "null");
        EXPECT_EQ(CountPopups(c.name), 1);
    }
}

TEST_F(ScriptApiStageTest, CreatedObjectsCanBeQueriedAndDeleted) {
    // The base camera's bounds take in the whole stage.
    auto WithoutBaseCamera = [](const std::string& query) {
        return "(" + query + ").filter(@(i, h) h != Stage_GetBaseCamera())";
    };
    StageObject* marker = Resolve("Stage_CreateMarker(\"gate\", 100, 100, 0)");
    ASSERT_NE(marker, nullptr);
    EXPECT_STREQ(marker->GetId(), "gate");
    const std::string listed = "array [" + Handle(marker) + "]";
    EXPECT_EQ(Eval(vm, "Stage_QueryStageObjectsWithId(STAGE_OBJECT_TYPE_MARKER, \"gate\")"), listed);
    EXPECT_EQ(Eval(vm, "Stage_QueryStageObjectsWithId(STAGE_OBJECT_TYPE_LIGHT, \"gate\")"), "array []");
    EXPECT_EQ(Eval(vm, WithoutBaseCamera("Stage_QueryStageObjectsInRadius(100, 100, 0, 30)")), listed);
    EXPECT_EQ(Eval(vm, WithoutBaseCamera("Stage_QueryStageObjectsInsideRectangle(100, 100, 60, 60)")), listed);
    EXPECT_EQ(Eval(vm, WithoutBaseCamera("Stage_QueryStageObjectsInsideBox(700, 500, 0, 10, 10, 10)")), "array []");

    SOLight* light = static_cast<SOLight*>(Resolve("Stage_CreateLight(LIGHT_TYPE_SPOT, 400, 400, -50)"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->light_type, LIGHT_TYPE_SPOT);
    EXPECT_FLOAT_EQ(light->radius, 450.0f);
    SOSoundSource* sound = static_cast<SOSoundSource*>(Resolve("Stage_CreateSoundSource(\"!NONE\", 10, 10, 0)"));
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(sound->range, 1.0f);
    EXPECT_EQ(Eval(vm, "Stage_CreateSoundSource(\"/etc/scape.xml\", 10, 10, 0)"), "null");
    EXPECT_EQ(CountPopups("/etc/scape.xml"), 1);

    // Only objects whose position lies inside the rectangle go.
    const so_handle marker_handle = marker->GetHandle();
    const so_handle light_handle = light->GetHandle();
    Run("Stage_DeleteAllStageObjectsInsideRectangle(50, 50, 100, 100);");
    EXPECT_EQ(stage_.GetStageObjectByHandle(marker_handle), nullptr);
    EXPECT_NE(stage_.GetStageObjectByHandle(light_handle), nullptr);
    Run("Stage_DeleteStageObject(" + std::to_string(light_handle) + ");");
    EXPECT_EQ(stage_.GetStageObjectByHandle(light_handle), nullptr);
}

TEST_F(ScriptApiStageTest, ActorQueriesKeepTheNamedType) {
    ActorType* rat = Type("actors/rat.xml");
    SOActor* far_rat = Spawn(rat, ACTOR_FLAG_ALIVE, 200, 100);
    SOActor* near_rat = Spawn(rat, ACTOR_FLAG_ALIVE, 120, 100);
    Spawn(Type("actors/bat.xml"), ACTOR_FLAG_ALIVE, 101, 100);
    EXPECT_EQ(Eval(vm, "Stage_QueryNearestActorWithType(100, 100, 0, 300, \"actors/rat.xml\")"), Handle(near_rat));
    EXPECT_EQ(Eval(vm, "Stage_QueryNearestActorWithType(100, 100, 0, 300, \"actors/cat.xml\")"), "null");
    const std::string rats = Eval(vm, "Stage_QueryActorsWithTypeInRadius(100, 100, 0, 300, \"actors/rat.xml\")");
    EXPECT_NE(rats.find(Handle(far_rat)), std::string::npos);
    EXPECT_NE(rats.find(Handle(near_rat)), std::string::npos);
    EXPECT_EQ(rats.find(','), rats.rfind(','));  // two entries
    SOActor* old_rat = static_cast<SOActor*>(Resolve("Stage_CreateActor(\"actors/rat.xml\", 30, 40, 0)"));
    ASSERT_NE(old_rat, nullptr);
    EXPECT_TRUE(old_rat->IsStaticGeometry());
    EXPECT_FLOAT_EQ(old_rat->transform.stage_position[1], 40.0f);
    SOActor* new_rat = static_cast<SOActor*>(Resolve("Stage_CreateActor(\"actors/rat.xml\", 30, 40, 0, false)"));
    ASSERT_NE(new_rat, nullptr);
    EXPECT_FALSE(new_rat->IsStaticGeometry());
    EXPECT_EQ(new_rat->GetActorType(), rat);
    near_rat->tags.AddTag("vermin");
    EXPECT_EQ(Eval(vm, "Stage_QueryStageObjectsWithTag(STAGE_OBJECT_TYPE_ACTOR, \"vermin\")"),
              "array [" + Handle(near_rat) + "]");
}

TEST_F(ScriptApiStageTest, DamageTypesAreCheckedAndUnlistedNamesDealTypeZero) {
    SOActor* target = Target();
    const std::string t = std::to_string(target->GetHandle());
    Run("Stage_DealDamage(null, " + t + ", 10, 13);");
    EXPECT_EQ(CountPopups("'Invalid damage type value.' in call"), 1);
    EXPECT_FLOAT_EQ(target->attributes.hit_points, 100.0f);
    Run("Stage_DealDamage(null, " + t + ", 10, -1);");
    EXPECT_EQ(CountPopups("Invalid damage type value."), 2);

    struct Case {
        const char* type;
        int expected_type;
        float hit_points;
    } cases[] = {{"\"NOT_A_TYPE\"", 0, 90.0f}, {"\"FIRE\"", 1, 80.0f}, {"12", 12, 70.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Run(std::string("Stage_DealDamage(null, ") + t + ", 10, " + c.type + ");");
        EXPECT_FLOAT_EQ(target->attributes.hit_points, c.hit_points);
        EXPECT_EQ(target->last_damage.damage_type, c.expected_type);
    }
    Run("Stage_HealActor(null, " + t + ", 25);");
    EXPECT_FLOAT_EQ(target->attributes.hit_points, 95.0f);
    Run("Stage_HealActor(null, " + t + ", 25);");
    EXPECT_FLOAT_EQ(target->attributes.hit_points, 100.0f);
    EXPECT_EQ(CountPopups("Invalid damage type value."), 2);
    Run("Stage_KillActorAndStartDeathAnimation(" + t + ");");
    EXPECT_FALSE(target->HasActorFlag(ACTOR_FLAG_ALIVE));
}

TEST_F(ScriptApiStageTest, StaleHandlesSendNothingAndKeepTheCommand) {
    SOActor* actor = Target();
    const std::string live = std::to_string(actor->GetHandle());
    StageObject* gone = Resolve("Stage_CreateMarker(\"gone\", 10, 10, 0)");
    ASSERT_NE(gone, nullptr);
    const std::string stale = std::to_string(gone->GetHandle());
    stage_.DeleteStageObject(gone);

    // A command the script made, and one a key value owns, which sending never frees.
    Run("cmd <- Command_Create(" + std::to_string(CW_HEAL) + ");");
    sq_pushroottable(vm);
    sq_pushstring(vm, "cmd", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm, -2)));
    SQUserPointer handle = nullptr;
    sq_getuserpointer(vm, -1, &handle);
    sq_pop(vm, 2);
    Command* command = static_cast<Command*>(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::Command));
    ASSERT_NE(command, nullptr);
    Command owned;
    owned.InitWithCommandWord(CW_HEAL);
    SetCommandGlobal("owned", &owned);
    Run("Stage_SendStageObjectCommand(" + stale + ", cmd); Stage_SendStageObjectCommandWithDelete(" + stale +
        ", cmd);");
    EXPECT_EQ(stage_.command_queue.Count(), 0);
    EXPECT_EQ(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::Command), command);

    Run("Stage_SendStageObjectCommand(" + live + ", cmd); Stage_SendStageObjectCommand(" + live + ", cmd, 2.5);");
    EXPECT_EQ(stage_.command_queue.Count(), 1);
    EXPECT_NE(stage_.FindDelayedCommandByWord(actor, command->command_word), nullptr);
    Run("Stage_SendStageObjectCommandWord(" + live + ", \"heal\"); Stage_SendStageObjectCommandWord(" + live +
        ", 60000);");
    EXPECT_EQ(stage_.command_queue.Count(), 2);

    Run("Stage_SendStageObjectCommandWithDelete(" + live + ", cmd);");
    EXPECT_EQ(stage_.command_queue.Count(), 3);
    EXPECT_EQ(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::Command), nullptr);
    EXPECT_EQ(Eval(vm, "Stage_SendStageObjectCommand(" + live + ", cmd)"), "null");  // the handle went stale
    EXPECT_EQ(stage_.command_queue.Count(), 3);
    Run("Stage_SendStageObjectCommandWithDelete(" + live + ", owned);");
    EXPECT_EQ(stage_.command_queue.Count(), 4);
    EXPECT_EQ(Eval(vm, "Stage_SendStageObjectCommand(" + live + ", owned)"), "null");
    EXPECT_EQ(stage_.command_queue.Count(), 5);
}

TEST_F(ScriptApiStageTest, ExternalStageInfoGivesSizesAsFloats) {
    File("stages/other.xml",
         "<root><array id=\"INFO\"><node id=\"name\" value=\"Other\"/><node id=\"cells_width\" value=\"16\"/>"
         "<node id=\"cells_height\" value=\"12\"/></array></root>");
    Run("info <- Stage_GetExternalStageInfo(\"stages/other.xml\");");
    EXPECT_EQ(Eval(vm, "info.width_in_cells"), "float 16");
    EXPECT_EQ(Eval(vm, "info.height_in_cells"), "float 12");
    EXPECT_EQ(Eval(vm, "typeof info.name"), "string string");
    EXPECT_EQ(Eval(vm, "Stage_GetExternalStageInfo(\"../other.xml\")"), "null");
    EXPECT_EQ(CountPopups("../other.xml"), 1);
    Run("Stage_PasteExternalStageToStage(\"/stages/other.xml\", 0, 0, 90);");
    EXPECT_EQ(CountPopups("/stages/other.xml"), 1);
}

TEST_F(ScriptApiStageTest, DebugHelpersGoToTheMainStageWithTheirLifespans) {
    Run("Stage_DebugAddHelperLine(0, 0, 0, 60, 60, 0, 0);"
        "Stage_DebugAddHelperBox(0, 0, 0, 10, 20, 30, 1);"
        "Stage_DebugAddHelperText(5, 5, 5, \"here\", -1);");
    DebugHelperList& helpers = stage_.debug_helpers;
    ASSERT_EQ(helpers.Count(), 3);
    const uint32_t now = dr->DR_GetTime();
    const auto* line = dynamic_cast<const DebugHelperLine*>(helpers.Get(0));
    const auto* box = dynamic_cast<const DebugHelperBox*>(helpers.Get(1));
    const auto* text = dynamic_cast<const DebugHelperText*>(helpers.Get(2));
    ASSERT_TRUE(line && box && text);
    EXPECT_EQ(line->to[0], 60.0f);
    EXPECT_FLOAT_EQ(line->lifetime, 0.0f);
    // The box is built from its centre and size.
    EXPECT_EQ(box->minimum[1], -10.0f);
    EXPECT_EQ(box->maximum[2], 15.0f);
    EXPECT_NEAR(box->expiry_ms, static_cast<int64_t>(now) + 1000, 50);
    // A negative lifespan keeps the text a day.
    EXPECT_STREQ(text->text.c_str(), "here");
    EXPECT_FLOAT_EQ(text->lifetime, 86400.0f);
    Run("Stage_DebugRemoveAllHelpers();");
    EXPECT_EQ(helpers.Count(), 0);
}

// The stage script replacing itself, or the stage it runs on, ends its own machine: the
// machine lives on until the native and the call have returned.
TEST_F(ScriptApiStageTest, TheStageScriptEndsItsMachineOnlyAfterTheCall) {
    ui_test::UIServices::Files()["scripts/first.nut"] = ("function OnUpdate(dt) { Stage_SetStageScript(\"scripts/second.nut\"); after <- 1; }");
    ui_test::UIServices::Files()["scripts/second.nut"] = ("function OnUpdate(dt) { Stage_Create(4, 3); after <- 2; }");
    stage_.SetStageScript("scripts/first.nut");
    HSQUIRRELVM first = stage_.stage_script.GetVM();
    ASSERT_NE(first, nullptr);
    stage_.stage_script.OnUpdate(0.1f);
    EXPECT_STREQ(stage_.stage_script.GetScriptFile(), "scripts/second.nut");
    EXPECT_EQ(script_test::DescribeGlobal(first, "after"), "integer 1");
    EXPECT_TRUE(Scripts().IsVMAlive(first));
    Scripts().DestroyQueuedVMs();
    EXPECT_FALSE(Scripts().IsVMAlive(first));

    HSQUIRRELVM second = stage_.stage_script.GetVM();
    ASSERT_NE(second, nullptr);
    stage_.stage_script.OnUpdate(0.1f);
    EXPECT_EQ(stage_.width, 4);
    EXPECT_EQ(stage_.height, 3);
    EXPECT_EQ(script_test::DescribeGlobal(second, "after"), "integer 2");
    Scripts().DestroyQueuedVMs();
    EXPECT_FALSE(Scripts().IsVMAlive(second));

    // The same from the game start: the call ends on the machine it began on, which goes after.
    for (const char* replacement : {"Stage_SetStageScript(\"\")", "Stage_Create(5, 2)"}) {
        SCOPED_TRACE(replacement);
        ui_test::UIServices::Files()["scripts/start.nut"] =
            std::string("function OnGameStart() { ") + replacement + "; started <- 1; }";
        stage_.SetStageScript("scripts/start.nut");
        HSQUIRRELVM start = stage_.stage_script.GetVM();
        ASSERT_NE(start, nullptr);
        stage_.stage_script.OnGameStart();
        EXPECT_EQ(script_test::DescribeGlobal(start, "started"), "integer 1");
        EXPECT_EQ(stage_.stage_script.GetVM(), nullptr);
        Scripts().DestroyQueuedVMs();
        EXPECT_FALSE(Scripts().IsVMAlive(start));
    }

    Run("Stage_SetStageScript(\"/etc/passwd\");");
    EXPECT_EQ(CountPopups("/etc/passwd"), 1);
    Run("Stage_Create(0, 3); Stage_Create(100000, 3);");
    EXPECT_EQ(stage_.width, 5);
}

}  // namespace
