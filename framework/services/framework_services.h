// What the framework's areas below its start-up use of the framework object: its delegates, the
// engine settings' typed reads, the task queue, the asset manager, the main stage, the frame's
// budget of heavy operations and the console's warnings. The framework object of the start-up
// (framework/flow/cobaltfern_framework.h) is the one instance and fills in what only it can do.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/array.h"
#include "engine/data/key_value_store.h"
#include "framework/services/asset_manager.h"
#include "framework/services/engine_settings.h"
#include "framework/services/task_queue.h"

class CobaltfernDelegate;
class Screen;
class Stage;

class FrameworkServices {
public:
    // The framework object, made by the start-up's first use of it.
    static FrameworkServices& Instance();

    // ---- Delegates (cobaltfern_framework_delegates.cpp). ----
    // Appends a delegate, which the framework owns from then on; the first one added becomes
    // the active one and is told (OnActivated). A null delegate is not added.
    void AddDelegate(CobaltfernDelegate* delegate);
    // The first delegate whose name equals name becomes active and is told. With no match (a
    // null name matches nothing) the popup "Unknown delegate '%s'." at level 1; nothing changes.
    void SetActiveDelegate(const char* name);
    // The active delegate, or null before the first one was added.
    CobaltfernDelegate* GetActiveDelegate() const { return active_delegate; }
    // The first delegate registered (the game's), or null.
    CobaltfernDelegate* GetFirstDelegate() const { return delegates.Count() > 0 ? delegates[0] : nullptr; }
    const Array<CobaltfernDelegate*>& GetDelegates() const { return delegates; }
    // Calls fn(delegate) on every delegate in registration order.
    template <typename Fn>
    void ForEveryDelegate(Fn fn) {
        for (int i = 0; i < delegates.Count(); i++) fn(delegates[i]);
    }
    // The same for the start-up loops: stops before a delegate while the program's quit flag is
    // set; false when it stopped early.
    template <typename Fn>
    bool ForEveryDelegateUntilQuit(Fn fn) {
        for (int i = 0; i < delegates.Count(); i++) {
            if (IsQuitRequested()) return false;
            fn(delegates[i]);
        }
        return true;
    }
    // Deletes every delegate in registration order; none is active afterwards.
    void DeleteDelegates();

    // The program's quit flag, set by the main thread while start-up runs on the loader
    // thread (an acquire read).
    static bool IsQuitRequested();

private:
    CobaltfernDelegate* active_delegate = nullptr;
    Array<CobaltfernDelegate*> delegates;  // registration order, owned

public:
    // ---- Engine settings (engine_settings.cpp). ----
    // Typed reads of the engine settings through their handles; a handle whose value changed
    // type reads as the type's zero.
    bool GetSettingBoolean(EngineSetting setting) const;
    int32_t GetSettingInteger(EngineSetting setting) const;
    float GetSettingFloat(EngineSetting setting) const;
    const char* GetSettingString(EngineSetting setting) const;
    KeyValue* GetSettingHandle(EngineSetting setting) const;

    KeyValueStore settings;
    KeyValueStore default_settings;  // the settings before the profile's overrides
    KeyValue* setting_handles[ENGINE_SETTING_COUNT] = {};

    // Slow work (stage and chunk loads) run one task at a time away from the main thread.
    CobaltfernTaskQueue task_queue;

    // The engine resources' bag of bitmaps, sounds, fonts and models, released together at
    // shutdown.
    AssetManager asset_manager;

    // Outside the COBALTFERN_DEVELOPMENT_ENVIRONMENT feature the screen is disabled: the screen
    // manager then neither pushes it nor sends it messages. Editor screens call it when made.
    virtual void DisableScreenOutsideDevelopment(Screen* screen) = 0;

    // ---- The frame's heavy operations and warnings (framework_frame.cpp). ----
    // Main thread only: counts cost (a fraction of one frame) against this frame's budget;
    // elsewhere it does nothing.
    void AddHeavyFrameOp(const char* name, float cost);
    // Whether an operation of that cost still fits this frame: budget + cost < 1.05 (always
    // while the main stage renders its map image).
    bool CanAffordHeavyFrameOp(float cost) const;
    // Shows a warning on the message console at level 1 for 5 seconds (4096 bytes at most).
    void PrintWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The part of one frame already spent on heavy main-thread work; 1.0 is a whole frame.
    float heavy_frame_budget = 0.0f;
    // Above this sum a heavy operation waits for the next frame.
    static constexpr float kHeavyFrameLimit = 1.05f;

    std::mt19937 random_generator;
    bool initialised = false;
    Stage* main_stage = nullptr;  // owned; also the active stage

protected:
    FrameworkServices() = default;
    virtual ~FrameworkServices() = default;
    FrameworkServices(const FrameworkServices&) = delete;
    FrameworkServices& operator=(const FrameworkServices&) = delete;
};
