// Markers: which actors trigger them, one enter and one leave per visit at the marker's own
// evaluation phase, no leave for an actor dying inside, and the script hooks with handles.
#include "framework/stage/objects/so_marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/services/script_service.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace {

// Actors the test places, answered to the marker as the actor queries would.
class FakeActors : public MarkerActorSource {
public:
    struct Sent {
        StageObject* actor;
        uint16_t word;
        dr_stage_object_t* about;
    };
    void QueryActorsInRadius(Stage*, const float*, float, Array<MarkerActor>* out) override {
        queries++;
        for (const MarkerActor& actor : actors) out->Add(actor);
    }
    void GetPlayerActors(Stage*, Array<MarkerActor>* out) override {
        queries++;
        for (const MarkerActor& actor : actors) out->Add(actor);
    }
    bool Describe(StageObject* object, MarkerActor* out) override {
        for (const MarkerActor& actor : actors) {
            if (actor.object == object) {
                *out = actor;
                return true;
            }
        }
        return false;
    }
    void QueueActorCommand(Stage*, StageObject* actor, const Command& command) override {
        sent.push_back({actor, command.command_word, command.object.object});
    }
    int Count(uint16_t word) const {
        int n = 0;
        for (const Sent& s : sent) n += s.word == word ? 1 : 0;
        return n;
    }

    std::vector<MarkerActor> actors;
    std::vector<Sent> sent;
    int queries = 0;
};

const uint16_t kEnterWord = 11;
const uint16_t kLeaveWord = 12;
const float kStep = 1.0f / 60.0f;

class SOMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        SOMarker::SetActorSource(&actors_);
        stage_.Initialize(10, 10, false, 2);
    }
    void TearDown() override {
        stage_.Free();
        SOMarker::SetActorSource(nullptr);
        services_.Stop();
    }

    SOMarker* CreateMarker(float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        SOMarker* marker = static_cast<SOMarker*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(marker, false);
        marker->enter_command.InitWithCommandWord(kEnterWord);
        marker->leave_command.InitWithCommandWord(kLeaveWord);
        return marker;
    }
    void Start(SOMarker* marker) {
        marker->OnGameStart();
        marker->SetFlag(SO_FLAG_GAME_STARTED, true);
    }
    // An actor standing at (x, y) with a collision cylinder of radius 10 and height 40.
    MarkerActor& AddActor(float x, float y, uint32_t flags) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, false);
        MarkerActor actor;
        actor.object = object;
        actor.actor_flags = flags;
        actor.hit_points = 10.0f;
        actor.collision_centre[0] = x;
        actor.collision_centre[1] = y;
        actor.collision_radius = 10.0f;
        actor.collision_height = 40.0f;
        actors_.actors.push_back(actor);
        return actors_.actors.back();
    }
    // Advances the stage clock by whole steps, updating the marker in each.
    void Run(SOMarker* marker, int steps) {
        for (int i = 0; i < steps; i++) {
            stage_.clock_before = stage_.stage_time;
            stage_.stage_time += 1000 / 60 + (i % 3 == 0 ? 1 : 0);
            marker->Update(kStep);
        }
    }
    void MoveActor(int index, float x) { actors_.actors[index].collision_centre[0] = x; }

    ui_test::UIServices services_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    FakeActors actors_;
};

TEST_F(SOMarkerTest, OnlySolidActorsThatAreNeitherStaticNorProjectilesWithTheRequiredTagsTrigger) {
    struct Case {
        const char* what;
        uint32_t flags;
        const char* actor_tags;
        const char* required_tags;
        int enters;
    } cases[] = {
        {"solid", MARKER_ACTOR_SOLID, "", "", 1},
        {"static", MARKER_ACTOR_SOLID | MARKER_ACTOR_STATIC, "", "", 0},
        {"projectile", MARKER_ACTOR_SOLID | MARKER_ACTOR_PROJECTILE, "", "", 0},
        {"not solid", 0, "", "", 0},
        {"lacking a required tag", MARKER_ACTOR_SOLID, "HERO", "HERO,KEY", 0},
        {"with every required tag", MARKER_ACTOR_SOLID, "HERO,KEY,TALL", "HERO,KEY", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actors_.actors.clear();
        actors_.sent.clear();
        SOMarker* marker = CreateMarker(300, 300);
        marker->required_tags.AddTags(c.required_tags);
        Start(marker);
        MarkerActor& actor = AddActor(310, 300, c.flags);
        actor.object->tags.AddTags(c.actor_tags);
        marker->update_every_frame = 1;
        Run(marker, 30);
        EXPECT_EQ(c.enters, actors_.Count(kEnterWord));
        EXPECT_EQ(c.enters, marker->GetActorsInsideCount());
    }
}

// Without a source installed the stage answers for its own actors: the spatial database finds
// them, their flags and collider decide, and the enter command goes into the stage's actor
// command queue.
TEST_F(SOMarkerTest, TheStagesOwnActorsTriggerMarkersWithoutAnInstalledSource) {
    SOMarker::SetActorSource(nullptr);
    SOMarker* marker = CreateMarker(300, 300);
    Start(marker);
    marker->update_every_frame = 1;
    struct Case {
        const char* what;
        float x;
        uint32_t flags;
        int enters;
    } cases[] = {
        {"solid, inside", 310, ACTOR_FLAG_SOLID, 1},
        {"solid, beyond the radius", 400, ACTOR_FLAG_SOLID, 0},
        {"static, inside", 300, ACTOR_FLAG_SOLID | ACTOR_FLAG_STATIC, 0},
        {"not solid, inside", 290, 0, 0},
    };
    std::vector<SOActor*> actors;
    for (const Case& c : cases) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = c.x;
        info.position[1] = 300;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        ASSERT_NE(nullptr, actor);
        stage_.FinishStageObjectCreation(actor, false);
        actor->attributes.actor_flags = c.flags;
        ColliderBounds& bounds = actor->collider_bounds;
        bounds.centre[0] = c.x, bounds.centre[1] = 300, bounds.centre[2] = 0;
        bounds.radius_xy = bounds.bounding_radius = 10.0f;
        bounds.half_height = 20.0f;
        actor->StageObject::UpdateBounds();
        stage_.spatial_database->Update(actor);
        actors.push_back(actor);
    }
    Run(marker, 3);
    for (size_t i = 0; i < actors.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        int enters = 0;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target != actors[i] || entry.command.command_word != kEnterWord) continue;
            enters++;
            EXPECT_EQ(static_cast<dr_stage_object_t*>(marker), entry.command.object.object);
        }
        EXPECT_EQ(cases[i].enters, enters);
    }
    EXPECT_EQ(1, marker->GetActorsInsideCount());
}

// The trigger shape against an actor's cylinder (radius 10, height 40) in the marker's space:
// the default cylinder of radius 60 and height 10, and a 100 x 40 x 20 box.
TEST(MarkerColliderTest, CylindersAndBoxesMeetAnActorsCylinder) {
    MarkerCollider cylinder;
    MarkerCollider box;
    box.kind = MarkerCollider::kBox;
    box.box_size[0] = 100, box.box_size[1] = 40, box.box_size[2] = 20;
    struct Case {
        const MarkerCollider* shape;
        float centre[3];
        bool meets;
    } cases[] = {
        {&cylinder, {69, 0, 0}, true},  {&cylinder, {71, 0, 0}, false}, {&cylinder, {0, 0, 25}, true},
        {&cylinder, {0, 0, 26}, false}, {&box, {59, 0, 0}, true},       {&box, {0, 29, 0}, true},
        {&box, {0, 31, 0}, false},      {&box, {57, 27, 0}, true},      {&box, {58, 28, 0}, false},
        {&box, {0, 0, 30}, true},       {&box, {0, 0, 31}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.meets, c.shape->IntersectsCylinder(c.centre, 10.0f, 40.0f))
            << (c.shape == &box ? "box " : "cylinder ") << c.centre[0] << "," << c.centre[1] << "," << c.centre[2];
    }
    EXPECT_FLOAT_EQ(std::sqrt(60.0f * 60.0f + 25.0f), cylinder.GetBoundingRadius());
    EXPECT_FLOAT_EQ(0.5f * std::sqrt(100.0f * 100 + 40 * 40 + 20 * 20), box.GetBoundingRadius());
}

TEST_F(SOMarkerTest, AnActorGetsOneEnterAndOneLeavePerVisitAndNoLeaveWhenItDiesInside) {
    SOMarker* marker = CreateMarker(300, 300);
    Start(marker);
    AddActor(310, 300, MARKER_ACTOR_SOLID);
    AddActor(290, 300, MARKER_ACTOR_SOLID);
    Run(marker, 120);
    EXPECT_EQ(2, actors_.Count(kEnterWord));
    EXPECT_EQ(0, actors_.Count(kLeaveWord));
    // Every command says which marker sent it.
    for (const FakeActors::Sent& sent : actors_.sent) EXPECT_EQ(marker, sent.about);

    // The first walks out alive; the second dies where it stands.
    MoveActor(0, 600);
    actors_.actors[1].hit_points = 0.0f;
    actors_.actors.erase(actors_.actors.begin() + 1);
    Run(marker, 120);
    ASSERT_EQ(1, actors_.Count(kLeaveWord));
    EXPECT_EQ(actors_.actors[0].object, actors_.sent.back().actor);
    EXPECT_EQ(0, marker->GetActorsInsideCount());
    EXPECT_EQ(2, actors_.Count(kEnterWord));
}

TEST_F(SOMarkerTest, AnActorThatDiedInsideGetsNoLeaveAtGameEnd) {
    SOMarker* marker = CreateMarker(300, 300);
    Start(marker);
    AddActor(300, 300, MARKER_ACTOR_SOLID);
    AddActor(305, 300, MARKER_ACTOR_SOLID);
    Run(marker, 60);
    actors_.actors[1].hit_points = 0.0f;
    marker->OnGameEnd();
    ASSERT_EQ(1, actors_.Count(kLeaveWord));
    EXPECT_EQ(actors_.actors[0].object, actors_.sent.back().actor);
    EXPECT_EQ(0, marker->GetActorsInsideCount());
}

TEST_F(SOMarkerTest, MarkersAreEvaluatedFourTimesASecondAtTheirOwnPhaseUnlessTheyMustRunEveryStep) {
    struct Case {
        const char* what;
        bool only_players;
        const char* key_value;  // update_every_frame
        int evaluations;        // in 60 steps of one second
    } cases[] = {
        {"plain", false, nullptr, 4},
        {"update_every_frame false", false, "false", 4},
        {"update_every_frame true", false, "true", 60},
        {"only players", true, nullptr, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SOMarker* marker = CreateMarker(300, 300);
        marker->only_players = c.only_players;
        if (c.key_value)
            marker->key_values.SetKeyValueBoolean("update_every_frame", std::string(c.key_value) == "true");
        Start(marker);
        // Whole periods of the second second: the count does not depend on where the phase
        // falls (in the first, a clock still below the phase truncates into the first period).
        stage_.stage_time = 0;
        for (int i = 1; i <= 120; i++) {
            if (i == 61) actors_.queries = 0;
            stage_.clock_before = stage_.stage_time;
            stage_.stage_time = static_cast<uint32_t>(i * 1000 / 60);
            marker->Update(static_cast<float>(i * 1000 / 60 - (i - 1) * 1000 / 60) / 1000.0f);
        }
        EXPECT_EQ(c.evaluations, actors_.queries);
    }
}

TEST_F(SOMarkerTest, AMarkerWithNothingToSendAndNoScriptsDoesNothingEvenForPlayers) {
    SOMarker* marker = CreateMarker(300, 300);
    marker->enter_command = Command();
    marker->leave_command = Command();
    marker->only_players = 1;
    Start(marker);
    AddActor(300, 300, MARKER_ACTOR_SOLID);
    Run(marker, 60);
    EXPECT_EQ(0, actors_.queries);
    EXPECT_EQ(0, marker->GetActorsInsideCount());
}

TEST_F(SOMarkerTest, ScriptHooksGetTheMarkerAndActorHandles) {
    ui_test::UIServices::Files()["scripts/markers/probe.nut"] =
        "started <- 0; entered <- 0; entered_actor <- 0; left_collider <- 0; updates <- 0;\n"
        "function OnGameStart(marker) { started = marker; }\n"
        "function OnActorEntersMarkerCollider(marker, actor) { entered = marker; entered_actor = actor; }\n"
        "function OnActorLeavesMarkerCollider(marker, actor) { left_collider = actor; }\n"
        "function OnUpdate(marker, step) { updates += 1; }\n";
    SOMarker* marker = CreateMarker(300, 300);
    marker->enter_command = Command();
    marker->leave_command = Command();
    marker->leave_script = "inline_left <- 0; function OnActorLeave(marker, actor) { inline_left = actor; }";
    marker->SetScriptFile("scripts/markers/probe.nut");
    ASSERT_NE(nullptr, marker->script_vm);
    Start(marker);
    MarkerActor& actor = AddActor(300, 300, MARKER_ACTOR_SOLID);
    StageObject* actor_object = actor.object;
    marker->update_every_frame = 1;
    Run(marker, 3);
    MoveActor(0, 900);
    Run(marker, 1);

    auto Global = [&](const char* name) {
        HSQUIRRELVM vm = marker->script_vm;
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        SQInteger value = -1;
        if (SQ_SUCCEEDED(sq_get(vm, -2))) sq_getinteger(vm, -1, &value);
        sq_settop(vm, top);
        return value;
    };
    EXPECT_EQ(static_cast<SQInteger>(marker->GetHandle()), Global("started"));
    EXPECT_EQ(static_cast<SQInteger>(marker->GetHandle()), Global("entered"));
    EXPECT_EQ(static_cast<SQInteger>(actor_object->GetHandle()), Global("entered_actor"));
    EXPECT_EQ(static_cast<SQInteger>(actor_object->GetHandle()), Global("left_collider"));
    EXPECT_EQ(static_cast<SQInteger>(actor_object->GetHandle()), Global("inline_left"));
    EXPECT_EQ(4, Global("updates"));
    EXPECT_NE(0, marker->GetHandle());
}

// Marker scripts come with stage data: a stage from outside the game's content runs none, and
// a script file must pass the script path check.
TEST_F(SOMarkerTest, ScriptsRunOnlyForStagesOfTheGamesContent) {
    ui_test::UIServices::Files()["/tmp/outside.nut"] = "function OnGameStart(marker) {}\n";
    struct Case {
        const char* stage_file;
        const char* script_file;
        const char* inline_script;
        bool runs;
    } cases[] = {
        {"stages/a.xml", nullptr, "function OnActorEnter(m, a) {}", true},
        {"", nullptr, "function OnActorEnter(m, a) {}", true},
        {"user://downloads/a.xml", nullptr, "function OnActorEnter(m, a) {}", false},
        {"/home/someone/a.xml", nullptr, "function OnActorEnter(m, a) {}", false},
        {"stages/a.xml", "/tmp/outside.nut", nullptr, false},
    };
    for (const Case& c : cases) {
        stage_.filename = c.stage_file;
        SOMarker* marker = CreateMarker(300, 300);
        if (c.inline_script) marker->enter_script = c.inline_script;
        if (c.script_file) marker->script_file = c.script_file;
        marker->BuildScriptVM();
        const bool ran = marker->script_vm &&
                         (SquirrelManager::Instance().HasFunction(marker->script_vm, "OnActorEnter") ||
                          SquirrelManager::Instance().HasFunction(marker->script_vm, "OnGameStart"));
        EXPECT_EQ(ran, c.runs) << c.stage_file << " " << (c.script_file ? c.script_file : "");
        marker->Release();
    }
    stage_.filename = "";
}

// The script area's service runs the markers' machines: without it a marker builds none and its
// commands still go, and with the service back it builds one again.
TEST_F(SOMarkerTest, WithoutTheScriptServiceNoMachineIsBuiltAndCommandsStillGo) {
    ScriptService* service = &GetScriptService();
    SOMarker* marker = CreateMarker(300, 300);
    marker->enter_script = "function OnActorEnter(m, a) {}";
    SetScriptService(nullptr);
    marker->BuildScriptVM();
    EXPECT_EQ(nullptr, marker->script_vm);
    Start(marker);
    AddActor(300, 300, MARKER_ACTOR_SOLID);
    marker->update_every_frame = 1;
    Run(marker, 1);
    EXPECT_EQ(nullptr, marker->script_vm);
    EXPECT_EQ(1, actors_.Count(kEnterWord));
    SetScriptService(service);
    marker->BuildScriptVM();
    EXPECT_NE(nullptr, marker->script_vm);
    marker->Release();
}

TEST_F(SOMarkerTest, DebugInfoTellsTheTypeAndWhetherOnlyPlayersTrigger) {
    SOMarker* marker = CreateMarker(0, 0);
    marker->marker_type = "door";
    marker->only_players = 1;
    const std::string info = marker->GetDebugInfo(true).c_str();
    EXPECT_NE(std::string::npos, info.find("type=door\n"));
    EXPECT_NE(std::string::npos, info.find("only_trigger_actors_with_input_controllers=1\n"));
    EXPECT_NE(std::string::npos, std::string(marker->GetDescription().c_str()).find(" type='door'"));
}

TEST_F(SOMarkerTest, ReleaseDestroysTheScriptMachineAndForgetsTheActorsInsideWithoutLeaves) {
    SOMarker* marker = CreateMarker(300, 300);
    marker->enter_script = "function OnActorEnter(m, a) {}";
    marker->BuildScriptVM();
    ASSERT_NE(nullptr, marker->script_vm);
    Start(marker);
    AddActor(300, 300, MARKER_ACTOR_SOLID);
    marker->update_every_frame = 1;
    Run(marker, 1);
    ASSERT_EQ(1, marker->GetActorsInsideCount());
    const int machines = SquirrelManager::Instance().GetVMCount();
    marker->Release();
    EXPECT_EQ(machines - 1, SquirrelManager::Instance().GetVMCount());
    EXPECT_EQ(0, marker->GetActorsInsideCount());
    EXPECT_EQ(0, actors_.Count(kLeaveWord));
}

TEST_F(SOMarkerTest, TheShippedGreetingScriptDefinesItsHooks) {
    std::ifstream file(std::string(GLOOMKIN_SOURCE_DIR) + "/res/scripts/markers/greeting.nut");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    ui_test::UIServices::Files()["scripts/markers/greeting.nut"] = text.str();
    SOMarker* marker = CreateMarker(300, 300);
    marker->SetScriptFile("scripts/markers/greeting.nut");
    ASSERT_NE(nullptr, marker->script_vm);
    EXPECT_EQ(1, marker->has_hook[SOMarker::HOOK_GAME_START]);
    EXPECT_EQ(1, marker->has_hook[SOMarker::HOOK_ACTOR_ENTER]);
    EXPECT_EQ(1, marker->has_hook[SOMarker::HOOK_ACTOR_LEAVE]);
    EXPECT_EQ(0, marker->has_hook[SOMarker::HOOK_UPDATE]);
    Start(marker);
    AddActor(300, 300, MARKER_ACTOR_SOLID);
    marker->update_every_frame = 1;
    Run(marker, 2);
    EXPECT_EQ(1, marker->GetActorsInsideCount());
    EXPECT_EQ(0, SquirrelManager::Instance().GetRunTimeErrorCount());
}

}  // namespace
