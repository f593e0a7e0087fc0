// What the beam, charge and leap attacks use of game systems not built yet: the game core's
// sound-channel registry, auto-path flag and global effect time and the damage rules' no-dodge
// damage records. Each piece is replaced by the real service as that is built.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class SOActor;
class Stage;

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

// stand-in(game_core): the game's global effect time in seconds, which drives flares and
// other timed effects; the stage's own clock until the game core keeps one.
float HeavyEffectTime(const Stage* stage);

// stand-in(items): a damage record from the dealer to the target with the type and amount,
// without a dodge roll and with the damage rules' float value 0, applied by the stage. Each call
// is recorded in the combat calls as "no_dodge_damage <dealer> <target> <type> <amount>".
void HeavyApplyNoDodgeDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
