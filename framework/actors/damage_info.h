// The record of one damage dealt to an actor: built per hit by the damage rules, handed to the
// dealer's and the target's AI, and kept by the target as its last damage.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

struct DamageInfo {
    // Stage time of the hit in milliseconds; negative means no damage.
    int32_t time = -10000;
    int32_t damage_type = 0;  // index into the damage-type table
    float amount = 0.0f;
    int32_t impact_size = 0;      // damage-sound impact size; 0 is DEFAULT
    int32_t hit_effect_kind = 1;  // the hit-particle spray; 2 and 3 bend it
    // Hit-reaction strength: the "damaged" animation plays at speed 1 / stagger; 0 is none.
    float stagger = 1.0f;
    float shield_absorbed = 0.0f;  // the part of the hit the AI state's shield took
    int32_t source_word = 0;       // what caused the hit, as the player's AI tells it
    int32_t area_marker = 0;       // 1 for damage from an area template (damager things)
    int32_t reserved = 0;
    // Continuous damage (also called the continuous flag): the target gets no dodge roll and a
    // player's floating number adds up per target and damage type.
    uint8_t no_dodge = 0;
    StageObjectHandle target;
    StageObjectHandle dealer;

    void Reset() { *this = DamageInfo(); }
    // "No damage" for a negative time; else "%g (%s)" with the amount and the damage type's
    // name, and " by PUID #%d (%s)" while the dealer still is an actor.
    String ToString() const;
};
