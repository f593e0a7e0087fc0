// The seam between the AIs and a player's data: the affix triggers and the statistics the AIs
// feed.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_store.h"

class SOActor;

// Trigger kinds the AIs raise.
const int32_t kAffixTriggerBreakableBroken = 13;

// One trigger event handed to the affixes of a player's items and perks.
struct AffixTriggerEvent {
    int32_t kind = 0;
    SOActor* source = nullptr;
    Array<SOActor*> actors;  // at most 32
    vec3_t position = {0, 0, 0};
    float radius = 0.0f;  // the reach of the event around its position
    float amount = 0.0f;  // the amount it carries (damage taken, shield lost)
};

// stand-in(saves): the player's data replaces this record; until then it keeps the events it
// was handed and the shield-absorbed total, and an actor has player data only when attached.
class PlayerData {
public:
    void TriggerAffixes(const AffixTriggerEvent& event) { triggered.Add(event); }
    void RecordShieldAbsorbed(float amount) { shield_absorbed += amount; }

    Array<AffixTriggerEvent> triggered;
    float shield_absorbed = 0.0f;
    // The stat modifiers of the player's items and perks ("see_invisible", ...).
    KeyValueStore stat_modifiers;
};

// The player's data of a PLAYER actor, else null.
PlayerData* GetActorPlayerData(SOActor* actor);
// Gives the actor player data (null takes it away).
void AttachActorPlayerData(SOActor* actor, PlayerData* data);
