// The game's seventeen modules, in the order the game core creates them and hands them every
// event. Each is filled by the part of the game it serves; until then it overrides no hook and
// every event passes it without effect. The
// world state and the loot are the program's to install (GloomkinGame::SetWorldState, SetLoot).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "game/levelgen/new_game_scaling.h"
#include "game/modules/achievements_module.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/challenge_module.h"
#include "game/modules/fog_of_war_module.h"
#include "game/modules/gloomkin_module.h"
#include "game/modules/hub_manager_module.h"
#include "game/modules/minimap_module.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/stats_module.h"
#include "game/modules/story_modules.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/modules/vibrator_module.h"
#include "game/modules/wall_culler_module.h"
#include "game/modules/world_gen_module.h"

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
