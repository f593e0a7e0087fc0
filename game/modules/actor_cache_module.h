// The actor cache: the stage's actors by kind, the corpses and the level's boss.
#pragma once

#include "game/modules/gloomkin_module.h"

// stand-in(game_modules): the actor cache's per-kind lists (UNIT, TRAP, BREAKABLE, COLLECTIBLE)
// and the level's boss or target are not built yet.
class GloomkinModuleActorCache : public GloomkinModule {};
