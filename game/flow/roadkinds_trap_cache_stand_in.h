// stand-in(game_modules): the game's actor cache does not exist yet. Its trap list, which the
// roadmap kinds read, is gathered here from the stage's actors of kind TRAP, once per stage
// step.
#pragma once

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"

class Stage;

// The handles of the stage's traps in actor order.
const Array<StageObjectHandle>* GetRoadkindsTrapHandlesStandIn(Stage* stage);
// Forgets the gathered list, so that a later stage (even one at the same address, step and
// time) gathers its own.
void ClearRoadkindsTrapHandlesStandIn();
