// The wall culler: walls between the camera and what matters fade out and back.
#pragma once

#include "game/modules/gloomkin_module.h"

// stand-in(game_modules): the wall culler is not built yet.
class GloomkinModuleWallCuller : public GloomkinModule {};
