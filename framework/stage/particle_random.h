// The draws of particle effects: their own sequence, apart from the C library's rand() that
// sounds, UI and other threads draw from. A dead actor leaves the stage once its particles are
// gone, which the fight after it sees, so a stage's effects emit the same particles for the same
// seed: the game seeds the sequence with the stage's seed when a stage is entered.
#pragma once

#include <cstdint>

#include "framework/stage/gameplay_random.h"

inline DrawSequence& ParticleDraws() {
    static DrawSequence draws;
    return draws;
}
inline void SeedParticleRandom(uint32_t seed) { ParticleDraws().Seed(seed); }
// One particle draw in 0 .. 2147483647, the range of rand().
inline int ParticleRand() { return ParticleDraws().Next(); }
