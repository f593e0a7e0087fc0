// The game AIs' share of the game's drawing: each frame's effects of the actors with a game AI
// state, and the unit AIs' layer after each drawn renderable cluster.
#pragma once

#include <cstdint>

class Stage;

// Before the overlay: DrawEffects of the AI of every actor of the stage with a game AI state.
void DrawAIStates(Stage* stage);

// After a renderable cluster was drawn in the pass: DrawLayer (pass, argument 0) of the AI of
// every UNIT actor of the main stage that has one.
void DrawUnitAIClusterExtras(int32_t render_pass);

// The stage's AI debug drawing, without a list of actors to outline.
void DrawStageAIDebug(Stage* stage);
