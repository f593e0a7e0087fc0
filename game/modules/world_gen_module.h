// World generation: resets the world (a new profile, a new game, after a death), makes random
// quests on request and the fixed ("static") quests the biomes' data files list, and puts them
// into the world state.
#pragma once

#include <stdint.h>

#include "engine/core/mersenne_twister.h"
#include "game/modules/gloomkin_module.h"

class Biome;
class DMNode;
class GloomkinGame;
class Quest;
class WorldStateBase;

class GloomkinModuleWorldGen : public GloomkinModule {
public:
    // Works on the game core's world state as it is at each call (none: the world steps do
    // nothing, quests are made but not kept).
    explicit GloomkinModuleWorldGen(GloomkinGame* game);

    void OnProfileCreated() override;
    void OnStageLoaded(Stage* stage) override;
    // Reseeds the generator with the current time in seconds.
    void OnInit() override;

    // Resets the world: mode 0 a new profile, 1 a new game (the "TUTORIAL" quest counted as
    // completed), 2 after the players' death (the quests and the world step stay). A new seed
    // every time, unless a fixed world seed is set.
    void Reset(int32_t mode);
    // A world seed used by every later Reset instead of the clock's, so that a run from a fresh
    // profile meets the same world again (the automatic player's --seed sets it).
    static void SetFixedWorldSeed(uint32_t seed);
    // The fixed world seed, when one is set; a run with one also seeds by it what would
    // otherwise be seeded by the clock.
    static bool GetFixedWorldSeed(uint32_t* seed);
    // Empties the world state's quests, adds the static quests and advances the world one day.
    void RegenerateQuests();
    // A random quest of the tier in the biome (none: one of the unlocked biomes), added to the
    // world state and returned. The index is not read. Without a biome given and no biome
    // unlocked there is nothing to offer: null, nothing added.
    Quest* AcceptNewQuest(int32_t index, int32_t tier, Biome* biome);
    // The quest one node of a biome's "static_quests" array describes; the caller owns it.
    Quest* CreateStaticQuest(const DMNode* node);
    // Adds the static quests of every biome, locked ones included, in database order; a quest
    // the world already holds is refreshed instead, one completed before comes back only when
    // it has a boss, and an "EMPTY_BIOME" quest only where its condition holds.
    void AddStaticQuests();

    // The game core's world state; null without one.
    WorldStateBase* WorldState() const;

    GloomkinGame* game;
    MersenneTwister random;
};
