// World generation: resets the world (a new profile, a new game, after a death), makes random
// quests on request and the fixed ("static") quests the biomes' data files list, and puts them
// into the world state.
#pragma once

#include <stdint.h>

#include "engine/core/mersenne_twister.h"
#include "game/modules/gloomkin_module.h"

class Biome;
class DMNode;
class Quest;
class WorldStateStandIn;

class GloomkinModuleWorldGen : public GloomkinModule {
public:
    // The world state the module works on; the game core makes it before this module.
    explicit GloomkinModuleWorldGen(WorldStateStandIn* world_state);

    void OnProfileCreated() override;
    void OnStageLoaded(Stage* stage) override;
    // Reseeds the generator with the current time in seconds.
    void OnInit() override;

    // Resets the world: mode 0 a new profile, 1 a new game (with the "TUTORIAL" quest), 2 after
    // the players' death (the quests and the world step stay). A new seed every time.
    void Reset(int32_t mode);
    // Empties the world's quests (a fixed quest not yet completed, such as the new game's
    // "TUTORIAL", stays), adds the static quests and advances the world one step.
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

    WorldStateStandIn* world_state;
    MersenneTwister random;
};
