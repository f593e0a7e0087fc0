// The combat generator: the shared MT19937 that the item and hat functions draw their random
// spins and spreads from. The game core seeds it when a stage is entered.
#pragma once

#include "engine/core/mersenne_twister.h"

inline MersenneTwister& GetCombatRandomGenerator() {
    static MersenneTwister generator;
    return generator;
}
