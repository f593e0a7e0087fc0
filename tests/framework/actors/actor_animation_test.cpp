// Animation tracks: start, advance, events, fades, stop, end, hooks and base-track selection,
// and a skinned actor whose pose follows its clips.
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"
#include "framework/actors/actor_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/animation_controllers.h"
#include "framework/physics/physics_materials.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_system.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/command_words.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {
namespace {

SOActor* g_script_actor = nullptr;
constexpr float kHalfTurn = 1.5707963267948966f;

// TestHook(name, handle, a[, b]) records "name handle-ok a b".
SQInteger TestHookNative(HSQUIRRELVM vm) {
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    SQInteger handle = 0;
    sq_getinteger(vm, 3, &handle);
    std::string line = std::string(name ? name : "") +
                       (g_script_actor && handle == static_cast<SQInteger>(g_script_actor->GetHandle()) ? " actor" : " other");
    for (SQInteger i = 4; i <= sq_gettop(vm); i++) {
        SQFloat value = 0;
        sq_getfloat(vm, i, &value);
        char text[32];
        snprintf(text, sizeof text, " %.2f", static_cast<double>(value));
        line += text;
    }
    Calls().push_back(line);
    return 0;
}

// TestPlay(id) plays on the test actor; TestStopAll() stops every track of it.
SQInteger TestPlayNative(HSQUIRRELVM vm) {
    const SQChar* id = nullptr;
    sq_getstring(vm, 2, &id);
    if (g_script_actor) g_script_actor->PlayAnimation(id);
    return 0;
}

SQInteger TestStopAllNative(HSQUIRRELVM) {
    if (g_script_actor) g_script_actor->StopAllAnimations();
    return 0;
}

// An AI that plays or stops animations when a track ends.
class EndingAI : public RecordingAI {
public:
    EndingAI() : RecordingAI("Ending", true, 0) {}
    ActorAI* Clone() const override { return new EndingAI(*this); }
    void OnAnimationEnded(ActorAnimationTrack* track) override {
        Calls().push_back(std::string("ended ") + track->animation->id.c_str());
        if (!track->owner) return;
        if (play_on_end) {
            play_on_end = false;
            for (int i = 0; i < 6; i++) track->owner->PlayAnimation("loop");
        }
        if (stop_all_on_end) {
            stop_all_on_end = false;
            track->owner->StopAllAnimations();
        }
    }
    bool play_on_end = false;
    bool stop_all_on_end = false;
};

// Records which tracks it applies; says it covers the whole pose when asked to.
class RecordingController : public ActorAnimationController {
public:
    RecordingController() : ActorAnimationController("Recording") {}
    bool CoversWholePose(const ActorAnimationTrack* track) const override {
        return track->animation->key_values.GetKeyValueFloat("covers", 0.0f) > 0.0f;
    }
    void Apply(ActorAnimationTrack* track) override { applied.push_back(track->animation->id.c_str()); }
    std::vector<std::string> applied;
};

class ActorAnimationTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        ClearCommandWords();
        RegisterFrameworkCommandWordTable();
        hit_word_ = RegisterCommandWord("test_hit", "");
        SquirrelManager::Instance().AddFunction("TestHook", TestHookNative, "", "", "");
        SquirrelManager::Instance().AddFunction("TestPlay", TestPlayNative, "", "", "");
        SquirrelManager::Instance().AddFunction("TestStopAll", TestStopAllNative, "", "", "");
        ai_ = new EndingAI();
        type_ = Type("anim.xml", ai_);
    }
    void TearDown() override {
        g_script_actor = nullptr;
        ActorAnimationController::ClearRegistry();
        ActorStageTest::TearDown();
    }

    // A definition of the given length (forced) and wrap mode added to the type.
    ActorAnimation* Define(const char* id, float length, int wrap_mode, const char* script = "") {
        ActorAnimation* animation = new ActorAnimation();
        animation->id = id;
        animation->forced_length = length;
        animation->wrap_mode = wrap_mode;
        animation->fade_in_duration = 0.0f;
        animation->fade_out_duration = 0.0f;
        animation->script = script;
        animation->Initialise(nullptr);
        type_->animations.Add(animation);
        return animation;
    }

    // An event that queues "test_hit" at the time, firing even without blend weight.
    ActorAnimationEvent* Event(ActorAnimation* animation, float time) {
        ActorAnimationEvent* event = new ActorAnimationEvent();
        event->trigger_time = time;
        event->command.InitWithCommandWord(hit_word_);
        event->trigger_if_blend_factor_is_zero = true;
        animation->AddEvent(event);
        return event;
    }

    int QueuedHits() const {
        int count = 0;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.command.command_word == hit_word_) count++;
        }
        return count;
    }

    std::vector<std::string> TrackIds(SOActor* actor) const {
        std::vector<std::string> ids;
        for (const ActorAnimationTrack& track : actor->animation_tracks) ids.push_back(track.animation->id.c_str());
        return ids;
    }

    uint16_t hit_word_ = 0;
    EndingAI* ai_ = nullptr;
    ActorType* type_ = nullptr;
};

TEST_F(ActorAnimationTest, EventsFireOnceFromTheStartAndAtTheEndThenAPlayOnceTrackEnds) {
    ActorAnimation* once = Define("once", 1.0f, ACTOR_ANIMATION_PLAY_ONCE);
    for (float t : {0.0f, 0.5f, 1.0f, 1.5f}) Event(once, t);
    SOActor* actor = Spawn(type_);
    ASSERT_NE(actor->PlayAnimation("once"), nullptr);
    const struct {
        float dt;
        int hits;
        int tracks;
    } steps[] = {{0.1f, 1, 1}, {0.5f, 2, 1}, {0.6f, 4, 0}, {0.5f, 4, 0}};
    for (const auto& step : steps) {
        actor->UpdateAnimations(step.dt);
        EXPECT_EQ(QueuedHits(), step.hits);
        EXPECT_EQ(actor->animation_tracks.Count(), step.tracks);
    }
    EXPECT_EQ(Calls(), std::vector<std::string>{"ended once"});
    // Started at its end: the end events fire and the track ends on the first advance.
    stage_.command_queue.Clear();
    ASSERT_NE(actor->SetAnimationToEnd("once", 1.0f), nullptr);
    actor->UpdateAnimations(0.0f);
    EXPECT_EQ(QueuedHits(), 2);
    EXPECT_EQ(actor->animation_tracks.Count(), 0);
}

TEST_F(ActorAnimationTest, AModelSwitchAtTheStartDeletesTheAttachedDecalsWhenAskedTo) {
    const struct {
        const char* id;
        bool switch_model;
        bool delete_decals;
        int decals_left;
    } cases[] = {
        {"shatter", true, true, 0},
        {"swap", true, false, 2},
        {"idle", false, true, 2},  // no model switch: the flag does nothing
    };
    for (const auto& c : cases) {
        ActorAnimation* animation = Define(c.id, 1.0f, ACTOR_ANIMATION_PLAY_ONCE);
        animation->switch_model_on_animation_start = c.switch_model;
        animation->delete_all_decals_on_model_switch = c.delete_decals;
        SOActor* actor = Spawn(type_);
        for (int i = 0; i < 2; i++) {
            StageObjectCreateInfo info;
            info.type = SO_TYPE_DECAL;
            info.parent = actor;
            StageObject* decal = stage_.CreateStageObject(info);
            ASSERT_NE(decal, nullptr);
            stage_.FinishStageObjectCreation(decal, true);
        }
        ASSERT_EQ(actor->CountChildrenOfType(SO_TYPE_DECAL), 2);
        actor->PlayAnimation(c.id);
        stage_.ProcessDeleteQueue();
        EXPECT_EQ(actor->CountChildrenOfType(SO_TYPE_DECAL), c.decals_left) << c.id;
        stage_.DeleteStageObject(actor);
    }
}

TEST_F(ActorAnimationTest, AnEventWithASoundPlaysItAtTheActorWhenItFires) {
    static std::vector<std::string> played;
    played.clear();
    services_.engine->Patch(&dr_api_t::audio)->DR_Audio_PlaySound = [](dr_sound_t* sound, float, float,
                                                                        float) -> uint64_t {
        played.push_back(sound->name);
        return 0;
    };
    ActorAnimation* step = Define("step", 1.0f, ACTOR_ANIMATION_PLAY_ONCE);
    ActorAnimationEvent* event = Event(step, 0.5f);
    event->sound_names.Add(String("sfx/step.wav"));
    event->LoadSounds(false);
    ASSERT_TRUE(event->HasSounds());
    ActorAnimation* mute = Define("mute", 1.0f, ACTOR_ANIMATION_PLAY_ONCE);
    Event(mute, 0.5f);
    const struct {
        const char* animation;
        std::vector<std::string> played;
    } cases[] = {{"step", {"sfx/step.wav"}}, {"mute", {}}};
    for (const auto& c : cases) {
        SOActor* actor = Spawn(type_);
        played.clear();
        ASSERT_NE(actor->PlayAnimation(c.animation), nullptr);
        actor->UpdateAnimations(0.4f);
        EXPECT_TRUE(played.empty()) << c.animation;
        actor->UpdateAnimations(0.2f);
        EXPECT_EQ(played, c.played) << c.animation;
        stage_.DeleteStageObject(actor);
    }
}

// A track's looping scape sound has nothing else to stop it: the track stops it when it goes
// (its actor leaves the stage) and when it is started afresh with another animation.
TEST_F(ActorAnimationTest, ATrackThatGoesOrStartsAfreshStopsItsScapesSounds) {
    static std::vector<uint64_t> stopped;
    stopped.clear();
    services_.engine->Patch(&dr_api_t::audio)->DR_Audio_StopChannelWithFade = [](uint64_t channel, float) {
        stopped.push_back(channel);
    };
    // A scape player whose one event sounds on the channel given.
    auto sounding_player = [](uint64_t channel) {
        SoundScapePlayer* player = new SoundScapePlayer();
        SoundEventPlayer event_player;
        event_player.channel = channel;
        player->event_players.Add(event_player);
        return player;
    };
    ActorAnimation* idle = Define("idle", 1.0f, ACTOR_ANIMATION_LOOP);
    SOActor* actor = Spawn(type_);
    {
        ActorAnimationTrack track;
        track.sound_scape_player = sounding_player(7);
    }
    EXPECT_EQ(stopped, std::vector<uint64_t>({7}));
    stopped.clear();
    ActorAnimationTrack track;
    track.sound_scape_player = sounding_player(8);
    track.Init(actor, idle, 1.0f);
    EXPECT_EQ(stopped, std::vector<uint64_t>({8}));
    EXPECT_EQ(track.sound_scape_player, nullptr);
    stage_.DeleteStageObject(actor);
}

TEST_F(ActorAnimationTest, LoopFadesInOnlyInItsFirstPassAndPauseAtEndHolds) {
    ActorAnimation* loop = Define("loop", 1.0f, ACTOR_ANIMATION_LOOP);
    loop->fade_in_duration = 0.4f;
    ActorAnimation* hold = Define("hold", 1.0f, ACTOR_ANIMATION_LOOP);
    hold->pause_at_end = true;
    SOActor* actor = Spawn(type_);
    actor->PlayAnimation("loop");
    actor->PlayAnimation("hold");
    ActorAnimationTrack* track = actor->FindPlayingAnimation("loop");
    EXPECT_FLOAT_EQ(track->GetFadeWeight(0.1f), 0.25f);
    actor->UpdateAnimations(1.1f);
    track = actor->FindPlayingAnimation("loop");
    EXPECT_EQ(track->loop_count, 1);
    EXPECT_NEAR(track->position, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(track->GetFadeWeight(0.1f), 1.0f);
    ActorAnimationTrack* held = actor->FindPlayingAnimation("hold");
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held->GetPlaybackPosition(), 1.0f);
    EXPECT_EQ(held->loop_count, 0);
    actor->UpdateAnimations(5.0f);
    ASSERT_NE(actor->FindPlayingAnimation("hold"), nullptr);
    actor->StopAnimationWithFade("hold", 0.0f);
    actor->UpdateAnimations(0.1f);
    EXPECT_EQ(actor->FindPlayingAnimation("hold"), nullptr);
}

TEST_F(ActorAnimationTest, KeepOnStackTopAndDelaysDecideWhereAndWhenATrackStarts) {
    Define("top", 2.0f, ACTOR_ANIMATION_LOOP)->keep_on_stack_top = true;
    Define("a", 2.0f, ACTOR_ANIMATION_LOOP);
    Define("b", 2.0f, ACTOR_ANIMATION_LOOP);
    SOActor* actor = Spawn(type_);
    actor->PlayAnimation("top");
    actor->PlayAnimation("a");
    actor->PlayAnimation("b");
    EXPECT_EQ(TrackIds(actor), (std::vector<std::string>{"a", "b", "top"}));
    EXPECT_STREQ(actor->GetTopAnimationTrack()->animation->id.c_str(), "top");
    // A negative delay starts inside; a positive one queues the command and returns null.
    ActorAnimationTrack* inside = actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("a", -0.5f, 1.0f, 0.25f);
    ASSERT_NE(inside, nullptr);
    EXPECT_FLOAT_EQ(inside->position, 1.0f);
    EXPECT_EQ(actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("b", 0.25f, 2.0f, 0.5f), nullptr);
    ASSERT_EQ(actor->delayed_commands.Count(), 1);
    const DelayedCommand* delayed = actor->delayed_commands[0];
    EXPECT_EQ(delayed->command.command_word, GetFrameworkCommandWordId(CW_PLAY_ANIMATION));
    EXPECT_STREQ(delayed->command.text.c_str(), "b");
    EXPECT_FLOAT_EQ(delayed->command.float_value, 2.0f);
    EXPECT_EQ(delayed->due_time, stage_.GetTimeMilliseconds() + 250u);
    EXPECT_EQ(actor->animation_tracks.Count(), 4);
    EXPECT_EQ(actor->PlayAnimation("missing"), nullptr);
}

// Content writes a category as "DEATH" or "death": a lookup finds either, so a type whose death
// is "death" still plays it when it dies and its dying lasts that long.
TEST_F(ActorAnimationTest, ACategoryIsFoundWhateverTheLetterCaseOfEitherName) {
    struct Case {
        const char* id;
        const char* defined;
        const char* asked;
    };
    const Case cases[] = {{"die", "death", "DEATH"}, {"rest", "IDLE", "idle"}, {"stroll", "Walk", "wALK"},
                          {"flinch", "hit", "hit"}};
    for (const Case& row : cases) Define(row.id, 1.0f, ACTOR_ANIMATION_PLAY_ONCE)->category = row.defined;
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.defined) + " asked as " + row.asked);
        const Array<ActorAnimation*> found = ActorAnimationList::GetAnimationsOfCategory(type_->animations, row.asked);
        ASSERT_EQ(found.Count(), 1);
        EXPECT_STREQ(found[0]->id.c_str(), row.id);
        SOActor* actor = Spawn(type_);
        EXPECT_EQ(actor->FindPlayingAnimationByCategory(row.asked), nullptr);
        actor->PlayAnimation(row.id);
        ActorAnimationTrack* track = actor->FindPlayingAnimationByCategory(row.asked);
        ASSERT_NE(track, nullptr);
        EXPECT_STREQ(track->animation->id.c_str(), row.id);
    }
    EXPECT_EQ(ActorAnimationList::GetAnimationsOfCategory(type_->animations, "DEAT").Count(), 0);
}

class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

TEST_F(ActorAnimationTest, TheDelayedPlayCommandStartsTheTrackAndStopAnimationStopsIt) {
    Define("b", 2.0f, ACTOR_ANIMATION_LOOP);
    SOActor* actor = Spawn(type_);
    actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("b", 0.5f, 2.0f, 0.5f);
    ASSERT_EQ(actor->delayed_commands.Count(), 1);
    Command command = actor->delayed_commands[0]->command;
    PlainDelegate delegate;
    EXPECT_TRUE(delegate.ProcessActorCommand(actor, &command));
    ActorAnimationTrack* track = actor->FindPlayingAnimation("b");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->position, 0.0f);
    EXPECT_FLOAT_EQ(track->playback_speed, 2.0f);
    Command stop;
    stop.InitWithCommandWord(GetFrameworkCommandWordId(CW_STOP_ANIMATION));
    stop.parameters->SetKeyValueString("animation_id", "b");
    EXPECT_TRUE(delegate.ProcessActorCommand(actor, &stop));
    EXPECT_TRUE(actor->FindPlayingAnimation("b")->stopping);
    EXPECT_FLOAT_EQ(actor->FindPlayingAnimation("b")->fade_out_duration, 0.5f);
    actor->StopAllAnimations();
}

TEST_F(ActorAnimationTest, StopShortensTheFadeAndAStopAtTheEndCompletesOnTheNextAdvance) {
    Define("long", 2.0f, ACTOR_ANIMATION_LOOP);
    Define("edge", 1.0f, ACTOR_ANIMATION_LOOP)->pause_at_end = true;
    SOActor* actor = Spawn(type_);
    ActorAnimationTrack* track = actor->PlayAnimation("long");
    track->Stop(0.5f);
    track->Stop(0.8f);
    EXPECT_FLOAT_EQ(track->fade_out_duration, 0.5f);
    track->Stop(0.2f);
    EXPECT_FLOAT_EQ(track->fade_out_duration, 0.2f);
    EXPECT_TRUE(track->remove_when_faded);
    track = actor->SetAnimationToEnd("long", 0.9f);
    track->Stop(1.0f);
    EXPECT_NEAR(track->fade_out_duration, 0.2f, 1e-5f);
    track = actor->PlayAnimation("long");
    track->Stop(0.0005f);
    EXPECT_FLOAT_EQ(track->fade_out_progress, 1.0f);
    actor->UpdateAnimations(0.0f);
    EXPECT_EQ(TrackIds(actor), (std::vector<std::string>{"long", "long"}));
    actor->StopAllAnimations();
    // Held at its end, then stopped: no time is left, and a zero step still ends it.
    actor->PlayAnimation("edge");
    actor->UpdateAnimations(1.5f);
    ASSERT_EQ(actor->animation_tracks.Count(), 1);
    actor->StopAnimationWithFade("edge", 0.3f);
    EXPECT_FLOAT_EQ(actor->animation_tracks[0].fade_out_duration, 0.0f);
    actor->UpdateAnimations(0.0f);
    EXPECT_EQ(actor->animation_tracks.Count(), 0);
    EXPECT_EQ(Calls().back(), "ended edge");
}

TEST_F(ActorAnimationTest, HooksGetTheHandlePositionAndLength) {
    Define("scripted", 1.0f, ACTOR_ANIMATION_PLAY_ONCE,
           "function OnStart(h, l) { TestHook(\"start\", h, l); }\n"
           "function OnUpdate(h, p, l) { TestHook(\"update\", h, p, l); }\n"
           "function OnEnd(h, l) { TestHook(\"end\", h, l); }\n");
    SOActor* actor = Spawn(type_);
    g_script_actor = actor;
    ASSERT_TRUE(type_->FindAnimation("scripted")->has_on_end);
    actor->PlayAnimation("scripted");
    actor->UpdateAnimations(0.25f);
    actor->UpdateAnimations(1.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"start actor 1.00", "update actor 0.00 1.00", "update actor 0.25 1.00",
                                                 "update actor 1.25 1.00", "ended scripted", "update actor 1.00 1.00",
                                                 "end actor 1.00"}));
}

// Hooks that play or stop animations while the tracks advance and end: the array moves or
// empties under the loop, which must find its track again (the sanitizer checks the rest).
TEST_F(ActorAnimationTest, HooksThatPlayOrStopAnimationsLeaveTheArrayConsistent) {
    Define("loop", 1.0f, ACTOR_ANIMATION_LOOP);
    Define("once", 0.5f, ACTOR_ANIMATION_PLAY_ONCE);
    Define("stopper", 1.0f, ACTOR_ANIMATION_LOOP, "function OnUpdate(h, p, l) { if (p > 0.1) TestStopAll(); }\n");
    Define("player", 1.0f, ACTOR_ANIMATION_LOOP,
           "function OnUpdate(h, p, l) { if (p > 0.1) { TestPlay(\"loop\"); TestPlay(\"loop\"); TestPlay(\"loop\"); } }\n");
    SOActor* actor = Spawn(type_);
    g_script_actor = actor;

    ai_->play_on_end = true;
    actor->PlayAnimation("loop");
    actor->PlayAnimation("once");
    actor->UpdateAnimations(0.6f);
    EXPECT_EQ(actor->animation_tracks.Count(), 7);
    EXPECT_EQ(actor->FindPlayingAnimation("once"), nullptr);

    actor->StopAllAnimations();
    ai_->stop_all_on_end = true;
    actor->PlayAnimation("loop");
    actor->PlayAnimation("once");
    actor->PlayAnimation("loop");
    actor->UpdateAnimations(0.6f);
    EXPECT_EQ(actor->animation_tracks.Count(), 0);

    actor->PlayAnimation("loop");
    actor->PlayAnimation("stopper");
    actor->PlayAnimation("loop");
    actor->UpdateAnimations(0.2f);
    EXPECT_EQ(actor->animation_tracks.Count(), 0);

    actor->PlayAnimation("player");
    actor->PlayAnimation("once");
    actor->UpdateAnimations(0.2f);
    EXPECT_EQ(actor->animation_tracks.Count(), 5);
    actor->StopAllAnimations();
    EXPECT_EQ(actor->animation_tracks.Count(), 0);
}

TEST_F(ActorAnimationTest, ThePoseUpdateStartsAtTheTopmostTrackThatCoversTheWholePose) {
    RecordingController* controller = new RecordingController();
    ActorAnimationController::Register(controller);
    const char* ids[] = {"bottom", "cover", "partial", "top"};
    for (const char* id : ids) {
        ActorAnimation* animation = Define(id, 1.0f, ACTOR_ANIMATION_LOOP);
        animation->controller = controller;
        if (std::string(id) == "cover") animation->key_values.SetKeyValueFloat("covers", 1.0f);
    }
    SOActor* actor = Spawn(type_);
    for (const char* id : ids) actor->PlayAnimation(id);
    actor->UpdateAnimationControllers(0.0f);
    actor->ApplyAnimationTracks();
    EXPECT_EQ(controller->applied, (std::vector<std::string>{"cover", "partial", "top"}));
    // Not fully weighted: the bottom track is the base.
    controller->applied.clear();
    actor->FindPlayingAnimation("cover")->stopping = true;
    actor->FindPlayingAnimation("cover")->fade_out_progress = 0.5f;
    actor->UpdateAnimationControllers(0.0f);
    actor->ApplyAnimationTracks();
    EXPECT_EQ(controller->applied, (std::vector<std::string>{"bottom", "cover", "partial", "top"}));
}

// A three-bone skinned model, its "TorsoOnly" group and two clips that turn the hip.
class SkinnedActorTest : public ActorAnimationTest {
protected:
    void SetUp() override {
        ActorAnimationTest::SetUp();
        ActorAnimationController::RegisterFrameworkControllers();
        GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
        model_.skeleton = new Skeleton("three");
        const char* names[] = {"root", "hip-root", "spine"};
        for (int i = 0; i < 3; i++) {
            SkeletonBone* bone = new SkeletonBone();
            bone->name = names[i];
            if (i > 0) bone->parent_name = names[i - 1];
            for (int k = 0; k < 4; k++) bone->rest[k * 5] = bone->inverse_rest[k * 5] = 1.0f;
            bone->rest[11] = i > 0 ? 10.0f : 0.0f;
            bone->inverse_rest[11] = -bone->rest[11];
            model_.skeleton->bones.Add(bone);
        }
        model_.skeleton->ResolveParents();
        BoneGroup* torso = new BoneGroup();
        torso->name = "TorsoOnly";
        torso->bone_weights.Add(0.0f);
        torso->bone_weights.Add(1.0f);
        torso->bone_weights.Add(1.0f);
        model_.skeleton->bone_groups.Add(torso);
        type_->model = &model_;
        type_->renderer = GetActorRendererRegistry().Get("ModelSkinned");
    }
    void TearDown() override {
        // The model is the test's, not the model manager's.
        type_->model = nullptr;
        ActorStageTest::TearDown();
        ActorAnimationController::ClearRegistry();
        g_script_actor = nullptr;
    }

    // A clip whose hip turns about z from 0 to the angle over one second.
    ActorAnimation* Clip(const char* id, float angle, int wrap_mode) {
        SkeletonAnimation* clip = new SkeletonAnimation();
        clip->skeleton = "three";
        clip->length = 1.0f;
        clip->frames_per_second = 2.0f;
        for (const char* name : {"root", "hip-root", "spine"}) clip->bone_names.Add(String(name));
        for (int f = 0; f < 3; f++) {
            SkeletonAnimationFrame* frame = new SkeletonAnimationFrame();
            for (int j = 0; j < 3; j++) {
                SkeletonAnimationKey key = SkeletonAnimationKey::Identity(j);
                if (j == 1) {
                    const float a = angle * 0.5f * static_cast<float>(f);
                    key.rotation[0] = std::cos(a / 2.0f);
                    key.rotation[3] = std::sin(a / 2.0f);
                }
                frame->keys.Add(key);
            }
            clip->frames.Add(frame);
        }
        ActorAnimation* animation = new ActorAnimation();
        animation->id = id;
        animation->wrap_mode = wrap_mode;
        animation->fade_in_duration = 0.0f;
        animation->fade_out_duration = 0.0f;
        animation->skeleton_animation = clip;
        animation->controller = ActorAnimationController::GetController("Playback");
        animation->Initialise(type_->model);
        type_->animations.Add(animation);
        return animation;
    }

    static float HipAngle(SOActor* actor) {
        const SkeletonPoseBone* hip = actor->GetPose()->bones[1];
        return 2.0f * std::atan2(hip->rotation[3], hip->rotation[0]);
    }

    Model model_;
};

TEST_F(SkinnedActorTest, IdleWalkAndAOneShotClipDriveThePose) {
    Clip("idle", 0.2f, ACTOR_ANIMATION_LOOP);
    Clip("walk", 0.8f, ACTOR_ANIMATION_LOOP);
    Clip("swing", 1.6f, ACTOR_ANIMATION_PLAY_ONCE);
    SOActor* actor = Spawn(type_);
    ASSERT_NE(actor->GetPose(), nullptr);
    EXPECT_FLOAT_EQ(type_->FindAnimation("walk")->length, 1.0f);
    auto frame = [&](float dt) {
        actor->UpdateAnimations(dt);
        actor->UpdateVisuals(nullptr, dt);
        actor->UpdatePose();
    };
    actor->PlayAnimation("idle");
    frame(0.5f);
    EXPECT_NEAR(HipAngle(actor), 0.1f, 1e-4f);
    actor->PlayAnimation("walk");
    frame(0.5f);
    EXPECT_NEAR(HipAngle(actor), 0.4f, 1e-4f);
    actor->PlayAnimation("swing");
    frame(0.5f);
    EXPECT_NEAR(HipAngle(actor), 0.8f, 1e-4f);
    // The one-shot ends; walk is on top again.
    frame(0.75f);
    EXPECT_EQ(actor->FindPlayingAnimation("swing"), nullptr);
    frame(0.0f);
    EXPECT_NEAR(HipAngle(actor), 0.8f * 0.75f, 1e-3f);
    // The matrices were calculated from it: the hip's bone matrix is turned by its angle.
    const float* hip = actor->GetPose()->bones[1]->bone_matrix;
    EXPECT_NEAR(hip[0], std::cos(0.6f), 1e-3f);
    EXPECT_NEAR(hip[4], std::sin(0.6f), 1e-3f);
    actor->StopAllAnimations();
}

// A drawn frame's visual update alone poses the skeleton: what the playing clips give is drawn
// in the same frame, without a separate pose step.
TEST_F(SkinnedActorTest, TheVisualUpdateOfADrawnFramePosesTheSkeleton) {
    Clip("walk", 0.8f, ACTOR_ANIMATION_LOOP);
    SOActor* actor = Spawn(type_);
    ASSERT_NE(actor->GetPose(), nullptr);
    actor->PlayAnimation("walk");
    actor->UpdateAnimations(0.5f);
    actor->UpdateVisuals(nullptr, 0.5f);
    EXPECT_NEAR(HipAngle(actor), 0.4f, 1e-4f);
    const float* hip = actor->GetPose()->bones[1]->bone_matrix;
    EXPECT_NEAR(hip[0], std::cos(0.4f), 1e-3f);
    actor->StopAllAnimations();
}

TEST_F(SkinnedActorTest, EventsPlaceEffectsAndCommandsAtTheActorOrItsBone) {
    ActorAnimation* animation = Clip("idle", 0.2f, ACTOR_ANIMATION_LOOP);
    SOActor* actor = Spawn(type_);
    actor->transform.SetAngle(kHalfTurn);
    actor->transform.UpdateMatrices();
    ActorAnimationTrack* track = actor->PlayAnimation("idle");
    track->blend_weight = 1.0f;
    ParticleEffect* effect = DotEffect();
    const struct {
        const char* bone;
        bool local;
        bool ignore_orientation;
        float position[3];
        int local_bone;  // -2: not local
    } cases[] = {
        {"", false, false, {30, 31, 0}, -2},
        {"hip-root", false, true, {31, 30, 10}, -2},
        {"hip-root", false, false, {30, 31, 10}, -2},
        {"", true, false, {1, 0, 0}, -1},
        {"hip-root", true, false, {1, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        ActorAnimationEvent event;
        event.bone_id = c.bone;
        event.bone_index = model_.skeleton->FindBoneIndex(c.bone);
        event.spawn_effect_to_local_particle_system = c.local;
        event.ignore_bone_orientation = c.ignore_orientation;
        event.effect = effect;
        event.spawn_effect_offset[0] = 1.0f;
        event.spawn_effect_scale = 2.0f;
        event.command.InitWithCommandWord(hit_word_);
        stage_.particle_system->Clear();
        for (const ActorParticleSystem& entry : actor->local_particle_systems) entry.system->Clear();
        stage_.command_queue.Clear();
        actor->FireAnimationEvent(track, &event);
        // The particle lands in the stage's system, or in the actor's own one for the bone at the
        // offset in the bone's space.
        ParticleSystem* target = c.local ? actor->GetLocalParticleSystem(c.local_bone, false) : stage_.particle_system;
        ASSERT_EQ(target->GetParticleCount(), 1) << c.bone << c.local;
        const Particle* particle = target->bitmap_pool->live_head;
        for (int k = 0; k < 3; k++) EXPECT_NEAR(particle->position[k], c.position[k], 1e-4f) << c.bone << c.local << k;
        EXPECT_FLOAT_EQ(particle->scale, 2.0f);
        ASSERT_EQ(stage_.command_queue.Count(), 1);
        EXPECT_EQ(stage_.command_queue[0].command.object.Get(), actor);
        if (!c.local) {
            for (int k = 0; k < 3; k++) EXPECT_NEAR(stage_.command_queue[0].command.position[k], c.position[k], 1e-4f);
        }
    }
    EXPECT_EQ(actor->local_particle_systems.Count(), 2);
    // Footsteps are taken at once, and only from a track that shows: the footstep effect of the
    // material stood on sprays once.
    ParticleEffect* dust = ParticleEffectManager::CreateEffect("effects/step.xml");
    dr_bitmap_t dot{};
    (*dust->GetList(PARTICLE_DETAIL_DEFAULT))[0]->bitmaps->bitmaps.Add(&dot);
    DMDatabase materials;
    const std::string text = "<?xml version=\"1.0\"?>\n<root><array id=\"FOOT_DEFAULT\"></array><array id=\"STONE\">"
                             "<node id=\"FOOT_DEFAULT\" velocity_threshold=\"0\" hit_effect=\"effects/step.xml\"/>"
                             "</array></root>";
    ASSERT_TRUE(materials.LoadFromMemory(text.data(), text.size()));
    PhysicsMaterial::LoadFromDatabase(&materials);
    actor->standing_on_material = PhysicsMaterial::GetPhysicsMaterial("STONE");
    ActorAnimationEvent step;
    step.command.InitWithCommandWord(GetFrameworkCommandWordId(CW_FOOTSTEP));
    stage_.particle_system->Clear();
    stage_.command_queue.Clear();
    actor->FireAnimationEvent(track, &step);
    const int sprayed = stage_.particle_system->GetParticleCount();
    EXPECT_GT(sprayed, 0);
    track->blend_weight = 0.05f;
    actor->FireAnimationEvent(track, &step);
    EXPECT_EQ(stage_.particle_system->GetParticleCount(), sprayed);
    EXPECT_EQ(stage_.command_queue.Count(), 0);
    stage_.particle_system->Clear();
    actor->standing_on_material = nullptr;
    PhysicsMaterial::FreeAll();
    ParticleEffectManager::RemoveEffect(dust);
    // Not while stopping, nor for a dead actor, unless the event says so.
    track->blend_weight = 1.0f;
    ActorAnimationEvent hit;
    hit.command.InitWithCommandWord(hit_word_);
    track->stopping = true;
    actor->FireAnimationEvent(track, &hit);
    hit.trigger_if_fading_out = true;
    actor->FireAnimationEvent(track, &hit);
    actor->attributes.hit_points = 0.0f;
    actor->FireAnimationEvent(track, &hit);
    hit.trigger_if_dead = true;
    actor->FireAnimationEvent(track, &hit);
    EXPECT_EQ(stage_.command_queue.Count(), 2);
    (void)animation;
    actor->StopAllAnimations();
}

// The figure in res/: its model with the torso group, its walk clip and its silent scape.
TEST_F(ActorAnimationTest, TheResFigureWalksWithItsOwnClipAndScape) {
    for (const char* name : {"models/figure.model", "models/skeletons/figure.xml", "models/figure-walk.anim",
                             "sound-scapes/figure-steps.xml", "sfx/silence.wav"}) {
        std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::stringstream bytes;
        bytes << in.rdbuf();
        ui_test::UIServices::Files()[name] = bytes.str();
    }
    ActorAnimationController::RegisterFrameworkControllers();
    GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
    Model* model = ModelManager::GetModel("models/figure.model");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->skeleton, nullptr);
    ASSERT_EQ(model->skeleton->bones.Count(), 3);
    ASSERT_EQ(model->skeleton->bone_groups.Count(), 1);
    EXPECT_STREQ(model->skeleton->bone_groups[0]->name.c_str(), "TorsoOnly");
    EXPECT_EQ(model->skeleton->FindBoneIndex("hip-root"), 1);
    type_->model = model;
    type_->renderer = GetActorRendererRegistry().Get("ModelSkinned");

    ActorAnimation* walk = new ActorAnimation();
    walk->id = "walk";
    walk->wrap_mode = ACTOR_ANIMATION_LOOP;
    walk->fade_in_duration = 0.0f;
    walk->skeleton_animation = SkeletonAnimation::LoadFromFile("models/figure-walk.anim");
    walk->controller = ActorAnimationController::GetController("Playback");
    walk->sound_scape = SoundScape::Get("sound-scapes/figure-steps.xml");
    walk->bone_group_id = "TorsoOnly";
    walk->Initialise(model);
    type_->animations.Add(walk);
    EXPECT_FLOAT_EQ(walk->length, 1.0f);
    ASSERT_NE(walk->sound_scape, nullptr);
    EXPECT_TRUE(walk->HasSounds());

    SOActor* actor = Spawn(type_);
    ASSERT_NE(actor->GetPose(), nullptr);
    ActorAnimationTrack* track = actor->PlayAnimation("walk");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->bone_group, model->skeleton->bone_groups[0]);
    EXPECT_NE(track->sound_scape_player, nullptr);
    actor->UpdateAnimations(0.5f);
    actor->UpdateVisuals(nullptr, 0.5f);
    actor->UpdatePose();
    // Two frames in at 10 degrees a frame; the root is outside the torso group and stays.
    const SkeletonPoseBone* hip = actor->GetPose()->bones[1];
    EXPECT_NEAR(2.0f * std::atan2(hip->rotation[3], hip->rotation[0]), 20.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_FLOAT_EQ(actor->GetPose()->bones[0]->position[1], 0.0f);
    actor->StopAllAnimations();
    walk->sound_scape = nullptr;
    SoundScape::FreeAll();
}

}  // namespace
}  // namespace actor_test
