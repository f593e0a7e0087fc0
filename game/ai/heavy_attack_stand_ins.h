// What the beam, charge and leap attacks use of the game around them: the game core's
// sound-channel registry and auto-path flag, and the global effect time.
#pragma once

#include <cstdint>

// The game core's looping sound channels, which the game pauses while another screen is on top
// of the stage and stops when the stage is left.
class HeavySoundChannels {
public:
    static void Register(uint64_t channel);
    static void Unregister(uint64_t channel);
    static bool IsRegistered(uint64_t channel);
    static void Clear();
};

// The game core's "auto_path" flag (the level's key "auto_path", the developer key 'F'): units
// leap along their path nodes.
bool& HeavyAutoPathFlag();

// The global effect time in seconds, which drives flares and other timed effects: the UI's clock
// (the screen manager's UI time), the one the UI components' shader effects run on too.
float HeavyEffectTime();
