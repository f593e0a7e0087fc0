// The scriptable AIs: the type's machine and which hooks reach the script, the machine made
// again when the script changes, the behavioural slot table shared by a type's actors, the
// intent limit and the too-many warning; and the performance-test runner.
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "framework/actors/actor_action_queue.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/actor_ai_scriptable.h"
#include "framework/script/script_api_actor.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/project_resources.h"

// The manager's machine names, which only its friend may read.
struct SquirrelManagerAccess {
    static std::string NameOf(HSQUIRRELVM vm) {
        SquirrelManager& m = SquirrelManager::Instance();
        for (int i = 0; i < m.vms.Count(); i++) {
            if (m.vms[i] == vm) return m.vmNames[i].c_str();
        }
        return "";
    }
};

namespace actor_test {
namespace {

// Hook(name, handle, ...) records the name, and "self" when the handle is the actor's.
SOActor* g_actor = nullptr;
SQInteger HookNative(HSQUIRRELVM vm) {
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    SQInteger handle = 0;
    sq_getinteger(vm, 3, &handle);
    std::string line = name ? name : "";
    if (g_actor && handle == static_cast<SQInteger>(g_actor->GetHandle())) line += " self";
    Calls().push_back(line);
    return 0;
}

// Thinks, steers by its "sx" and "sy" parameters and hears commands, recording each.
class StepBehavior : public AIBehavior {
public:
    StepBehavior(const char* name, int32_t behavior_flags, float interval) : AIBehavior(name) {
        flags = behavior_flags;
        think_interval = interval;
    }
    AIBehavior* Clone() const override { return new StepBehavior(*this); }
    void Think(SOActor*, float) override { Calls().push_back("think " + std::string(GetName())); }
    vec3_t GetSteering(SOActor*) override {
        steered++;
        return {parameters.GetKeyValueFloat("sx", 0.0f), parameters.GetKeyValueFloat("sy", 0.0f), 0.0f};
    }
    void OnCommand(SOActor*, Command*) override { Calls().push_back("command " + std::string(GetName())); }
    int steered = 0;
};

}  // namespace

class ScriptableAITest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        ActorAI::RegisterActorAI(new ActorAIScriptable());
        ActorAI::RegisterActorAI(new ActorAIScriptableBehavioral());
        SquirrelManager::Instance().AddFunction("Hook", HookNative, "", "", "");
    }
    void TearDown() override {
        g_actor = nullptr;
        GameAITest::TearDown();
    }
    // A type of the AI with the embedded script and the behaviour nodes.
    ActorType* ScriptType(const std::string& name, const char* ai, const std::string& script,
                          const std::string& behaviors = "") {
        std::string more = "<array id=\"SCRIPTS\"><node id=\"embedded_ai_script\"><![CDATA[" + script +
                           "]]></node></array>";
        if (!behaviors.empty()) more += "<array id=\"AI_BEHAVIORS\">" + behaviors + "</array>";
        std::string file = TypeFile("", "", more);
        file.replace(file.find("ai=\"Null\""), 9, std::string("ai=\"") + ai + "\"");
        File(name, file);
        return ActorType::LoadActorType(name.c_str());
    }
    static ActorAIScriptable* AI(ActorType* type) { return static_cast<ActorAIScriptable*>(type->ai); }
    static ActorAIScriptableBehavioral* Behavioral(SOActor* actor) {
        return static_cast<ActorAIScriptableBehavioral*>(actor->GetAI());
    }
    void ThinkAt(SOActor* actor, uint32_t ms, float dt = 0.01f) {
        stage_.clock_before = stage_.stage_time;
        stage_.stage_time = ms;
        actor->GetAI()->OnThink(actor, &actor->intent, dt);
    }
};

TEST_F(ScriptableAITest, OnlyTheFunctionsTheScriptDefinesAreCalled) {
    const std::string all = "function OnAllocateActor(a) { Hook(\"allocate\", a); }"
                            "function OnDeallocateActor(a) { Hook(\"deallocate\", a); }"
                            "function OnGameStart(a) { Hook(\"start\", a); }";
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"actors/think-only.xml", "function OnThink(a, t) { Hook(\"think\" + t, a); }", {"think0.25 self"}},
        {"actors/all.xml", all + "function OnThink(a, t) { Hook(\"think\", a); }",
         {"allocate self", "start self", "think self", "deallocate self"}},
        {"actors/empty.xml", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorType* type = ScriptType(c.name, "Scriptable", c.script);
        EXPECT_EQ(AI(type)->GetVM() != nullptr, !c.script.empty());
        if (AI(type)->GetVM()) {
            EXPECT_EQ(SquirrelManagerAccess::NameOf(AI(type)->GetVM()), std::string("ActorAIScriptable.") + c.name);
        }
        Calls().clear();
        // Made as Spawn makes actors, the actor known to Hook from the start: the allocation
        // hook is told the handle the actor keeps, the one its stage registered.
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        g_actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        ASSERT_NE(g_actor, nullptr);
        g_actor->SetActorType(type, ACTOR_FLAG_ALIVE);
        stage_.FinishStageObjectCreation(g_actor, true);
        g_actor->GetAI()->OnGameStart(g_actor);
        g_actor->GetAI()->OnThink(g_actor, &g_actor->intent, 0.25f);
        g_actor->GetAI()->OnDeallocateActor(g_actor);
        EXPECT_EQ(Calls(), c.expected);
        stage_.DeleteStageObject(g_actor);
        g_actor = nullptr;
    }
}

// The script hears of an actor once its stage has registered it. An actor given back before
// its stage finished creating it was never announced, so its deallocation is not either; an
// actor outside any stage is announced at once.
TEST_F(ScriptableAITest, TheAllocationHookWaitsForTheStagesRegistration) {
    ActorType* type = ScriptType("actors/hooks.xml", "Scriptable",
                                 "function OnAllocateActor(a) { Hook(\"allocate\", a); }"
                                 "function OnDeallocateActor(a) { Hook(\"deallocate\", a); }");
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    Calls().clear();
    SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
    ASSERT_NE(actor, nullptr);
    g_actor = actor;
    actor->SetActorType(type, ACTOR_FLAG_ALIVE);
    EXPECT_TRUE(Calls().empty());
    stage_.FinishStageObjectCreation(actor, true);
    EXPECT_NE(actor->handle_index, 0);
    EXPECT_EQ(stage_.GetStageObjectByHandle(actor->GetHandle()), actor);
    EXPECT_EQ(Calls(), std::vector<std::string>{"allocate self"});
    stage_.DeleteStageObject(actor);

    Calls().clear();
    SOActor* dropped = static_cast<SOActor*>(stage_.CreateStageObject(info));
    ASSERT_NE(dropped, nullptr);
    dropped->SetActorType(type, ACTOR_FLAG_ALIVE);
    StageObjectAllocator::Instance()->Free(dropped);
    EXPECT_TRUE(Calls().empty());

    SOActor* loose = static_cast<SOActor*>(StageObjectAllocator::Instance()->Allocate(SO_TYPE_ACTOR));
    ASSERT_NE(loose, nullptr);
    g_actor = loose;
    loose->SetActorType(type, ACTOR_FLAG_ALIVE);
    EXPECT_EQ(Calls(), std::vector<std::string>{"allocate self"});
    StageObjectAllocator::Instance()->Free(loose);
    g_actor = nullptr;
}

TEST_F(ScriptableAITest, ChangingTheEmbeddedScriptMakesANewMachineForTheType) {
    ActorType* type = ScriptType("actors/edited.xml", "Scriptable", "function OnThink(a, t) {}");
    HSQUIRRELVM old = AI(type)->GetVM();
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(AI(type)->has_on_think);
    // The new machine may be made at the old one's address: the old one carries a mark.
    SquirrelManager& scripts = SquirrelManager::Instance();
    ASSERT_TRUE(scripts.ExecString(old, "first_machine <- true;"));
    const int machines = scripts.GetVMCount();
    type->embedded_ai_script = "function OnGameStart(a) {}";
    type->ai->OnTypeLoaded(type);
    ASSERT_NE(AI(type)->GetVM(), nullptr);
    EXPECT_EQ(scripts.GetVMCount(), machines);  // the old machine went as the new one came
    if (AI(type)->GetVM() != old) {
        EXPECT_FALSE(scripts.IsVMAlive(old));
    }
    EXPECT_TRUE(scripts.ExecString(AI(type)->GetVM(), "if (\"first_machine\" in getroottable()) throw \"old\";"));
    EXPECT_EQ(SquirrelManagerAccess::NameOf(AI(type)->GetVM()), "ActorAIScriptable.actors/edited.xml");
    EXPECT_FALSE(AI(type)->has_on_think);
    EXPECT_TRUE(AI(type)->has_on_game_start);
    // A copy shares the machine; the machine lives until the last copy lets go.
    ActorAI* copy = type->ai->Clone();
    HSQUIRRELVM shared = AI(type)->GetVM();
    EXPECT_EQ(static_cast<ActorAIScriptable*>(copy)->GetVM(), shared);
    type->ai->ReleaseResources();
    EXPECT_EQ(AI(type)->GetVM(), nullptr);
    EXPECT_FALSE(AI(type)->has_on_game_start);
    EXPECT_TRUE(SquirrelManager::Instance().IsVMAlive(shared));
    copy->ReleaseResources();
    delete copy;
    EXPECT_FALSE(SquirrelManager::Instance().IsVMAlive(shared));
}

TEST_F(ScriptableAITest, ATypesActorsShareOneSlotTable) {
    AIBehavior::RegisterAIBehavior(new StepBehavior("Plain", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f));
    AIBehavior::RegisterAIBehavior(new StepBehavior("Steer", AI_BEHAVIOR_STEERING, 0.1f));
    AIBehavior::RegisterAIBehavior(new StepBehavior("Other", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f));
    ActorType* type = ScriptType("actors/pair.xml", "ScriptableBehavioral", "",
                                 "<node id=\"Plain\"/><node id=\"Steer\" key.FLOAT.sx=\"0.3\"/><node id=\"Other\"/>");
    SOActor* a = Spawn(type);
    SOActor* b = Spawn(type);
    ASSERT_EQ(a->GetAI(), b->GetAI());
    a->GetAI()->OnGameStart(a);
    b->GetAI()->OnGameStart(b);
    EXPECT_EQ(Behavioral(a)->slot_count, 3);
    EXPECT_FLOAT_EQ(Behavioral(a)->slots[1].interval, 0.1f);
    Calls().clear();
    ThinkAt(a, 10);
    ThinkAt(b, 10);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "think Plain"), 2);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "think Other"), 2);

    // Disabling through one actor disables for both; the command reaches no behaviour.
    Calls().clear();
    Send(a, "adjust_ai_behavior", [](Command* c) {
        c->text = "Other";
        c->boolean_value = 0;
        c->float_value = 0.5f;
    });
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Behavioral(b)->slots[2].enabled, 0);
    EXPECT_FLOAT_EQ(Behavioral(b)->slots[2].weight, 0.5f);
    ThinkAt(b, 20);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "think Other"), 0);
    Send(b, "open");
    EXPECT_EQ(Calls().back(), "command Plain");

    // The steering cached by one actor's due think is what the other adds when not due.
    Behavioral(a)->slots[1].cached_steering[0] = 0.0f;
    Behavioral(a)->slots[1].cached_steering[1] = 0.7f;
    StepBehavior* steer_b = static_cast<StepBehavior*>(b->attributes.behaviors[1]);
    const int before = steer_b->steered;
    stage_.clock_before = stage_.stage_time = 25;  // no period boundary crossed
    b->GetAI()->OnThink(b, &b->intent, 0.01f);
    EXPECT_EQ(steer_b->steered, before);
    EXPECT_FLOAT_EQ(b->intent.direction[1], 0.7f);
}

TEST_F(ScriptableAITest, TheIntentIsKeptWithinLengthOne) {
    AIBehavior::RegisterAIBehavior(new StepBehavior("Steer", AI_BEHAVIOR_STEERING, 0.0f));
    struct Case {
        const char* sx;
        const char* sy;
        float x, y;
    };
    const Case cases[] = {{"1.5", "2", 0.6f, 0.8f}, {"0.3", "0.4", 0.3f, 0.4f}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sx);
        ActorType* type = ScriptType("actors/steer" + std::to_string(n++) + ".xml", "ScriptableBehavioral", "",
                                     std::string("<node id=\"Steer\" key.FLOAT.sx=\"") + c.sx + "\" key.FLOAT.sy=\"" +
                                         c.sy + "\"/>");
        SOActor* actor = Spawn(type);
        actor->GetAI()->OnGameStart(actor);
        actor->intent.direction[2] = 5.0f;  // zeroed before the behaviours add theirs
        ThinkAt(actor, 10);
        EXPECT_NEAR(actor->intent.direction[0], c.x, 1e-5);
        EXPECT_NEAR(actor->intent.direction[1], c.y, 1e-5);
        EXPECT_EQ(actor->intent.direction[2], 0.0f);
    }
}

TEST_F(ScriptableAITest, BehavioursPastSixteenNeverRun) {
    AIBehavior::RegisterAIBehavior(new StepBehavior("B", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f));
    AIBehavior::RegisterAIBehavior(new StepBehavior("Late", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f));
    std::string nodes;
    for (int i = 0; i < 16; i++) nodes += "<node id=\"B\"/>";
    for (int i = 0; i < 4; i++) nodes += "<node id=\"Late\"/>";
    ActorType* type = ScriptType("actors/crowd.xml", "ScriptableBehavioral", "", nodes);
    SOActor* actor = Spawn(type);
    ClearConsole();
    actor->GetAI()->OnGameStart(actor);
    const CobaltfernConsole& console = CobaltfernFramework::Instance().console;
    ASSERT_EQ(console.messages.Count(), 1);
    EXPECT_STREQ(console.messages[0]->text.c_str(),
                 "ActorAIScriptableBehavioral::OnGameStart - too many behaviors, not using all.");
    Calls().clear();
    ThinkAt(actor, 10);
    Send(actor, "open");
    Send(actor, "adjust_ai_behavior", [](Command* c) { c->text = "Late"; });
    for (const std::string& call : Calls()) EXPECT_EQ(call.find("Late"), std::string::npos) << call;
    EXPECT_EQ(Calls().size(), 32u);
}

TEST_F(ScriptableAITest, TheRunnerWalksItsFacingTurnsByItsPUIDAndNeverIdles) {
    ActorAI::RegisterActorAI(new ActorAIPerformanceTestRunner());
    ActorType* type = Type("actors/runner.xml", new ActorAIPerformanceTestRunner());
    SOActor* actor = Spawn(type);
    ActorAI* ai = actor->GetAI();
    EXPECT_NE(ai, type->ai);  // each runner its own
    EXPECT_FALSE(ai->MayIdle());
    actor->SetAwake(false);
    ai->OnGameStart(actor);
    EXPECT_TRUE(actor->IsAwake());
    const float rate = 2.0f * actor->GetPUIDRandomValue() - 1.0f;
    struct Case {
        float angle, dt, expected;
    };
    const float two_pi = 6.2831853f;
    const Case cases[] = {{0.5f, 0.5f, 0.5f + 0.5f * rate},
                          {two_pi - 1e-4f, 10.0f, two_pi - 1e-4f + 10.0f * rate - (rate > 0 ? two_pi : 0.0f)},
                          {-two_pi + 1e-4f, 10.0f, -two_pi + 1e-4f + 10.0f * rate + (rate < 0 ? two_pi : 0.0f)}};
    for (const Case& c : cases) {
        actor->transform.SetAngle(c.angle);
        ai->OnThink(actor, &actor->intent, c.dt);
        EXPECT_NEAR(actor->intent.direction[0], std::cos(c.angle), 1e-5);
        EXPECT_NEAR(actor->intent.direction[1], std::sin(c.angle), 1e-5);
        EXPECT_NEAR(actor->transform.GetAngle(), c.expected, 1e-4);
    }
}

TEST_F(ScriptableAITest, TheHeraldStartsIdleByItsOwnScriptAndItsProclamationQueuesInOrder) {
    RegisterCommandWord("queue_action", "");
    // The herald's scripts queue its actions through the actor natives, which work on the main
    // stage.
    RegisterActorScriptAPI();
    struct MainStage {
        Stage* saved = CobaltfernFramework::Instance().main_stage;
        ~MainStage() { CobaltfernFramework::Instance().main_stage = saved; }
    } main_stage;
    CobaltfernFramework::Instance().main_stage = &stage_;
    for (const char* name : {"actors/units/herald.xml", "actors/animation-sets/humanoid.xml"}) {
        File(name, ProjectResource(name).substr(ProjectResource(name).find("<root>")));
    }
    ActorType* type = ActorType::LoadActorType("actors/units/herald.xml");
    ASSERT_STREQ(type->ai->GetName(), "Scriptable");
    EXPECT_EQ(SquirrelManagerAccess::NameOf(AI(type)->GetVM()), "ActorAIScriptable.actors/units/herald.xml");
    EXPECT_TRUE(AI(type)->has_on_game_start);
    EXPECT_FALSE(AI(type)->has_on_think);
    SOActor* herald = Spawn(type);
    stage_.command_queue.Clear();
    herald->GetAI()->OnGameStart(herald);
    ASSERT_EQ(stage_.command_queue.Count(), 1);
    EXPECT_STREQ(stage_.command_queue[0].command.text.c_str(), "play_animation_action,idle");

    stage_.command_queue.Clear();
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("herald test");
    ASSERT_TRUE(scripts.ExecString(vm, ProjectResource("scripts/interactions/herald.nut").c_str()));
    scripts.CallFunctionWithTwoIntegersReturningBool(vm, "OnInteraction", herald->GetHandle(), 0);
    scripts.DestroyVM(vm);
    std::vector<std::string> texts;
    for (const StageCommandQueueEntry& entry : stage_.command_queue) texts.push_back(entry.command.text.c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"turn_action", "play_animation_action,walk", "wait_action",
                                               "stop_animation_action,walk", "play_animation_action,idle",
                                               "wait_action", "run_script_action"}));
    EXPECT_NEAR(stage_.command_queue[0].command.float_value, 3.14159265f, 1e-5);
}

}  // namespace actor_test
