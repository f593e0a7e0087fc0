// The program's own MT19937 generator with integer and float range helpers, used where
// draws must repeat for a given seed (level generation, placement, spawn choices).
#pragma once

#include <cstdint>

// The reference 32-bit Mersenne Twister: standard seeding, twist and tempering, so a
// seed gives the published sequence. Not locked; one owner on one thread.
class MersenneTwister {
public:
    static constexpr int kStateSize = 624;
    // Index of a generator that was never seeded (the first draw seeds with 5489).
    static constexpr int kUnseeded = 625;
    static constexpr uint32_t kDefaultSeed = 5489u;

    MersenneTwister() : last_seed(0), state{}, index(kUnseeded) {}
    ~MersenneTwister() { index = kUnseeded; }

    void Seed(uint32_t seed);
    // The next tempered 32-bit output.
    uint32_t Next();
    // An int in [min, max) computed in 32-bit floats (ranges wider than 2^24 lose their
    // low bits). When max > min the result is never max; when max == min it is min.
    int RandomInt(int min, int max);
    // min + (max - min) * u in floats, u in [0, 1]; the 128 largest outputs give max.
    float RandomFloat(float min, float max);

    uint32_t last_seed;
    uint32_t state[kStateSize];
    int32_t index;  // next word to temper; kStateSize means a twist is due
};

// One output as a float in [0, 1]: the output converted to float (24 significant bits)
// times 2^-32, so the 128 largest outputs round to 1.0.
float DRI_UnitFloatFromOutput(uint32_t output);
