// The new-game difficulty scaling.
#include "game/levelgen/new_game_scaling.h"

#include "framework/services/game_settings.h"
#include "game/levelgen/biome_database.h"

float ScaleDifficultyForNewGameLevel(int32_t new_game_level, const Biome*, float difficulty) {
    if (new_game_level == 0) return difficulty;
    // Without one of the two biomes the lookup warns and the key value's default stands in.
    const Biome* palace = BiomeDatabase::GetBiome("palace");
    const Biome* dungeon = BiomeDatabase::GetBiome("dungeon");
    const int32_t max_diff = palace ? palace->key_values.GetKeyValueInteger("max_diff", 1) : 1;
    const int32_t min_diff = dungeon ? dungeon->key_values.GetKeyValueInteger("min_diff", 1) : 1;
    const int32_t span = max_diff - min_diff;
    const float multiplier = GameSettings::Instance().GetFloat("NEW_GAME_DIFF_MULTI", 0.5f);
    return difficulty + multiplier * static_cast<float>(new_game_level * span);
}

int32_t GetExtraQuestLengthForNewGameLevel(int32_t) { return 0; }
