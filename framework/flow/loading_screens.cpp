// The loading screens and the "Loader" thread that runs the framework's start-up behind the
// first one.
#include "framework/flow/loading_screens.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "framework/flow/account_manager.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_manager.h"
#include "framework/screens/achievement_services.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/services/task_queue.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

GameDelegateFactory g_delegate_factory = nullptr;

void RegisterStep() { RegisterGameDelegates(); }
void InitializeStep() { CobaltfernFramework::Instance().Initialize(); }
void LoadEngineAssetsStep() { CobaltfernFramework::Instance().LoadEngineAssets(); }
void FinishStartupStep() { CobaltfernFramework::Instance().FinishStartup(); }

// Preloads the next screen not yet loaded; true once every screen is.
bool PreloadOneScreen() { return Screen::PreloadAllScreens(true); }

LoaderSteps g_steps = {RegisterStep, InitializeStep, LoadEngineAssetsStep, FinishStartupStep, PreloadOneScreen};

ScreenManager& Manager() { return ScreenManager::Instance(); }

bool InlineLoading() { return !ProgramInfo::IsMultithreadedLoadingEnabled(); }

void Sleep(int milliseconds) {
    if (dr && dr->threading && dr->threading->DR_Threading_Sleep) dr->threading->DR_Threading_Sleep(milliseconds);
}

// The longest pause of a main-thread update for the "Loader" thread while the screens load.
constexpr int kLoaderPauseMilliseconds = 25;

// Lets another thread that is ready to run have the processor, without waiting for a timer.
void Yield() {
    if (dr && dr->threading && dr->threading->DR_Threading_Yield) dr->threading->DR_Threading_Yield();
}

void Call(const char* command, const char* parameter) {
    if (dr && dr->DR_Call) dr->DR_Call(command, parameter);
}

// The start and confirm buttons of gamepads 0..3 (key-up) select that player.
int PlayerOfStartKey(int32_t key) {
    switch (key) {
        case 820: case 826: return 0;
        case 884: case 890: return 1;
        case 948: case 954: return 2;
        case 1012: case 1018: return 3;
        default: return -1;
    }
}

// The screen's "backdrop" is a plain rectangle stretched over the whole screen, shown, drawn
// at full alpha (its colour's times its own and its parents') with normal blending: nothing
// below it shows through.
bool BackdropCoversScreen(const Screen& screen) {
    const UIComp* backdrop = screen.GetComp("backdrop");
    return backdrop && backdrop->type == UICOMP_RECTANGLE && backdrop->IsVisible() &&
           backdrop->visibility_animation_state == 0 && backdrop->scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN &&
           backdrop->color[3] * backdrop->GetFinalAlpha() >= 1.0f && backdrop->blend_mode == UI_BLEND_NORMAL &&
           !backdrop->shader_effect;
}

ScreenLoading g_screen_loading;
ScreenLoadingStage g_screen_loading_stage;

}  // namespace

// ---- The game's delegates and the "Loader" thread. ----

void SetGameDelegateFactory(GameDelegateFactory factory) { g_delegate_factory = factory; }

void RegisterGameDelegates() {
    if (!g_delegate_factory) {
        SERVICE_LOG(1, "RegisterGameDelegates: the program set no game delegate factory.");
        return;
    }
    g_delegate_factory(CobaltfernFramework::Instance());
}

LoaderSteps DefaultLoaderSteps() {
    return {RegisterStep, InitializeStep, LoadEngineAssetsStep, FinishStartupStep, PreloadOneScreen};
}

void SetLoaderSteps(const LoaderSteps& steps) { g_steps = steps; }

void LoaderThreadMain(void* data) {
    (void)data;
    SERVICE_DEBUG("Spawned loading thread.\n");
    g_steps.register_delegates();
    g_steps.initialize();
    if (!CobaltfernFramework::IsQuitRequested()) {
        g_steps.load_engine_assets();
        // One screen at a time, with a quit check and a yield between them (a sleep would
        // add the timer's delay for each of the screens).
        while (!CobaltfernFramework::IsQuitRequested()) {
            if (g_steps.preload_one_screen()) break;
            Yield();
        }
    }
    // The last action: the main thread and Shutdown wait for this mark.
    CobaltfernFramework::Instance().MarkLoaderThreadFinished();
}

namespace {

// Starts the "Loader" thread; false when no thread could be started.
bool StartLoaderThread() {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.MarkLoaderThreadStarted();
    const int thread = (dr && dr->threading && dr->threading->DR_Threading_CreateThread)
                           ? dr->threading->DR_Threading_CreateThread("Loader", LoaderThreadMain, nullptr, 0)
                           : 0;
    if (thread != 0) return true;
    framework.MarkLoaderThreadFinished();
    return false;
}

}  // namespace

// ---- ScreenLoadingBase. ----

ScreenLoadingBase::ScreenLoadingBase() { SetName("Loading"); }

bool ScreenLoadingBase::OnLoad() {
    stopped = ProgramInfo::ProductFeatureExists("STOP_AT_LOADING_SCREEN");
    if (!stopped) {
        Manager().loading_request_count.fetch_add(1);
        counted = true;
    }
    return true;
}

void ScreenLoadingBase::OnEnter() {
    AccountManager& accounts = AccountManager::Instance();
    shown_time = 0.0f;
    profiles_loaded = false;
    ready = false;
    press_start_required = (accounts.IsEnabled() && accounts.IsInteractionAllowed()) || press_start_required;
    start_pressed = false;
    Manager().SetCompVisible(GetComp("Start"), false);
    Call("HideSplashScreen", "");
}

void ScreenLoadingBase::OnUpdate(float dt) {
    ScreenManager& manager = Manager();
    if (!manager.all_screens_preloaded) return;
    AccountManager& accounts = AccountManager::Instance();
    shown_time += dt;
    if (!ready && shown_time >= minimum_time) {
        if (press_start_required) {
            ready = start_pressed && !accounts.IsEnabled();
        } else if (!start_pressed) {
            // With accounts, the account event of the pairing makes the screen ready.
            if (accounts.IsEnabled()) {
                accounts.PairGamepad(0);
            } else {
                ready = true;
            }
            start_pressed = true;
        }
    }
    if (ready && !profiles_loaded) {
        // The profile manager takes this thread, reloads the profiles when a cloud change asked
        // for it, and logs the current profile in.
        if (GetProfileServices().finish_loading_screen) GetProfileServices().finish_loading_screen();
        // With accounts, every achievement of the logged-in profile is reported again.
        if (accounts.IsEnabled() && GetAchievementServices().sync_all_achievements) {
            GetAchievementServices().sync_all_achievements();
        }
        profiles_loaded = true;
    }
    if (counted) {
        manager.loading_request_count.fetch_sub(1);
        counted = false;
    }
    if (press_start_required) manager.FadeCompVisible(GetComp("Start"), !start_pressed);
}

bool ScreenLoadingBase::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    if (event->type == DR_EVENT_ACCOUNT) {
        // Watched whether or not the screens are loaded, and passed on.
        const int32_t value = event->account.signed_in;
        if (value == 2) {
            start_pressed = false;
            ready = !AccountManager::Instance().IsInteractionAllowed();
        } else if (value == 1) {
            ready = true;
        }
        return false;
    }
    if (!Manager().all_screens_preloaded) return false;
    if (stopped) {
        if (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_POINTER_DOWN) {
            stopped = false;
            return true;
        }
        return false;
    }
    if (!start_pressed && press_start_required && event->type == DR_EVENT_KEY_UP) {
        const int player = PlayerOfStartKey(event->key.key);
        if (player >= 0) {
            AccountManager& accounts = AccountManager::Instance();
            if (accounts.IsEnabled()) accounts.PairGamepad(player);
            start_pressed = true;
            return true;
        }
    }
    return false;
}

bool ScreenLoadingBase::OnClick(UIComp* comp) {
    (void)comp;
    if (!Manager().all_screens_preloaded) return false;
    if (stopped) {
        stopped = false;
    } else if (!start_pressed && press_start_required) {
        AccountManager& accounts = AccountManager::Instance();
        if (accounts.IsEnabled()) accounts.PairGamepad(0);
        start_pressed = true;
    }
    return true;
}

// ---- ScreenLoading. ----

bool ScreenLoading::OnLoad() {
    ScreenLoadingBase::OnLoad();
    LoadUI("ui");
    return true;
}

void ScreenLoading::OnDraw() {
    // DrawComponents leaves alpha 1, white and normal blending behind for the screens above.
    DrawComponents();
}

void ScreenLoading::OnEnter() {
    ScreenLoadingBase::OnEnter();
    finished = false;
    opaque = false;  // until an update finds its backdrop over the whole screen
    AccountManager::Instance().SetStartupLoadingFinished(false);
    if (Stage* stage = CobaltfernFramework::Instance().main_stage) {
        stage->SetOwnerThread();
        stage->Free();
    }
    ScreenManager& manager = Manager();
    if (!manager.IsNamedScreenInStack("Background")) {
        // Two places below the top, or at the bottom of a shorter stack.
        manager.PushScreenByName("Background", std::min(2, manager.screen_stack.Count()));
    }
}

void ScreenLoading::OnUpdate(float dt) {
    ScreenManager& manager = Manager();
    const bool inline_loading = InlineLoading();
    // A backdrop over the whole screen at full alpha hides the screens below it ("Background"),
    // which are then not drawn. The screen draws its components alike at every point of its
    // entry, so it hides them from its first frame on.
    opaque = !leaving && BackdropCoversScreen(*this);
    // The "Loader" thread gets the processor while the screens still load; before it has
    // started (the push of this screen and the update that starts it) there is none to give it
    // to. The frame holds the main thread's access, which the loader asks for at times: the
    // pause ends once it waits for it, and it takes the access at the frame's end.
    if (!manager.all_screens_preloaded && !inline_loading) {
        const CobaltfernFramework& framework = CobaltfernFramework::Instance();
        for (int slept = 0; slept < kLoaderPauseMilliseconds && framework.IsLoaderThreadRunning() &&
                            DRI_GetMainThreadAccessCount() == 0;
             slept++) {
            Sleep(1);
        }
    }
    // A stopped screen holds only the hand-over: the loading goes on behind it, so that the
    // key that ends the stop (taken once every screen is loaded) can come.
    if (!stopped) {
        ScreenLoadingBase::OnUpdate(dt);
        // What the loader built is the main thread's once the loader has ended.
        if (!finished && ready && !CobaltfernFramework::Instance().IsLoaderThreadRunning()) {
            finished = true;
            AccountManager::Instance().SetStartupLoadingFinished(true);
            g_steps.finish_startup();
            CobaltfernFramework::Instance().SetActiveDelegate("Gloomkin");
            manager.SendScreenMessage(this, "LoadingReady", "");
            // The loading screen leaves at once: popped with its fade, its backdrop and its
            // "Loading..." would go on showing through the menu that comes in.
            manager.PopScreen(this, false);
            manager.PushScreenByName("MainMenu", 0);
        }
    }
    if (manager.GetScreenFromTop(0) != this) return;
    if (!loader_started) {
        loader_started = true;
        if (!inline_loading) {
            if (StartLoaderThread()) return;
            SERVICE_LOG(1, "ScreenLoading: the loading thread could not be started; loading on the main thread.");
        }
        g_steps.register_delegates();
        g_steps.initialize();
        if (CobaltfernFramework::IsQuitRequested()) return;
        g_steps.load_engine_assets();
        g_steps.preload_one_screen();
    } else if (!CobaltfernFramework::Instance().IsLoaderThreadRunning() && !manager.all_screens_preloaded &&
               !CobaltfernFramework::IsQuitRequested()) {
        // Loading on this thread: one more screen per update.
        g_steps.preload_one_screen();
    }
}

bool ScreenLoading::OnClick(UIComp* comp) {
    ScreenLoadingBase::OnClick(comp);
    return true;
}

bool ScreenLoading::OnEvent(const dr_event_t* event) {
    ScreenLoadingBase::OnEvent(event);
    return true;
}

// ---- ScreenLoadingStage. ----

ScreenLoadingStage::ScreenLoadingStage() { SetName("LoadingStage"); }

bool ScreenLoadingStage::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenLoadingStage::OnDraw() {
    Manager().SetCompVisible(GetComp("Loading"), !(task_queued && g_stage_ready.load(std::memory_order_acquire)));
    DrawComponents();
}

void ScreenLoadingStage::OnUpdate(float dt) {
    (void)dt;
    // Updates for a screenshot or a picture of the screens are no real frames to load in.
    if (switched || Manager().IsRenderingToBitmap()) return;
    ScreenManager& manager = Manager();
    if (!task_queued && !leaving && transition_phase >= 1.0f && manager.GetScreenFromTop(0) == this) {
        task_queued = true;
        CobaltfernTask* task = new CobaltfernTaskLoadNextStage(stage_path.c_str());
        g_stage_ready.store(false, std::memory_order_release);
        CobaltfernFramework::Instance().task_queue.AddTask(task);
    }
    if (!task_queued) return;
    if (!g_stage_ready.load(std::memory_order_acquire)) {
        Sleep(25);
        return;
    }
    switched = true;
    if (g_stage_load_failed.load(std::memory_order_acquire)) {
        // A stage that did not load is not played: say so and go back to the main menu.
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "The stage '%s' could not be loaded.", stage_path.c_str());
        manager.TransitionToScreen("MainMenu");
        return;
    }
    manager.TransitionToScreen("Stage");
}

void ScreenLoadingStage::OnEnter() {
    task_queued = false;
    switched = false;
    Manager().SetCompVisible(GetComp("Loading"), true);
}

bool ScreenLoadingStage::OnClick(UIComp* comp) {
    (void)comp;
    return true;
}

bool ScreenLoadingStage::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenLoadingStage::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "Stage") == 0) stage_path = value ? value : "";
}

ScreenLoading* GetScreenLoading() { return &g_screen_loading; }
ScreenLoadingStage* GetScreenLoadingStage() { return &g_screen_loading_stage; }

// The old stage is freed here, on the main thread, before the worker loads the next one.
void CobaltfernTaskLoadNextStage::Prepare() {
    SERVICE_DEBUG("CobaltfernTaskLoadNextStage prepare.");
    g_stage_ready.store(false, std::memory_order_release);
    g_stage_load_failed.store(false, std::memory_order_release);
    ScreenManager::Instance().loading_request_count.fetch_add(1);
    Stage* stage = CobaltfernFramework::Instance().main_stage;
    if (stage && stage->initialised) {
        stage->SetOwnerThread();
        stage->Free();
    }
}

// The worker: "Stage" becomes the active game and loads the level.
void CobaltfernTaskLoadNextStage::Run() {
    GameManager& games = GameManager::Instance();
    loaded = games.SetActiveGame("Stage") && games.GetActiveGame()->InitLevel(path.c_str());
}

void CobaltfernTaskLoadNextStage::Finish(float dt) {
    (void)dt;
    ScreenManager::Instance().loading_request_count.fetch_sub(1);
    // The worker made the stage its own while loading it; the main thread, which draws and
    // relights it from now on, takes it back (the terrain takes only the ambient colour off
    // the owner thread and is relit only on it).
    if (Stage* stage = CobaltfernFramework::Instance().main_stage) {
        stage->freeing = false;
        stage->SetOwnerThread();
    }
    g_stage_load_failed.store(!loaded, std::memory_order_release);
    g_stage_ready.store(true, std::memory_order_release);
    SERVICE_DEBUG("CobaltfernTaskLoadNextStage finalize.");
}
