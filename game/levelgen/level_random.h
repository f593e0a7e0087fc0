// The index draw every step of level generation uses: one draw of the generator's
// MersenneTwister mapped to lo .. hi - 1, so the result can always index a list.
#pragma once

#include <cstdint>

#include "engine/core/mersenne_twister.h"

// RandomInt(lo, hi) of the generator, kept inside lo .. hi - 1 when hi > lo (the largest
// outputs round up to hi in single precision); hi <= lo gives lo. Always exactly one draw, so
// the order of draws of a seed does not change.
int32_t LevelGenRandomIndex(MersenneTwister* random, int32_t lo, int32_t hi);
