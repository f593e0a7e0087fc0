// The reference MT19937 and the range helpers built on it.
#include "engine/core/mersenne_twister.h"

#include <cmath>
#include <cstdint>

namespace {

const uint32_t kUpperMask = 0x80000000u;
const uint32_t kLowerMask = 0x7fffffffu;
const uint32_t kMatrix = 0x9908b0dfu;
const int kShift = 397;

void Twist(uint32_t* state) {
    const int n = MersenneTwister::kStateSize;
    for (int i = 0; i < n; i++) {
        const uint32_t y = (state[i] & kUpperMask) | (state[(i + 1) % n] & kLowerMask);
        uint32_t next = state[(i + kShift) % n] ^ (y >> 1);
        if (y & 1u) next ^= kMatrix;
        state[i] = next;
    }
}

}  // namespace

float DRI_UnitFloatFromOutput(uint32_t output) {
    return static_cast<float>(output) * (1.0f / 4294967296.0f);
}

void MersenneTwister::Seed(uint32_t seed) {
    state[0] = seed;
    for (uint32_t i = 1; i < static_cast<uint32_t>(kStateSize); i++) {
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    }
    last_seed = seed;
    index = kStateSize;
}

uint32_t MersenneTwister::Next() {
    if (index >= kStateSize || index < 0) {
        if (index != kStateSize) {
            // Never seeded: the standard default seed, without recording it as the last seed.
            const uint32_t kept = last_seed;
            Seed(kDefaultSeed);
            last_seed = kept;
        }
        Twist(state);
        index = 0;
    }
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

int MersenneTwister::RandomInt(int min, int max) {
    const float u = DRI_UnitFloatFromOutput(Next());
    // The width in 64 bits: max - min does not fit an int for the widest ranges.
    const float width = static_cast<float>(static_cast<int64_t>(max) - min);
    const float r = std::floor(u * width);
    int64_t result = static_cast<int64_t>(r + static_cast<float>(min));
    // u rounds to 1.0 for the largest outputs, and wide ranges round up: keep the
    // result below max so it can index a list of max - min elements.
    if (max > min && result >= max) result = static_cast<int64_t>(max) - 1;
    if (result > INT32_MAX) result = INT32_MAX;
    if (result < INT32_MIN) result = INT32_MIN;
    return static_cast<int>(result);
}

float MersenneTwister::RandomFloat(float min, float max) {
    const float u = DRI_UnitFloatFromOutput(Next());
    return min + (max - min) * u;
}
