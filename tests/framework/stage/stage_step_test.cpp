#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "engine/data/destruction_hook.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/frame_counters.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

// Records the stage hooks in order; may pause the stage at a given step.
class StepDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Step"; }
    void OnStageUpdate(Stage* stage, float step_length) override {
        steps.push_back(step_length);
        if (static_cast<int>(steps.size()) == pause_at_step) stage->SetPaused(true);
    }
    void OnStagePauseChanged(Stage*, bool paused) override { calls.push_back(paused ? "Paused" : "Resumed"); }
    void OnStartGame(Stage* stage) override { Note("OnStartGame", stage); }
    void OnGameStarted(Stage* stage) override { Note("OnGameStarted", stage); }
    void OnStageObjectBorn(StageObject*) override { calls.push_back("OnStageObjectBorn"); }
    void OnAfterStartGame(Stage* stage) override { Note("OnAfterStartGame", stage); }
    void OnStageChunkLoaded(StageChunk*, Stage* stage) override { Note("OnStageChunkLoaded", stage); }
    void Note(const char* what, Stage* stage) {
        calls.push_back(std::string(what) + (stage->game_started ? " started" : ""));
    }
    std::vector<float> steps;
    std::vector<std::string> calls;
    int pause_at_step = 0;
};

// An AI whose answers the test sets, one per actor (the sleep questions carry no actor); it
// counts the thinks of its actor.
class StepAI : public ActorAI {
public:
    StepAI() : ActorAI("Step") {}
    ActorAI* Clone() const override { return new StepAI(*this); }
    bool IsShared() const override { return true; }
    bool MayIdle() override { return may_idle; }
    bool KeepsActive(SOActor*) override { return keeps_active; }
    int32_t GetThinkInterval() override { return think_interval; }
    void OnFirstThink(SOActor*) override {
        first_thinks++;
        if (clock) *clock += first_think_ns;
    }
    void OnThink(SOActor*, ActorIntent*, float) override {
        thinks++;
        if (clock) *clock += think_ns;
    }
    bool may_idle = true;
    bool keeps_active = false;
    int32_t think_interval = 1;
    int first_thinks = 0;
    int thinks = 0;
    // With a clock, each think and each first think's preparation moves it on by these.
    int64_t* clock = nullptr;
    int64_t think_ns = 0;
    int64_t first_think_ns = 0;
};

// An alive actor outside the pools with its own AI: it records the commands it handles and,
// for word 1, queues word 2 for itself; it records its game start and may make a new object
// then.
class FakeActor : public SOActor {
public:
    explicit FakeActor(Stage* owner) {
        stage = owner;
        serial = 1;
        SetFlag(SO_FLAG_ENABLED, true);
        ai = &step_ai;
        state = ACTOR_STATE_ALIVE;
    }
    ~FakeActor() override { ai = nullptr; }
    void HandleCommand(Command* command) override {
        handled.push_back(command->command_word);
        if (on_command) on_command(command);
        if (command->command_word == 1) {
            Command next;
            next.InitWithCommandWord(2);
            stage->QueueActorCommand(this, &next);
        }
    }
    void OnGameStart() override {
        starts++;
        if (spawn) spawn(this);
    }
    StepAI step_ai;
    std::vector<uint16_t> handled;
    std::function<void(Command*)> on_command;  // called with each command it handles
    int starts = 0;
    void (*spawn)(FakeActor*) = nullptr;
};

struct PlayedSound {
    float volume, frequency;
};
std::vector<PlayedSound> g_played;
uint64_t g_next_channel = 1;

uint64_t RecordPlay(dr_sound_t*, float volume, float, float frequency) {
    g_played.push_back({volume, frequency});
    return g_next_channel++;
}
bool NotPlaying(uint64_t) { return false; }
void StopChannel(uint64_t) {}
void StopChannelWithFade(uint64_t, float) {}
void SetChannelValue(uint64_t, float) {}
void SetChannelFlag(uint64_t, bool) {}

class StageStepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    void SetUp() override {
        engine_.RecordMessages();
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_PlaySound = RecordPlay;
        audio->DR_Audio_IsChannelPlaying = NotPlaying;
        audio->DR_Audio_StopChannel = StopChannel;
        audio->DR_Audio_StopChannelWithFade = StopChannelWithFade;
        audio->DR_Audio_SetChannelVolume = SetChannelValue;
        audio->DR_Audio_SetChannelPan = SetChannelValue;
        audio->DR_Audio_SetChannelLooping = SetChannelFlag;
        audio->DR_Audio_SetChannelPaused = SetChannelFlag;
        g_played.clear();
        delegate_ = new StepDelegate();
        CobaltfernFramework::Instance().AddDelegate(delegate_);
        for (EngineSetting setting : {SETTING_enabled_update, SETTING_enabled_ai, SETTING_update_renderer,
                                      SETTING_draw_particles, SETTING_play_sounds}) {
            SetSetting(setting, true);
        }
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(16, 10, false, 2);
    }
    void TearDown() override {
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        for (EngineSetting setting : overridden_) framework.setting_handles[setting] = nullptr;
        framework.DeleteDelegates();
    }
    void SetSetting(EngineSetting setting, bool on) {
        KeyValueBoolean* value = settings_.SetKeyValueBoolean(std::to_string(setting).c_str(), on);
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }
    FakeActor* AwakeActor() {
        actors_.emplace_back(new FakeActor(&stage_));
        FakeActor* actor = actors_.back().get();
        stage_.AddToAwakeList(actor);
        actor->SetFlag(SO_FLAG_AWAKE, true);
        actor->awake_until = 1000000;
        return actor;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    StepDelegate* delegate_ = nullptr;
    std::vector<std::unique_ptr<FakeActor>> actors_;
    Stage stage_;
};

TEST_F(StageStepTest, TheStagesSpringSystemLivesFromInitialiseToFreeAndAdvancesWithEachStep) {
    ASSERT_NE(nullptr, stage_.spring_system);
    EXPECT_EQ(stage_.gravity.z, stage_.spring_system->gravity.z);
    const int point = stage_.spring_system->AddPoint({100.0f, 100.0f, -500.0f});
    stage_.Step(0.01f);
    EXPECT_GT(stage_.spring_system->points[point].position.z, -500.0f);  // it fell
    stage_.Free();
    EXPECT_EQ(nullptr, stage_.spring_system);
    stage_.Initialize(16, 10, false, 2);
    ASSERT_NE(nullptr, stage_.spring_system);
    EXPECT_EQ(0, stage_.spring_system->points.Count());  // a new one
}

TEST_F(StageStepTest, TheFrameDeltaBecomesEqualStepsNoLongerThanTheMaximum) {
    struct Case {
        float delta;
        float time_scale;
        size_t steps;
    } cases[] = {
        {0.0f, 1.0f, 1},            // a delta of 0 still runs one step of length 0
        {0.2f, 1.0f, 7},            // count 6 in single precision
        {0.1f, 1.0f, 4},            // count 3 in single precision
        {0.06666667f, 1.0f, 3},     // exactly two maximum steps
        {0.1f, 0.5f, 2},            // the time scale multiplies the delta
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        delegate_->steps.clear();
        stage_.SetTimeScale(c.time_scale);
        stage_.Update(c.delta);
        ASSERT_EQ(c.steps, delegate_->steps.size());
        for (float length : delegate_->steps) EXPECT_FLOAT_EQ(c.delta * c.time_scale / c.steps, length);
        EXPECT_EQ(0, stage_.update_phase);
    }
}

// The frame statistics see each sub-step and the actors awake in it.
TEST_F(StageStepTest, EachSubStepCountsForTheFrameStatisticsWithItsAwakeActors) {
    AwakeActor();
    AwakeActor();
    FrameCounters& counters = GetFrameCounters();
    counters.BeginFrame(0);
    delegate_->steps.clear();
    stage_.Update(0.1f);
    ASSERT_EQ(4u, delegate_->steps.size());
    EXPECT_EQ(4, counters.internal_updates);
    EXPECT_EQ(8, counters.actors_awake);
    counters.BeginFrame(0);
    EXPECT_EQ(0, counters.internal_updates);
}

// The draw pass draws the timed debug shapes and deletes the expired ones only with
// "draw_debug_helpers" on; otherwise an expired shape stays until the next pass that draws.
TEST_F(StageStepTest, TheDrawPassPrunesTheDebugShapesOnlyWhileTheyAreDrawn) {
    stage_.debug_helpers.Add(new DebugHelperLine(0, 0, 0, 10, 10, 0), 0.0f);
    stage_.debug_helpers.Add(new DebugHelperLine(0, 0, 0, 20, 20, 0), 60.0f);
    const uint32_t start = dr->DR_GetTime();
    while (dr->DR_GetTime() == start) {
    }
    SetSetting(SETTING_draw_debug_helpers, false);
    stage_.Draw(stage_.active_camera);
    EXPECT_EQ(2, stage_.debug_helpers.Count());
    SetSetting(SETTING_draw_debug_helpers, true);
    stage_.Draw(stage_.active_camera);
    ASSERT_EQ(1, stage_.debug_helpers.Count());
    EXPECT_FLOAT_EQ(60.0f, stage_.debug_helpers.Get(0)->lifetime);
}

// With "print_played_sounds" a sound leaves its name and volume and its three ranges at its
// position for its length (the text 0.3 s longer).
TEST_F(StageStepTest, APrintedSoundShowsItsNameAndRangesAsDebugShapes) {
    dr_sound_t sound{};
    char name[] = "blip";
    sound.name = name;
    sound.duration = 2.0f;
    SetSetting(SETTING_print_played_sounds, true);
    stage_.debug_helpers.Clear();
    stage_.PlaySoundAtPosition(&sound, vec3_t{100, 200, 0}, 0, nullptr, false, 0, 1.0f, 1.0f, 0.0f, 800.0f, 0.0f);
    ASSERT_EQ(4, stage_.debug_helpers.Count());
    const auto* text = dynamic_cast<const DebugHelperText*>(stage_.debug_helpers.Get(0));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("blip\nVol 100%", text->text.c_str());
    EXPECT_FLOAT_EQ(2.3f, text->lifetime);
    const float radii[3] = {10.0f, 400.0f, 800.0f};
    for (int i = 0; i < 3; i++) {
        const auto* circle = dynamic_cast<const DebugHelperCircle*>(stage_.debug_helpers.Get(i + 1));
        ASSERT_NE(nullptr, circle);
        EXPECT_FLOAT_EQ(radii[i], circle->radius);
        EXPECT_FLOAT_EQ(100.0f, circle->centre[0]);
        EXPECT_FLOAT_EQ(2.0f, circle->lifetime);
    }
    stage_.debug_helpers.Clear();
}

TEST_F(StageStepTest, TheClockKeepsTheMillisecondFractionsSoItKeepsPace) {
    // A second of 60 Hz frames is a second of stage time (dropping the rest of each carried
    // fraction would give 990 ms).
    for (int i = 0; i < 60; i++) stage_.Update(1.0f / 60.0f);
    EXPECT_GE(stage_.GetTimeMilliseconds(), 999u);
    EXPECT_LE(stage_.GetTimeMilliseconds(), 1000u);
    // Steps of 0.0166 s reach 16, 33, 49 and 66 ms.
    stage_.stage_time = 0;
    stage_.clock_fraction = 0.0f;
    const uint32_t expected[] = {16, 33, 49, 66};
    for (uint32_t ms : expected) {
        stage_.Step(0.0166f);
        EXPECT_EQ(ms, stage_.GetTimeMilliseconds());
    }
    EXPECT_EQ(49u, stage_.clock_before);
}

TEST_F(StageStepTest, NothingStepsWithoutUpdatesOrWhenSuspendedOrUninitialised) {
    SetSetting(SETTING_enabled_update, false);
    stage_.Update(0.1f);
    EXPECT_TRUE(delegate_->steps.empty());
    SetSetting(SETTING_enabled_update, true);
    stage_.suspended = true;
    stage_.Update(0.1f);
    EXPECT_TRUE(delegate_->steps.empty());
    stage_.suspended = false;
    stage_.stage_editor_open = true;
    stage_.Update(0.1f);
    EXPECT_TRUE(delegate_->steps.empty());
    EXPECT_EQ(0u, stage_.GetTimeMilliseconds());
}

TEST_F(StageStepTest, PausingDuringAStepStopsTheRemainingStepsOfTheFrame) {
    delegate_->pause_at_step = 2;
    stage_.Update(0.2f);
    EXPECT_EQ(2u, delegate_->steps.size());
    EXPECT_EQ(2, stage_.steps_in_latest_update);
    EXPECT_EQ(std::vector<std::string>{"Paused"}, delegate_->calls);
    // Unchanged: no second notice.
    stage_.SetPaused(true);
    EXPECT_EQ(1u, delegate_->calls.size());
}

TEST_F(StageStepTest, AwakeActorsFallAsleepOnlyWhenEveryRuleAgrees) {
    struct Case {
        const char* what;
        int64_t awake_until;
        int32_t sleep_delay;
        bool may_idle, keeps_active;
        bool asleep;
    } cases[] = {
        {"expired", 50, 0, true, false, true},
        {"the sleeping sentinel -5000", -5000, 0, true, false, true},
        {"still awake", 5000, 0, true, false, false},
        {"negative sleep delay", 50, -1, true, false, false},
        {"within the sleep delay", 50, 1000, true, false, false},
        {"the AI may not idle", 50, 0, false, false, false},
        {"the AI keeps it active", 50, 0, true, true, false},
    };
    stage_.stage_time = 100;
    stage_.frame_clock = 100;
    std::vector<FakeActor*> made;
    for (const Case& c : cases) {
        FakeActor* actor = AwakeActor();
        actor->awake_until = c.awake_until;
        actor->attributes.time_awake_after_leaving_view_ms = c.sleep_delay;
        actor->step_ai.may_idle = c.may_idle;
        actor->step_ai.keeps_active = c.keeps_active;
        made.push_back(actor);
    }
    stage_.Step(0.01f);
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].asleep, made[i]->awake_index < 0);
        EXPECT_EQ(!cases[i].asleep, made[i]->HasFlag(SO_FLAG_AWAKE));
        if (made[i]->awake_index >= 0) {
            EXPECT_EQ(made[i], stage_.awake_actors[made[i]->awake_index]);
        }
    }
}

TEST_F(StageStepTest, ThinkIntervalAndPhaseSpreadThinkingAndDisabledActorsGetNoUpdate) {
    FakeActor* every = AwakeActor();
    FakeActor* odd = AwakeActor();
    odd->step_ai.think_interval = 2;
    odd->think_phase = 1;
    FakeActor* never = AwakeActor();
    never->step_ai.think_interval = 0;
    FakeActor* dying = AwakeActor();
    dying->state = ACTOR_STATE_DYING;
    FakeActor* disabled = AwakeActor();
    disabled->SetFlag(SO_FLAG_ENABLED, false);
    FakeActor* born = AwakeActor();
    born->state = ACTOR_STATE_BIRTH;
    for (int i = 0; i < 4; i++) stage_.Step(0.01f);
    // The first think is prepared once.
    EXPECT_EQ(1, every->step_ai.first_thinks);
    EXPECT_EQ(4, every->step_ai.thinks);
    EXPECT_EQ(2, odd->step_ai.thinks);
    EXPECT_EQ(0, never->step_ai.thinks);
    EXPECT_EQ(0, dying->step_ai.thinks);
    EXPECT_EQ(0, disabled->step_ai.thinks);
    // Birth ends in the first actor update, so it thinks from the second step on.
    EXPECT_EQ(ACTOR_STATE_ALIVE, born->state);
    EXPECT_EQ(3, born->step_ai.thinks);
    // The actor update advances the alive state by the step time.
    EXPECT_NEAR(0.04f, every->state_key, 1e-5f);
    EXPECT_NEAR(0.04f, never->state_key, 1e-5f);
    EXPECT_EQ(0.0f, disabled->state_key);
    // With the AI off nobody thinks and every awake actor gets its update.
    SetSetting(SETTING_enabled_ai, false);
    stage_.Step(0.01f);
    EXPECT_EQ(4, every->step_ai.thinks);
    EXPECT_NEAR(0.01f, disabled->state_key, 1e-5f);
    EXPECT_EQ(6, stage_.physics_move_list.Count());
}

int64_t g_clock_ns = 0;
int64_t ReadClock() { return g_clock_ns; }

// The frame statistics give each actor type the time of its actors' thinks, and only that:
// the preparation of a first think between two thinks counts for neither.
TEST_F(StageStepTest, EachThinkCountsForItsActorTypeAloneInTheFrameStatistics) {
    engine_.Set(&dr_api_t::DR_GetTimeNanoseconds, ReadClock);
    g_clock_ns = 1000000;
    ActorType first_type("actors/first.xml"), second_type("actors/second.xml");
    first_type.index = 1;
    second_type.index = 2;
    const struct {
        ActorType* type;
        int64_t think_ns;
    } actors[] = {{&first_type, 100}, {&second_type, 1000}, {&first_type, 10}};
    for (const auto& row : actors) {
        FakeActor* actor = AwakeActor();
        actor->actor_type = row.type;
        actor->step_ai.clock = &g_clock_ns;
        actor->step_ai.think_ns = row.think_ns;
        actor->step_ai.first_think_ns = 7000;
    }
    FrameCounters& counters = GetFrameCounters();
    // The first step prepares every actor's first think, the second prepares none.
    for (int step = 0; step < 2; step++) {
        SCOPED_TRACE(step);
        counters.BeginFrame(4);
        stage_.Step(0.01f);
        EXPECT_EQ(110, counters.on_think_ns[1]);
        EXPECT_EQ(1000, counters.on_think_ns[2]);
        EXPECT_EQ(0, counters.on_think_ns[0]);
    }
    for (auto& actor : actors_) actor->actor_type = nullptr;
    counters.BeginFrame(0);
}

TEST_F(StageStepTest, StaticAndParentedActorsStayOutOfThePhysicsMoveList) {
    FakeActor* moving = AwakeActor();
    FakeActor* fixed = AwakeActor();
    fixed->SetActorFlag(ACTOR_FLAG_STATIC, true);
    FakeActor* carried = AwakeActor();
    carried->parent = moving;
    stage_.Step(0.01f);
    carried->parent = nullptr;
    ASSERT_EQ(1, stage_.physics_move_list.Count());
    EXPECT_EQ(moving, stage_.physics_move_list[0]);
}

TEST_F(StageStepTest, ACommandQueuedWhileTheQueueRunsRunsInTheSameStep) {
    FakeActor actor(&stage_);
    FakeActor deleted(&stage_);
    Command first;
    first.InitWithCommandWord(1);
    stage_.QueueActorCommand(&actor, &first);
    stage_.QueueActorCommand(&deleted, &first);
    deleted.serial = 0;
    stage_.Step(0.01f);
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), actor.handled);
    EXPECT_TRUE(deleted.handled.empty());
    EXPECT_EQ(0, stage_.command_queue.Count());
}

// A command queued for several actors reaches each as it was queued, whatever the handlers
// before wrote into theirs; once handled, each command and its parameter store are reported
// gone to whoever holds them by address, as a destroyed command is.
std::vector<const void*> g_reported_gone;
void RecordGone(const void* object) { g_reported_gone.push_back(object); }

TEST_F(StageStepTest, EachActorHandlesTheCommandAsQueuedAndEachHandledCommandIsReportedGone) {
    std::vector<std::unique_ptr<FakeActor>> actors;
    std::vector<FakeActor*> targets;
    std::vector<std::string> heard;
    std::vector<std::pair<const void*, const void*>> addresses;  // each handled command and store
    for (int i = 0; i < 3; i++) {
        actors.emplace_back(new FakeActor(&stage_));
        targets.push_back(actors.back().get());
        actors.back()->on_command = [&](Command* command) {
            heard.push_back(std::string(command->parameters->ToCompactString().c_str()) + " " +
                            std::to_string(command->integer_value) + " " + command->text.c_str());
            addresses.emplace_back(command, command->parameters);
            g_reported_gone.clear();
            // The handler writes into its command.
            command->integer_value = -1;
            command->text.Assign("changed");
            command->parameters->SetKeyValueFloat("amount", -1.0f);
            command->parameters->SetKeyValueInteger("added", 1);
        };
    }
    Command command;
    command.InitWithCommandWord(3);
    command.integer_value = 7;
    command.text.Assign("told");
    command.parameters->SetKeyValueFloat("amount", 2.5f);
    stage_.QueueActorCommandToEach(targets.data(), static_cast<int>(targets.size()), &command);
    void (*kept)(const void*) = g_on_data_object_destroyed.load();
    g_on_data_object_destroyed.store(RecordGone);
    std::vector<std::vector<const void*>> gone_before_next;
    targets[1]->on_command = [&, first = targets[1]->on_command](Command* c) {
        gone_before_next.push_back(g_reported_gone);
        first(c);
    };
    targets[2]->on_command = targets[1]->on_command;
    stage_.Step(0.01f);
    g_on_data_object_destroyed.store(kept);
    const std::string as_queued = std::string(command.parameters->ToCompactString().c_str()) + " 7 told";
    EXPECT_EQ(heard, std::vector<std::string>(3, as_queued));
    for (const std::unique_ptr<FakeActor>& actor : actors) EXPECT_EQ(actor->handled, std::vector<uint16_t>{3});
    // Before the second and third actors' commands, the command handled before and its store
    // were reported gone.
    ASSERT_EQ(addresses.size(), 3u);
    ASSERT_EQ(gone_before_next.size(), 2u);
    for (size_t i = 0; i < gone_before_next.size(); i++) {
        const std::vector<const void*>& gone = gone_before_next[i];
        EXPECT_NE(std::find(gone.begin(), gone.end(), addresses[i].first), gone.end()) << i;
        EXPECT_NE(std::find(gone.begin(), gone.end(), addresses[i].second), gone.end()) << i;
    }
    EXPECT_EQ(stage_.command_queue.Count(), 0);
}

// The stores of one step's handled commands take the next steps' commands: each command still
// reaches its actor exactly as queued, whatever the handlers wrote into theirs before, whether
// queued alone or to each of many (past the queue's first room), and an entry whose actor went
// keeps nothing for later.
TEST_F(StageStepTest, CommandsOfLaterStepsReachTheirActorsAsQueued) {
    const struct {
        const char* name;
        int to_each;      // actors told the broadcast command
        int alone;        // actors told their own command
        bool one_deleted;  // the first actor of the broadcast is gone before the step
        const char* parameter;
    } kSteps[] = {
        {"a first step", 3, 1, false, "first"},
        {"fewer commands than stores kept", 1, 0, false, "second"},
        {"more than before", 6, 3, false, "third"},
        {"an actor gone before the step", 4, 2, true, "fourth"},
        {"past the queue's first room", 700, 5, false, "fifth"},
        {"after the largest step", 2, 2, false, "sixth"},
    };
    std::vector<std::unique_ptr<FakeActor>> actors;
    for (int i = 0; i < 710; i++) actors.emplace_back(new FakeActor(&stage_));
    std::vector<std::string> heard;
    for (auto& actor : actors) {
        actor->on_command = [&](Command* command) {
            heard.push_back(std::string(command->parameters->ToCompactString().c_str()) + " " +
                            std::to_string(command->integer_value) + " " + command->text.c_str());
            command->text.Assign("changed by the handler");
            command->parameters->SetKeyValueInteger("added", 1);
            command->parameters->SetKeyValueString("name", "rewritten");
        };
    }
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        heard.clear();
        for (auto& actor : actors) actor->serial = 1, actor->handled.clear();
        Command broadcast;
        broadcast.InitWithCommandWord(3);
        broadcast.integer_value = step.to_each;
        broadcast.text.Assign(step.parameter);
        broadcast.parameters->SetKeyValueString("name", step.parameter);
        broadcast.parameters->SetKeyValueFloat("amount", 2.5f);
        std::vector<FakeActor*> targets;
        for (int i = 0; i < step.to_each; i++) targets.push_back(actors[i].get());
        stage_.QueueActorCommandToEach(targets.data(), static_cast<int>(targets.size()), &broadcast);
        std::vector<std::string> expected(step.to_each - (step.one_deleted ? 1 : 0),
                                          std::string(broadcast.parameters->ToCompactString().c_str()) + " " +
                                              std::to_string(step.to_each) + " " + step.parameter);
        for (int i = 0; i < step.alone; i++) {
            Command own;
            own.InitWithCommandWord(4);
            own.integer_value = i;
            own.parameters->SetKeyValueInteger("index", i);
            stage_.QueueActorCommand(actors[step.to_each + i].get(), &own);
            expected.push_back(std::string(own.parameters->ToCompactString().c_str()) + " " + std::to_string(i) + " ");
        }
        if (step.one_deleted) actors[0]->serial = 0;
        stage_.Step(0.01f);
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(stage_.command_queue.Count(), 0);
        const int most_kept = SpareCommandStores::kMaxKept;
        EXPECT_LE(stage_.spare_command_stores.stores.Count(), most_kept);
        for (KeyValueStore* store : stage_.spare_command_stores.stores) EXPECT_EQ(store->GetCount(), 0);
    }
}

// Objects queued for deletion go in the next step, each once however often it was queued, also
// when one was deleted before the step; the others stay.
TEST_F(StageStepTest, TheStepDeletesTheQueuedObjects) {
    struct Case {
        int32_t type;
        int queued;           // times queued before the step
        bool deleted_before;  // deleted directly before the step
    } cases[] = {
        {SO_TYPE_MARKER, 1, false}, {SO_TYPE_LIGHT, 2, false}, {SO_TYPE_SOUND_SOURCE, 1, false},
        {SO_TYPE_PARTICLE_EMITTER, 1, true}, {SO_TYPE_MARKER, 0, false},
    };
    std::vector<StageObjectHandle> handles;
    for (const Case& c : cases) {
        StageObjectCreateInfo info;
        info.type = c.type;
        info.position[0] = 10.0f + 20.0f * static_cast<float>(handles.size());
        info.position[1] = 10.0f;
        StageObject* object = stage_.CreateStageObject(info);
        ASSERT_NE(object, nullptr) << c.type;
        stage_.FinishStageObjectCreation(object, true);
        handles.emplace_back();
        handles.back().Set(object);
        for (int i = 0; i < c.queued; i++) stage_.QueueStageObjectDelete(object);
        if (c.deleted_before) stage_.DeleteStageObject(object);
    }
    stage_.Step(0.01f);
    for (size_t i = 0; i < handles.size(); i++) {
        EXPECT_EQ(handles[i].Get() == nullptr, cases[i].queued > 0 || cases[i].deleted_before) << i;
    }
    EXPECT_EQ(stage_.delete_queue.Count(), 0);
}

TEST_F(StageStepTest, HasIntervalElapsedComparesTheLatestStepTruncatingTowardZero) {
    struct Case {
        uint32_t before, now;
        float interval, offset;
        bool elapsed;
    } cases[] = {
        {240, 256, 0.25f, 0.0f, true},
        {250, 266, 0.25f, 0.0f, false},
        {240, 256, 0.25f, 0.1f, false},
        {340, 356, 0.25f, 0.1f, true},
        // Below the offset the quotient truncates to 0 as well: reaching the offset crosses
        // nothing; the first crossing is one interval after it.
        {90, 106, 0.25f, 0.1f, false},
        {10, 26, 0.25f, 0.1f, false},
        {0, 100, 0.0005f, 0.0f, false},  // an interval below one millisecond
    };
    for (const Case& c : cases) {
        stage_.clock_before = c.before;
        stage_.stage_time = c.now;
        EXPECT_EQ(c.elapsed, stage_.HasIntervalElapsed(c.interval, c.offset)) << c.before << " " << c.offset;
    }
    stage_.stage_time = 2500;
    stage_.clock_fraction = 0.0f;
    EXPECT_NEAR(0.5f, stage_.GetCyclicTime(1.0f), 1e-5f);
    EXPECT_NEAR(2.5f, stage_.GetCyclicTime(0.0f), 1e-5f);
}

TEST_F(StageStepTest, StartGameRunsItsStepsInOrderAndStartsEveryObject) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    StageObject* actor = stage_.CreateStageObject(info);
    ASSERT_NE(nullptr, actor);
    stage_.FinishStageObjectCreation(actor, true);
    actor->persistency_state = SO_PERSISTENCY_NOT_RESOLVED;  // as read from a stage file
    stage_.StartGame();
    EXPECT_EQ((std::vector<std::string>{"OnStartGame", "OnGameStarted", "OnStageObjectBorn", "OnAfterStartGame started",
                                        "OnStageChunkLoaded started"}),
              delegate_->calls);
    EXPECT_TRUE(actor->HasFlag(SO_FLAG_GAME_STARTED));
    EXPECT_EQ(SO_PERSISTENCY_RESOLVED_ALIVE, actor->persistency_state);
    EXPECT_TRUE(stage_.active_camera->HasFlag(SO_FLAG_GAME_STARTED));
}

std::vector<std::unique_ptr<FakeActor>> g_spawned;

// Each start makes one more spawner in the next handle slot.
void SpawnAnother(FakeActor* parent) {
    g_spawned.emplace_back(new FakeActor(parent->stage));
    g_spawned.back()->spawn = SpawnAnother;
    parent->stage->handle_table.Add(g_spawned.back().get());
}

TEST_F(StageStepTest, ObjectsMadeWhileStartingStartInTheNextPassForAtMostAHundredPasses) {
    g_spawned.clear();
    SpawnAnother(&*actors_.emplace_back(new FakeActor(&stage_)));
    stage_.StartGame();
    // Pass n starts spawner n - 1 (the first with the base camera), which makes spawner n.
    ASSERT_EQ(101u, g_spawned.size());
    EXPECT_EQ(1, g_spawned[99]->starts);
    EXPECT_EQ(0, g_spawned[100]->starts);
    EXPECT_FALSE(g_spawned[100]->HasFlag(SO_FLAG_GAME_STARTED));
    stage_.Free();
    g_spawned.clear();
}

TEST_F(StageStepTest, SoundsAreScaledClampedAndSilentShortOnesSkipped) {
    dr_sound_t sound{};
    char name[] = "blip";
    sound.name = name;
    struct Case {
        float time_scale, frequency, duration;
        vec3_t position;
        bool played;
        float played_frequency;
    } cases[] = {
        {0.1f, 1.0f, 1.0f, {0, 0, 0}, true, 0.4f},
        {2.0f, 1.0f, 1.0f, {0, 0, 0}, true, 1.5f},
        {1.0f, 1.2f, 1.0f, {0, 0, 0}, true, 1.2f},
        {1.0f, 1.0f, 0.6f, {0, 0, 50000}, true, 1.0f},   // silent but long enough to become audible
        {1.0f, 1.0f, 0.4f, {0, 0, 50000}, false, 0.0f},  // silent and short
    };
    for (const Case& c : cases) {
        g_played.clear();
        stage_.SetTimeScale(c.time_scale);
        sound.duration = c.duration;
        const uint64_t channel = stage_.PlaySoundAtPosition(&sound, c.position, 0, nullptr, false, 0, 1.0f,
                                                            c.frequency, 0.0f, 1000.0f, 0.0f);
        ASSERT_EQ(c.played ? 1u : 0u, g_played.size()) << c.duration;
        EXPECT_EQ(c.played, channel != 0);
        if (c.played) {
            EXPECT_FLOAT_EQ(c.played_frequency, g_played[0].frequency);
        }
    }
    // Without "play_sounds" nothing plays.
    SetSetting(SETTING_play_sounds, false);
    g_played.clear();
    EXPECT_EQ(0u, stage_.PlaySoundWithoutPosition(&sound, nullptr, false, true, 1.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(g_played.empty());
}

TEST_F(StageStepTest, TheDecalSweepKeepsSavedAndParentedDecals) {
    auto make = [&](int32_t type) {
        StageObjectCreateInfo info;
        info.type = type;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, true);
        return object;
    };
    StageObject* temporary = make(SO_TYPE_DECAL);
    temporary->SetSaved(false);
    StageObject* saved = make(SO_TYPE_DECAL);
    saved->SetSaved(true);
    StageObject* holder = make(SO_TYPE_LIGHT);
    StageObject* parented = make(SO_TYPE_DECAL);
    parented->SetSaved(false);
    parented->SetParent(holder, false);
    const uint32_t temporary_serial = temporary->serial;
    // A pending sweep runs at the next draw, on the main thread.
    stage_.decal_sweep_pending = true;
    stage_.Draw(stage_.active_camera);
    EXPECT_TRUE(stage_.decal_sweep_done);
    EXPECT_NE(temporary_serial, temporary->serial);
    EXPECT_EQ(2, stage_.GetNumStageObjectsOfType(SO_TYPE_DECAL));
    EXPECT_EQ(1, stage_.draw_counter);
    EXPECT_EQ(0, stage_.update_phase);
}

TEST_F(StageStepTest, EnvironmentKeysMoveIntoTheFogRecordAndTheEffectsGlobals) {
    ShaderEffectRegistry& effects = ShaderEffectRegistry::Instance();
    const struct {
        bool enabled;
        float alpha, range_start;
    } cases[] = {{true, 0.7f, 50.0f}, {false, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled);
        effects.fog_color[3] = 1.0f;
        effects.fog_range_density[0] = 0.0f;
        stage_.key_values.SetKeyValueColor("fog_color", 0.1f, 0.2f, 0.3f, 0.7f);
        stage_.key_values.SetKeyValueFloat("fog_range_start", 50.0f);
        stage_.key_values.SetKeyValueFloat("fog_range_end", 900.0f);
        stage_.key_values.SetKeyValueBoolean("fog_enabled", c.enabled);
        stage_.Update(0.01f);
        EXPECT_EQ(c.enabled, stage_.fog.enabled);
        EXPECT_FLOAT_EQ(0.2f, stage_.fog.color[1]);
        EXPECT_FLOAT_EQ(50.0f, stage_.fog.range_start);
        EXPECT_EQ(nullptr, stage_.key_values.FindKeyValue("fog_color"));
        EXPECT_EQ(nullptr, stage_.key_values.FindKeyValue("fog_enabled"));
        // Fog on: the effects' global colour and range follow; off: the colour's alpha is 0.
        EXPECT_FLOAT_EQ(c.alpha, effects.fog_color[3]);
        EXPECT_FLOAT_EQ(c.range_start, effects.fog_range_density[0]);
    }
    // The sky reflection becomes the effects' environment map, and goes with its key.
    dr_bitmap_t reflection = {};
    stage_.key_values.SetKeyValueBitmap("sky_reflection", &reflection);
    stage_.Update(0.01f);
    EXPECT_EQ(&reflection, effects.global_textures[2]);
    stage_.key_values.DeleteKeyValue(stage_.key_values.FindKeyValue("sky_reflection"));
    stage_.Update(0.01f);
    EXPECT_EQ(nullptr, effects.global_textures[2]);
    const float defaults[4] = {1, 1, 1, 1};
    memcpy(effects.fog_color, defaults, sizeof defaults);
    effects.fog_range_density[0] = 0.0f;
    effects.fog_range_density[1] = 500.0f;
}

}  // namespace

namespace {

TEST_F(StageStepTest, ADuplicateCopiesTheSettingsAndKeyValuesUnderTheNewId) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    info.position[0] = 120.0f;
    SOLight* light = static_cast<SOLight*>(stage_.CreateStageObject(info));
    ASSERT_NE(nullptr, light);
    stage_.FinishStageObjectCreation(light, true);
    light->SetColor(0.5f, 0.25f, 1.0f);
    light->key_values.SetKeyValueInteger("flicker", 3);
    StageObject* copy = stage_.DuplicateStageObject(light, 4242);
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(SO_TYPE_LIGHT, copy->type);
    EXPECT_EQ(4242u, copy->puid);
    EXPECT_EQ(stage_.GetStageObjectByPUID(4242), copy);
    EXPECT_FLOAT_EQ(0.25f, static_cast<SOLight*>(copy)->color[1]);
    EXPECT_FLOAT_EQ(120.0f, copy->transform.stage_position[0]);
    EXPECT_EQ(3, copy->key_values.GetKeyValueInteger("flicker", 0));
    EXPECT_EQ(2, stage_.GetNumStageObjectsOfType(SO_TYPE_LIGHT));
}

}  // namespace

namespace {

SOLight* MakeLight(Stage& stage, float x, float radius) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    info.position[0] = x;
    SOLight* light = static_cast<SOLight*>(stage.CreateStageObject(info));
    stage.FinishStageObjectCreation(light, true);
    light->SetRadius(radius);
    light->SetFlag(SO_FLAG_ENABLED, true);
    return light;
}

TEST_F(StageStepTest, GatheredLightsAreThoseReachingTheBoxInTheirOrder) {
    MakeLight(stage_, 100.0f, 50.0f);
    MakeLight(stage_, 1000.0f, 50.0f);
    SOLight* off = MakeLight(stage_, 120.0f, 50.0f);
    off->SetFlag(SO_FLAG_ENABLED, false);
    MakeLight(stage_, 180.0f, 100.0f);
    const float box[6] = {150.0f, -10.0f, -10.0f, 200.0f, 10.0f, 10.0f};
    StageLightingRecord record;
    stage_.GatherLighting(&record, box, true, true, true);
    ASSERT_EQ(2, record.compact_count);
    EXPECT_FLOAT_EQ(100.0f, record.compact[0].position[0]);
    EXPECT_FLOAT_EQ(180.0f, record.compact[1].position[0]);
    EXPECT_FLOAT_EQ(stage_.ambient_light[0], record.ambient[0]);
    // The cache is refilled once per draw.
    MakeLight(stage_, 160.0f, 10.0f);
    stage_.GatherLighting(&record, box, true, true, true);
    EXPECT_EQ(2, record.compact_count);
    stage_.draw_counter++;
    stage_.GatherLighting(&record, box, true, true, true);
    EXPECT_EQ(3, record.compact_count);
}

TEST_F(StageStepTest, ShadowLightQueriesAndTheChangedSpaceBox) {
    SOLight* light = MakeLight(stage_, 0.0f, 50.0f);
    light->shadow_method = SHADOW_METHOD_SHADOW_MAP;
    EXPECT_EQ(nullptr, stage_.GetFirstShadowLight());
    StageObjectHandle handle;
    handle.Set(light);
    stage_.shadow_lights.Add(handle);
    EXPECT_EQ(light, stage_.GetFirstShadowLight());
    EXPECT_EQ(nullptr, stage_.GetSecondShadowLight());
    SetSetting(SETTING_draw_shadows, true);
    EXPECT_TRUE(stage_.HasShadowMapLight());
    light->SetFlag(SO_FLAG_ENABLED, false);
    EXPECT_FALSE(stage_.HasShadowMapLight());
    // The box only counts once the game runs, then only grows.
    const float first[6] = {0, 0, 0, 10, 10, 10};
    const float second[6] = {5, -5, 5, 8, 20, 8};
    stage_.MarkSpaceChanged(first);
    EXPECT_FALSE(stage_.changed_space_valid);
    stage_.game_started = true;
    stage_.MarkSpaceChanged(first);
    stage_.MarkSpaceChanged(second);
    const float grown[6] = {0, -5, 0, 10, 20, 10};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(grown[i], stage_.changed_space[i]);
}

TEST_F(StageStepTest, LightsAreSortedByReachOverTheFirstSixteenOnly) {
    std::vector<SOLight*> lights;
    for (int i = 0; i < 18; i++) lights.push_back(MakeLight(stage_, 1000.0f - 50.0f * i, 10.0f));
    SOLight* last = lights[17];
    Stage::SortLightsByReach(lights.data(), static_cast<int>(lights.size()), vec3_t{0, 0, 0}, 0.0f);
    for (int i = 0; i + 1 < 16; i++) {
        EXPECT_LT(lights[i]->transform.stage_position[0], lights[i + 1]->transform.stage_position[0]);
    }
    EXPECT_EQ(last, lights[17]);
}

}  // namespace

namespace {

TEST_F(StageStepTest, TheStageGameStepsTheMainStageUnlessPaused) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.main_stage = &stage_;
    ASSERT_TRUE(GameManager::Instance().SetActiveGame("Stage"));
    GameManager::Instance().GetActiveGame()->Update(0.1f);
    EXPECT_EQ(100u, stage_.GetTimeMilliseconds());
    EXPECT_EQ(4u, delegate_->steps.size());
    stage_.SetPaused(true);
    GameManager::Instance().GetActiveGame()->Update(0.1f);
    EXPECT_EQ(100u, stage_.GetTimeMilliseconds());
    framework.main_stage = nullptr;
}

}  // namespace
