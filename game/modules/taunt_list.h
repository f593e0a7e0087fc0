// The lines a level's boss says when the level starts: read from "taunts.xml", chosen to fit the
// boss, the world day, the biome and the actor type while avoiding the lines said last.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/random_generator.h"
#include "engine/core/string.h"

class ActorType;
class Biome;
class SOActor;
class Stage;

// One line of the file, kept in file order.
struct Taunt {
    String text;                // localisation source text; localised when drawn
    bool boss = false;          // said by actors tagged BOSS; otherwise by every other actor
    int32_t min_day = -1;       // least world day
    int32_t max_day = -1;       // greatest world day; below 1 means no limit
    Biome* require_biome = nullptr;           // null: any biome
    ActorType* require_actor_type = nullptr;  // null: any actor type
    // The required biome is not in the biome database: the line is never said.
    bool biome_missing = false;
};

// Also known as the taunt manager.
class TauntList {
public:
    static constexpr const char* kFile = "taunts.xml";
    // The recent lines kept, oldest first.
    static constexpr int kRecentKept = 5;

    // Reads the array "a" of the file (the game core's start-up); the lines read before and the
    // recent list go first.
    void Load();
    // The actor faces the stage camera, gets a fitting line and plays "taunt"; nothing without
    // an actor.
    void TauntActor(SOActor* actor);
    // Stores a fitting line in the actor's STRING key value "taunt" (unchanged when none fits)
    // for the current world day and biome.
    void ChooseTaunt(SOActor* actor);
    // The same for the given day and biome (null: none).
    void ChooseTaunt(SOActor* actor, int32_t day, const Biome* biome);
    // The bubble over the level's boss while it plays "taunt" and has a line.
    void DrawBubble(Stage* stage);
    // The HUD's overlays draw the bubble of the active stage.
    void Draw();

    Array<Taunt> taunts;
    // Indexes into taunts of the last chosen lines, oldest first, at most kRecentKept.
    Array<int32_t> recent;

private:
    bool Fits(const Taunt& taunt, const SOActor* actor, bool boss, int32_t day, const Biome* biome) const;
};

// The game core's MT19937 generator: the taunts draw their choice from it, and the perk upgrade
// its pick.
RandomGenerator& GetTauntRandomGenerator();
