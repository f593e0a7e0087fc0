// Camera path flights: sample counts, pauses and their after-pause scripts, look-at nodes,
// doubled nodes, looping, the path queue and the camera it hands over to, the field-of-view and
// plane clamps, broken nodes, and a whole flight through a stage in game mode.
#include "framework/stage/objects/camera_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/script/script_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace {

// What node scripts report through the native "Probe": (label, camera handle, the machine's
// liveness as seen from inside the call).
struct ProbeCall {
    std::string label;
    SQInteger camera;
    bool is_main_machine;
};
std::vector<ProbeCall>& ProbeCalls() {
    static std::vector<ProbeCall> calls;
    return calls;
}
HSQUIRRELVM g_last_probe_vm = nullptr;

SQInteger Probe(HSQUIRRELVM vm) {
    const SQChar* label = "";
    SQInteger camera = -1;
    sq_getstring(vm, 2, &label);
    if (sq_gettop(vm) >= 3) sq_getinteger(vm, 3, &camera);
    ProbeCalls().push_back(ProbeCall{label, camera, vm == SquirrelManager::Instance().GetMainVM()});
    g_last_probe_vm = vm;
    return 0;
}

int CountProbes(const char* label) {
    int count = 0;
    for (const ProbeCall& call : ProbeCalls()) count += call.label == label;
    return count;
}

// Records the commands the stage forwards to the active delegate.
class RecordingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Recording"; }
    void OnStageCommand(Command* command) override {
        words.push_back(command->command_word);
        objects.push_back(command->object.Get());
    }
    std::vector<uint16_t> words;
    std::vector<dr_stage_object_t*> objects;
};

const uint16_t kNodeCommandWord = 7;

class CameraAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        SquirrelManager::Instance().AddFunction("Probe", Probe, "-", "string label, so_handle camera", "test probe");
        ProbeCalls().clear();
        // Handles resolve through the stage's data exports.
        FillStageDataExports(&DRI_DataExports);
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        console.Initialize();
        delegate_ = new RecordingDelegate;
        CobaltfernFramework::Instance().AddDelegate(delegate_);
        stage_.Initialize(8, 8, false, 2);
        camera_ = NewCamera();
        other_camera_ = NewCamera();
        stage_.active_camera = camera_;
        stage_.game_mode = true;
        stage_.game_started = true;
    }
    void TearDown() override {
        for (StageObject* object : placed_) {
            if (stage_.spatial_database) stage_.spatial_database->Remove(object);
        }
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        CobaltfernFramework::Instance().DeleteDelegates();
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        for (CobaltfernConsoleMessage* message : console.messages) delete message;
        console.messages.Clear();
        console.enabled = false;
        dr->threading->DR_Threading_DestroyMutex(console.lock);
        console.lock = nullptr;
        SquirrelManager::Instance().Shutdown();
    }

    SOCamera* NewCamera() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_CAMERA;
        StageObject* object = stage_.CreateStageObject(info);
        if (!object) return nullptr;
        stage_.FinishStageObjectCreation(object, true);
        // Cameras move only while they are in the stage's spatial database.
        if (stage_.spatial_database) stage_.spatial_database->Add(object);
        placed_.push_back(object);
        return static_cast<SOCamera*>(object);
    }

    // Appends a node with a store holding a fixed rotation, unless asked for none.
    static KeyValueStore* AddNode(KeyValuePath& path, float x, float y, float z, bool with_store = true) {
        PathNode node;
        node.x = x;
        node.y = y;
        node.z = z;
        if (with_store) {
            node.values = new KeyValueStore;
            node.values->SetKeyValueQuaternion("rotation", 1, 0, 0, 0);
        }
        path.path.nodes.Add(node);
        return node.values;
    }
    // A straight path along x through the given node positions.
    static void StraightPath(KeyValuePath& path, std::initializer_list<float> xs) {
        for (float x : xs) AddNode(path, x, 0, 0);
    }

    bool Warned(const char* text) const {
        for (const CobaltfernConsoleMessage* message : CobaltfernFramework::Instance().console.messages) {
            if (std::string(message->text.c_str()) == text) return true;
        }
        return false;
    }

    void Fly(int frames, float dt) {
        for (int i = 0; i < frames; i++) camera_->Update(dt);
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    RecordingDelegate* delegate_ = nullptr;
    SOCamera* camera_ = nullptr;
    SOCamera* other_camera_ = nullptr;
    std::vector<StageObject*> placed_;
};

TEST_F(CameraAnimationTest, SampleCountFollowsTheLengthUpToTheCap) {
    struct Case {
        float length;
        int samples;
    } cases[] = {{3002, 601}, {10000, 1001}, {8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        KeyValuePath path("flight", nullptr);
        StraightPath(path, {0, c.length});
        CameraAnimation animation;
        animation.Start(&path, nullptr);
        // The table counts whole steps of 5 found within 0.01, so it may measure a little short.
        EXPECT_NEAR(animation.length, c.length, 5.0f);
        ASSERT_EQ(animation.samples.Count(), c.samples);
        EXPECT_FLOAT_EQ(animation.sample_spacing, 1.0f / (c.samples - 1));
        EXPECT_EQ(animation.samples[0].u, 0.0f);
        EXPECT_EQ(animation.samples[c.samples - 1].u, 1.0f);
        EXPECT_NEAR(animation.samples[c.samples - 1].position.x, c.length, 0.01f);
        EXPECT_FALSE(animation.running);
        EXPECT_EQ(animation.current_node, -1);
    }
}

TEST_F(CameraAnimationTest, EmptyAnimationGivesTheDefaultState) {
    CameraAnimation animation;
    const CameraAnimationState state = animation.Evaluate();
    EXPECT_EQ(state.position.x, 0.0f);
    EXPECT_EQ(state.rotation[0], 1.0f);
    EXPECT_FLOAT_EQ(state.fov, 0.7853982f);
    EXPECT_EQ(state.near_z, 100.0f);
    EXPECT_EQ(state.far_z, 2000.0f);
}

TEST_F(CameraAnimationTest, PauseHoldsAtItsNodeThenRunsTheAfterPauseScript) {
    KeyValuePath path("flight", nullptr);
    path.path.playback_speed = 100.0f;
    StraightPath(path, {0, 100, 200});
    KeyValueStore* paused = path.path.nodes[1].values;
    paused->SetKeyValueFloat("pause_in_seconds", 2.0f);
    paused->SetKeyValueScript("script",
                              "function OnNode(camera, node) { Probe(\"reached\", camera); }\n"
                              "function OnNodeAfterPause(camera, node) { Probe(\"after\", camera); }\n");
    camera_->AddAnimationToQueue(&path, nullptr);
    ASSERT_TRUE(camera_->animation.running);

    // 100 units at 100 per second: the node is reached after about a second.
    int frames = 0;
    while (CountProbes("reached") == 0 && frames < 30) {
        camera_->Update(0.1f);
        frames++;
    }
    ASSERT_EQ(CountProbes("reached"), 1);
    EXPECT_EQ(ProbeCalls()[0].camera, static_cast<SQInteger>(camera_->GetHandle()));
    EXPECT_FALSE(ProbeCalls()[0].is_main_machine);
    EXPECT_FALSE(SquirrelManager::Instance().IsVMAlive(g_last_probe_vm));
    const double held = camera_->animation.position;
    EXPECT_DOUBLE_EQ(held, camera_->animation.nodes[1].start);
    // The node's start is its first sample: within one sample (5 units) past the node.
    const float held_x = camera_->GetPosition().x;
    EXPECT_NEAR(held_x, 102.5f, 2.5f);
    // Held for the two seconds.
    for (int i = 0; i < 19; i++) {
        camera_->Update(0.1f);
        EXPECT_EQ(camera_->animation.position, held) << i;
        EXPECT_EQ(camera_->GetPosition().x, held_x) << i;
    }
    EXPECT_EQ(CountProbes("after"), 0);
    camera_->Update(0.11f);
    camera_->Update(0.1f);
    EXPECT_EQ(CountProbes("after"), 1);
    Fly(5, 0.1f);
    EXPECT_GT(camera_->GetPosition().x, 110.0f);
    EXPECT_EQ(CountProbes("reached"), 1);
    EXPECT_EQ(CountProbes("after"), 1);
}

TEST_F(CameraAnimationTest, LookAtNodeGetsARotationInTheCopy) {
    KeyValuePath path("flight", nullptr);
    KeyValueStore* store = AddNode(path, 0, 0, -100);
    store->RemoveKeyValue("rotation");
    store->SetKeyValuePosition("look_at", 100, 0, -100);
    AddNode(path, 300, 0, -100);
    CameraAnimation animation;
    animation.Start(&path, nullptr);
    ASSERT_TRUE(animation.IsHoldingPath());
    EXPECT_EQ(store->FindKeyValueQuaternion("rotation"), nullptr);
    const KeyValueQuaternion* written = animation.path->path.nodes[0].values->FindKeyValueQuaternion("rotation");
    ASSERT_NE(written, nullptr);
    float expected[4];
    CameraLookAtRotation(expected, vec3_t{0, 0, -100}, vec3_t{100, 0, -100}, vec3_t{0, 0, -1});
    EXPECT_FLOAT_EQ(written->w, expected[0]);
    EXPECT_FLOAT_EQ(written->x, expected[1]);
    EXPECT_FLOAT_EQ(written->y, expected[2]);
    EXPECT_FLOAT_EQ(written->z, expected[3]);
    EXPECT_FLOAT_EQ(animation.nodes[0].rotation[0], expected[0]);
    // The first sample shows that orientation: the camera looks along +x.
    camera_->animation.Clear();
    camera_->AddAnimationToQueue(&path, nullptr);
    EXPECT_NEAR(camera_->GetForwardAxis().x, 1.0f, 1e-4f);
}

TEST_F(CameraAnimationTest, DoubledNodesHoldStill) {
    // Two nodes at x = 5994 on a 12000-unit path: the samples, 12 units apart, jump from the
    // first node's run straight to the third node's.
    KeyValuePath path("flight", nullptr);
    StraightPath(path, {0, 5994, 5994, 12000});
    CameraAnimation animation;
    animation.Start(&path, nullptr);
    ASSERT_EQ(animation.samples.Count(), 1001);
    int first_held = -1, held = 0;
    for (int i = 0; i < animation.samples.Count(); i++) {
        if (animation.samples[i].node != 1) continue;
        if (first_held < 0) first_held = i;
        held++;
    }
    ASSERT_GT(first_held, 0);
    EXPECT_EQ(held, 1);
    // The doubled node's sample and the one after it keep the position before them.
    const CameraPathSample* s = &animation.samples[first_held];
    EXPECT_EQ(s[0].position.x, s[-1].position.x);
    EXPECT_EQ(s[1].position.x, s[-1].position.x);
    EXPECT_LT(s[-1].position.x, 5994.0f);
    EXPECT_EQ(s[1].node, 2);
    EXPECT_GT(s[2].position.x, 5994.0f);
    // Node order never goes back.
    for (int i = 1; i < animation.samples.Count(); i++) {
        EXPECT_GE(animation.samples[i].node, animation.samples[i - 1].node) << i;
    }
    EXPECT_EQ(animation.samples[animation.samples.Count() - 1].node, 3);
}

TEST_F(CameraAnimationTest, RotationsPassThroughTheNodes) {
    // Turns of 0, 90, 180 and 270 degrees about z at nodes 200 units apart; the 180-degree
    // node is stored on the far hemisphere, which the flight must take as the near one.
    const float h = std::sqrt(0.5f);
    const float turns[4][4] = {{1, 0, 0, 0}, {h, 0, 0, h}, {0, 0, 0, -1}, {-h, 0, 0, h}};
    KeyValuePath path("flight", nullptr);
    for (int i = 0; i < 4; i++) {
        AddNode(path, 200.0f * i, 0, 0)->SetKeyValueQuaternion("rotation", turns[i][0], turns[i][1], turns[i][2],
                                                               turns[i][3]);
    }
    CameraAnimation animation;
    animation.Start(&path, nullptr);
    int checked = 0;
    for (int i = 0; i < animation.samples.Count(); i++) {
        const CameraPathSample& sample = animation.samples[i];
        const float* q = sample.rotation;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f) << i;
        if (sample.run_start != i) continue;
        // A run's first sample shows its node's rotation (either sign).
        const float* n = turns[sample.node];
        const float dot = q[0] * n[0] + q[1] * n[1] + q[2] * n[2] + q[3] * n[3];
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << i;
        checked++;
    }
    EXPECT_EQ(checked, 4);
    // Between the two middle nodes, with even turns on both sides, the camera turns evenly:
    // 135 degrees halfway between where the two nodes are reached.
    animation.position = 0.5 * (animation.nodes[1].start + animation.nodes[2].start);
    const CameraAnimationState state = animation.Evaluate();
    const float angle = 2.0f * std::atan2(std::fabs(state.rotation[3]), std::fabs(state.rotation[0]));
    EXPECT_NEAR(angle, 2.3561945f, 0.03f);
}

TEST_F(CameraAnimationTest, ACameraTakenAgainFromThePoolStartsWithoutTheLastFlight) {
    CameraAnimation& last = other_camera_->animation;
    last.current_node = 1;
    last.position = 0.5;
    last.pause_time = 2.0f;
    last.speed = 7.0f;
    last.in_callbacks = true;
    SOCamera* freed = other_camera_;
    if (stage_.spatial_database) stage_.spatial_database->Remove(freed);
    stage_.DeleteStageObject(freed);
    SOCamera* again = NewCamera();
    ASSERT_EQ(again, freed);  // the slot freed last is taken first
    EXPECT_EQ(again->animation.current_node, -1);
    EXPECT_EQ(again->animation.position, 0.0);
    EXPECT_EQ(again->animation.pause_time, -1.0f);
    EXPECT_EQ(again->animation.speed, 100.0f);
    EXPECT_FALSE(again->animation.in_callbacks);
}

TEST_F(CameraAnimationTest, LoopingPathWrapsAndRestartsItsCallbacks) {
    KeyValuePath path("flight", nullptr);
    path.path.looping = true;
    path.path.playback_speed = 300.0f;
    AddNode(path, 0, 0, 0)->SetKeyValueScript("script", "function OnNode(c, n) { Probe(\"first\", c); }");
    AddNode(path, 100, 0, 0);
    AddNode(path, 100, 100, 0)->SetKeyValueScript("script", "function OnCameraNode(c, n) { Probe(\"third\", c); }");
    camera_->AddAnimationToQueue(&path, nullptr);
    EXPECT_TRUE(camera_->animation.looping);
    EXPECT_EQ(CountProbes("first"), 1);
    const int samples = camera_->animation.samples.Count();
    EXPECT_FLOAT_EQ(camera_->animation.sample_spacing, 1.0f / samples);
    // Around the loop twice more: the third node is passed once on every lap.
    int frames = 0;
    while (CountProbes("first") < 3 && frames < 100) {
        camera_->Update(0.1f);
        frames++;
    }
    EXPECT_TRUE(camera_->animation.running);
    EXPECT_LT(camera_->animation.position, 1.0);
    EXPECT_EQ(CountProbes("first"), 3);
    EXPECT_EQ(CountProbes("third"), 2);
    EXPECT_FALSE(camera_->IsAnimationQueueFinished());
}

TEST_F(CameraAnimationTest, QueueHandsOverToTheStageCameraAfterTheLastPath) {
    KeyValuePath first("first", nullptr), second("second", nullptr);
    first.path.playback_speed = second.path.playback_speed = 100.0f;
    StraightPath(first, {0, 100});
    StraightPath(second, {0, 0});
    second.path.nodes[1].y = 100.0f;
    camera_->SetStageCameraAfterQueue(other_camera_);
    camera_->AddAnimationToQueue(&first, nullptr);
    camera_->AddAnimationToQueue(&second, nullptr);
    EXPECT_EQ(camera_->queue_index, 1);
    int frames = 0;
    while (camera_->queue_index < 2 && frames < 100) {
        camera_->Update(0.1f);
        frames++;
    }
    // About a second for the first 100 units.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 13);
    // The first path has ended and the second is flying.
    EXPECT_EQ(camera_->queue_index, 2);
    EXPECT_TRUE(camera_->animation.running);
    EXPECT_EQ(stage_.active_camera, camera_);
    EXPECT_FALSE(camera_->IsAnimationQueueFinished());
    while (stage_.active_camera == camera_ && frames < 100) {
        camera_->Update(0.1f);
        frames++;
    }
    EXPECT_GE(frames, 20);
    EXPECT_EQ(stage_.active_camera, other_camera_);
    EXPECT_NEAR(camera_->GetPosition().y, 100.0f, 0.05f);
    EXPECT_EQ(camera_->animation_queue.Count(), 0);
    EXPECT_EQ(camera_->queue_index, -1);
    EXPECT_EQ(camera_->stage_camera_after_queue.Get(), nullptr);

    // With the queue looping the camera keeps flying and never hands over.
    stage_.active_camera = camera_;
    camera_->SetStageCameraAfterQueue(other_camera_);
    camera_->queue_looping = true;
    camera_->AddAnimationToQueue(&first, nullptr);
    camera_->AddAnimationToQueue(&second, nullptr);
    Fly(100, 0.1f);
    EXPECT_EQ(stage_.active_camera, camera_);
    EXPECT_TRUE(camera_->animation.running);
    camera_->StopAnimations();
    EXPECT_FALSE(camera_->animation.running);
    EXPECT_EQ(camera_->animation_queue.Count(), 0);
    EXPECT_FALSE(camera_->queue_looping);
}

TEST_F(CameraAnimationTest, TheStageStepFliesTheActiveCameraAndHandsOverThroughTheStage) {
    KeyValuePath path("flight", nullptr);
    path.path.playback_speed = 100.0f;
    StraightPath(path, {0, 100});
    camera_->SetStageCameraAfterQueue(other_camera_);
    camera_->AddAnimationToQueue(&path, nullptr);
    // Half a second of steps: half way along the 100 units.
    for (int i = 0; i < 5; i++) stage_.Step(0.1f);
    EXPECT_TRUE(camera_->animation.running);
    EXPECT_GT(camera_->GetPosition().x, 20.0f);
    EXPECT_LT(camera_->GetPosition().x, 80.0f);
    // A camera that is not active does not fly.
    EXPECT_EQ(other_camera_->GetPosition().x, 0.0f);
    for (int i = 0; i < 20 && stage_.active_camera == camera_; i++) stage_.Step(0.1f);
    EXPECT_EQ(stage_.active_camera, other_camera_);
    EXPECT_FALSE(camera_->animation.running);
}

TEST_F(CameraAnimationTest, FieldOfViewAndPlanesAreClamped) {
    struct Case {
        float fov, near_z, far_z;
        float fov_out, near_out, far_out;
    } cases[] = {
        {1, 0.01f, 0, 0.08726646f, 0.1f, 1},
        {179, 50, 5e6f, 2.9670596f, 50, 1000000},
        {90, 20, 500, 1.5707964f, 20, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fov);
        KeyValuePath path("flight", nullptr);
        StraightPath(path, {0, 100});
        for (PathNode& node : path.path.nodes) {
            node.values->SetKeyValueFloat("fov", c.fov);
            node.values->SetKeyValueFloat("near_z", c.near_z);
            node.values->SetKeyValueFloat("far_z", c.far_z);
        }
        camera_->StopAnimations();
        camera_->AddAnimationToQueue(&path, nullptr);
        EXPECT_FLOAT_EQ(camera_->fov, c.fov_out);
        EXPECT_FLOAT_EQ(camera_->near_z, c.near_out);
        EXPECT_FLOAT_EQ(camera_->far_z, c.far_out);
    }
}

TEST_F(CameraAnimationTest, NodeWithoutStoreWarnsAndTheCameraStays) {
    camera_->LookAt(vec3_t{7, 8, 9}, vec3_t{100, 8, 9}, vec3_t{0, 0, -1});
    const vec3_t before = camera_->GetPosition();
    KeyValuePath broken("broken", nullptr);
    AddNode(broken, 500, 500, 0);
    AddNode(broken, 900, 500, 0, false);
    camera_->SetStageCameraAfterQueue(other_camera_);
    camera_->AddAnimationToQueue(&broken, nullptr);
    EXPECT_TRUE(Warned("Camera path node doesn't have key value store."));
    EXPECT_FALSE(camera_->animation.running);
    EXPECT_FALSE(camera_->animation.IsHoldingPath());
    EXPECT_EQ(camera_->GetPosition().x, before.x);
    EXPECT_EQ(camera_->GetPosition().y, before.y);
    // The broken entry counts as played: the queue is finished and hands over.
    EXPECT_EQ(stage_.active_camera, other_camera_);

    // A broken path followed by a good one: the good one starts at once.
    stage_.active_camera = camera_;
    KeyValuePath good("good", nullptr);
    StraightPath(good, {40, 80});
    camera_->AddAnimationToQueue(&broken, nullptr);
    camera_->AddAnimationToQueue(&good, nullptr);
    EXPECT_TRUE(camera_->animation.running);
    EXPECT_NEAR(camera_->GetPosition().x, 40.0f, 0.01f);
}

TEST_F(CameraAnimationTest, FlightWithoutLengthEndsAndTheQueueGoesOn) {
    KeyValuePath still("still", nullptr);
    StraightPath(still, {300});
    KeyValuePath next("next", nullptr);
    StraightPath(next, {0, 100});
    camera_->AddAnimationToQueue(&still, nullptr);
    EXPECT_FALSE(camera_->animation.running);
    EXPECT_NEAR(camera_->GetPosition().x, 300.0f, 0.01f);
    EXPECT_TRUE(camera_->IsAnimationQueueFinished());
    camera_->AddAnimationToQueue(&next, nullptr);
    EXPECT_TRUE(camera_->animation.running);
    Fly(20, 0.1f);
    EXPECT_TRUE(camera_->IsAnimationQueueFinished());
}

TEST_F(CameraAnimationTest, RelativeCoordinatesFollowTheObjectOnlyWhenAsked) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_MARKER;
    info.position[0] = 1000;
    info.position[1] = 2000;
    StageObject* anchor = stage_.CreateStageObject(info);
    ASSERT_NE(anchor, nullptr);
    stage_.FinishStageObjectCreation(anchor, true);
    for (bool relative : {false, true}) {
        KeyValuePath path("flight", nullptr);
        path.path.relative_coordinates = relative;
        StraightPath(path, {10, 110});
        camera_->StopAnimations();
        camera_->AddAnimationToQueue(&path, anchor);
        EXPECT_NEAR(camera_->GetPosition().x, relative ? 1010.0f : 10.0f, 0.01f) << relative;
        EXPECT_NEAR(camera_->GetPosition().y, relative ? 2000.0f : 0.0f, 0.01f) << relative;
    }
}

TEST_F(CameraAnimationTest, OnlyTheActiveCameraPlaysItsQueue) {
    KeyValuePath path("flight", nullptr);
    StraightPath(path, {0, 100});
    other_camera_->AddAnimationToQueue(&path, nullptr);
    EXPECT_FALSE(other_camera_->animation.running);
    EXPECT_EQ(other_camera_->animation_queue.Count(), 1);
    stage_.active_camera = other_camera_;
    other_camera_->Update(0.0f);
    EXPECT_TRUE(other_camera_->animation.running);
}

// The fixture stage's camera path: a look-at node, a node with a pause and a script, a node
// with a command word; the stage plays it as a game.
TEST_F(CameraAnimationTest, StageInGameModeFliesTheFixturePath) {
    KeyValuePath path("intro", nullptr);
    path.path.playback_speed = 200.0f;
    KeyValueStore* look = AddNode(path, 0, 0, -300);
    look->RemoveKeyValue("rotation");
    look->SetKeyValuePosition("look_at", 300, 0, 0);
    KeyValueStore* pause = AddNode(path, 300, 0, -300);
    pause->SetKeyValueFloat("pause_in_seconds", 0.5f);
    pause->SetKeyValueScript("script", "function OnNode(camera, node) { Probe(\"node\", camera); }\n"
                                       "function OnNodeAfterPause(camera, node) { Probe(\"resume\", camera); }\n");
    KeyValueStore* command = AddNode(path, 600, 0, -300);
    Command word;
    word.InitWithCommandWord(kNodeCommandWord);
    command->SetKeyValueCommandWord("on_arrive", &word);
    ASSERT_TRUE(path.path.IsCameraPath());

    camera_->SetStageCameraAfterQueue(other_camera_);
    camera_->AddAnimationToQueue(&path, nullptr);
    // 600 units at 200 per second and half a second's pause.
    Fly(100, 0.05f);
    EXPECT_EQ(CountProbes("node"), 1);
    EXPECT_EQ(CountProbes("resume"), 1);
    ASSERT_EQ(delegate_->words.size(), 1u);
    EXPECT_EQ(delegate_->words[0], kNodeCommandWord);
    EXPECT_EQ(delegate_->objects[0], camera_);
    // The last frame shown lies within one frame's travel (10 units) of the end.
    EXPECT_NEAR(camera_->GetPosition().x, 600.0f, 10.0f);
    EXPECT_EQ(stage_.active_camera, other_camera_);

    // Outside game mode the flight still moves the camera but runs nothing.
    ProbeCalls().clear();
    delegate_->words.clear();
    stage_.game_mode = false;
    stage_.active_camera = camera_;
    camera_->AddAnimationToQueue(&path, nullptr);
    Fly(100, 0.05f);
    EXPECT_TRUE(ProbeCalls().empty());
    EXPECT_TRUE(delegate_->words.empty());
    EXPECT_NEAR(camera_->GetPosition().x, 600.0f, 10.0f);
}

// The game's own camera path stage, loaded through the stage's XML reader: its camera's "path"
// is the three-node camera path, and flying it runs the node script (only for a stage of the
// game's own content) and sends the command word.
TEST_F(CameraAnimationTest, CameraPathStageFileFliesItsPath) {
    std::ifstream file(GLOOMKIN_SOURCE_DIR "/res/stages/camera_path.xml", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    struct Case {
        const char* name;
        bool scripts_run;
    } cases[] = {{"stages/camera_path.xml", true}, {"docs://Gloomkin Mods/intro/camera_path.xml", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading rebuilds the stage: the fixture's cameras go with it.
        for (StageObject* object : placed_) stage_.spatial_database->Remove(object);
        placed_.clear();
        ASSERT_TRUE(stage_.LoadFromXMLBuffer(xml.data(), xml.size(), c.name));
        SOCamera* camera = static_cast<SOCamera*>(stage_.GetStageObjectByTypeAndId(SO_TYPE_CAMERA, "override_cam"));
        ASSERT_NE(camera, nullptr);
        stage_.spatial_database->Add(camera);
        placed_.push_back(camera);
        stage_.active_camera = camera;
        stage_.game_mode = true;
        stage_.game_started = true;

        EXPECT_STREQ(camera->key_values.GetKeyValueString("cam_mode", ""), "path");
        KeyValue* value = camera->key_values.FindKeyValuePath("path");
        ASSERT_NE(value, nullptr);
        const KeyValuePath* path = static_cast<KeyValuePath*>(value);
        ASSERT_TRUE(path->path.IsCameraPath());
        ASSERT_EQ(path->path.nodes.Count(), 3);
        const KeyValueStore* look = path->path.nodes[0].values;
        const KeyValueStore* pause = path->path.nodes[1].values;
        const KeyValueStore* command = path->path.nodes[2].values;
        ASSERT_TRUE(look && pause && command);
        EXPECT_NE(look->FindKeyValuePosition("look_at"), nullptr);
        EXPECT_EQ(look->FindKeyValueQuaternion("rotation"), nullptr);
        EXPECT_FLOAT_EQ(pause->GetKeyValueFloat("pause_in_seconds", 0), 1.5f);
        EXPECT_NE(pause->FindKeyValueScript("script"), nullptr);
        const KeyValue* word = command->FindKeyValue("on_arrive");
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word->GetType(), KEY_VALUE_TYPE_COMMAND_WORD);

        script_test::ClearPopups();
        delegate_->objects.clear();
        camera->AddAnimationToQueue(path, nullptr);
        for (int i = 0; i < 200; i++) camera->Update(0.05f);
        EXPECT_EQ(script_test::Current().CountPopupsContaining("camera path: pause"), c.scripts_run ? 1 : 0);
        EXPECT_EQ(script_test::Current().CountPopupsContaining("camera path: resume"), c.scripts_run ? 1 : 0);
        ASSERT_EQ(delegate_->objects.size(), 1u);
        EXPECT_EQ(delegate_->objects[0], camera);
        EXPECT_TRUE(camera->IsAnimationQueueFinished());
        EXPECT_NEAR(camera->GetPosition().x, 480.0f, 10.0f);
        EXPECT_NEAR(camera->GetPosition().y, 480.0f, 10.0f);
    }
}

}  // namespace
