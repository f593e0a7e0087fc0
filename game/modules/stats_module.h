// The statistics module: the profile's and each player's counts of a run.
#pragma once

#include "game/modules/gloomkin_module.h"

// stand-in(game_modules): the statistics module's counters and hooks are not built yet.
class GloomkinModuleStats : public GloomkinModule {};
