// A standard MT19937 engine with a standard normal distribution, seeded from the system
// random device; embedded wherever game code draws randomness that need not repeat.
#pragma once

#include <cstdint>
#include <random>

// Not locked; one owner on one thread.
class RandomGenerator {
public:
    // Seeds the engine with 5489, then with one value read from "/dev/urandom" (when the
    // device cannot be read the engine keeps 5489 and a warning is logged).
    RandomGenerator();

    // Standard MT19937 seeding, for repeatable sequences. A normal value cached by the
    // distribution is kept.
    void Seed(uint32_t seed) { engine.seed(seed); }
    // One engine output.
    uint32_t Next() { return static_cast<uint32_t>(engine()); }
    // One output as a float in [0, 1]; the 128 largest outputs round to 1.0.
    float Uniform();
    // A standard normal value (polar method: one value returned, the second cached).
    float Normal() { return normal(engine); }

    std::mt19937 engine;
    std::normal_distribution<float> normal;
};

// Reads one 32-bit value from the system random device; false (value untouched) when it
// cannot be read.
bool DRI_ReadRandomDevice(uint32_t* value);

// A point uniformly distributed over the disc of the radius around (cx, cy). Draws three
// values of the C library's rand(), the angle first.
void RandomPointInDisc(float cx, float cy, float radius, float* x, float* y);
