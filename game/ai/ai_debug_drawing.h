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

// In developer mode outside the hub, key "C" (code 67) down signals the level complete through
// the level flow at the first actor tagged "EXIT" (or without one), with the developer's
// completion value 1; true when the event was taken. The game core's key block holds it back.
bool HandleAIDebugKey(Stage* stage, const dr_event_t* event);
