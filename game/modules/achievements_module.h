// The achievement conditions: what a run does that unlocks achievements.
#pragma once

#include "game/modules/gloomkin_module.h"

// stand-in(game_modules): the achievement conditions are not built yet.
class GloomkinModuleAchievements : public GloomkinModule {};
