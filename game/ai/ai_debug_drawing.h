// The game's AI debug drawing (routes, the automatic test player's overlay, collider outlines)
// and its developer key "C", which completes the level at the stage's exit.
#pragma once

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"

class Stage;
struct dr_event_t;

// Once per drawn frame, while the framework setting "gloomkin_debug_draw" is on: the "GX_AI"
// overlay, every game AI's DebugDraw, then the red collider outline of each listed actor.
void DrawAIDebug(Stage* stage, const Array<StageObjectHandle>* handles);

// In developer mode, key "C" (code 67) down completes the level at the first actor tagged
// "EXIT" (or without one); true when the event was taken.
bool HandleAIDebugKey(Stage* stage, const dr_event_t* event);

// stand-in(game_core): the level flow, the game's key block and the automatic test player do
// not exist yet; level completions are counted here, and the key block is this flag.
struct AIDebugHooks {
    bool key_block = false;
    int level_completions = 0;
    void* last_exit = nullptr;  // the actor the level was completed at, or null
};
AIDebugHooks& GetAIDebugHooks();
