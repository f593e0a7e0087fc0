// The gloomkin executable: the program's entry. The engine asks for the program descriptor and
// drives the program through its five callbacks, which forward to the managers (Manager), the
// framework (CobaltfernFramework) and the game's application delegate.
#include <stdio.h>
#include <string.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/flow/account_manager.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/screen_stage.h"
#include "framework/flow/loading_screens.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/screens/ui_comp_selector.h"
#include "framework/script/script_watchdog.h"
#include "framework/services/program_info.h"
#include "game/ai/gx_ai_player.h"
#include "game/flow/gloomkin_app_delegate.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/flow/issue_reporter_hooks.h"
#include "game/flow/manager.h"
#include "game/flow/player_preview_delegate.h"
#include "game/levelgen/wall_tile_assemblers.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/profile_manager.h"
#include "game/screens/game_screens.h"
#include "platform/linux/linux_options.h"
#include "platform/linux/linux_shell.h"
#include "tools/debug/ai_player.h"
#include "tools/debug/frame_statistics.h"
#include "tools/debug/run_pictures.h"

namespace {

dr_program_t& program = *ProgramDescriptor();

// The automatic player's view of the profiles.
AIPlayerProfileHooks GameAIPlayerProfileHooks() {
    AIPlayerProfileHooks hooks;
    hooks.is_current_profile_marked = []() {
        const Profile* current = ProfileManager::Instance().GetCurrentProfile();
        return current && current->HasNode("AI_PLAYER", "is_ai_player_profile");
    };
    hooks.has_profile_in_slot = [](int slot) {
        return slot >= 0 && slot < 4 && ProfileManager::Instance().slots[slot].database != nullptr;
    };
    hooks.select_profile = [](int slot) { return ProfileManager::Instance().SelectProfile(slot) != 0; };
    // Only an empty slot gets a new profile, which is selected and saved.
    hooks.create_profile_in_slot = [](int slot) { ProfileManager::Instance().CreateAndSelectProfile(slot); };
    hooks.save_profiles = []() { ProfileManager::Instance().SaveProfiles(); };
    return hooks;
}

const dr_color_t kPromptText = {0.9f, 0.9f, 0.9f, 1.0f};
const dr_color_t kPromptHighlight = {0.063f, 0.486f, 0.063f, 1.0f};
const dr_color_t kPromptHighlightFaded = {0.063f, 0.486f, 0.063f, 0.8f};

// The game's delegates, added before the framework starts: the game's own first, so it is the
// first delegate and the active one, then the player preview's.
void AddGameDelegates(CobaltfernFramework& framework) {
    framework.AddDelegate(new GloomkinCobaltfernDelegate);
    framework.AddDelegate(new PlayerPreviewDelegate);
}

int ProgramInit() {
    // In one executable the engine has set the table already; writing the same pointer again
    // would race with the engine's threads that read it.
    if (program.api && dr != program.api) dr = program.api;
    // Without the framework's settings files the program cannot run: Init fails before it
    // builds anything, and the engine shuts down with the failed Init's exit code.
    if (!CobaltfernFramework::CheckSettingsFiles()) {
        ScriptWatchdog::SetStartingUp(false);
        return 0;
    }
    // The game's automatic player, registered before the managers start so that the holder
    // finds it when it reads AUTO_TESTING_MODE; it reaches the profiles through the hooks.
    AIPlayerManager::Instance().Register(new GXAIPlayer);
    AIPlayerManager::Instance().SetProfileHooks(GameAIPlayerProfileHooks());
    // The framework's frame drives the statistics overlay (counts, draws and keys).
    FrameStatistics::InstallHooks();
    // The issue reporter reads the game's state and the crash popup opens it through these.
    InstallIssueReporterHooks();
    // The game core hears each time the stage screen's UI is loaded.
    SetStageScreenHook([](Screen* screen) { GloomkinGame::Instance().OnStageScreenHook(screen); });
    // The game's screens are registered before the UI files are read, which would otherwise make
    // plain screens from the same files.
    CreateGameScreens();
    Manager& manager = Manager::Instance();
    manager.Initialize();
    manager.app_delegate = &GloomkinAppDelegate::Instance();
    SetAppDelegate(manager.app_delegate);

    ScreenManager& screens = ScreenManager::Instance();
    AccountManager& accounts = AccountManager::Instance();
    accounts.SetBannerStyle(screens.designer_font, kPromptHighlight, kPromptText, 1.0f, 4.0f);
    accounts.SetReconnectPrompt(screens.designer_font, kPromptHighlightFaded, kPromptText,
                                "|img src='controller-art/gamepad/button-a.png' scale=1.0|", 0.7f);
    Timeline::SetProcessor(new CobaltfernTimelineProcessor);
    SetGameDelegateFactory(AddGameDelegates);
    // The framework start-up loads the wall tilesets of level generation and lets them go at
    // shutdown.
    GetWallTileAssemblerHooks().load = &LoadWallTileAssemblers;
    GetWallTileAssemblerHooks().release = &ReleaseWallTileAssemblers;
    for (const char* name : {"Background", "Loading"}) {
        // A missing screen is reported by the lookup.
        Screen* screen = Screen::GetScreen(name);
        if (screen && screens.PreloadScreen(screen)) screens.PushScreen(screen, 0);
    }
    screens.SetSelector(new BracketUICompSelector("bracket"));
    // Scripts called from here on after a stop are the shutdown's, and run.
    ScriptWatchdog::SetStartingUp(false);
    // The framework starts behind the "Loading" screen, on its first update.
    return 1;
}

void ProgramShutdown() {
    // Progress is written first, while everything it reads still stands.
    ProfileManager::Instance().SaveBeforeShutdown();
    // The run's pictures so far, as one sheet.
    if (RunPictures::Instance().GetPictureCount() > 0) RunPictures::Instance().WriteContactSheet();
    // The shutdown follows the layers from the top down. The screens leave and are unloaded first,
    // letting go of their previews' stages, their models and their pictures while the stages,
    // pools, actor types, models and bitmaps still stand; then the framework, whose shutdown shuts
    // the game core down, which marks the clean exit; then the managers that outlive it.
    Manager::Instance().ShutdownScreens();
    CobaltfernFramework::Instance().Shutdown();
    Manager::Instance().Shutdown();
}

void ProgramUpdate(float dt) {
    // --steps-per-frame runs the frame's update that many times over, each step as long as the
    // frame: an unattended run plays faster than it draws, and repeats as it would frame by frame.
    // A step that changes the screen stack ends the frame: what a screen does on its first drawn
    // frame (the stage's view set-up starts the camera, renders the map, queues the level's
    // tutorial) then comes at the same step of play however late a loading thread let the screen
    // in, as it does frame by frame.
    const int steps = GetGXAIPlayerOptions().steps_per_frame;
    ScreenManager& screens = ScreenManager::Instance();
    for (int step = 0; step < (steps > 1 ? steps : 1); step++) {
        const Screen* top = screens.GetScreenFromTop(0);
        const int depth = screens.screen_stack.Count();
        float step_dt = dt;
        // The game core's frame comes first; a module may change the frame's seconds.
        GloomkinGame::Instance().Update(&step_dt);
        CobaltfernFramework::Instance().Update(step_dt);
        if (screens.GetScreenFromTop(0) != top || screens.screen_stack.Count() != depth) break;
    }
}

void ProgramDraw(float dt) {
    CobaltfernFramework::Instance().Draw(dt);
    // A run picture asked for is taken of the frame just drawn.
    RunPictures::Instance().AfterFrameDrawn();
    // With --until-menu the run ends once the frame drawing the main menu is shown.
    if (DRI_LinuxOptions.until_menu && ScreenManager::Instance().IsNamedScreenInStack("MainMenu")) {
        DRI_MarkLinuxMenuDrawn();
    }
}

int ProgramHandleEvent(dr_event_t* event) {
    if (event->type == DR_EVENT_PARAMETERS_CHECK) {
        // The engine's services are ready: the managers that must exist before the window do.
        if (event->parameters_check.api && dr != event->parameters_check.api) dr = event->parameters_check.api;
        Manager::Instance().PreInitialize();
    } else if (event->type == DR_EVENT_FOCUS) {
        SetApplicationFocused(!event->focus.inactive);
        dr->DR_Log(0, "Focus %s.", event->focus.inactive ? "lost" : "regained");
    } else if (event->type == DR_EVENT_NOTIFICATION && event->notification.key) {
        dr->DR_Log(0, "Notification '%s'.", event->notification.key);
    } else if (event->type == DR_EVENT_CLOUD_CHANGED) {
        // The cloud copy of the profiles changed elsewhere: saving waits for the reload.
        ProfileManager::Instance().HandleEvent(event);
    } else if (event->type == DR_EVENT_BLOCK_44) {
        // The story event: before the screens are all loaded, or from the main menu, the story
        // starts (or the first quest, or the hub).
        ScreenManager& screens = ScreenManager::Instance();
        if (!screens.all_screens_preloaded || screens.IsNamedScreenInStack("MainMenu")) {
            GloomkinGame::Instance().StartStoryOrHub();
        }
    }
    // The key bound to "REPORT_ISSUE" (registered with ISSUE_REPORTER) opens the issue reporter
    // over the whole screen stack once every screen is loaded, outside "LoadingStage".
    if (event->type == DR_EVENT_KEY_DOWN && g_game_buttons.report_issue >= 0) {
        ScreenManager& screens = ScreenManager::Instance();
        ControllerButtons& buttons = ControllerButtons::Global();
        if (screens.all_screens_preloaded && !screens.IsNamedScreenInStack("LoadingStage") &&
            buttons.IsKeyBoundToButton(event->key.key, 0, buttons.GetLastControlType(0), g_game_buttons.report_issue)) {
            GloomkinGame::Instance().ReportIssue(false, "", "", 0);
            return 1;
        }
    }
    return CobaltfernFramework::Instance().HandleEvent(event);
}

}  // namespace

// Called once by the engine's program loader: the whole record zeroed, then the interface
// version, the five callbacks and the windowed flag; the engine fills the rest.
dr_program_t* GetProgramDescriptor() {
    memset(&program, 0, sizeof(program));
    program.interface_version = DR_INTERFACE_VERSION;
    program.Init = ProgramInit;
    program.Shutdown = ProgramShutdown;
    program.Update = ProgramUpdate;
    program.Draw = ProgramDraw;
    program.HandleEvent = ProgramHandleEvent;
    program.parameters.windowed = 1;
    return &program;
}

namespace {

// The game's version; res/prog.xml's APPLICATION "version" gives the same text.
const char kGloomkinVersion[] = "0.1.0";

// Every product feature the engine, the framework, the tools and the game read, and those
// res/prog.xml lists: the names --features accepts. A feature read anywhere new joins here.
const char* const kProductFeatures[] = {
    "ACCOUNT_MANAGEMENT", "ACCOUNT_MANAGEMENT_NO_INTERACTION", "ACHIEVEMENTS", "ALLOW_MULTIPLE_PROGRAM_INSTANCES",
    "ANALYST", "ANALYST_LOCAL_STORE", "AUTO_TESTING_MODE", "AUTOSCALE", "AUTOSCALE_RETAIN_ASPECT_RATIO",
    "BOOSTED_AMBIENT_LIGHT", "CHANGE_LOG", "CLOUD", "DEFAULT_DYNAMIC_SHADOWS_OFF", "DEVELOPER_UI", "LOW_DENSITY",
    "LOW_DIFF", "MULTIPLAYER", "NO_DECAL_GENERATION", "PRINT_QSEED_IN_DETAILS", "SHOW_VERSION_NOTES", "SKIP_CACHES",
    "SMALL_SCREEN", "TEST_NEWS",
    "COBALTFERN_DEVELOPMENT_ENVIRONMENT", "CONSOLE_OVERLAY", "CRASH_CATCHER",
    "DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM", "DEBUG_DRAW_TIME_DELTA_TEST", "DEVELOPER_MODE",
    "DISABLE_REFERENCE_COUNT_ERROR_POPUPS", "DISABLE_REFERENCE_COUNTING", "DISABLE_VSYNC", "EXTRA_MAX_HP",
    "FAST_FORWARD", "FIXED_LOGNAME", "FREE_RESOLUTION", "GAME_CENTER", "GAMEPAD_INTERFACE",
    "GAMEPAD_INTERFACE_TOUCH_UI", "GAMEPADS", "GRAB_SPLASH", "HIDE_ACHIEVEMENT_NOTIFICATIONS", "HIDE_CURSOR",
    "HIDE_UI_SELECTOR_UNTIL_INPUT", "ISSUE_REPORTER", "LEADERBOARDS", "LOCAL_IOS_LEADERBOARDS",
    "LOCAL_LEADERBOARDS", "LOCAL_NOTIFICATIONS", "LOGS_IN_WORKING_DIR", "LOW_INITIAL_VOLUME", "MOBILE_UI", "MODS",
    "MULTIMOUSE", "MULTITOUCH", "NEWS", "NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION", "NO_EXTERNAL_LINKS",
    "NO_MULTITHREADED_LOADING", "NO_MULTITHREADED_SAVING",
    "NO_POPUPS", "NO_SOUND", "NORMAL_SPEED", "PRINT_PLAYED_SOUNDS", "PRINT_REFERENCE_COUNT_CHANGES",
    "REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH", "SAVEGAME_BACKUPS", "SEND_ACHIEVEMENTS_MULTIPLE_TIMES",
    "SHOW_FPS", "SHOW_INFO", "SIMULATED_CLOUD", "SIMULATED_LEADERBOARDS", "SIMULATED_SOCIAL",
    "SKIP_MODEL_OPTIMIZATION", "STAGE_EDITOR", "START_FULLSCREEN", "STEAM", "STOP_AT_LOADING_SCREEN",
    "SYNC_ACHIEVEMENTS_ON_LOGIN",
    "TEST_EXTENSIONS", "TIME_OUT_2_MIN", "TIME_OUT_4_MIN", "TOUCH_GAMEPAD", "TROPHIES", "UI_AUTOMATOR",
    "VIRTUAL_CONTROLS",
};

const dr_linux_program_info_t kProgramInfo = {kGloomkinVersion, kProductFeatures,
                                              (int)(sizeof(kProductFeatures) / sizeof(kProductFeatures[0]))};

}  // namespace

int main(int argc, char** argv) {
    // The automatic player's options are taken out first: the shell refuses options it does
    // not know.
    String error;
    if (!TakeGXAIPlayerOptions(&argc, argv, &GetGXAIPlayerOptions(), &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return DRI_EXIT_BAD_OPTIONS;
    }
    bool help = false;
    for (int i = 1; i < argc; i++) help = help || strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0;
    DRI_SetLinuxProgramInfo(&kProgramInfo);
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    // A stop that arrives before the start-up script reaches it too.
    ScriptWatchdog::SetStartingUp(true);
    const int code = DRI_RunLinuxShell(argc, argv, GetProgramDescriptor, "Gloomkin");
    if (help) fputs(kGXAIPlayerOptionsHelp, stdout);
    return code;
}
