// The fog of war: the explored part of the level.
#pragma once

#include "game/modules/gloomkin_module.h"

// stand-in(game_modules): the fog of war is not built yet.
class GloomkinModuleFogOfWar : public GloomkinModule {};
