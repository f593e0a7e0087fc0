// The framework's single process-lifetime object: the delegates through which the game
// customises the framework, the engine settings and screen filters, the task queue, the
// message console, the engine resources and the registries built at start-up.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class CobaltfernDelegate;

class CobaltfernFramework {
public:
    static CobaltfernFramework& Instance();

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

private:
    static bool IsQuitRequested();
    CobaltfernDelegate* active_delegate = nullptr;
    Array<CobaltfernDelegate*> delegates;  // registration order, owned

public:

    // ---- Engine settings, graphics options and screen filters (engine_settings.cpp). ----

    // ---- Factories by type name and command words (factories.cpp). ----

    // Each registers its family's built-in prototypes by type name, in order, and then asks
    // every delegate to add the game's own (factories.h holds the registries).
    void RegisterActorRenderers();
    void RegisterAnimationControllers();
    void RegisterAIClasses();
    void RegisterStageObjectRenderables();

    // "null" and the framework's command words, their ids kept in the framework's table.
    void RegisterFrameworkCommandWords();
    // Remembers the word count (the first game id), registers the game's words into the
    // game's table, then lets every delegate register its own (command_words.h).
    void RegisterGameCommandWords();

    // ---- Task queue and message console (task_queue.cpp, message_console.cpp). ----

    // ---- Engine resources: the asset manager (asset_manager.cpp). ----

private:
    CobaltfernFramework() = default;
};
