// The clamped index draw and the scatter draws of level generation.
#include "game/levelgen/level_random.h"

#include <cmath>

int32_t LevelGenRandomIndex(MersenneTwister* random, int32_t lo, int32_t hi) {
    const int32_t drawn = random->RandomInt(lo, hi);
    if (hi <= lo) return lo;
    if (drawn >= hi) return hi - 1;
    if (drawn < lo) return lo;
    return drawn;
}

float LevelGenUnit(MersenneTwister* random) { return DRI_UnitFloatFromOutput(random->Next()); }

void LevelGenPointInDisc(MersenneTwister* random, float cx, float cy, float radius, float* x, float* y) {
    const double angle = static_cast<double>(LevelGenUnit(random)) * 6.2831854820251465;
    // The sum of two unit draws folded back into [0, 1]: a radius density growing with r.
    const float s = LevelGenUnit(random) + LevelGenUnit(random);
    const float r = (s > 1.0f ? 2.0f - s : s) * radius;
    if (x) *x = static_cast<float>(cx + std::cos(angle) * r);
    if (y) *y = static_cast<float>(cy + std::sin(angle) * r);
}
