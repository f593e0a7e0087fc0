// The game's seventeen modules, in the order the game core creates them and hands them every
// event. Each is filled by the part of the game it serves; until then it overrides no hook and
// every event passes it without effect (the minimap only keeps level generation's markers, and
// the loot only makes its random treasures).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "game/levelgen/new_game_scaling.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_module.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/story_modules.h"
#include "game/modules/world_gen_module.h"

class ActorType;
class AffixType;

// stand-in(game_modules): the statistics module's counters and hooks are not built yet.
class GloomkinModuleStats : public GloomkinModule {};

// stand-in(game_modules): the wall culler is not built yet.
class GloomkinModuleWallCuller : public GloomkinModule {};

// stand-in(game_modules): the actor cache's per-kind lists (UNIT, TRAP, BREAKABLE, COLLECTIBLE)
// and the level's boss or target are not built yet.
class GloomkinModuleActorCache : public GloomkinModule {};

// stand-in(game_modules): the minimap, big map and overlay map are not built yet. The developer
// and text markers level generation puts on the map of the stage being played are only kept,
// until the stage is left.
class GloomkinModuleMinimap : public GloomkinModule {
public:
    struct LevelMarker {
        String text;
        vec3_t position = {0.0f, 0.0f, 0.0f};
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        bool developer = false;  // a developer marker; otherwise a text marker
    };
    void AddLevelMarker(const char* text, const vec3_t& position, const float colour[4], bool developer) {
        LevelMarker marker;
        marker.text = text ? text : "";
        marker.position = position;
        for (int i = 0; colour && i < 4; i++) marker.colour[i] = colour[i];
        marker.developer = developer;
        level_markers.Add(marker);
    }
    void OnStageLeave(Screen*, Stage*) override { level_markers.Clear(); }
    Array<LevelMarker> level_markers;
};

// stand-in(items): the loot bags and their seeding are not built yet. A random treasure is one
// of a fixed list of treasure types, drawn uniformly with the process's rand().
class GloomkinModuleLoot : public GloomkinModule {
public:
    // The types a random treasure is drawn from.
    static constexpr const char* kTreasureTypes[] = {
        "actors/interactive/chest-common.xml", "actors/interactive/potion-red.xml",
        "actors/interactive/potion-full.xml",  "actors/interactive/armor.xml",
        "actors/interactive/deed.xml",
    };
    // An actor of a treasure type that is none of the blocked ones, at the position and turned
    // by the angle; null when every type is blocked or the actor cannot be made.
    static SOActor* CreateRandomTreasure(Stage* stage, const Array<ActorType*>& blocked, const vec3_t& position,
                                         float angle);
    // The reward drops asked for (at an object, for an actor or none, a count of items); until
    // the loot bags exist they are only kept.
    struct RewardDrop {
        StageObjectHandle at;
        StageObjectHandle for_actor;
        int32_t count = 0;
    };
    void DropReward(SOActor* at, SOActor* for_actor, int32_t count);
    Array<RewardDrop> reward_drops;

    // stand-in(items): a random perk for the actor, never of one of the excluded types, at the
    // rarity, drawn from the loot bags once they exist; until then the ask is only kept.
    struct PerkGrant {
        StageObjectHandle actor;
        Array<const AffixType*> excluded;
        int32_t rarity = 0;
    };
    void GrantRandomPerk(SOActor* actor, const Array<AffixType*>& excluded, int32_t rarity);
    Array<PerkGrant> perk_grants;

    // stand-in(items): coins dropped at the source for the killer (amount x multiplier), laid out
    // by the loot once it exists; until then the ask is only kept.
    struct CoinDrop {
        StageObjectHandle source;
        StageObjectHandle killer;
        int32_t amount = 0;
        float multiplier = 1.0f;
    };
    void DropCoins(SOActor* source, SOActor* killer, int32_t amount, float multiplier);
    Array<CoinDrop> coin_drops;
};

// stand-in(game_modules): the fog of war is not built yet.
class GloomkinModuleFogOfWar : public GloomkinModule {};

// stand-in(game_modules): the hub manager's fields and random generator are not built yet.
class GloomkinModuleHubManager : public GloomkinModule {};

// stand-in(game_modules): the achievement conditions are not built yet.
class GloomkinModuleAchievements : public GloomkinModule {};

// The new-game cycles' difficulty: no data and no hook; the world state asks it how far a
// cycle raises a quest's difficulty and how many levels it adds.
class GloomkinModuleNewGame : public GloomkinModule {
public:
    static float ScaleDifficulty(int32_t new_game_level, const Biome* biome, float difficulty) {
        return ScaleDifficultyForNewGameLevel(new_game_level, biome, difficulty);
    }
    static int32_t GetExtraQuestLength(int32_t new_game_level) {
        return GetExtraQuestLengthForNewGameLevel(new_game_level);
    }
};

// stand-in(game_modules): the tutorial manager is not built yet.
class GloomkinModuleTutorialManager : public GloomkinModule {};

// stand-in(game_modules): the vibrator is not built yet.
class GloomkinModuleVibrator : public GloomkinModule {};
