// The loot module as the game core, level generation and the challenge see it. The loot itself
// (GloomkinModuleLoot, game/items/loot_module.h) sits above them with the items and perks: they
// reach it through this base, which only that module implements. The game core holds the one
// instance in its module list (GloomkinGame::SetLoot); it is null until the program installs it.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "game/modules/gloomkin_module.h"

class ActorType;
class SOActor;
class Stage;

class LootBase : public GloomkinModule {
public:
    ~LootBase() override = default;

    // Reseeds the module's generator and the bags' generators from the base seed (the game
    // core's stage seed + 30, or the gear vendor's seed before a shop item).
    virtual void Seed(int32_t seed) = 0;
    // Seeds the combat generator from the stage's "rand_seeds", else the clock; runs after the
    // game core's stage seeding.
    virtual void SeedCombatRandom(Stage* stage) = 0;
    // A treasure actor of none of the excluded types at the position and angle; null when none
    // was made.
    virtual SOActor* CreateTreasure(const Array<ActorType*>& excluded, const vec3_t& position, float angle) = 0;
    // Queues count bloodstone throws from the source toward the target (or none).
    virtual void ThrowBloodstones(SOActor* source, SOActor* target, int32_t count) = 0;
    // A random item rolled for the player and thrown out of it as a collectible (the
    // developer's item key).
    virtual void ThrowRandomItemFor(SOActor* player) = 0;
};
