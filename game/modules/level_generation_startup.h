// Level generation's loading at the game's start-up: the biomes first (the combat tables read
// the unlocked ones), then the level generator's caches and tables, which read the biomes.
#pragma once

// Loads the biome database (BiomeDatabase::Load), whose biomes name the layout folders, and has
// combat's unlocked-biome slots answer from it (CombatServices::unlocked_biome_count and
// unlocked_biome_integer). Called once where the game's start-up loads its data, before the
// combat tables.
void LoadBiomesAndLayouts();
// The level generator's one-time initialisation: the layout cache of the biomes' layouts and
// the tables of the parts built on it. Called once, after LoadBiomesAndLayouts.
void LevelGenerationStart();
// Sets level generation's hooks to the game's answers: the minimap module keeps the developer
// and text markers, the loot module makes the random treasures, the player manager answers the
// players' capabilities, the world state the character seed, the game core the hub return,
// and the quest structure the quests' healing counts on the running network's paths.
// Called at start-up next to LevelGenerationStart.
// The world state also answers the quests' new-game levels and difficulty bounds
// (QuestWorldServices) and the biomes' completed-quests text (BiomeDatabase::completed_quests).
void InstallLevelGenerationHooks();
// Unsets every hook again, the quests' healing count too (the game's shutdown).
void RemoveLevelGenerationHooks();
// At the game's shutdown, while the graphics still take bitmaps back: the level being played
// lets go of its biome, combat's unlocked-biome slots are emptied and the biomes are deleted.
void UnloadBiomesAndLayouts();
