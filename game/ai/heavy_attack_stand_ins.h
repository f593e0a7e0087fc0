// What the beam, charge and leap attacks use of game systems not built yet: the game core's
// sound-channel registry, auto-path flag and global effect time and the damage rules' no-dodge
// damage records. Each piece is replaced by the real service as that is built.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class SOActor;
class Stage;

// stand-in(game_core): the game core's registry of looping sound channels, which the game stops
// when it pauses or leaves the stage. Until the game core exists this registry only keeps the
// channels; nothing stops them but their owners.
class HeavySoundChannels {
public:
    static void Register(uint64_t channel);
    static void Unregister(uint64_t channel);
    static bool IsRegistered(uint64_t channel);
    static void Clear();
};

// The game core's "auto_path" flag: units leap along their path nodes. Off unless a test sets it.
// stand-in(game_core): the stage key "auto_path" and the developer key set it once the game
// core's stage set-up and developer tools exist.
bool& HeavyAutoPathFlag();

// stand-in(game_core): the game's global effect time in seconds, which drives flares and
// other timed effects; the stage's own clock until the game core keeps one.
float HeavyEffectTime(const Stage* stage);

// stand-in(items): a damage record from the dealer to the target with the type and amount,
// without a dodge roll and with the damage rules' float value 0, applied by the stage. Each call
// is recorded in the combat calls as "no_dodge_damage <dealer> <target> <type> <amount>".
void HeavyApplyNoDodgeDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
