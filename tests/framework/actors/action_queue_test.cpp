// The actor action queue: the "queue_action" command each operation sends, clearing from the
// end, the move-to-distance candidates and their reachability, the bone moves, and a stage
// whose actor carries out a queued move, turn, animation and script in order.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_action_queue.h"
#include "framework/actors/actor_animation.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {
namespace {

const float kPi = 3.14159265358979323846f;

class QueueDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Queue"; }
};

// An action that records its clearing and may refuse it.
class MarkAction : public ActorAction {
public:
    MarkAction(const char* mark, bool may_clear) : mark(mark) { clearable = may_clear; }
    const char* GetName() const override { return mark; }
    void OnCleared(SOActor*) override { Calls().push_back(std::string("cleared ") + mark); }
    const char* mark;
};

// Mark() records the actor's position, angle and whether "bow" still plays when it runs.
struct MarkSeen {
    int calls = 0;
    float x = 0, y = 0, angle = 0;
    bool bowing = false;
};
SOActor* g_actor = nullptr;
MarkSeen g_mark;
SQInteger MarkNative(HSQUIRRELVM) {
    g_mark.calls++;
    g_mark.x = g_actor->transform.stage_position[0];
    g_mark.y = g_actor->transform.stage_position[1];
    g_mark.angle = g_actor->transform.GetAngle();
    g_mark.bowing = g_actor->FindPlayingAnimation("bow") != nullptr;
    return 0;
}

// Handles(a, b) keeps the two handles a script hands it.
std::vector<SQInteger> g_handles;
SQInteger HandlesNative(HSQUIRRELVM vm) {
    SQInteger a = -1, b = -1;
    sq_getinteger(vm, 2, &a);
    sq_getinteger(vm, 3, &b);
    g_handles = {a, b};
    return 0;
}

// Ready() answers the wait script's question.
bool g_ready = false;
SQInteger ReadyNative(HSQUIRRELVM vm) {
    sq_pushbool(vm, g_ready ? SQTrue : SQFalse);
    return 1;
}

// The reachability seam: paths exist only to the accepted point; every tried point is kept.
std::vector<vec3_t> g_tried;
vec3_t g_accepted = {1e9f, 1e9f, 0};
bool StubPath(SOActor* actor, const vec3_t& target, Array<vec3_t>* path) {
    g_tried.push_back(target);
    if (std::fabs(target.x - g_accepted.x) > 0.01f || std::fabs(target.y - g_accepted.y) > 0.01f) return false;
    path->Add({actor->transform.stage_position[0], actor->transform.stage_position[1], 0});
    path->Add(target);
    return true;
}
bool ClearPath(Stage*, const vec3_t&, const vec3_t&, float) { return true; }
// A wall along x = 80: a segment from one side of it to the other is blocked.
bool WallAt80(Stage*, const vec3_t& from, const vec3_t& to, float) { return (from.x < 80) == (to.x < 80); }

}  // namespace

class ActionQueueTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        // Words by name only: the framework's id table stays as other tests expect it.
        RegisterCommandWord("queue_action", "");
        open_ = RegisterCommandWord("open", "");
        delegate_ = new QueueDelegate();
        CobaltfernFramework::Instance().AddDelegate(delegate_);
        CobaltfernFramework::Instance().SetActiveDelegate("Queue");
        SquirrelManager::Instance().AddFunction("Mark", MarkNative, "", "", "");
        SquirrelManager::Instance().AddFunction("Ready", ReadyNative, "bool", "", "");
        SquirrelManager::Instance().AddFunction("Handles", HandlesNative, "", "int a,int b", "");
        // The test moves the actor by its intent itself: the physics adds no acceleration.
        type_ = Type("actors/walker.xml", new RecordingAI(),
                     "<node id=\"turn_speed\" value=\"10\"/><node id=\"move_acceleration\" value=\"0\"/>");
        actor_ = Spawn(type_);
        target_ = Spawn(type_, ACTOR_FLAG_ALIVE, 130, 30);
        stage_.command_queue.Clear();
        g_tried.clear();
        g_accepted = {1e9f, 1e9f, 0};
    }
    void TearDown() override {
        GetActionQueueQueries() = ActionQueueQueries();
        g_actor = nullptr;
        CobaltfernFramework::Instance().DeleteDelegates();
        ActorStageTest::TearDown();
    }
    std::vector<const Command*> Sent() const {
        std::vector<const Command*> sent;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) sent.push_back(&entry.command);
        return sent;
    }
    // Delivers the queued commands as the stage step does.
    void Deliver() {
        for (int i = 0; i < stage_.command_queue.Count(); i++) {
            Command command = stage_.command_queue[i].command;
            if (StageObject* target = stage_.command_queue[i].target) target->HandleCommand(&command);
        }
        stage_.command_queue.Clear();
    }

    QueueDelegate* delegate_ = nullptr;
    ActorType* type_ = nullptr;
    SOActor* actor_ = nullptr;
    SOActor* target_ = nullptr;
    uint16_t open_ = 0;
};

TEST_F(ActionQueueTest, EachOperationSendsItsTextAndFields) {
    Command carried;
    carried.InitWithCommandWord(open_);
    carried.text = "door";
    struct Case {
        std::function<void(SOActor*, SOActor*)> queue;
        const char* text;
        std::function<void(const Command&, SOActor*)> check;
    };
    const Case cases[] = {
        {[](SOActor* a, SOActor*) { a->SetLastQueuedActionAsCurrent(); }, "set_last_as_current", nullptr},
        {[](SOActor* a, SOActor*) { a->QueueActionMove({5, 6, 0}); }, "move_action",
         [](const Command& c, SOActor*) { EXPECT_EQ(c.position[0], 5.0f); EXPECT_EQ(c.position[1], 6.0f); }},
        {[](SOActor* a, SOActor*) {
             KeyValue* path = KeyValueStore::NewKeyValue("p", KEY_VALUE_TYPE_PATH);
             path->FromString("1,2,0;3,4,0");
             a->QueueActionMoveAlongPath(path);
             a->QueueActionMoveAlongPath(nullptr);  // nothing
             delete path;
         },
         "move_action",
         [](const Command& c, SOActor*) { EXPECT_NE(c.parameters->GetKeyValueString("path", nullptr), nullptr); }},
        {[](SOActor* a, SOActor*) { a->QueueActionTurn(1.5f, 2.0f); }, "turn_action",
         [](const Command& c, SOActor*) {
             EXPECT_EQ(c.float_value, 1.5f);
             EXPECT_EQ(c.parameters->GetKeyValueFloat("turn_speed_multiplier", 0), 2.0f);
         }},
        {[](SOActor* a, SOActor*) { a->QueueActionTurnTowardsPosition(7, 8, 0.5f); }, "turn_towards_position_action",
         [](const Command& c, SOActor*) {
             EXPECT_EQ(c.position[0], 7.0f);
             EXPECT_EQ(c.position[1], 8.0f);
             EXPECT_EQ(c.parameters->GetKeyValueFloat("turn_speed_multiplier", 0), 0.5f);
         }},
        {[](SOActor* a, SOActor*) { a->QueueActionPlayAnimation("walk", true); }, "play_animation_action,walk",
         [](const Command& c, SOActor*) { EXPECT_EQ(c.boolean_value, 1); }},
        {[](SOActor* a, SOActor*) { a->QueueActionPlayAnimationWithParameters("walk", false, 2, 0.25f, 0.75f); },
         "play_animation_action,walk",
         [](const Command& c, SOActor*) {
             EXPECT_EQ(c.boolean_value, 0);
             EXPECT_EQ(c.parameters->GetKeyValueFloat("playback_speed", 0), 2.0f);
             EXPECT_EQ(c.parameters->GetKeyValueFloat("relative_play_start_timeline_position_between_0_and_1", 0),
                       0.25f);
             EXPECT_EQ(c.parameters->GetKeyValueFloat("relative_wait_end_position_between_0_and_1", 0), 0.75f);
         }},
        {[](SOActor* a, SOActor*) { a->QueueActionStopAnimation("walk", true); }, "stop_animation_action,walk",
         [](const Command& c, SOActor*) { EXPECT_EQ(c.boolean_value, 1); }},
        {[](SOActor* a, SOActor*) { a->QueueActionPlayAnimationWithTransition("walk", "rise", true); },
         "play_animation_action,walk",
         [](const Command& c, SOActor*) {
             EXPECT_STREQ(c.parameters->GetKeyValueString("transition_animation_id", ""), "rise");
         }},
        {[](SOActor* a, SOActor*) { a->QueueActionStopAnimationWithTransition("walk", "sink", false); },
         "stop_animation_action,walk",
         [](const Command& c, SOActor*) {
             EXPECT_STREQ(c.parameters->GetKeyValueString("transition_animation_id", ""), "sink");
         }},
        {[](SOActor* a, SOActor*) { a->QueueActionWait(2.5f); }, "wait_action",
         [](const Command& c, SOActor*) { EXPECT_EQ(c.float_value, 2.5f); }},
        {[](SOActor* a, SOActor*) { a->QueueActionWaitForCommandWord("open", "now"); },
         "wait_for_command_word_action,open,now", nullptr},
        {[](SOActor* a, SOActor*) { a->QueueActionWaitForScript("x <- 1;"); }, "wait_for_script",
         [](const Command& c, SOActor*) { EXPECT_STREQ(c.parameters->GetKeyValueScript("script", ""), "x <- 1;"); }},
        {[](SOActor* a, SOActor*) { a->QueueActionRunScript("y <- 2;"); }, "run_script_action",
         [](const Command& c, SOActor*) { EXPECT_STREQ(c.parameters->GetKeyValueScript("script", ""), "y <- 2;"); }},
        {[](SOActor* a, SOActor* t) { a->QueueActionSendCommandWord(t, "open", "wide"); },
         "send_command_word_action,open,wide",
         [](const Command& c, SOActor* t) { EXPECT_EQ(c.object.Get(), t); }},
        {[&](SOActor* a, SOActor* t) { a->QueueActionSendCommand(t, &carried, 0.5f); }, "send_command_word_action",
         [&](const Command& c, SOActor* t) {
             EXPECT_EQ(c.object.Get(), t);
             EXPECT_EQ(c.float_value, 0.5f);
             const KeyValue* value = c.parameters->FindKeyValue("command_word_with_parms");
             ASSERT_TRUE(value && value->GetType() == KEY_VALUE_TYPE_COMMAND_WORD);
             EXPECT_EQ(static_cast<const KeyValueCommandWord*>(value)->command->command_word, open_);
         }},
        {[](SOActor* a, SOActor*) { a->QueueActionSetSolid(true); }, "set_solid_action",
         [](const Command& c, SOActor*) { EXPECT_EQ(c.boolean_value, 1); }},
        {[](SOActor* a, SOActor*) { a->QueueActionSetVisible(false); }, "set_visible_action",
         [](const Command& c, SOActor*) { EXPECT_EQ(c.boolean_value, 0); }},
        {[](SOActor* a, SOActor*) { a->QueueActionAnimateCamera("z <- 3;"); }, "animate_camera_action",
         [](const Command& c, SOActor*) { EXPECT_STREQ(c.parameters->GetKeyValueScript("script", ""), "z <- 3;"); }},
        {[](SOActor* a, SOActor* t) { a->QueueActionClearQueue(t); }, "clear_queue_action",
         [](const Command& c, SOActor* t) { EXPECT_EQ(c.object.Get(), t); }},
    };
    const uint16_t queue_action = GetCommandWordId("queue_action");
    ASSERT_NE(queue_action, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stage_.command_queue.Clear();
        c.queue(actor_, target_);
        const std::vector<const Command*> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(stage_.command_queue[0].target, actor_);
        EXPECT_EQ(sent[0]->command_word, queue_action);
        EXPECT_STREQ(sent[0]->text.c_str(), c.text);
        if (c.check) c.check(*sent[0], target_);
    }
}

TEST_F(ActionQueueTest, ClearingStopsAtTheLastActionThatMayNotBeCleared) {
    actor_->actions.Add(new MarkAction("first", true));
    actor_->actions.Add(new MarkAction("keep", false));
    actor_->actions.Add(new MarkAction("b", true));
    actor_->actions.Add(new MarkAction("c", true));
    actor_->ClearActionQueue();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"cleared c", "cleared b"}));
    ASSERT_EQ(actor_->actions.Count(), 2);
    EXPECT_STREQ(actor_->actions[1]->GetName(), "keep");
    // With a non-clearable last action nothing goes.
    actor_->ClearActionQueue();
    EXPECT_EQ(actor_->actions.Count(), 2);
}

TEST_F(ActionQueueTest, TheReceiverAppendsAndSetLastAsCurrentMovesTheLastToTheFront) {
    actor_->QueueActionWait(1.0f);
    actor_->QueueActionSetSolid(true);
    actor_->QueueActionWaitForCommandWord("open", "");
    actor_->SetLastQueuedActionAsCurrent();
    Deliver();
    ASSERT_EQ(actor_->actions.Count(), 3);
    EXPECT_STREQ(actor_->actions[0]->GetName(), "wait_for_command_word_action");
    EXPECT_STREQ(actor_->actions[1]->GetName(), "wait_action");
    // The current wait ends at the word; the wait then counts its seconds.
    actor_->UpdateActionQueue(0.1f);
    EXPECT_EQ(actor_->actions.Count(), 3);
    stage_.SendActorCommandWord(actor_, open_);
    Deliver();
    actor_->UpdateActionQueue(0.1f);
    ASSERT_EQ(actor_->actions.Count(), 2);
    EXPECT_STREQ(actor_->actions[0]->GetName(), "wait_action");
    actor_->UpdateActionQueue(1.0f);
    EXPECT_EQ(actor_->actions.Count(), 0);
    EXPECT_TRUE(actor_->HasActorFlag(ACTOR_FLAG_SOLID));
}

TEST_F(ActionQueueTest, AScriptWaitLastsUntilIsWaitingReturnsTrue) {
    g_ready = false;
    const int machines = SquirrelManager::Instance().GetVMCount();
    actor_->QueueActionWaitForScript("function IsWaiting() { return Ready(); }");
    actor_->QueueActionWaitForScript("x <- 1;");  // no IsWaiting(): no wait
    actor_->QueueActionWait(1.0f);
    Deliver();
    actor_->UpdateActionQueue(0.1f);
    actor_->UpdateActionQueue(0.1f);
    EXPECT_EQ(actor_->actions.Count(), 3);
    g_ready = true;
    actor_->UpdateActionQueue(0.1f);
    ASSERT_EQ(actor_->actions.Count(), 1);
    EXPECT_STREQ(actor_->actions[0]->GetName(), "wait_action");
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines);  // each wait's machine is gone
}

TEST_F(ActionQueueTest, ScriptsRunOnlyOnTheGamesOwnStages) {
    g_actor = actor_;
    g_ready = false;
    for (const char* file : {"/tmp/elsewhere.stage", ""}) {
        SCOPED_TRACE(file);
        stage_.filename = file;
        g_mark = MarkSeen();
        const int machines = SquirrelManager::Instance().GetVMCount();
        actor_->QueueActionWaitForScript("function IsWaiting() { Mark(); return Ready(); }");
        actor_->QueueActionRunScript("Mark();");
        Deliver();
        actor_->UpdateActionQueue(0.1f);
        const bool own = file[0] == '\0';
        // Refused, the wait ends at once and the run does nothing; on the game's stages the
        // wait asks its script and keeps waiting.
        EXPECT_EQ(g_mark.calls, own ? 1 : 0);
        EXPECT_EQ(actor_->actions.Count(), own ? 2 : 0);
        EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines + (own ? 1 : 0));
        actor_->DeleteAllActions();
    }
}

TEST_F(ActionQueueTest, ACameraAnimationRunsItsScriptWithTheActorAndTheActiveCamera) {
    ASSERT_NE(stage_.active_camera, nullptr);
    const SQInteger camera = static_cast<SQInteger>(stage_.active_camera->GetHandle());
    const SQInteger self = static_cast<SQInteger>(actor_->GetHandle());
    const struct {
        bool has_camera;
        std::vector<SQInteger> handles;
    } cases[] = {{true, {self, camera}}, {false, {self, 0}}};
    for (const auto& c : cases) {
        SOCamera* active = stage_.active_camera;
        if (!c.has_camera) stage_.active_camera = nullptr;
        g_handles.clear();
        actor_->QueueActionAnimateCamera("Handles(so_self, so_camera);");
        Deliver();
        actor_->UpdateActionQueue(0.1f);
        stage_.active_camera = active;
        EXPECT_EQ(g_handles, c.handles) << c.has_camera;
        EXPECT_EQ(actor_->actions.Count(), 0);
    }
}

TEST_F(ActionQueueTest, DistanceCandidatesAlternateBelowAndAboveTheStraightAngle) {
    const float step = 7.5f * kPi / 180.0f;
    EXPECT_FLOAT_EQ(GetDistanceCandidateAngle(1.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(GetDistanceCandidateAngle(1.0f, 1), 1.0f - step);
    EXPECT_FLOAT_EQ(GetDistanceCandidateAngle(1.0f, 2), 1.0f + step);
    EXPECT_NEAR(GetDistanceCandidateAngle(1.0f, 15), 1.0f - 8 * step, 1e-6);
    EXPECT_NEAR(GetDistanceCandidateAngle(1.0f, 16), 1.0f + 8 * step, 1e-6);
}

TEST_F(ActionQueueTest, MoveToDistanceTakesTheFirstReachableCandidateOrTheStraightOne) {
    GetActionQueueQueries().find_path = StubPath;
    GetActionQueueQueries().is_path_clear = ClearPath;
    // The target lies straight along +x, 100 away: a = 0.
    const float distance = 40.0f;
    const float b = GetDistanceCandidateAngle(0.0f, 2);  // +7.5 degrees
    g_accepted = {130 - std::cos(b) * distance, 30 - std::sin(b) * distance, 0};
    actor_->QueueActionMoveToDistanceFromActor(target_, distance);
    ASSERT_EQ(g_tried.size(), 3u);
    // a - 7.5 degrees (a point on the +y side of the target) is tried before a + 7.5 degrees.
    EXPECT_GT(g_tried[1].y, 30.0f);
    EXPECT_LT(g_tried[2].y, 30.0f);
    std::vector<const Command*> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_STREQ(sent[0]->text.c_str(), "move_action");
    EXPECT_NEAR(sent[0]->position[0], g_accepted.x, 1e-3);
    EXPECT_NEAR(sent[0]->position[1], g_accepted.y, 1e-3);
    EXPECT_STREQ(sent[1]->text.c_str(), "turn_action");
    EXPECT_NEAR(sent[1]->float_value, b, 1e-5);

    // Nothing reachable: all 17 tried, then the straight candidate.
    stage_.command_queue.Clear();
    g_tried.clear();
    g_accepted = {1e9f, 1e9f, 0};
    actor_->QueueActionMoveToDistanceFromActor(target_, distance);
    EXPECT_EQ(g_tried.size(), 17u);
    sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NEAR(sent[0]->position[0], 90.0f, 1e-3);
    EXPECT_NEAR(sent[0]->position[1], 30.0f, 1e-3);
    EXPECT_NEAR(sent[1]->float_value, 0.0f, 1e-6);

    // Standing on the target: the raw zero difference gives a = 0.
    stage_.command_queue.Clear();
    actor_->QueueActionMoveToDistanceFromActor(actor_, distance);
    sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NEAR(sent[0]->position[0], 30.0f - distance, 1e-3);
    EXPECT_NEAR(sent[1]->float_value, 0.0f, 1e-6);
}

TEST_F(ActionQueueTest, BoneMovesNeedTheBoneAndUseItsPointAndHeading) {
    actor_->QueueActionMoveToBone(target_, "hand");
    actor_->QueueActionSnapToBone(target_, "hand");
    actor_->QueueActionMoveToBone(nullptr, "hand");
    EXPECT_TRUE(Sent().empty());
    KeyValueTransform* bone = new KeyValueTransform("vbone_hand");
    const float matrix[16] = {0, 0, 1, 50, 0, 0, 1, 60, 0, 0, 0, 0, 0, 0, 0, 1};
    memcpy(bone->matrix, matrix, sizeof matrix);
    bone->relative = 0;
    target_->key_values.AddKeyValue(bone);
    float m[16];
    target_->GetBoneTransform("hand", m);
    actor_->QueueActionMoveToBone(target_, "hand");
    actor_->QueueActionSnapToBone(target_, "hand");
    const std::vector<const Command*> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_STREQ(sent[0]->text.c_str(), "move_action");
    EXPECT_EQ(sent[0]->position[0], m[3]);
    EXPECT_EQ(sent[0]->position[1], m[7]);
    EXPECT_STREQ(sent[1]->text.c_str(), "turn_action");
    EXPECT_FLOAT_EQ(sent[1]->float_value, std::atan2(m[6], m[2]));
    EXPECT_STREQ(sent[2]->text.c_str(), "snap_to_bone_action");
    EXPECT_EQ(sent[2]->position[1], m[7]);
    EXPECT_FLOAT_EQ(sent[2]->float_value, std::atan2(m[6], m[2]));
}

// A move walks its points in straight lines, not planned on a roadmap: a leg whose line a
// wall crosses is not walked. The move stops where the actor stands, with a log line, and the
// queue goes on; legs before the wall are walked.
TEST_F(ActionQueueTest, AMoveStopsBeforeALegAWallCrosses) {
    StageChunk* chunk = stage_.GetChunk(0);
    chunk->loaded = true;
    chunk->state = CHUNK_STATE_LOADED;
    KeyValueBoolean ai_on("enabled_ai");
    ai_on.value = true;
    CobaltfernFramework::Instance().setting_handles[SETTING_enabled_ai] = &ai_on;
    GetActionQueueQueries().is_path_clear = WallAt80;
    const std::string blocked = "' is blocked by a wall, stopped.\n";
    struct Case {
        const char* what;
        const char* path;  // null: one move to (130, 30)
        float end_x, end_y;
        bool stopped;
    } cases[] = {
        {"a point beyond the wall", nullptr, 30, 30, true},
        {"a path whose second leg crosses", "60,30,0;60,60,0;130,60,0", 60, 60, true},
        {"a path on the actor's side", "60,30,0;60,60,0", 60, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_.SetStageObjectPosition(actor_, vec3_t{30, 30, 0});
        test_support::ClearMessages();
        if (c.path) {
            KeyValue* path = KeyValueStore::NewKeyValue("p", KEY_VALUE_TYPE_PATH);
            path->FromString(c.path);
            actor_->QueueActionMoveAlongPath(path);
            delete path;
        } else {
            actor_->QueueActionMove({130, 30, 0});
        }
        g_mark = MarkSeen();
        g_actor = actor_;
        actor_->QueueActionRunScript("Mark();");
        for (int step = 0; step < 600 && g_mark.calls == 0; step++) {
            stage_.Step(0.02f);
            // The move's intent, applied as the physics would over the step, walls or not.
            actor_->transform.position[0] += actor_->intent.direction[0] * 100.0f * 0.02f;
            actor_->transform.position[1] += actor_->intent.direction[1] * 100.0f * 0.02f;
            actor_->transform.UpdateMatrices();
        }
        EXPECT_EQ(g_mark.calls, 1);
        EXPECT_NEAR(g_mark.x, c.end_x, 4.0f);
        EXPECT_NEAR(g_mark.y, c.end_y, 4.0f);
        int stops = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            stops += message.text.find(blocked) != std::string::npos;
        EXPECT_EQ(c.stopped ? 1 : 0, stops);
    }
    CobaltfernFramework::Instance().setting_handles[SETTING_enabled_ai] = nullptr;
}

TEST_F(ActionQueueTest, AStageCarriesOutAQueuedMoveTurnAnimationAndScriptInOrder) {
    StageChunk* chunk = stage_.GetChunk(0);  // the step updates actors of loaded chunks
    chunk->loaded = true;
    chunk->state = CHUNK_STATE_LOADED;
    KeyValueBoolean ai_on("enabled_ai");
    ai_on.value = true;
    CobaltfernFramework::Instance().setting_handles[SETTING_enabled_ai] = &ai_on;
    ActorAnimation* bow = new ActorAnimation();
    bow->id = "bow";
    bow->forced_length = 0.5f;
    bow->Initialise(nullptr);
    type_->animations.Add(bow);
    g_actor = actor_;
    actor_->QueueActionMove({60, 30, 0});
    actor_->QueueActionTurn(kPi / 2, 1.0f);
    actor_->QueueActionPlayAnimation("bow", true);
    g_mark = MarkSeen();
    actor_->QueueActionRunScript("Mark();");
    std::vector<std::string> order;
    for (int step = 0; step < 600 && (order.empty() || actor_->actions.Count() > 0); step++) {
        stage_.Step(0.02f);
        // The move's intent, applied as the physics would over the step.
        actor_->transform.position[0] += actor_->intent.direction[0] * 100.0f * 0.02f;
        actor_->transform.position[1] += actor_->intent.direction[1] * 100.0f * 0.02f;
        actor_->transform.UpdateMatrices();
        const char* current = actor_->actions.Count() > 0 ? actor_->actions[0]->GetName() : "none";
        if (order.empty() || order.back() != current) order.push_back(current);
    }
    CobaltfernFramework::Instance().setting_handles[SETTING_enabled_ai] = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"move_action", "turn_action", "play_animation_action", "none"}));
    // The script ran once, after the actor arrived, turned and finished its animation.
    EXPECT_EQ(g_mark.calls, 1);
    EXPECT_NEAR(g_mark.x, 60.0f, 4.0f);
    EXPECT_NEAR(g_mark.y, 30.0f, 4.0f);
    EXPECT_NEAR(g_mark.angle, kPi / 2, 1e-3);
    EXPECT_FALSE(g_mark.bowing);
}

}  // namespace actor_test
