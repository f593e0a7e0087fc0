// A quest level named by one text, as the gallery and the test host start them: a hand-made
// stage's path, or "procedural:BIOME:SEED" / "layout:BIOME:SEED", a generated level of the biome
// and seed, procedural or on a layout the generator chooses for it.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"

namespace quest_level_entry {

// Gives the network's node the level the entry names, between building the network and entering
// its first level.
inline void SetQuestLevel(LevelInstructions* node, const std::string& entry) {
    char mode[16] = "", biome[64] = "";
    int seed = 0;
    if (sscanf(entry.c_str(), "%15[a-z]:%63[a-z]:%d", mode, biome, &seed) == 3) {
        node->biome = BiomeDatabase::GetBiome(biome);
        node->seed = seed;
        node->stage_path = "";
        node->mode = strcmp(mode, "procedural") == 0 ? LEVEL_MODE_PROCEDURAL : LEVEL_MODE_LAYOUT;
        // The entry names the level by biome, seed and mode alone: none of the network's features
        // (the project's dungeon has no prefab for the final level's revenge target yet).
        node->required_features.Clear();
        node->layout = node->mode == LEVEL_MODE_LAYOUT ? LevelGenerator::Get().ChooseLayout(*node) : nullptr;
    } else {
        node->mode = LEVEL_MODE_HANDMADE;
        node->stage_path = entry.c_str();
        node->layout = nullptr;
    }
}

}  // namespace quest_level_entry
