// The level modifiers: a twist on one level of a quest (gates to barricades, treasure to
// chests, one bloodstone chest, enemies swapped for rats, fire mages or trolls), read from the
// level generator's current instructions by the hooks generation calls at fixed points.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "game/levelgen/level_instructions.h"

class ActorType;
struct DetailArea;
class SOActor;
class Stage;
class StageObject;

class LevelModifiers {
public:
    // "DOORS_TO_SPIKES", "GOLD_RUSH", "HARDLEVEL", "" for none; "UNKNOWN" for any other value.
    static const char* GetName(int32_t modifier);
    // The names above back to their values; null and any other text give none (7).
    static int32_t FromName(const char* name);
    // The modifiers the tools offer: DOORS_TO_SPIKES and GOLD_RUSH.
    static Array<int32_t> GetSelectableModifiers();
    // One index draw of the level generator's random: DOORS_TO_SPIKES or GOLD_RUSH.
    static int32_t GetRandomModifier();

    // First per-actor step of generation. Under DOORS_TO_SPIKES a catacomb gate is replaced
    // by a barricade at its position and angle and the barricade is returned; any other actor
    // comes back unchanged.
    static SOActor* OnGeneratedActor(SOActor* actor);
    // A plain treasure marker: under GOLD_RUSH a treasure chest takes its place; under
    // HARDLEVEL the first one of the generation becomes a chest that pays out bloodstones.
    // True when a chest was made (the normal loot drop is skipped).
    static bool OnTreasure(StageObject* marker, Stage* stage);
    // No modifier vetoes a detail.
    static bool VetoDetail(const DetailArea* area);
    // Doubled under HARDLEVEL.
    static float ScaleLevelDifficulty(float difficulty);
    // Under RATS every type becomes the rat; under FIRE_MAGES and TROLLS the fire mage or the
    // troll replaces a type whose threat_value x 2.2 reaches the candidate's (both default 1).
    static ActorType* SubstituteEnemyType(ActorType* type);
};
