// The clamped index draw of level generation.
#include "game/levelgen/level_random.h"

int32_t LevelGenRandomIndex(MersenneTwister* random, int32_t lo, int32_t hi) {
    const int32_t drawn = random->RandomInt(lo, hi);
    if (hi <= lo) return lo;
    if (drawn >= hi) return hi - 1;
    if (drawn < lo) return lo;
    return drawn;
}
