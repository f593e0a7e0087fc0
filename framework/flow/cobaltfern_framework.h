// The framework's single process-lifetime object: the delegates through which the game
// customises the framework, the engine settings and screen filters, the task queue, the
// message console, the engine resources and the registries built at start-up.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/flow/asset_manager.h"

class CobaltfernDelegate;

class CobaltfernFramework {
public:
    static CobaltfernFramework& Instance();

    // ---- Delegates (cobaltfern_framework_delegates.cpp). ----

    // ---- Engine settings, graphics options and screen filters (engine_settings.cpp). ----

    // ---- Factories by type name and command words (factories.cpp). ----

    // ---- Task queue and message console (task_queue.cpp, message_console.cpp). ----

    // ---- Engine resources: the asset manager (asset_manager.cpp). ----

    // The engine resources' bag of bitmaps, sounds, fonts and models, released together at
    // shutdown.
    AssetManager asset_manager;

private:
    CobaltfernFramework() = default;
};
