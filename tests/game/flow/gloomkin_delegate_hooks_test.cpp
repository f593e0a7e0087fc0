// The game's delegate: what it registers (AIs and behaviours, actor renderers, animation
// controllers), the automated time-out of automatic test runs, and its stage-screen and editor
// hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/editor_tool.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/flow/game_camera_editor.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"
#include "tools/debug/ai_player.h"

namespace gloomkin_delegate_hooks_test {

using test_support::MessageKind;

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"COMPONENTS\"></array></root>\n";

// A screen that writes the messages that reach it into a shared log.
class LoggingScreen : public Screen {
public:
    LoggingScreen(const char* screen_name, std::vector<std::string>* log) : log_(log) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        log_->push_back(std::string(GetName()) + " " + key + "=" + value);
    }

private:
    std::vector<std::string>* log_;
};

// The active delegate of the framework: the framework's "Stage" screen hands it the messages
// sent to that screen.
class RecordingDelegate : public CobaltfernDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>* log) : log_(log) {}
    const char* GetName() override { return "Recording"; }
    void OnStageScreenMessage(const char* key, const char* value) override {
        log_->push_back(std::string("Stage ") + key + "=" + value);
    }

private:
    std::vector<std::string>* log_;
};

// The engine's clock and shutdown signal as the time-out test sets them.
uint32_t g_time_ms = 0;
bool g_shutdown_signalled = false;
int g_shutdown_signals = 0;
uint32_t FakeTime() { return g_time_ms; }
bool FakeIsShutdownSignalled() { return g_shutdown_signalled; }
void FakeSignalShutdown() {
    g_shutdown_signals++;
    g_shutdown_signalled = true;
}

class GloomkinDelegateHooksTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(kTemplates);
        GetGameCameraEditor() = GameCameraEditor();
        GameCameraCore::Instance().camera.disabled = false;
    }
    void TearDown() override {
        ActorAI::ClearActorAIs();
        AIBehavior::ClearAIBehaviors();
        GetActorRendererRegistry().Clear();
        g_floating_text_button_tags = saved_button_tags_;
        ActorAnimationController::ClearRegistry();
        AIPlayerManager::Instance().enabled = false;
        VirtualControls::SetMoveTwinsticks(true);
        VirtualControls::SetScaleableFactor(1.0f);
        CobaltfernFramework::Instance().settings.Clear();
        CobaltfernFramework::Instance().DeleteDelegates();
        GetGameCameraEditor() = GameCameraEditor();
        GameCameraCore::Instance().camera.disabled = false;
        services_.Stop();
        DRI_Program = saved_program_;
    }

    // The window the screen manager reports, as the program descriptor gives it.
    void SetWindow(int width, int height) {
        program_ = dr_program_t{};
        program_.parameters.width = width;
        program_.parameters.height = height;
        DRI_Program = &program_;
    }

    static std::vector<std::string> Logs(int level) {
        std::vector<std::string> lines;
        for (const auto& message : test_support::Messages()) {
            if (message.kind == MessageKind::kLog && message.level == level) lines.push_back(message.text);
        }
        return lines;
    }
    static std::vector<std::string> Popups() {
        std::vector<std::string> lines;
        for (const auto& message : test_support::Messages()) {
            if (message.kind == MessageKind::kPopup) lines.push_back(message.text);
        }
        return lines;
    }

    ui_test::UIServices services_;
    GloomkinCobaltfernDelegate game_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    decltype(g_floating_text_button_tags) saved_button_tags_ = g_floating_text_button_tags;
};

TEST_F(GloomkinDelegateHooksTest, AIClassesAndBehavioursRegisterInTheGamesOrder) {
    game_.RegisterAIClasses();
    const std::vector<std::string> classes = {
        "Player", "Unit", "DarkElfArcher", "LaserBot", "BossMotherMireling", "BossTroll", "BossWebmatron",
        "BossMech", "Dummy", "Collectible", "Projectile", "ThrownSkull", "TriggerArea", "TriggerAreaTrap",
        "ShootingTrap", "Breakable", "Explosive", "BehavioralObstacle", "Transporter", "MinibossFireMage",
        "MinibossKobold", "MinibossTroll", "MinibossDarkElfArcher", "MinibossDarkElfAssassin", "MinibossWurm",
        "MinibossSimpleMinionSpawner", "MinibossLaserBot", "MinibossCleric", "MinibossLivingArmor"};
    const std::vector<std::string> behaviours = {
        "BallisticExplosives", "Explode", "AttackMelee", "AttackMelee_1", "AttackMelee_2", "AttackMelee_3",
        "AttackRanged", "AttackBallistic", "AttackBeam", "AttackCharge", "AttackLeapCharge", "LeapFollowPlayer",
        "SpawnMinions", "SpawnDamagerThings", "SeekPlayer", "AvoidPlayer", "AvoidFriends", "AvoidTraps",
        "TargetFinder", "TargetFriend", "Heal", "TurnTowardsAttackTarget", "WanderAround", "SolidifyOnAttack",
        "Invisibility", "StatusEffectArea", "Flee", "DamagerThingArea", "DPSAnnounce", "Dash", "KnockbackWave"};
    std::vector<std::string> registered_classes, registered_behaviours;
    for (int i = 0; i < ActorAI::GetActorAICount(); i++) registered_classes.push_back(ActorAI::GetActorAIAt(i)->GetName());
    for (int i = 0; i < AIBehavior::GetAIBehaviorCount(); i++) {
        registered_behaviours.push_back(AIBehavior::GetAIBehaviorAt(i)->GetName());
    }
    EXPECT_EQ(registered_classes, classes);
    EXPECT_EQ(registered_behaviours, behaviours);

    // A name the game does not register still meets the registries' own rule: null and the
    // popup naming it.
    test_support::ClearMessages();
    EXPECT_EQ(ActorAI::GetActorAI("Wizard"), nullptr);
    EXPECT_EQ(AIBehavior::GetAIBehavior("Teleport"), nullptr);
    EXPECT_EQ(Popups(), (std::vector<std::string>{"Unknown SOActor AI 'Wizard'.", "Unknown SOActor AI Behavior 'Teleport'."}));
}

TEST_F(GloomkinDelegateHooksTest, RenderersAndAnimationControllersAreTheGamesOwn) {
    game_.RegisterActorRenderers();
    const struct {
        const char* id;
        int32_t kind;
    } renderers[] = {
        {"ActorRendererFloatingText", ACTOR_RENDERER_BITMAP},
        {"ActorRendererGloomkinWall", ACTOR_RENDERER_MODEL},
        {"ActorRendererGloomkinWallcullSkinned", ACTOR_RENDERER_MODEL_SKINNED},
        {"ActorRendererUnit", ACTOR_RENDERER_MODEL_SKINNED},
    };
    ActorRendererRegistry& registry = GetActorRendererRegistry();
    ASSERT_EQ(registry.GetCount(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(registry.GetAt(i)->id.c_str(), std::string(renderers[i].id)) << i;
        EXPECT_EQ(registry.GetAt(i)->type, renderers[i].kind) << renderers[i].id;
    }

    game_.RegisterAnimationControllers();
    std::vector<std::string> controllers;
    for (int i = 0; i < ActorAnimationController::GetControllerCount(); i++) {
        controllers.push_back(ActorAnimationController::GetControllerByIndex(i)->name.c_str());
    }
    EXPECT_EQ(controllers, (std::vector<std::string>{"Prop", "PropReversed", "EnemyMoveWithPause"}));
}

// The time-out rule on a fake clock: only an automatic test run with a time-out, only past it,
// and the lines only while shutdown is not yet signalled.
TEST_F(GloomkinDelegateHooksTest, AutomatedTimeOutEndsAnAutomaticTestRun) {
    services_.engine->Set(&dr_api_t::DR_GetTime, FakeTime)
        .Set(&dr_api_t::DR_IsShutdownSignalled, FakeIsShutdownSignalled)
        .Set(&dr_api_t::DR_SignalShutdown, FakeSignalShutdown);
    const struct {
        float timeout;
        bool automatic;
        uint32_t time_ms;
        bool already_signalled;
        bool logged;
        int signals;
    } cases[] = {
        {240000.0f, true, 240001, false, true, 1},
        {240000.0f, true, 240000, false, false, 0},  // not yet past it
        {240000.0f, false, 500000, false, false, 0},  // no automatic testing
        {0.0f, true, 500000, false, false, 0},        // no time-out
        {120000.0f, true, 120500, true, false, 1},    // already signalled: no lines again
    };
    for (const auto& c : cases) {
        test_support::ClearMessages();
        g_time_ms = c.time_ms;
        g_shutdown_signalled = c.already_signalled;
        g_shutdown_signals = 0;
        AIPlayerManager::Instance().enabled = c.automatic;
        game_.automated_timeout = c.timeout;
        game_.OnStageScreenUpdate(nullptr, nullptr, 0.02f);
        const std::vector<std::string> expected =
            c.logged ? std::vector<std::string>{"FPS: 50.00", "AUTOMATED_TIMEOUT_SUCCESS"} : std::vector<std::string>{};
        EXPECT_EQ(Logs(0), expected) << c.time_ms;
        EXPECT_EQ(g_shutdown_signals, c.signals) << c.time_ms;
    }
}

TEST_F(GloomkinDelegateHooksTest, StageScreenClicksOfTheTouchControlsAndTheMinimap) {
    std::vector<std::string> log;
    CobaltfernFramework::Instance().AddDelegate(new RecordingDelegate(&log));
    const struct {
        const char* name;
        bool taken;
        const char* message;  // what the "Stage" screen receives; null: nothing
    } cases[] = {
        {"edit_controls", true, "Stage EditTouchControls="},
        {"save_controls", true, "Stage SaveTouchControls="},
        {"reset_controls", true, "Stage ResetTouchControls="},
        {"mm_devs", true, nullptr},
        {"edit_text", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto& c : cases) {
        log.clear();
        UIComp comp;
        comp.name = c.name;
        EXPECT_EQ(game_.OnStageScreenClick(&comp), c.taken) << c.name;
        EXPECT_EQ(log, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.name;
    }
    EXPECT_FALSE(game_.OnStageScreenClick(nullptr));
    // The minimap's button switched its developer view on; a second click switches it off.
    GloomkinModuleMinimap& minimap = *GloomkinGame::Instance().minimap;
    EXPECT_TRUE(minimap.IsDeveloperView());
    UIComp devs;
    devs.name = "mm_devs";
    game_.OnStageScreenClick(&devs);
    EXPECT_FALSE(minimap.IsDeveloperView());
}

TEST_F(GloomkinDelegateHooksTest, EngineSettingsSetTheVirtualControlsAndRefreshTheBackground) {
    std::vector<std::string> log;
    LoggingScreen background("Background", &log);
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    const struct {
        int width, height;
        bool has_twinsticks, twinsticks;
        bool has_scale;
        float scale;
        bool expected_twinsticks;
        float expected_factor;
    } cases[] = {
        {1600, 900, false, false, false, 0.0f, true, 1.0f},         // defaults: 0.5 x 0.35 + 0.825
        {1600, 900, true, false, true, 1.0f, false, 1.175f},
        {800, 600, true, true, true, 0.0f, true, 0.75f * 0.825f},   // narrow screen
        {1550, 1000, false, false, true, 1.0f, true, 1.175f},       // exactly 1.55: not narrow
        {1549, 1000, false, false, true, 1.0f, true, 0.75f * 1.175f},
    };
    for (const auto& c : cases) {
        log.clear();
        settings.Clear();
        if (c.has_twinsticks) settings.SetKeyValueBoolean("move_twinsticks", c.twinsticks);
        if (c.has_scale) settings.SetKeyValueFloat("virtualcontrols_scale", c.scale);
        SetWindow(c.width, c.height);
        VirtualControls::SetMoveTwinsticks(!c.expected_twinsticks);
        game_.OnEngineSettingsApplied(0);
        EXPECT_EQ(log, std::vector<std::string>{"Background refresh="}) << c.width;
        EXPECT_EQ(VirtualControls::GetMoveTwinsticks(), c.expected_twinsticks) << c.width;
        EXPECT_FLOAT_EQ(VirtualControls::GetScaleableFactor(), c.expected_factor) << c.width;
    }
}

TEST_F(GloomkinDelegateHooksTest, TheStageRunsWhileItsScreenOrATransitionIsOnTop) {
    std::vector<std::string> log;
    LoggingScreen stage("Stage", &log);
    LoggingScreen menu("PauseMenu", &log);
    LoggingScreen transition("FadeTransition", &log);
    ScreenManager& screens = ScreenManager::Instance();
    const struct {
        std::vector<Screen*> stack;  // bottom first
        Screen* asked;
        bool active;
    } cases[] = {
        {{&stage}, &stage, true},
        {{&stage, &menu}, &stage, false},
        {{&stage, &transition}, &stage, true},
        {{}, &stage, false},
        {{&stage}, nullptr, false},
    };
    for (const auto& c : cases) {
        screens.screen_stack.Clear();
        for (Screen* screen : c.stack) screens.screen_stack.Add(screen);
        EXPECT_EQ(game_.IsStageScreenActive(nullptr, c.asked), c.active) << c.stack.size();
    }
    // The big map stops the stage once it is opened beyond 0.05.
    screens.screen_stack.Clear();
    screens.screen_stack.Add(&stage);
    GloomkinModuleMinimap& minimap = *GloomkinGame::Instance().minimap;
    minimap.map_fade = 0.04f;
    EXPECT_TRUE(game_.IsStageScreenActive(nullptr, &stage));
    minimap.map_fade = 0.05f;
    EXPECT_FALSE(game_.IsStageScreenActive(nullptr, &stage));
    minimap.map_fade = 0.0f;
    screens.screen_stack.Clear();
}

TEST_F(GloomkinDelegateHooksTest, WhileTheStageRendersItsMapTheMinimapChoosesTheActorsDrawn) {
    Stage stage;
    Stage::SetActive(&stage);
    SOActor actor;
    // An actor only seen in the editor is left out of the play view but is still ground the
    // map shows: an actor of no game kind without a hiding type.
    actor.attributes.actor_flags |= ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    EXPECT_FALSE(game_.IsActorVisible(&actor));
    stage.rendering_map_image = true;
    EXPECT_TRUE(game_.IsActorVisible(&actor));
    stage.rendering_map_image = false;
    Stage::SetActive(nullptr);
}

// The game camera's editor side: the editor's play mode raises the camera-mode counter and
// gives a camera held by an open mode choice back to the game; during a flight over the running
// game, C offers the camera's mode popup from where the flight has taken the view, while other
// keys, the end of the flight and a flight over the editor's stage leave the camera alone.
TEST_F(GloomkinDelegateHooksTest, EditorPlayModeAndTheFlightsModeKeyGoToTheGameCamera) {
    GameCameraEditor& editor = GetGameCameraEditor();
    GameCamera& camera = GameCameraCore::Instance().camera;
    camera.disabled = true;
    game_.OnEditorPlayModeChanged(true);
    EXPECT_EQ(editor.mode_counter, 1);
    EXPECT_TRUE(editor.playing);
    EXPECT_FALSE(camera.disabled);
    editor.mode_counter = 3;  // a counter already above 1 is kept
    game_.OnEditorPlayModeChanged(false);
    EXPECT_EQ(editor.mode_counter, 3);
    EXPECT_FALSE(editor.playing);

    Stage stage;
    SOCamera view;
    view.transform.stage_position[0] = 120.0f;
    view.transform.stage_position[1] = 240.0f;
    view.transform.stage_position[2] = -900.0f;
    stage.active_camera = &view;
    dr_event_t mode_key{}, other_key{}, mode_key_up{};
    mode_key.type = other_key.type = DR_EVENT_KEY_DOWN;
    mode_key_up.type = DR_EVENT_KEY_UP;
    mode_key.key.key = mode_key_up.key.key = 'C';
    other_key.key.key = 'W';
    const struct {
        bool editor_open;
        const dr_event_t* event;
        bool popup;
    } cases[] = {{false, &other_key, false}, {false, &mode_key_up, false}, {false, nullptr, false},
                 {true, &mode_key, false},   {false, &mode_key, true}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const auto& c = cases[i];
        camera.disabled = false;
        const int32_t before = editor.mode_counter;
        stage.stage_editor_open = c.editor_open;
        EXPECT_FALSE(game_.OnFlyModeInput(&stage, c.event)) << i;
        EXPECT_EQ(camera.disabled, c.popup) << i;
        EXPECT_EQ(editor.mode_counter, before + (c.popup ? 1 : 0)) << i;
    }
    EXPECT_FLOAT_EQ(camera.stored_position.x, 120.0f);
    EXPECT_FLOAT_EQ(camera.stored_position.y, 240.0f);
    EXPECT_FLOAT_EQ(camera.stored_position.z, -900.0f);
    stage.active_camera = nullptr;
}

// The framework's editor tool buttons get the game core's three tools; a click reaches the core
// with the tool the button named.
TEST_F(GloomkinDelegateHooksTest, EditorToolButtonsOfferTheGameCoresTools) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.AddDelegate(new GloomkinCobaltfernDelegate);
    const Array<EditorTool*> tools = editor_entry_points::GetEditorTools(0);
    std::vector<std::string> rows;
    for (int i = 0; i < tools.Count(); i++) {
        rows.push_back(std::string(tools[i]->name.c_str()) + "|" + tools[i]->label.c_str() + "|" +
                       tools[i]->tooltip_text.c_str() + "|" + tools[i]->command.c_str());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "GXLayoutValidation|Validate Layout|Validates layout.|GXLayoutValidation",
                        "GXTestWithGenerator|Test Generator|Test layout generator.|GXTestWithGenerator",
                        "GXTestWithGeneratorMany|Test Generator Many|Test layout generator many levels.|"
                        "GXTestWithGeneratorMany",
                    }));
    EXPECT_EQ(editor_entry_points::GetEditorTools(1).Count(), 0);

    UIComp button;
    button.user_string = "GXLayoutValidation";
    EditorToolClickContext context;
    context.entries.Add("marker");
    EditorTool* clicked = editor_entry_points::ClickEditorTool(&button, context);
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked, tools[0]);
    ASSERT_EQ(clicked->click_context.entries.Count(), 1);
    EXPECT_STREQ(clicked->click_context.entries[0].c_str(), "marker");
    button.user_string = "GXUnknown";
    EXPECT_EQ(editor_entry_points::ClickEditorTool(&button, context), nullptr);
}

}  // namespace gloomkin_delegate_hooks_test
