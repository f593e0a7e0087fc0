// The screens that hide slow work: "Loading", the program's first screen, which starts the
// framework on the "Loader" thread and hands over to "MainMenu", and "LoadingStage", which
// queues the next stage's load and switches to "Stage" once it is ready.
#pragma once

#include <atomic>

#include "engine/core/string.h"
#include "framework/screens/screen.h"
#include "framework/services/task_queue.h"

class CobaltfernFramework;

// The task queue's load of the next stage, which "LoadingStage" queues; its name is the stage
// path.
class CobaltfernTaskLoadNextStage : public CobaltfernTask {
public:
    explicit CobaltfernTaskLoadNextStage(const char* stage_path) : CobaltfernTask(stage_path), path(stage_path) {}
    void Prepare() override;
    void Run() override;
    void Finish(float dt) override;

    String path;
    bool loaded = false;  // written by Run, read by Finish
};

// ---- The game's delegates and the "Loader" thread. ----

// The game adds its delegates here (its own first, then the player preview's), in order,
// with CobaltfernFramework::AddDelegate. The program sets it before the loading screen starts.
using GameDelegateFactory = void (*)(CobaltfernFramework& framework);
void SetGameDelegateFactory(GameDelegateFactory factory);
// Runs the game's delegate factory; nothing (with a log line) when none was set.
void RegisterGameDelegates();

// The start-up steps the loader runs, in order. The framework's own by default; tests put
// recording steps in.
struct LoaderSteps {
    void (*register_delegates)();
    void (*initialize)();
    void (*load_engine_assets)();
    void (*finish_startup)();
    // Preloads the next screen not yet loaded; true once every screen is.
    bool (*preload_one_screen)();
};
LoaderSteps DefaultLoaderSteps();
void SetLoaderSteps(const LoaderSteps& steps);

// The body of the "Loader" thread: delegates, framework start-up, engine assets, then the
// screens one at a time until every one is loaded; it stops at the next check once quit is
// set. The framework's loader mark is set before the thread starts and cleared as this
// returns; CobaltfernFramework::Shutdown waits for it (the thread's join).
void LoaderThreadMain(void* data);


// ---- The screens. ----

// The loading screens' common part: the minimum time shown, the wait for a start press where
// accounts require one, the optional stop for a key, and the profiles' load.
class ScreenLoadingBase : public Screen {
public:
    ScreenLoadingBase();

    bool OnLoad() override;
    void OnEnter() override;
    void OnUpdate(float dt) override;
    bool OnEvent(const dr_event_t* event) override;
    bool OnClick(UIComp* comp) override;

    float shown_time = 0.0f;
    float minimum_time = 1.0f;
    bool profiles_loaded = false;
    bool ready = false;
    bool stopped = false;              // STOP_AT_LOADING_SCREEN: until the first key or click
    bool press_start_required = false; // once set, stays set for the run
    bool start_pressed = false;
    bool counted = false;              // counts in the screen manager's loads in progress
};

class ScreenLoading : public ScreenLoadingBase {
public:
    ScreenLoading() = default;

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;

    bool loader_started = false;
    bool finished = false;
};

class ScreenLoadingStage : public Screen {
public:
    ScreenLoadingStage();

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    bool task_queued = false;
    bool switched = false;
    String stage_path;
};

// The process's loading screens.
ScreenLoading* GetScreenLoading();
ScreenLoadingStage* GetScreenLoadingStage();
