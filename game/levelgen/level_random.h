// The draws of level generation: the index draw every step uses, and the scatter draws (unit
// values, points in a disc) of the level's second stream. A level's build draws from the
// generators the level generator owns and seeds with the level's seed, never from the C
// library's shared rand(), which other threads draw from while the loading thread builds.
#pragma once

#include <cstdint>

#include "engine/core/mersenne_twister.h"

// RandomInt(lo, hi) of the generator, kept inside lo .. hi - 1 when hi > lo (the largest
// outputs round up to hi in single precision); hi <= lo gives lo. Always exactly one draw, so
// the order of draws of a seed does not change.
int32_t LevelGenRandomIndex(MersenneTwister* random, int32_t lo, int32_t hi);
// One draw as a value in [0, 1].
float LevelGenUnit(MersenneTwister* random);
// A point uniformly distributed over the disc of the radius around (cx, cy): three draws, the
// angle first.
void LevelGenPointInDisc(MersenneTwister* random, float cx, float cy, float radius, float* x, float* y);
