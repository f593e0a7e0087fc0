// Loading a stage through the framework: the delegate's load rules ("!DYNAMIC", an empty path,
// a failed load), the "Stage" game's level start, the road from LoadStageWithLoadingScreen
// through "LoadingStage" and the load task, the built-in actor commands and the friend-group
// collision rule.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_event.h"
#include "engine/core/features.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_animation.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_manager.h"
#include "framework/flow/loading_screens.h"
#include "framework/flow/screen_stage.h"
#include "framework/render/actor_renderer.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/command_words.h"
#include "framework/services/task_queue.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/stage_object_pools.h"

namespace stage_loading_test {

using test_support::MessageKind;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

// A stage file of width x height cells and no objects.
std::string StageXml(int width, int height) {
    return std::string(PROLOG "<root><array id=\"INFO\">") + "<node id=\"cells_width\" value=\"" +
           std::to_string(width) + "\" /><node id=\"cells_height\" value=\"" + std::to_string(height) +
           "\" /></array></root>";
}

class RecordingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Gloomkin"; }
    void OnBeforeLoadStageWithLoadingScreen(Stage*, const char* path) override { requests.push_back(path); }
    void OnStagePauseChanged(Stage*, bool paused) override { pauses.push_back(paused); }
    void RefreshUI() override { ui_events.push_back("RefreshUI"); }
    bool OnKeyEvent(const dr_event_t* event) override {
        keys.push_back(event->key.key);
        return false;
    }
    std::vector<std::string> requests;
    std::vector<int> keys;
    std::vector<bool> pauses;
    std::vector<std::string> ui_events;
};

void NoSleep(int) {}

bool HasText(MessageKind kind, const std::string& text) {
    for (const std::string& line : test_support::Texts(kind))
        if (line == text) return true;
    return false;
}

bool HasPrefix(MessageKind kind, const std::string& prefix) {
    for (const std::string& line : test_support::Texts(kind))
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

class StageLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Patch(&dr_api_t::threading)->DR_Threading_Sleep = NoSleep;
        services_.StartScreenManager(kTemplates);
        for (const char* ui : {"ui/TimelineTransition.xml", "ui/LoadingStage.xml", "ui/Stage.xml"}) Files()[ui] = kTemplates;
        delegate_ = new RecordingDelegate();
        fw().AddDelegate(delegate_);
        fw().main_stage = new Stage();
        Stage::SetActive(fw().main_stage);
        Files()["stages/start.xml"] = StageXml(6, 5);
    }

    void TearDown() override {
        ScreenManager::Instance().screen_stack.Clear();
        // A stage load makes "Stage" the active, loaded game: let go as the framework's
        // shutdown does, so the next start-up loads it again.
        GameManager& games = GameManager::Instance();
        if (GameImplementation* game = games.GetActiveGame()) games.Unload(game);
        games.SetActiveGame(nullptr);
        Stage* stage = fw().main_stage;
        stage->Free();
        delete stage;
        fw().main_stage = nullptr;
        Stage::SetActive(nullptr);
        Profile::SetCurrent(nullptr);
        fw().DeleteDelegates();
        services_.Stop();
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    static std::map<std::string, std::string>& Files() { return ui_test::UIServices::Files(); }
    Stage& stage() { return *fw().main_stage; }

    ui_test::UIServices services_;
    test_support::SharedStageObjects allocator_;
    RecordingDelegate* delegate_ = nullptr;
};

TEST_F(StageLoadingTest, DelegateLoadStageChoosesThePathAndReportsFailure) {
    Files()["stages/saved.xml"] = StageXml(4, 3);
    struct Case {
        const char* path;
        const char* profile_stage;  // null: the profile holds none
        bool loaded;
        int width, height;
    } cases[] = {
        {"", nullptr, true, 16, 16},
        {nullptr, nullptr, true, 16, 16},
        {"!DYNAMIC", nullptr, true, 6, 5},
        {"!DYNAMIC", "stages/saved.xml", true, 4, 3},
        {"stages/start.xml", nullptr, true, 6, 5},
        {"stages/missing.xml", nullptr, false, -1, -1},
        {"stages/start.txt", nullptr, false, -1, -1},
    };
    for (const Case& c : cases) {
        const std::string label = c.path ? c.path : "(null)";
        DMDatabase profile_database;
        Profile profile(&profile_database);
        if (c.profile_stage) profile.SetValue("STAGE", "filename", "value", c.profile_stage);
        Profile::SetCurrent(&profile);
        EXPECT_EQ(delegate_->LoadStage(&stage(), c.path), c.loaded) << label;
        if (c.width > 0) {
            EXPECT_EQ(stage().width, c.width) << label;
            EXPECT_EQ(stage().height, c.height) << label;
        }
        stage().Free();
        Profile::SetCurrent(nullptr);
    }
    EXPECT_TRUE(HasText(MessageKind::kPopup,
                                         "Unknown level extension 'stages/start.txt'. Supported extensions are xml and nut."));
}

TEST_F(StageLoadingTest, ScriptStagesRunOnlyFromTheGamesOwnContent) {
    Files()["stages/built.nut"] = "function BuiltByStageScript() {}\n";
    EXPECT_TRUE(stage().Load("stages/built.nut"));
    EXPECT_TRUE(stage().initialised);
    EXPECT_EQ(stage().width, 8) << "a fresh stage becomes 8 x 8";
    EXPECT_EQ(stage().height, 8);
    EXPECT_STREQ(stage().filename.c_str(), "stages/built.nut");
    stage().Free();

    for (const char* path : {"/tmp/evil.nut", "user://mods/evil.nut", "stages/../../evil.nut"}) {
        Files()[path] = "function Evil() {}\n";
        test_support::ClearMessages();
        EXPECT_FALSE(stage().Load(path)) << path;
        EXPECT_FALSE(stage().initialised) << path;
        EXPECT_EQ(test_support::Texts(MessageKind::kPopup).size(), 1u) << path;
    }
}

TEST_F(StageLoadingTest, InitLevelStartsTheGameOnlyOnALoadedStage) {
    GameImplementation* game = GetGameStage();
    ASSERT_STREQ(game->GetName(), "Stage");
    EXPECT_TRUE(game->InitLevel(""));
    EXPECT_EQ(stage().width, 16);
    EXPECT_TRUE(stage().game_started);
    // The game plays it; freeing the stage ends that.
    EXPECT_TRUE(stage().game_mode);
    EXPECT_TRUE(HasPrefix(MessageKind::kDebugPrint, "Init level '' took "));
    stage().Free();
    EXPECT_FALSE(stage().game_mode);

    EXPECT_FALSE(game->InitLevel("stages/missing.xml"));
    EXPECT_FALSE(stage().game_started);
    EXPECT_FALSE(stage().game_mode);
}

// The whole road: the request, the loading screen's task on the queue, the load, and the
// switch to "Stage"; a second request while "LoadingStage" is stacked is ignored.
TEST_F(StageLoadingTest, LoadStageWithLoadingScreenGoesThroughLoadingStageAndTheTask) {
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    CobaltfernTaskQueue& queue = fw().task_queue;
    queue.Initialize();
    ScreenManager& manager = ScreenManager::Instance();
    ScreenLoadingStage* loading = GetScreenLoadingStage();

    fw().LoadStageWithLoadingScreen("stages/start.xml");
    EXPECT_EQ(delegate_->requests, std::vector<std::string>({"stages/start.xml"}));
    EXPECT_STREQ(loading->stage_path.c_str(), "stages/start.xml");

    manager.screen_stack.Clear();
    loading->OnEnter();
    loading->leaving = false;
    loading->transition_phase = 1.0f;
    manager.screen_stack.Add(loading);
    fw().LoadStageWithLoadingScreen("stages/other.xml");
    EXPECT_EQ(delegate_->requests.size(), 1u) << "a second request is ignored";
    EXPECT_STREQ(loading->stage_path.c_str(), "stages/start.xml");

    loading->OnUpdate(0.016f);
    ASSERT_TRUE(loading->task_queued);
    queue.Update(0.016f);  // prepare and run
    queue.Update(0.016f);  // finish
    EXPECT_TRUE(g_stage_ready.load());
    EXPECT_FALSE(g_stage_load_failed.load());
    EXPECT_STREQ(GameManager::Instance().GetActiveGame()->GetName(), "Stage");
    EXPECT_EQ(stage().width, 6);
    EXPECT_EQ(stage().height, 5);
    EXPECT_TRUE(stage().game_started);
    loading->OnUpdate(0.016f);
    EXPECT_TRUE(loading->switched);
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup), std::vector<std::string>());
    queue.Shutdown();
    DRI_ReadCommandLineOptions("");
}

TEST_F(StageLoadingTest, AStageThatFailsToLoadIsReportedAndNotPlayed) {
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    CobaltfernTaskQueue& queue = fw().task_queue;
    queue.Initialize();
    ScreenLoadingStage* loading = GetScreenLoadingStage();
    ScreenManager& manager = ScreenManager::Instance();
    manager.screen_stack.Clear();
    loading->OnEnter();
    loading->leaving = false;
    loading->transition_phase = 1.0f;
    loading->OnScreenMessage("Stage", "stages/missing.xml");
    manager.screen_stack.Add(loading);

    loading->OnUpdate(0.016f);
    queue.Update(0.016f);
    queue.Update(0.016f);
    EXPECT_TRUE(g_stage_ready.load());
    EXPECT_TRUE(g_stage_load_failed.load());
    EXPECT_FALSE(stage().game_started);
    test_support::ClearMessages();
    loading->OnUpdate(0.016f);
    EXPECT_TRUE(loading->switched);
    EXPECT_TRUE(HasText(MessageKind::kPopup, "The stage 'stages/missing.xml' could not be loaded."));
    queue.Shutdown();
    DRI_ReadCommandLineOptions("");
}

TEST_F(StageLoadingTest, LoadedKeyValuesMoveIntoTheStageUnlessTheStageHasTheKey) {
    stage().key_values.SetKeyValueInteger("music", 1);
    KeyValueStore loaded;
    loaded.SetKeyValueInteger("music", 2);
    KeyValue* fog = loaded.SetKeyValueFloat("fog", 0.5f);
    delegate_->OnStageKeyValuesLoaded(&stage(), &loaded);
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(stage().key_values.GetCount(), 2);
    EXPECT_EQ(stage().key_values.GetKeyValueInteger("music", 0), 1) << "the stage's own value stays";
    EXPECT_EQ(stage().key_values.FindKeyValue("fog"), fog) << "a new key moves over unchanged";
    stage().key_values.Clear();
}

int AltDown(int key) { return key == 18 ? 1 : 0; }

// With the stage editor available, Alt+E, Alt+Y and Alt+F are the editor's and Ctrl+E is
// swallowed; without it every key goes to the delegate. Either way the event is handled.
TEST_F(StageLoadingTest, EditorKeysActOnlyWhenTheEditorIsAvailable) {
    services_.engine->Set(&dr_api_t::DR_GetKeyStatei, AltDown);
    GameImplementation* game = GetGameStage();
    for (bool available : {false, true}) {
        fw().stage_editor_available = available;
        delegate_->keys.clear();
        for (int key : {69, 89, 70, 65}) {
            dr_event_t event{};
            event.type = DR_EVENT_KEY_DOWN;
            event.key.key = key;
            EXPECT_TRUE(game->HandleEvent(&event)) << key;
        }
        EXPECT_EQ(delegate_->keys, available ? std::vector<int>({65}) : std::vector<int>({69, 89, 70, 65}));
    }
    fw().stage_editor_available = false;
    UIComp other;
    other.name = "Other";
    EXPECT_FALSE(game->HandleClick(&other));
}

TEST_F(StageLoadingTest, ProcessActorCommandHandlesTheBuiltInWords) {
    ClearCommandWords();
    RegisterFrameworkCommandWordTable();
    stage().Initialize(4, 4, false, 2);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    SOActor* actor = static_cast<SOActor*>(stage().CreateStageObject(info));
    ASSERT_NE(actor, nullptr);
    stage().FinishStageObjectCreation(actor, true);

    struct Case {
        int word;  // framework word, or -1: one past the last built-in id
        bool handled;
    } cases[] = {
        {CW_CONTROLLER_BUTTON_DOWN, false}, {CW_CONTROLLER_BUTTON_UP, false}, {CW_CONTROLLER_BUTTON_CANCEL, false},
        {CW_DEAL_DAMAGE, true},  {CW_HEAL, true},          {CW_PLAY_ANIMATION, true},  {CW_STOP_ANIMATION, true},
        {CW_PLAY_SOUND, true},   {CW_SWITCH_MODEL, true},  {CW_ADD_ACTOR_PROP, true},  {CW_REMOVE_ACTOR_PROP, true},
        {CW_SET_KEY_VALUES, true}, {CW_RUN_SCRIPT, true},  {CW_SELF_DESTRUCT, false},  {CW_FOOTSTEP, false},
        {CW_NULL, false},        {-1, false},
    };
    for (const Case& c : cases) {
        Command command;
        command.InitWithCommandWord(c.word < 0 ? GetFrameworkCommandWordId(FRAMEWORK_COMMAND_WORD_COUNT - 1) + 1
                                               : GetFrameworkCommandWordId(c.word));
        EXPECT_EQ(delegate_->ProcessActorCommand(actor, &command), c.handled) << "word " << c.word;
    }

    // set_key_values merges the command's values into the actor's.
    Command set_values;
    set_values.InitWithCommandWord(GetFrameworkCommandWordId(CW_SET_KEY_VALUES));
    set_values.parameters->SetKeyValueInteger("mood", 3);
    EXPECT_TRUE(delegate_->ProcessActorCommand(actor, &set_values));
    EXPECT_EQ(actor->key_values.GetKeyValueInteger("mood", 0), 3);

    // run_script runs the script in the stage's machine for a stage of the game's content only.
    Command run;
    run.InitWithCommandWord(GetFrameworkCommandWordId(CW_RUN_SCRIPT));
    run.parameters->SetKeyValueScript("script", "function RanForActor() {}");
    SquirrelManager& scripts = SquirrelManager::Instance();
    stage().filename = "user://downloads/stage.xml";
    EXPECT_TRUE(delegate_->ProcessActorCommand(actor, &run));
    EXPECT_FALSE(scripts.HasFunction(stage().misc_script_vm, "RanForActor"));
    stage().filename = "stages/start.xml";
    EXPECT_TRUE(delegate_->ProcessActorCommand(actor, &run));
    EXPECT_TRUE(scripts.HasFunction(stage().misc_script_vm, "RanForActor"));

    // load_and_enter_stage asks for the stage behind the loading screen.
    Command enter;
    enter.InitWithCommandWord(GetFrameworkCommandWordId(CW_LOAD_AND_ENTER_STAGE));
    enter.parameters->SetKeyValueStage("stage", "stages/next.xml");
    EXPECT_TRUE(delegate_->ProcessActorCommand(actor, &enter));
    EXPECT_EQ(delegate_->requests, std::vector<std::string>({"stages/next.xml"}));
    ClearCommandWords();
}

TEST(FriendGroupCollision, FollowsTheFriendRule) {
    struct Case {
        bool ignores_friends;
        int actor_id, actor_tolerance, other_id, other_tolerance;
        bool collide;
    } cases[] = {
        {false, 1, 0, 5, 0, true},   // strangers collide
        {true, 1, 0, 5, 0, true},
        {false, 1, 0, 1, 0, false},  // mutual friends do not
        {true, 1, 0, 1, 0, false},
        {false, 1, 4, 5, 0, true},   // a one-sided friend collides
        {true, 1, 4, 5, 0, false},   // unless the actor ignores friends
        {false, 5, 0, 1, 4, true},   // only the other counts the actor
    };
    for (const Case& c : cases) {
        ActorFriendGroup actor;
        actor.group_id = c.actor_id;
        actor.tolerance = c.actor_tolerance;
        ActorFriendGroup other;
        other.group_id = c.other_id;
        other.tolerance = c.other_tolerance;
        EXPECT_EQ(CanFriendGroupsCollide(c.ignores_friends, actor, other), c.collide)
            << c.ignores_friends << " " << c.actor_id << "/" << c.actor_tolerance << " " << c.other_id << "/"
            << c.other_tolerance;
    }
}

// An AI whose answer to an actor contact is set by the test; counts the contacts it heard.
class ContactAI : public ActorAI {
public:
    ContactAI() : ActorAI("ContactTest") {}
    ActorAI* Clone() const override { return new ContactAI(*this); }
    bool OnActorContact(SOActor*, SOActor*) override {
        contacts++;
        return takes_contact;
    }
    bool takes_contact = false;
    int contacts = 0;
};

TEST_F(StageLoadingTest, PairFilterUsesTheActorsFriendGroupsAndTheProjectileFlag) {
    stage().Initialize(4, 4, false, 2);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    SOActor* actor = static_cast<SOActor*>(stage().CreateStageObject(info));
    SOActor* other = static_cast<SOActor*>(stage().CreateStageObject(info));
    ASSERT_TRUE(actor && other);
    stage().FinishStageObjectCreation(actor, true);
    stage().FinishStageObjectCreation(other, true);
    struct Case {
        bool projectile;
        int actor_id, actor_tolerance, other_id, other_tolerance;
        bool collide;
    } cases[] = {
        {false, 1, 0, 5, 0, true},   // strangers
        {false, 2, 0, 2, 0, false},  // one group: mutual friends pass through each other
        {false, 1, 4, 5, 0, true},   // a one-sided friend is still hit
        {true, 1, 4, 5, 0, false},   // but not by a projectile
        {true, 1, 0, 5, 0, true},    // a projectile hits a stranger
    };
    for (const Case& c : cases) {
        actor->SetActorFlag(ACTOR_FLAG_PROJECTILE, c.projectile);
        actor->attributes.friend_group.group_id = c.actor_id;
        actor->attributes.friend_group.tolerance = c.actor_tolerance;
        other->attributes.friend_group.group_id = c.other_id;
        other->attributes.friend_group.tolerance = c.other_tolerance;
        EXPECT_EQ(DelegateCanCollide(actor, other), c.collide)
            << c.projectile << " " << c.actor_id << "/" << c.actor_tolerance << " " << c.other_id << "/"
            << c.other_tolerance;
    }
    // A finished actor that is no projectile still collides with a stranger-minded friend.
    actor->SetActorFlag(ACTOR_FLAG_PROJECTILE, false);
    EXPECT_TRUE(actor->HasFlag(SO_FLAG_FINALIZED));
    fw().DeleteDelegates();
    EXPECT_TRUE(DelegateCanCollide(actor, other)) << "no delegate: every pair collides";
}

TEST_F(StageLoadingTest, PhysicsContactDealsContactDamageAndKillsUnlessTheAITakesIt) {
    // Damage finds its target through the stage's handles, as in the program.
    struct Exports {
        Exports() { FillStageDataExports(&DRI_DataExports); }
        ~Exports() { ClearStageDataExports(&DRI_DataExports); }
    } exports;
    stage().Initialize(4, 4, false, 2);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    struct Case {
        float damage;
        bool ai_takes_contact;
        float other_hit_points;
        bool killed;
    } cases[] = {
        {30.0f, false, 70.0f, true},   // a bullet: hits and is gone
        {30.0f, true, 70.0f, false},   // its AI keeps it
        {0.0f, false, 100.0f, true},   // no contact damage, still ends
    };
    for (const Case& c : cases) {
        SOActor* actor = static_cast<SOActor*>(stage().CreateStageObject(info));
        SOActor* other = static_cast<SOActor*>(stage().CreateStageObject(info));
        ASSERT_TRUE(actor && other);
        stage().FinishStageObjectCreation(actor, true);
        stage().FinishStageObjectCreation(other, true);
        ContactAI ai;
        ai.takes_contact = c.ai_takes_contact;
        actor->ai = &ai;
        actor->state = ACTOR_STATE_ALIVE;
        other->state = ACTOR_STATE_ALIVE;
        actor->attributes.damage = c.damage;
        other->attributes.hit_points = 100.0f;
        delegate_->OnPhysicsContact(&stage(), actor, other);
        EXPECT_FLOAT_EQ(other->attributes.hit_points, c.other_hit_points) << c.damage;
        EXPECT_EQ(ai.contacts, 1);
        EXPECT_EQ(actor->state == ACTOR_STATE_DYING, c.killed) << c.damage << " " << c.ai_takes_contact;
        actor->ai = nullptr;
    }
}

struct PlayedSound {
    dr_sound_t* sound;
    float pan, frequency;
};
std::vector<PlayedSound> g_played;
uint64_t RecordPlay(dr_sound_t* sound, float, float pan, float frequency) {
    g_played.push_back({sound, pan, frequency});
    return g_played.size();
}
bool NotPlaying(uint64_t) { return false; }

// "play_sound" plays one of the command's sounds without position, with its pan and
// frequency; "play_sound_positional" plays it among the stage's positional sounds; a command
// without sounds plays nothing. Each is handled.
TEST_F(StageLoadingTest, SoundCommandsPlayOneOfTheirSounds) {
    ClearCommandWords();
    RegisterFrameworkCommandWordTable();
    dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
    audio->DR_Audio_PlaySound = RecordPlay;
    audio->DR_Audio_IsChannelPlaying = NotPlaying;
    KeyValueBoolean play_sounds("play_sounds");
    play_sounds.value = true;
    KeyValue* saved_handle = fw().setting_handles[SETTING_play_sounds];
    fw().setting_handles[SETTING_play_sounds] = &play_sounds;
    stage().Initialize(4, 4, false, 2);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    SOActor* actor = static_cast<SOActor*>(stage().CreateStageObject(info));
    ASSERT_NE(actor, nullptr);
    stage().FinishStageObjectCreation(actor, true);

    dr_sound_t sounds[2] = {};
    char name[] = "blip";
    sounds[0].name = sounds[1].name = name;
    sounds[0].duration = sounds[1].duration = 1.0f;
    struct Case {
        int word;
        int sound_count;
        size_t played;
    } cases[] = {
        {CW_PLAY_SOUND, 2, 1},
        {CW_PLAY_SOUND_POSITIONAL, 1, 1},
        {CW_PLAY_SOUND, 0, 0},
    };
    for (const Case& c : cases) {
        g_played.clear();
        Command command;
        command.InitWithCommandWord(GetFrameworkCommandWordId(c.word));
        for (int i = 0; i < c.sound_count; i++) {
            KeyValueSound* value = new KeyValueSound("sound");
            value->sound = &sounds[i];
            command.parameters->AddKeyValue(value);
        }
        command.parameters->SetKeyValueFloat("pan", -0.25f);
        command.parameters->SetKeyValueFloat("frequency_multiplier", 1.2f);
        EXPECT_TRUE(delegate_->ProcessActorCommand(actor, &command)) << c.word;
        ASSERT_EQ(g_played.size(), c.played) << c.word;
        if (c.played) {
            EXPECT_TRUE(g_played[0].sound == &sounds[0] || g_played[0].sound == &sounds[1]);
            EXPECT_FLOAT_EQ(g_played[0].frequency, 1.2f);
            if (c.word == CW_PLAY_SOUND) {
                EXPECT_FLOAT_EQ(g_played[0].pan, -0.25f);
            }
        }
        // The sounds are the test's: the values must not release them.
        for (int i = 0; i < command.parameters->GetCount(); i++) {
            KeyValue* value = command.parameters->GetKeyValueAt(i);
            if (value->GetType() == KEY_VALUE_TYPE_SOUND) static_cast<KeyValueSound*>(value)->sound = nullptr;
        }
    }
    stage().Free();
    fw().setting_handles[SETTING_play_sounds] = saved_handle;
    ClearCommandWords();
}

TEST_F(StageLoadingTest, ScreenshotModeHidesTheInterfaceAndDoublesTheRenderScale) {
    KeyValueStore& settings = fw().settings;
    for (bool on : {true, false}) {
        delegate_->SetScreenshotMode(on);
        EXPECT_EQ(settings.GetKeyValueBoolean("draw_ui", on), !on);
        EXPECT_EQ(settings.GetKeyValueBoolean("show_fps", on), !on);
        EXPECT_EQ(settings.GetKeyValueBoolean("draw_interaction_tooltips", on), !on);
        EXPECT_FLOAT_EQ(settings.GetKeyValueFloat("render_scale", 0.0f), on ? 2.0f : 1.0f);
    }
    settings.Clear();
}

// The stage screen's update: the stage runs only while the screen is on top, pausing and
// resuming through the stage (which tells the delegate once per change), and the camera takes
// the window's shape every frame.
TEST_F(StageLoadingTest, StageScreenPausesThroughTheStageAndShapesTheCamera) {
    stage().Initialize(4, 4, false, 2);
    ScreenStage* screen = GetScreenStage();
    ASSERT_NE(stage().active_camera, nullptr);
    float width = 0.0f, height = 0.0f;
    ScreenManager::GetWindowSize(&width, &height);
    ASSERT_GT(width * height, 0.0f);

    ScreenManager& manager = ScreenManager::Instance();
    manager.screen_stack.Clear();
    stage().active_camera->aspect = 0.25f;
    screen->OnUpdate(0.0f);  // not on top: paused
    EXPECT_TRUE(stage().paused);
    EXPECT_FLOAT_EQ(stage().active_camera->aspect, width / height);
    screen->OnUpdate(0.0f);  // still paused: the delegate hears no second change
    manager.screen_stack.Add(screen);
    screen->OnUpdate(0.0f);
    EXPECT_FALSE(stage().paused);
    EXPECT_EQ(delegate_->pauses, std::vector<bool>({true, false}));
    manager.screen_stack.Clear();
}

RecordingDelegate* g_ui_delegate = nullptr;

TEST_F(StageLoadingTest, TheStageScreensHookHearsOfEachUILoadBeforeTheDelegatesRefresh) {
    g_ui_delegate = delegate_;
    SetStageScreenHook([](Screen* screen) {
        g_ui_delegate->ui_events.push_back(screen == GetScreenStage() ? "hook: Stage" : "hook: another screen");
    });
    ScreenStage* screen = GetScreenStage();
    screen->OnLoad();
    screen->OnAfterReloadUI();
    SetStageScreenHook(nullptr);
    screen->OnAfterReloadUI();
    EXPECT_EQ(delegate_->ui_events,
              std::vector<std::string>({"hook: Stage", "hook: Stage", "RefreshUI", "RefreshUI"}));
}

TEST(DelegateActorTypeCheck, ReportsEachProblemOnItsOwnLine) {
    ActorRenderer renderer("TestRenderer", 0);
    struct Case {
        const char* name;
        bool with_ai, with_renderer;
        float max_hit_points, dampening_in_air, dampening_on_ground;
        const char* expected;
    } cases[] = {
        {"actors/fine.xml", true, true, 100.0f, 0.0f, 20.0f, ""},
        {"actors/fine.xml", false, true, 100.0f, 0.0f, 0.0f, "Invalid AI or renderer."},
        {"actors/fine.xml", true, false, 100.0f, 0.0f, 0.0f, "Invalid AI or renderer."},
        {"", true, true, 100.0f, 0.0f, 0.0f, "Invalid AI or renderer."},
        {"actors/fine.xml", true, true, 0.05f, 0.0f, 0.0f,
         "Invalid max_hit_points (0.05), use a value greater than zero."},
        {"actors/fine.xml", true, true, 100.0f, 25.0f, -1.0f,
         "Invalid value dampening_factor_on_air=25 (expected 0..20).\n"
         "Invalid value dampening_factor_on_ground=-1 (expected 0..20)."},
    };
    CobaltfernDelegate* base = new RecordingDelegate();
    for (const Case& c : cases) {
        ActorType type(c.name);
        if (c.with_ai) type.ai = new ContactAI();
        if (c.with_renderer) type.renderer = &renderer;
        type.attributes.max_hit_points = c.max_hit_points;
        type.attributes.dampening_in_air = c.dampening_in_air;
        type.attributes.dampening_on_ground = c.dampening_on_ground;
        EXPECT_STREQ(base->ValidateActorType(&type).c_str(), c.expected) << c.name << " " << c.max_hit_points;
    }
    delete base;
}

TEST(DelegateActorTypeCheck, DeathAnimationsMayNotSendCommandsOrClearTheModelOfAStayingActor) {
    ClearCommandWords();
    RegisterFrameworkCommandWordTable();
    ActorRenderer renderer("TestRenderer", 0);
    const std::string commands =
        "Trying to send command word in DEATH category animation without FLAG_PROCESS_COMMANDS_AFTER_DEATH.";
    const std::string cleared =
        "Not deleting actor after death (no actor flag FLAG_DELETE_ACTOR_AFTER_DEATH) but still setting the "
        "model to null. Add the flag.";
    struct Case {
        const char* category;
        int word;  // framework word of the one event, -1 for none
        bool switch_on_start;
        uint32_t type_flags;
        std::string expected;
    } cases[] = {
        {"DEATH", CW_NULL, false, 0, ""},
        {"IDLE", CW_PLAY_SOUND, true, 0, ""},  // only deaths are checked
        {"DEATH", CW_PLAY_SOUND, false, 0, commands},
        {"DEATH", CW_PLAY_SOUND, false, ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH, ""},
        {"DEATH", -1, true, 0, cleared},
        {"DEATH", -1, true, ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH, ""},
        {"DEATH", CW_SWITCH_MODEL, false, 0, commands + "\n" + cleared},
    };
    RecordingDelegate base;
    for (const Case& c : cases) {
        ActorType type("actors/dying.xml");
        type.ai = new ContactAI();
        type.renderer = &renderer;
        type.attributes.actor_flags = c.type_flags;
        ActorAnimation* animation = new ActorAnimation();
        animation->id = "die";
        animation->category = c.category;
        animation->switch_model_on_animation_start = c.switch_on_start;
        if (c.word >= 0) {
            ActorAnimationEvent* event = new ActorAnimationEvent();
            event->command.InitWithCommandWord(GetFrameworkCommandWordId(c.word));
            animation->AddEvent(event);
        }
        type.animations.Add(animation);
        EXPECT_EQ(std::string(base.ValidateActorType(&type).c_str()), c.expected) << c.category << " " << c.word;
    }
    ClearCommandWords();
}

}  // namespace stage_loading_test
