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
