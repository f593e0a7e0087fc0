// The framework's single process-lifetime object: the delegates through which the game
// customises the framework, the engine settings and screen filters, the task queue, the
// message console, the engine resources and the registries built at start-up.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/flow/message_console.h"
#include "framework/flow/task_queue.h"

class CobaltfernDelegate;

class CobaltfernFramework {
public:
    static CobaltfernFramework& Instance();

    // ---- Delegates (cobaltfern_framework_delegates.cpp). ----

    // ---- Engine settings, graphics options and screen filters (engine_settings.cpp). ----

    // ---- Factories by type name and command words (factories.cpp). ----

    // ---- Task queue and message console (task_queue.cpp, message_console.cpp). ----
    // Slow work (stage and chunk loads) run one task at a time away from the main thread.
    CobaltfernTaskQueue task_queue;
    // Timed on-screen messages: warnings and editor notices.
    CobaltfernConsole console;

    // ---- Engine resources: the asset manager (asset_manager.cpp). ----

private:
    CobaltfernFramework() = default;
};
