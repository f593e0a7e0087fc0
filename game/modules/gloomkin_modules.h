// The game's seventeen modules, in the order the game core creates them and hands them every
// event. Each is filled by the part of the game it serves; until then it overrides no hook and
// every event passes it without effect (the minimap only keeps level generation's markers). The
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
#include "game/modules/quest_structure_module.h"
#include "game/modules/stats_module.h"
#include "game/modules/story_modules.h"
#include "game/modules/vibrator_module.h"
#include "game/modules/wall_culler_module.h"
#include "game/modules/world_gen_module.h"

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

// stand-in(game_modules): the hub manager's fields and random generator are not built yet.
class GloomkinModuleHubManager : public GloomkinModule {};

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

