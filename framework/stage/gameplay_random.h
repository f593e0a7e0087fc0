// The draws of play: what decides a fight, a drop, a throw, a spawn or an actor's choice draws
// from one generator, which the game seeds from the stage's seed when a stage is entered.
// Presentation (sound variants, UI, camera shakes) keeps the C library's shared rand(), so
// however many draws it makes (a varying number of frames over a load, draws on other threads)
// the same stage at the same seed plays the same fight.
#pragma once

#include <atomic>
#include <cstdint>

// A sequence of draws in the range of rand(): a SplitMix64 counter advanced atomically, so that
// a draw on the loading thread (an actor made while a stage loads) never races the main thread's.
class DrawSequence {
public:
    // The sequence started afresh from the seed.
    void Seed(uint32_t seed) {
        state.store(kFirstState ^ (static_cast<uint64_t>(seed) * kGoldenGamma));
        seedings.fetch_add(1);
    }
    // One draw in 0 .. 2147483647, so that a rand() draw is replaced one for one.
    int Next() {
        uint64_t z = state.fetch_add(kGoldenGamma) + kGoldenGamma;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<int>(z >> 33);
    }
    // How many times the sequence was seeded: a generator seeded from it reseeds when this moves.
    uint32_t Seedings() const { return seedings.load(); }

private:
    static constexpr uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ull;
    static constexpr uint64_t kFirstState = 0x853c49e6748fea9bull;
    std::atomic<uint64_t> state{kFirstState};
    std::atomic<uint32_t> seedings{0};
};

inline DrawSequence& GameplayDraws() {
    static DrawSequence draws;
    return draws;
}
inline void SeedGameplayRandom(uint32_t seed) { GameplayDraws().Seed(seed); }
inline uint32_t GameplayRandomSeedings() { return GameplayDraws().Seedings(); }
// One draw of play in 0 .. 2147483647, the range of rand().
inline int GameplayRand() { return GameplayDraws().Next(); }
