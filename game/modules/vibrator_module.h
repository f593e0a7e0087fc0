// The vibrator: the controllers' rumble on hits.
#pragma once

#include "game/modules/gloomkin_module.h"

// stand-in(game_modules): the vibrator is not built yet.
class GloomkinModuleVibrator : public GloomkinModule {};
