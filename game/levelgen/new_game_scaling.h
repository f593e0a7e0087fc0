// The new-game difficulty scaling: in a new-game cycle the difficulty range of quests rises
// by a multiple of the whole game's difficulty span (palace's max_diff - dungeon's min_diff).
// The new-game module answers its ScaleDifficulty and GetExtraQuestLength through these.
#pragma once

#include <cstdint>

class Biome;

// d at new-game level 0; otherwise d + NEW_GAME_DIFF_MULTI (game setting, default 0.5) x
// (level x span), the product in integers. The span reads the integer key values max_diff of
// "palace" and min_diff of "dungeon" (each default 1); a missing biome warns and its default
// counts. The given biome does not change the result.
float ScaleDifficultyForNewGameLevel(int32_t new_game_level, const Biome* biome, float difficulty);
// Levels a quest adds in a new-game cycle: none.
int32_t GetExtraQuestLengthForNewGameLevel(int32_t new_game_level);
