// The record a game event hands to a player's affixes and perks: what happened (its trigger
// kind), to or by which player, about which actors, where, and with what amount. Built on the
// stack by the sender, handed to the player's data and dropped.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class SOActor;

struct AffixTriggerEvent {
    int32_t kind = 0;                      // TriggerKind (game/items/item_vocabulary.h)
    SOActor* actor = nullptr;              // the player whose affixes are asked
    SOActor* alternative_dealer = nullptr;  // deals the triggered damage instead of the player
    Array<SOActor*> targets;               // the actors the event is about
    vec3_t position = {0, 0, 0};           // where it happened
    float radius = 0.0f;                   // area radius for area effects; 0 when not given
    float value = 0.0f;                    // the amount that goes with it (damage received, ...)
};
